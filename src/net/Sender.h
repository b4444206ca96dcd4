#pragma once

#include "platform/base/Types.h"

namespace quillon {

// How a consumer writes bytes to its connection. Send never blocks: the bytes are queued (and, for
// a line to a server, maybe held back to pace the lines) and written later off the caller's thread;
// a failure to write reaches the connection's sink. It never calls back into a sink.
class Sender {
public:
    // 0 when the connection took the bytes, a negative code when it can't (it is not open).
    virtual win::HRESULT Send(const char* data, win::DWORD length) = 0;

protected:
    ~Sender() = default;
};

} // namespace quillon
