#pragma once
// Atheme services in the foreground, linked to a test's InspIRCd as services.test: NickServ with
// certificate and public-key login, SaslServ with PLAIN, EXTERNAL and ECDSA-NIST256P-CHALLENGE.
// Its configuration, database and log live in a folder the caller owns.

#include "tests/support/ServerProcess.h"

#include <string>

namespace quillon::testing {

class AthemeServices {
public:
    static constexpr const char* ServerName = "services.test";

    // Writes the configuration for an uplink named `uplinkName` on 127.0.0.1:`linkPort`.
    AthemeServices(std::string directory, const std::string& uplinkName, unsigned short linkPort,
                   const std::string& password);
    AthemeServices(const AthemeServices&) = delete;
    AthemeServices& operator=(const AthemeServices&) = delete;

    // Starts the process; it links by itself at once (the caller waits for the link).
    bool Start();
    // Ends it with SIGTERM, so that it writes its database (accounts survive a Stop and Start).
    void Stop() { process_.Stop(15); }
    bool Ended(std::string* status) { return process_.Ended(status); }
    std::string Log() const { return ReadWholeFile(directory_ + "/atheme.log"); }

private:
    std::string directory_;
    ServerProcess process_;
};

} // namespace quillon::testing
