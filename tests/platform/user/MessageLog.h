#pragma once
// What windows received, for comparing with a table of expected messages.

#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace user_test {

struct Received {
    win::HWND hwnd;
    win::UINT message;
    win::WPARAM wParam = 0;

    bool operator==(const Received& other) const = default;
};

inline std::string MessageName(win::UINT message)
{
    switch (message) {
    case win::WM_CREATE: return "WM_CREATE";
    case win::WM_DESTROY: return "WM_DESTROY";
    case win::WM_MOVE: return "WM_MOVE";
    case win::WM_SIZE: return "WM_SIZE";
    case win::WM_ACTIVATE: return "WM_ACTIVATE";
    case win::WM_SETFOCUS: return "WM_SETFOCUS";
    case win::WM_KILLFOCUS: return "WM_KILLFOCUS";
    case win::WM_SETTEXT: return "WM_SETTEXT";
    case win::WM_GETTEXT: return "WM_GETTEXT";
    case win::WM_GETTEXTLENGTH: return "WM_GETTEXTLENGTH";
    case win::WM_CLOSE: return "WM_CLOSE";
    case win::WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    case win::WM_NCCREATE: return "WM_NCCREATE";
    case win::WM_NCDESTROY: return "WM_NCDESTROY";
    case win::WM_TIMER: return "WM_TIMER";
    default: return "0x" + std::to_string(message);
    }
}

inline void PrintTo(const Received& received, std::ostream* os)
{
    *os << "{" << received.hwnd << " " << MessageName(received.message) << " " << received.wParam << "}";
}

// The text messages are left out of the log: GetWindowText and friends would crowd every table.
class MessageLog {
public:
    MessageLog() { current = this; }
    ~MessageLog() { current = nullptr; }

    // Every window of the recording class reports here. The hook, when set, may answer a message
    // instead of the default procedure.
    static win::LRESULT Procedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
    {
        if (current) {
            if (message != win::WM_GETTEXT && message != win::WM_GETTEXTLENGTH && message != win::WM_SETTEXT)
                current->received.push_back(Received{hwnd, message, Relevant(message, wParam)});
            if (current->hook) {
                if (std::optional<win::LRESULT> answer = current->hook(hwnd, message, wParam, lParam))
                    return *answer;
            }
        }
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }

    // Hands over the log so far, keeping only the given messages (all when empty).
    std::vector<Received> Take(std::vector<win::UINT> only = {})
    {
        std::vector<Received> taken;
        for (const Received& entry : received) {
            if (only.empty() || std::find(only.begin(), only.end(), entry.message) != only.end())
                taken.push_back(entry);
        }
        received.clear();
        return taken;
    }

    std::vector<Received> received;
    std::function<std::optional<win::LRESULT>(win::HWND, win::UINT, win::WPARAM, win::LPARAM)> hook;

private:
    // wParam is kept where it says something stable (show/hide, activation state).
    static win::WPARAM Relevant(win::UINT message, win::WPARAM wParam)
    {
        if (message == win::WM_SHOWWINDOW || message == win::WM_TIMER)
            return wParam;
        if (message == win::WM_ACTIVATE)
            return win::LOWORD(wParam);
        return 0;
    }

    static inline MessageLog* current = nullptr;
};

// A class whose windows report to the current MessageLog; unregistered again on destruction.
class RecordingClass {
public:
    explicit RecordingClass(const char16_t* name, int windowExtra = 0) : name_(name)
    {
        win::WNDCLASS windowClass{};
        windowClass.lpfnWndProc = MessageLog::Procedure;
        windowClass.cbWndExtra = windowExtra;
        windowClass.lpszClassName = name;
        atom = win::RegisterClass(&windowClass);
    }
    ~RecordingClass() { win::UnregisterClass(name_, nullptr); }

    win::ATOM atom = 0;

private:
    const char16_t* name_;
};

inline win::HWND MakeWindow(const char16_t* className, win::DWORD style, win::HWND parent = nullptr,
                            const char16_t* title = u"", win::DWORD exStyle = 0)
{
    return win::CreateWindowEx(exStyle, className, title, style, 0, 0, 100, 50, parent, nullptr, nullptr, nullptr);
}

} // namespace user_test
