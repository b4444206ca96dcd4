#pragma once
// Inside the window manager: presenting the composed screen from the message loop.

#include "platform/user/ThreadQueue.h"

#include <optional>

namespace win::user {

// The time from one presented frame to the next at the least.
inline constexpr auto FrameInterval = std::chrono::milliseconds(16);

struct FrameState {
    // A frame was composed and presented: window procedures may have run.
    bool presented = false;
    // When the screen waits for the next frame.
    std::optional<Clock::time_point> due;
};

// Called when the queue has nothing to hand out. When the screen changed and a frame is due, it
// is composed and the thread's backend presents it; when a frame will be due later, says when.
FrameState PresentIfDue(ThreadQueue& queue);

} // namespace win::user
