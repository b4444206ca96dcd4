#pragma once
// A one-shot timer on the notification window for objects below the user interface (connections,
// their send pacing, DCC sessions): the window manager's clock drives it, so tests move it with the
// test clock. User-interface thread only.

#include "platform/user/WindowTypes.h"

#include <cstdint>
#include <functional>

namespace quillon {

class NotifyTimer final {
public:
    explicit NotifyTimer(std::function<void()> onDue) : onDue_(std::move(onDue)) {}
    ~NotifyTimer() { Stop(); }
    NotifyTimer(const NotifyTimer&) = delete;
    NotifyTimer& operator=(const NotifyTimer&) = delete;

    // Starts, or starts over: the action runs once, `delayMs` from now. Without a notification
    // window nothing runs.
    void Start(std::uint32_t delayMs);
    void Stop();
    bool IsRunning() const { return window_ != nullptr; }

private:
    static void OnTimer(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD time);

    std::function<void()> onDue_;
    // The window whose timer runs; null while stopped.
    win::HWND window_ = nullptr;
};

} // namespace quillon
