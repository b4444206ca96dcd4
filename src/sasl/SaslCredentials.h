#pragma once
// As whom the client logs in with SASL while registering.

#include <string>
#include <vector>

namespace quillon {

struct SaslCredentials {
    // In the user's order of preference, as servers name them: "PLAIN", "EXTERNAL", "SCRAM-SHA-256",
    // "ECDSA-NIST256P-CHALLENGE". Empty with an account (or a key file) given: the default order for
    // what was given (see SaslAuthentication).
    std::vector<std::u16string> mechanisms;
    std::u16string account;
    std::u16string password;
    // The EC private key (PEM) for ECDSA-NIST256P-CHALLENGE.
    std::u16string keyFile;
    // A failed login goes on unauthenticated instead of disconnecting.
    bool continueWithoutLogin = false;

    // Anything asks for SASL at all.
    bool Wanted() const { return !mechanisms.empty() || !account.empty() || !keyFile.empty(); }
    bool operator==(const SaslCredentials&) const = default;
};

} // namespace quillon
