#pragma once
// A private InspIRCd 3 on free loopback ports, started for a test and ended with it: a plaintext
// listener, a TLS listener (GnuTLS, asking for a client certificate) on 127.0.0.1 and another on
// ::1, the capability, IRCv3, STS and certificate-information modules, and, unless turned off, Atheme
// services linked to it with SASL. Each server keeps its files in a private folder.
//
// InspIRCd finishes a registration on its once-a-second tick: each welcome takes up to a second, so
// timings of registration are no business of this server. SASL is offered only while the services
// are linked: the start waits for the end of their burst.

#include "tests/support/AthemeServices.h"
#include "tests/support/ServerProcess.h"

#include <memory>
#include <optional>
#include <string>

namespace quillon::testing {

struct InspircdOptions {
    // The certificate (PEM, with its chain if any) and key the TLS listeners present.
    std::string certFile;
    std::string keyFile;
    // Atheme linked, and SASL offered once it is.
    bool services = true;
    // When set, an STS policy for TLS on TlsPort() lasting this many seconds: its port offered on the
    // plaintext listener, its duration on TLS connections made to `stsHost` (by SNI).
    std::optional<long> stsDuration;
    std::string stsHost = "localhost";
    // Seconds a connection may take to register. A TLS client on the plaintext port hears nothing
    // before this ends (the server then says ERROR in plaintext).
    int registrationTimeout = 30;
};

// An account registered through NickServ.
struct ServicesAccount {
    std::string name;
    std::string password;
    // SHA-256 of a client certificate (hex) for SASL EXTERNAL, when set.
    std::string certFingerprint;
    // A P-256 public key as Atheme keeps it (see AthemePublicKey) for ECDSA-NIST256P-CHALLENGE.
    std::string publicKey;
};

class InspircdServer {
public:
    static constexpr const char* ServerName = "irc.test";

    explicit InspircdServer(InspircdOptions options);
    ~InspircdServer();
    InspircdServer(const InspircdServer&) = delete;
    InspircdServer& operator=(const InspircdServer&) = delete;

    // Empty while the servers run; otherwise why they do not (with their logs).
    const std::string& Error() const { return error_; }
    unsigned short PlainPort() const { return plainPort_; }
    unsigned short TlsPort() const { return tlsPort_; }
    // The TLS listener on ::1.
    unsigned short Tls6Port() const { return tls6Port_; }

    // Registers the account with NickServ over a plaintext connection, then adds its certificate
    // fingerprint and public key; false (and Error() says why) when NickServ did not confirm each.
    bool Register(const ServicesAccount& account);

    // Ends both servers at once (clients see their connections go away).
    void Stop();
    // Starts them again on the same ports; the certificate, when given, replaces the one in use.
    bool Start(const std::string& certFile = {}, const std::string& keyFile = {});

    std::string Log() const;
    std::string ServicesLog() const { return services_ ? services_->Log() : std::string(); }

private:
    void WriteConfiguration();
    bool Launch();
    bool WaitForServices();
    bool Fail(const std::string& why);

    InspircdOptions options_;
    std::string directory_;
    std::string error_;
    unsigned short plainPort_ = 0;
    unsigned short tlsPort_ = 0;
    unsigned short tls6Port_ = 0;
    unsigned short linkPort_ = 0;
    ServerProcess process_;
    std::unique_ptr<AthemeServices> services_;
};

// The public key of a P-256 private key (PEM file) as NickServ's SET PUBKEY takes it: the
// compressed point in base64. Empty when the file holds no such key.
std::string AthemePublicKey(const std::string& privateKeyFile);

} // namespace quillon::testing
