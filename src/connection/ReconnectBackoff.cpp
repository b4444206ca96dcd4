/*
 * Computes reconnect waits by doubling a base with each counted attempt, capping it, then applying
 * random jitter.
 */
#include "src/connection/ReconnectBackoff.h"

#include <algorithm>
#include <random>

namespace quillon {

ReconnectBackoff::ReconnectBackoff(std::function<std::uint32_t()> random) : random_(std::move(random))
{
    if (!random_)
        random_ = [engine = std::mt19937(std::random_device{}())]() mutable {
            return static_cast<std::uint32_t>(engine());
        };
}

std::uint32_t ReconnectBackoff::NextDelay()
{
    // Doubling stops long before the shift could overflow.
    int doublings = std::min(attempts_, 20);
    ++attempts_;
    // The base runs 2000, 4000 up to 256000 ms, then stays at 300000; the jitter comes after the
    // cap, so a wait can reach just under 360000.
    std::uint64_t base = std::min<std::uint64_t>(std::uint64_t{FirstDelayMs} << doublings, MaxDelayMs);
    // A factor in [0.8, 1.2): base * (0.8 + 0.4 * r / 2^32).
    std::uint64_t spread = (base * 2 / 5) * random_() >> 32;
    return static_cast<std::uint32_t>(base * 4 / 5 + spread);
}

} // namespace quillon
