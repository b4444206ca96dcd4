#pragma once
// The waits between reconnect attempts: about 2, 4, 8 ... seconds, at most 5 minutes, each moved by
// up to a fifth either way so that many clients dropped at once do not return at once.

#include <cstdint>
#include <functional>

namespace quillon {

class ReconnectBackoff final {
public:
    static constexpr std::uint32_t FirstDelayMs = 2000;
    static constexpr std::uint32_t MaxDelayMs = 300000;

    // `random` gives the jitter (any 32-bit value); a test passes its own.
    explicit ReconnectBackoff(std::function<std::uint32_t()> random = {});

    // The wait before the next attempt; counts that attempt.
    std::uint32_t NextDelay();
    // Attempts counted since the last Reset.
    int Attempts() const { return attempts_; }
    // A registration succeeded: the next loss starts from the first delay again.
    void Reset() { attempts_ = 0; }

private:
    std::function<std::uint32_t()> random_;
    int attempts_ = 0;
};

} // namespace quillon
