#pragma once
// A connection to a server as its owner drives it: a plain TCP stream or one inside TLS, behind the
// same calls. Whoever connects holds it by an owning pointer to this interface.

#include "src/net/Sender.h"

#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class TransportSink;

class Transport : public Sender {
public:
    virtual ~Transport() = default;
    // Where reports go (on the user-interface thread); null for none.
    virtual void SetReader(TransportSink* sink) = 0;
    // Starts connecting on a thread of its own; progress and the outcome reach the sink later.
    virtual win::HRESULT Connect(std::u16string_view host, std::uint16_t port) = 0;
    // Closes the connection and reports OnClose, also when it was not open.
    virtual win::HRESULT Close() = 0;
    virtual bool IsOpen() const = 0;
    // The local IPv4 address in dotted form; empty when not open.
    virtual std::u16string GetLocalAddress() const = 0;
    // Any thread: the bytes waiting to be written to the socket (as they go on the wire), and those
    // written so far on this connection.
    virtual std::size_t QueuedBytes() const = 0;
    virtual std::uint64_t SentBytes() const = 0;
    // The bytes travel inside TLS.
    virtual bool IsSecure() const { return false; }
};

} // namespace quillon
