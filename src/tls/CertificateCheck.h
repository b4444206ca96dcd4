#pragma once
// The decision on a server's certificate during the handshake: pins, verification turned off, the
// chain and the host name, and the fingerprint the user accepted before.

#include "src/tls/CertificateRefusal.h"
#include "src/tls/OpenSslLibrary.h"
#include "src/tls/TlsSettings.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

struct CertificateDecision {
    // Nothing when the certificate is taken.
    std::optional<CertificateRefusal> refusal;
    // How it was taken, for the session's text: "certificate verified for irc.example.org".
    std::u16string how;
    // The leaf's SHA-256, 64 lowercase hex digits.
    std::string fingerprint;
};

// Runs in the handshake's certificate callback: `store` holds the server's chain, its verification
// parameters the host name or address to match. Leaves the store's error as the alert should say.
CertificateDecision CheckCertificate(const openssl::SslCalls& ssl, X509_STORE_CTX* store, const TlsSettings& settings,
                                     std::u16string_view host);

// SHA-256 of the certificate's DER, 64 lowercase hex digits; empty when it cannot be taken.
std::string CertificateFingerprint(const openssl::CryptoCalls& ssl, X509* cert);

} // namespace quillon
