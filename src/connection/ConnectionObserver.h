#pragma once
// What the user interface learns from the connection besides its events: each change of state, and
// a server certificate that was refused.

#include "src/connection/ConnectionState.h"
#include "src/tls/CertificateRefusal.h"

namespace quillon {

class ConnectionObserver {
public:
    // Called after the state changed; the connection may be asked anything from here.
    virtual void OnConnectionStateChanged(ConnectionState state) = 0;
    // The connection stopped at a certificate it refused (the status window has the facts). With
    // `mayAccept` the user may accept it for the server (ServerConnection::AcceptRefusedCertificate);
    // otherwise nobody may (a pinned certificate, an STS policy). Called once the state is Idle; the
    // connection may be asked anything from here, but a question to the user belongs after the call.
    virtual void OnCertificateRefused(const CertificateRefusal& refusal, bool mayAccept)
    {
        (void)refusal;
        (void)mayAccept;
    }

protected:
    ~ConnectionObserver() = default;
};

} // namespace quillon
