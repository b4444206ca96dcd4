#pragma once
// A session's watch for silence: once a span passes with no activity reported, it runs its action
// (once). Activity only notes the time, so a transfer may report every chunk at no cost; the timer
// itself fires at the earliest moment the span could have passed and looks again. It runs on the
// notification window's timers, so the window manager's clock (the test clock in tests) drives it.
// User-interface thread only.

#include "platform/user/WindowTypes.h"

#include <cstdint>
#include <functional>

namespace quillon {

class IdleTimer final {
public:
    explicit IdleTimer(std::function<void()> onIdle) : onIdle_(std::move(onIdle)) {}
    ~IdleTimer() { Stop(); }
    IdleTimer(const IdleTimer&) = delete;
    IdleTimer& operator=(const IdleTimer&) = delete;

    // Starts, or starts over, counting from now: the action runs once `spanMs` pass without Touch.
    // Without a notification window nothing is watched.
    void Start(std::uint32_t spanMs);
    void Stop();
    // Something happened: the span counts from now.
    void Touch();
    bool IsRunning() const { return window_ != nullptr; }

private:
    static void OnTimer(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD time);
    void Arm(std::uint32_t delayMs);
    void Check();

    std::function<void()> onIdle_;
    // The window whose timer runs; null while stopped.
    win::HWND window_ = nullptr;
    std::uint32_t spanMs_ = 0;
    win::DWORD lastActivity_ = 0;
};

} // namespace quillon
