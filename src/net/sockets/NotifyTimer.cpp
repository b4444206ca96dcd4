#include "src/net/sockets/NotifyTimer.h"

#include "src/net/sockets/SocketNotify.h"

#include "platform/user/MessageQueue.h"

#include <algorithm>

namespace quillon {

void NotifyTimer::Start(std::uint32_t delayMs)
{
    Stop();
    win::HWND window = g_socketNotify ? g_socketNotify->Target().Window() : nullptr;
    if (window && win::SetTimer(window, reinterpret_cast<win::UINT_PTR>(this), std::max<std::uint32_t>(delayMs, 1),
                                OnTimer))
        window_ = window;
}

void NotifyTimer::Stop()
{
    if (!window_)
        return;
    win::KillTimer(window_, reinterpret_cast<win::UINT_PTR>(this));
    window_ = nullptr;
}

void NotifyTimer::OnTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    // Only a live timer is dispatched: the object kills its timer before it goes.
    auto* timer = reinterpret_cast<NotifyTimer*>(id);
    timer->Stop();
    // The action may destroy the timer's owner: nothing touches the timer afterwards.
    timer->onDue_();
}

} // namespace quillon
