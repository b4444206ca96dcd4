#pragma once
// A connection as its owner drives it.

#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class Transport {
public:
    virtual ~Transport() = default;
    // Starts connecting on a thread of its own; progress and the outcome reach the sink later.
    virtual win::HRESULT Connect(std::u16string_view host, std::uint16_t port) = 0;
    // Closes the connection and reports OnClose, also when it was not open.
    virtual win::HRESULT Close() = 0;
    virtual bool IsOpen() const = 0;
    // The local IPv4 address in dotted form; empty when not open.
    virtual std::u16string GetLocalAddress() const = 0;
};

} // namespace quillon
