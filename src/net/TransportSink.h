#pragma once
// How a connection reports to its consumer. Every call comes on the user-interface thread; text and
// data arguments belong to the caller and are valid only during the call.

#include "platform/base/Types.h"

#include <string_view>

namespace quillon {

class TransportSink {
public:
    // code 1: progress with a status text; 0: connected, text is the host; negative: the attempt
    // failed (an HRESULT), text is the host.
    virtual void OnConnect(win::HRESULT code, std::u16string_view text) = 0;
    // Receiving failed, or a protocol fault was found in the byte stream.
    virtual void OnError(win::HRESULT code) = 0;
    virtual void OnClose() = 0;
    // length is 1 to 510.
    virtual void OnRead(const char* data, win::DWORD length) = 0;
    // After the pieces of one received batch (what one receive brought, in pieces of at most 510
    // bytes), for a sink that answers per batch rather than per piece.
    virtual void OnReadDone() {}

protected:
    ~TransportSink() = default;
};

} // namespace quillon
