#pragma once

#include "platform/base/Types.h"

namespace quillon {

class SocketTransport;

// Receives the connections a listening socket accepted, on the user-interface thread.
class AcceptSink {
public:
    // On success (result 0) the transport is new, open and owned by the sink from now on, and the
    // text is the peer's dotted address; on failure (E_FAIL) the transport is null and the text is
    // the platform error number as "0x%08X". Answer 0 to wait for a further connection.
    virtual int OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text) = 0;

protected:
    ~AcceptSink() = default;
};

} // namespace quillon
