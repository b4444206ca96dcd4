#pragma once
// How one TLS connection checks the server and presents the client.

#include <string>
#include <vector>

namespace quillon {

struct TlsSettings {
    // The certificate is checked against the trust store and the host name. Off: any certificate is
    // taken (the connection says so).
    bool verify = true;
    // SHA-256 fingerprints (64 lowercase hex digits): when any is given, the server's certificate must
    // have one of them, in place of the check against the trust store, and a mismatch is refused
    // without asking.
    std::vector<std::string> pinnedFingerprints;
    // The fingerprint the user accepted for this server: a certificate with it is taken although it
    // does not verify. Empty: none.
    std::string acceptedFingerprint;
    // A PEM file of trusted certificates in place of the system's store. Empty: the system's.
    std::u16string caFile;
    // The client's certificate (PEM; it may hold the private key too) and its key when that is in a
    // file of its own. Empty: none.
    std::u16string certFile;
    std::u16string keyFile;

    bool operator==(const TlsSettings&) const = default;
};

} // namespace quillon
