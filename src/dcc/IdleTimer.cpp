#include "src/dcc/IdleTimer.h"

#include "src/net/sockets/SocketNotify.h"

#include "platform/user/MessageQueue.h"
#include "platform/user/TestClock.h"

#include <algorithm>

namespace quillon {

void IdleTimer::Start(std::uint32_t spanMs)
{
    Stop();
    spanMs_ = spanMs;
    lastActivity_ = win::user::TickNow();
    Arm(spanMs);
}

void IdleTimer::Stop()
{
    if (!window_)
        return;
    win::KillTimer(window_, reinterpret_cast<win::UINT_PTR>(this));
    window_ = nullptr;
}

void IdleTimer::Touch() { lastActivity_ = win::user::TickNow(); }

void IdleTimer::Arm(std::uint32_t delayMs)
{
    win::HWND window = g_socketNotify ? g_socketNotify->Target().Window() : nullptr;
    if (window && win::SetTimer(window, reinterpret_cast<win::UINT_PTR>(this), std::max<std::uint32_t>(delayMs, 1),
                                OnTimer))
        window_ = window;
    else
        window_ = nullptr;
}

void IdleTimer::OnTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    // Only a live timer is dispatched: the object kills its timer before it goes.
    reinterpret_cast<IdleTimer*>(id)->Check();
}

void IdleTimer::Check()
{
    // Differences of tick counts stay right across the wrap.
    const std::uint32_t quiet = win::user::TickNow() - lastActivity_;
    if (quiet < spanMs_) {
        Arm(spanMs_ - quiet);
        return;
    }
    Stop();
    // The action may destroy the session that owns this timer: nothing touches it afterwards.
    onIdle_();
}

} // namespace quillon
