#include "src/connection/SendProgressWatch.h"

#include "src/net/Transport.h"

#include "platform/user/TestClock.h"

#include <algorithm>

namespace quillon {

SendProgressWatch::SendProgressWatch(std::function<void()> onStalled) : onStalled_(std::move(onStalled)) {}

void SendProgressWatch::Start(const Transport& transport)
{
    transport_ = &transport;
    waiting_ = false;
    Check();
}

void SendProgressWatch::Stop()
{
    timer_.Stop();
    transport_ = nullptr;
}

void SendProgressWatch::Check()
{
    if (!transport_)
        return;
    const std::uint32_t now = win::user::TickNow();
    const std::size_t queued = transport_->QueuedBytes();
    const std::uint64_t sent = transport_->SentBytes();
    if (queued == 0) {
        waiting_ = false;
        timer_.Start(IdleCheckMs);
        return;
    }
    // The stall counts from the first look that saw bytes wait, so it never fires early.
    if (!waiting_ || sent != lastSent_) {
        waiting_ = true;
        lastSent_ = sent;
        stalledSince_ = now;
    }
    const std::uint32_t stalled = now - stalledSince_;
    if (stalled >= StallMs) {
        Stop();
        // The owner may destroy this watch: nothing touches it afterwards.
        onStalled_();
        return;
    }
    timer_.Start(std::min(CheckMs, StallMs - stalled));
}

} // namespace quillon
