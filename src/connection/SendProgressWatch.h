#pragma once
// Notices a connection whose server stopped reading: bytes wait and none was written for StallMs.

#include "src/net/sockets/NotifyTimer.h"

#include <cstdint>
#include <functional>

namespace quillon {

class SocketTransport;

class SendProgressWatch {
public:
    static constexpr std::uint32_t StallMs = 60000;

    explicit SendProgressWatch(std::function<void()> onStalled);
    void Start(const SocketTransport& transport);
    void Stop();

private:
    std::function<void()> onStalled_;
};

} // namespace quillon
