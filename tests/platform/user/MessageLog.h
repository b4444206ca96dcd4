/*
 * Records window messages as comparable values, with the parts that vary from run to run set to 0.
 * Windows of a RecordingClass share one static procedure, which finds the live MessageLog through
 * a static pointer, appends the message, offers it to the hook and otherwise passes it to
 * DefWindowProc. A test needs a log and a class before it makes a window, and then compares what
 * Take returns with its table. With no live log the windows just behave in the default way.
 * Windows must be destroyed before their class object is.
 */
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

// The parameters default to 0, so a row in a table can be as short as {window, WM_PAINT}. The
// comparison covers them too, which is why the log clears values a table could not predict.
struct Received {
    win::HWND hwnd;
    win::UINT message;
    win::WPARAM wParam = 0;
    // Kept for stylus messages only: the client coordinates.
    win::LPARAM lParam = 0;

    bool operator==(const Received& other) const = default;
};

// Names serve the failure output alone; entries are compared by number.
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
    case win::WM_PAINT: return "WM_PAINT";
    case win::WM_ERASEBKGND: return "WM_ERASEBKGND";
    case win::WM_ENABLE: return "WM_ENABLE";
    case win::WM_KEYDOWN: return "WM_KEYDOWN";
    case win::WM_KEYUP: return "WM_KEYUP";
    case win::WM_CHAR: return "WM_CHAR";
    case win::WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case win::WM_SYSKEYUP: return "WM_SYSKEYUP";
    case win::WM_VSCROLL: return "WM_VSCROLL";
    case win::WM_HSCROLL: return "WM_HSCROLL";
    case win::WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case win::WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case win::WM_LBUTTONUP: return "WM_LBUTTONUP";
    case win::WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case win::WM_RBUTTONUP: return "WM_RBUTTONUP";
    case win::WM_CAPTURECHANGED: return "WM_CAPTURECHANGED";
    default: return "0x" + std::to_string(message);
    }
}

inline void PrintTo(const Received& received, std::ostream* os)
{
    *os << "{" << received.hwnd << " " << MessageName(received.message) << " " << received.wParam;
    // A stylus message at (0, 0) has an lParam of 0 and is printed without coordinates.
    if (received.lParam)
        *os << " (" << win::GET_X_LPARAM(received.lParam) << ", " << win::GET_Y_LPARAM(received.lParam) << ")";
    *os << "}";
}

// The text messages are left out of the log: GetWindowText and friends would crowd every table.
class MessageLog {
public:
    // One log at a time: a second one would take over the pointer, and its destructor would leave
    // none active, even if the first still lives.
    MessageLog() { current = this; }
    ~MessageLog() { current = nullptr; }

    // Every window of the recording class reports here. The hook, when set, may answer a message
    // instead of the default procedure.
    static win::LRESULT Procedure(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
    {
        if (current) {
            // Logged before the hook is asked, so a message the hook answers still appears in the
            // log.
            if (message != win::WM_GETTEXT && message != win::WM_GETTEXTLENGTH && message != win::WM_SETTEXT)
                current->received.push_back(Received{hwnd, message, Relevant(message, wParam), RelevantLParam(message, lParam)});
            if (current->hook) {
                // The hook sees the original parameters, not the reduced ones that were logged.
                // Returning nullopt leaves the message to the default procedure.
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
        // The whole log is cleared, including entries the filter skipped: with WM_SIZE and
        // WM_PAINT logged, Take({WM_PAINT}) returns one entry and the next Take starts from
        // nothing.
        received.clear();
        return taken;
    }

    std::vector<Received> received;
    std::function<std::optional<win::LRESULT>(win::HWND, win::UINT, win::WPARAM, win::LPARAM)> hook;

private:
    // wParam is kept where it says something stable (show/hide, activation state, keys and
    // characters, scroll requests with their position, stylus buttons).
    static win::WPARAM Relevant(win::UINT message, win::WPARAM wParam)
    {
        switch (message) {
        case win::WM_SHOWWINDOW:
        case win::WM_TIMER:
        case win::WM_ENABLE:
        case win::WM_KEYDOWN:
        case win::WM_KEYUP:
        case win::WM_CHAR:
        case win::WM_SYSKEYDOWN:
        case win::WM_SYSKEYUP:
        case win::WM_VSCROLL:
        case win::WM_HSCROLL:
            return wParam;
        case win::WM_ACTIVATE:
            // The high word tells whether the window is minimized and is dropped: 0x00010001 is
            // logged as 1.
            return win::LOWORD(wParam);
        default:
            return IsStylus(message) ? wParam : 0;
        }
    }
    static win::LPARAM RelevantLParam(win::UINT message, win::LPARAM lParam) { return IsStylus(message) ? lParam : 0; }
    // Both ends belong to the range, so moves and button messages alike keep their wParam and
    // lParam.
    static bool IsStylus(win::UINT message) { return message >= win::WM_MOUSEFIRST && message <= win::WM_MOUSELAST; }

    // Being an inline static, it is one variable for all sources that include this header. There
    // is no lock, so the recording windows should belong to the thread that owns the log.
    static inline MessageLog* current = nullptr;
};

// A class whose windows report to the current MessageLog; unregistered again on destruction.
class RecordingClass {
public:
    // Only the pointer to the name is kept for the destructor, so the text must live as long as
    // this object; a string literal does.
    explicit RecordingClass(const char16_t* name, int windowExtra = 0, win::HBRUSH background = nullptr) : name_(name)
    {
        win::WNDCLASS windowClass{};
        windowClass.lpfnWndProc = MessageLog::Procedure;
        windowClass.cbWndExtra = windowExtra;
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = name;
        atom = win::RegisterClass(&windowClass);
    }
    // Unregistering fails while windows of the class exist. As a fixture member this runs after
    // TearDown, which is the place to destroy them.
    ~RecordingClass() { win::UnregisterClass(name_, nullptr); }

    win::ATOM atom = 0;

private:
    const char16_t* name_;
};

// The window is always 100 by 50 at the origin of the screen or its parent; use MakeWindowAt where
// the position matters.
inline win::HWND MakeWindow(const char16_t* className, win::DWORD style, win::HWND parent = nullptr,
                            const char16_t* title = u"", win::DWORD exStyle = 0)
{
    return win::CreateWindowEx(exStyle, className, title, style, 0, 0, 100, 50, parent, nullptr, nullptr, nullptr);
}

inline win::HWND MakeWindowAt(const char16_t* className, win::DWORD style, const win::RECT& rect, win::HWND parent = nullptr,
                              win::DWORD exStyle = 0)
{
    // The rectangle gives edges, while CreateWindowEx wants a size: {10, 20, 110, 70} becomes 100
    // by 50 at (10, 20).
    return win::CreateWindowEx(exStyle, className, u"", style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
}

// Dispatches everything waiting (painting included) until the queue is empty.
inline void Pump()
{
    win::MSG msg;
    // PeekMessage returns true for WM_QUIT as well, so a waiting quit request is used up here and
    // does not stop the loop.
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

// A vector can be compared and printed by GoogleTest without further help.
inline std::vector<win::LONG> Corners(const win::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

} // namespace user_test
