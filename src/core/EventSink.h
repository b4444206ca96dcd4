#pragma once

#include "src/core/NetworkEvent.h"

namespace quillon {

// Events travel through this one operation: parser to session, session to its sinks, ident server to
// the main window. Calls are synchronous; a receiver copies what it keeps.
class EventSink {
public:
    virtual void OnEvent(NetworkEvent& event) = 0;

protected:
    ~EventSink() = default;
};

} // namespace quillon
