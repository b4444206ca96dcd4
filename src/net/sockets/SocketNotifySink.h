#pragma once

#include <cstdint>

namespace quillon {

// How the notification window reaches a socket object on the user-interface thread. The answer
// travels back to the worker thread: 0 lets it go on, non-zero stops it.
class SocketNotifySink {
public:
    // A connect report (code, text) or an accept report (socket, text).
    virtual int OnNotify(std::intptr_t value1, std::intptr_t value2) = 0;
    // Received bytes (length > 0, data) or the end of receiving (0 or -1, the error number).
    virtual int OnRecvNotify(std::intptr_t length, std::intptr_t dataOrError) = 0;

protected:
    ~SocketNotifySink() = default;
};

} // namespace quillon
