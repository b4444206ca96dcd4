#pragma once
// The ident server as the connection starts and stops it, with the port and user of the settings
// at the time of each start.

#include "src/connection/IdentResponder.h"
#include "src/ident/IdentServer.h"

namespace quillon {

class IdentStarter final : public IdentResponder {
public:
    explicit IdentStarter(IdentServer& server) : server_(server) {}

    win::HRESULT Start() override;
    void Stop() override { server_.Stop(); }

private:
    IdentServer& server_;
};

} // namespace quillon
