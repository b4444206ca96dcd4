/*
 * Finds the running instance by window class and title, and passes it the arguments of a later
 * start. The sender joins them into one NUL-separated block and waits in SendMessage; the
 * receiver's WindowProc splits the block, parses it again with ParseCommandLine and answers with a
 * HandOver code. Both sides must build the title with InstanceTitle from the same folder, or they
 * miss each other.
 */
#include "src/app/InstanceWindow.h"

#include "src/app/CommandLine.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/user/MessageQueue.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace quillon {

std::u16string InstanceTitle(const std::string& settingsFolder)
{
    // With an error code the call does not throw; a failure leaves the path empty, and the folder
    // is then hashed as it was given.
    std::error_code ignored;
    std::string canonical = std::filesystem::weakly_canonical(settingsFolder, ignored).string();
    if (canonical.empty())
        canonical = settingsFolder;
    // "/home/a/" and "/home/a" must give one hash; the root "/" keeps its only slash.
    while (canonical.size() > 1 && canonical.back() == '/')
        canonical.pop_back();
    // Window titles are matched without regard to case, and folder names are not: the title carries
    // a hash of the folder (FNV-1a), which case-folding leaves apart.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : canonical) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    // 17 characters of text, 16 hexadecimal digits and the NUL take 34 of the 40.
    char text[40];
    std::snprintf(text, sizeof text, "Quillon settings %016llx", static_cast<unsigned long long>(hash));
    return win::Utf8ToUtf16(text);
}

win::HRESULT InstanceWindow::Create(const std::u16string& title)
{
    TRACE(u"InstanceWindow(0x%08X)::Create()", this);
    return Window::Create(nullptr, title.c_str(), win::WS_POPUP, 0, 0, 0, 0, 0);
}

win::LRESULT InstanceWindow::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_COPYDATA:
        return lParam ? OnCopyData(*reinterpret_cast<const win::COPYDATASTRUCT*>(lParam)) : HandOverRefused;
    case win::WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

win::LRESULT InstanceWindow::OnCopyData(const win::COPYDATASTRUCT& data)
{
    TRACE(u"InstanceWindow(0x%08X)::OnCopyData(%u bytes)", this, data.cbData);
    // Until SetMainWindow has been called there is nothing to raise, so the hand-over is refused.
    // An empty block is valid: it stands for a start without arguments.
    if (data.dwData != HandOverTag || !mainWindow || (data.cbData > 0 && !data.lpData))
        return HandOverRefused;
    std::string_view bytes(static_cast<const char*>(data.lpData), data.cbData);
    std::vector<std::string> arguments;
    while (!bytes.empty()) {
        // "a\0b\0" gives "a" and "b"; a last argument without its NUL refuses the whole block,
        // before anything is raised.
        std::size_t end = bytes.find('\0');
        if (end == std::string_view::npos)
            return HandOverRefused;
        arguments.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
    CommandLine line = ParseCommandLine(arguments);
    if (line.action != CommandLine::Action::Run)
        return HandOverRefused;
    win::ShowWindow(mainWindow->GetHwnd(), win::SW_SHOWNORMAL);
    win::SetForegroundWindow(mainWindow->GetHwnd());
    if (!line.start)
        return HandOverRaised;
    // The sender waits for this answer: the connection is opened from the queue, where a message
    // box may ask first.
    mainWindow->OpenLater(std::move(*line.start));
    return HandOverOpening;
}

HandOver HandOverToRunningInstance(const std::u16string& title, const std::vector<std::string>& arguments)
{
    TRACE(u"HandOverToRunningInstance()");
    win::HWND running = win::FindWindow(InstanceWindowClassName, title.c_str());
    if (!running)
        return HandOver::NoneRunning;
    std::string bytes;
    for (const std::string& argument : arguments) {
        bytes += argument;
        bytes += '\0';
    }
    win::COPYDATASTRUCT data{HandOverTag, static_cast<win::DWORD>(bytes.size()), bytes.data()};
    // SendMessage returns only after the answer, so `bytes` outlives its use by the receiver. A
    // result of 0 is either a refusal or a failed send, which the window's existence tells apart.
    switch (win::SendMessage(running, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data))) {
    case HandOverRaised:
        return HandOver::Raised;
    case HandOverOpening:
        return HandOver::Opening;
    default:
        // Gone between finding and asking: nobody runs with these settings any more.
        return win::IsWindow(running) ? HandOver::NoAnswer : HandOver::NoneRunning;
    }
}

} // namespace quillon
