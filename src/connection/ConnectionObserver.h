#pragma once
// What the user interface learns from the connection besides its events: each change of state.

#include "src/connection/ConnectionState.h"

namespace quillon {

class ConnectionObserver {
public:
    // Called after the state changed; the connection may be asked anything from here.
    virtual void OnConnectionStateChanged(ConnectionState state) = 0;

protected:
    ~ConnectionObserver() = default;
};

} // namespace quillon
