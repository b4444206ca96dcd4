// A second process for the cross-process tests: one hidden top-level window of the class and title
// given on the command line. It prints "ready" once the window exists, one line for each message
// that shows what other processes did to it (the bytes of WM_COPYDATA with NUL shown as "|" and LF as "~"), and "status ..." when asked on standard input.
// Closing its standard input closes the window and ends it.

#include "platform/base/Utf16.h"
#include "platform/user/Window.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

using namespace win;

constexpr UINT WM_REPORT_STATUS = WM_APP + 1;

std::thread::id uiThread;

void Say(const std::string& line)
{
    std::printf("%s%s\n", line.c_str(), std::this_thread::get_id() == uiThread ? "" : " (wrong thread)");
    std::fflush(stdout);
}

LRESULT PeerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SHOWWINDOW:
        Say("show " + std::to_string(wParam));
        break;
    case WM_ACTIVATE:
        Say("activate " + std::to_string(LOWORD(wParam)));
        break;
    case WM_COPYDATA: {
        // Answers with the byte count plus the tag, so the sender can tell the answer is this one.
        const auto& data = *reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        std::string bytes(static_cast<const char*>(data.lpData), data.cbData);
        std::string shown;
        for (char c : bytes)
            shown += c == '\0' ? '|' : (c == '\n' ? '~' : c);
        Say("copydata " + std::to_string(data.dwData) + " " + shown);
        return static_cast<LRESULT>(data.cbData + data.dwData);
    }
    case WM_REPORT_STATUS:
        Say("status visible=" + std::to_string(IsWindowVisible(hwnd)) +
            " foreground=" + std::to_string(GetForegroundWindow() == hwnd ? 1 : 0));
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    uiThread = std::this_thread::get_id();
    std::u16string className = Utf8ToUtf16(argv[1]);
    std::u16string title = Utf8ToUtf16(argv[2]);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = PeerProc;
    windowClass.lpszClassName = className.c_str();
    if (!RegisterClass(&windowClass))
        return 3;
    HWND hwnd = CreateWindowEx(0, className.c_str(), title.c_str(), WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    if (!hwnd)
        return 4;
    Say("ready");

    std::thread input([hwnd] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "status")
                PostMessage(hwnd, WM_REPORT_STATUS, 0, 0);
        }
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    });
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
        DispatchMessage(&msg);
    input.join();
    return 0;
}
