#pragma once

#include "platform/base/Types.h"

namespace quillon {

// How a consumer writes bytes to its connection. Send runs on the caller's thread and may block
// while the connection takes the bytes; it never calls back into a sink.
class Sender {
public:
    // 0 when the bytes were handed to the connection, a negative code otherwise.
    virtual win::HRESULT Send(const char* data, win::DWORD length) = 0;

protected:
    ~Sender() = default;
};

} // namespace quillon
