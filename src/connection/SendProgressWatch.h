#pragma once
// Watches a connection's sending for a peer that stopped reading: when bytes have waited for
// StallMs with not one of them written, it calls its action once (the owner closes the connection
// and says why). It looks on a timer of the window manager's clock, so tests move it with the test
// clock. User-interface thread only.

#include "src/net/sockets/NotifyTimer.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace quillon {

class Transport;

class SendProgressWatch final {
public:
    static constexpr std::uint32_t StallMs = 60 * 1000;
    // How often it looks while bytes wait, and while none do.
    static constexpr std::uint32_t CheckMs = 1000;
    static constexpr std::uint32_t IdleCheckMs = 5000;

    explicit SendProgressWatch(std::function<void()> onStalled);

    // Watches `transport`, which must outlive the watch or its Stop.
    void Start(const Transport& transport);
    void Stop();
    bool IsWatching() const { return transport_ != nullptr; }

private:
    void Check();

    std::function<void()> onStalled_;
    const Transport* transport_ = nullptr;
    // Whether bytes waited at the last look, what had been written then, and since when (the
    // window manager's milliseconds) nothing was written while they waited.
    bool waiting_ = false;
    std::uint64_t lastSent_ = 0;
    std::uint32_t stalledSince_ = 0;
    NotifyTimer timer_{[this] { Check(); }};
};

} // namespace quillon
