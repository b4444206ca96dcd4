#pragma once
// The ident responder as the connection drives it: started before each attempt, stopped once the
// connection is gone.

#include "platform/base/Types.h"

namespace quillon {

class IdentResponder {
public:
    // A failure is reported to the user, and the next attempt starts it again.
    virtual win::HRESULT Start() = 0;
    virtual void Stop() = 0;

protected:
    ~IdentResponder() = default;
};

} // namespace quillon
