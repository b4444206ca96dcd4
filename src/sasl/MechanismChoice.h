#pragma once
// Which SASL mechanisms a login tries, in which order, and what each needs from the credentials.

#include "src/sasl/SaslCredentials.h"
#include "src/sasl/SaslMechanism.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The mechanisms Quillon speaks: "PLAIN", "EXTERNAL", "SCRAM-SHA-256", "ECDSA-NIST256P-CHALLENGE".
bool IsKnownMechanism(std::u16string_view name);

// The user's list (names in capitals, each once), or else the order for what was given: EXTERNAL
// for a client certificate without a password, ECDSA-NIST256P-CHALLENGE for a key file, then
// SCRAM-SHA-256 and PLAIN for a password.
std::vector<std::u16string> PreferredMechanisms(const SaslCredentials& credentials, bool haveClientCertificate);

// Why `name` cannot be tried with these credentials, in plain words ("PLAIN needs a password");
// empty when it can.
std::u16string WhatIsMissing(std::u16string_view name, const SaslCredentials& credentials, bool haveClientCertificate);

// Null for a name IsKnownMechanism refuses.
std::unique_ptr<SaslMechanism> MakeMechanism(std::u16string_view name, const SaslCredentials& credentials);

// "a, b and c" of the names, for sentences.
std::u16string ListNames(const std::vector<std::u16string>& names);

} // namespace quillon
