#pragma once
// Runs the user-interface thread's message loop inside a test until a condition holds.

#include "platform/user/Window.h"

#include <chrono>
#include <functional>
#include <thread>

namespace quillon::testing {

// Dispatches messages (sent messages from workers included) until `done` is true or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        win::MSG message;
        bool any = false;
        while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
            any = true;
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
            if (done())
                return true;
        }
        if (!any)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Dispatches whatever arrives during the given time.
inline void PumpFor(std::chrono::milliseconds duration)
{
    PumpUntil([] { return false; }, duration);
}

} // namespace quillon::testing
