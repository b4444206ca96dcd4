#pragma once
// ECDSA-NIST256P-CHALLENGE as Atheme offers it: the first answer names the account, the server
// then sends 32 random bytes, and the answer is their ECDSA signature with the user's P-256 key,
// taken over the bytes as they are (no digest first), DER-encoded.

#include "src/sasl/SaslMechanism.h"

namespace quillon {

class EcdsaChallengeMechanism final : public SaslMechanism {
public:
    static constexpr std::size_t ChallengeLength = 32;

    EcdsaChallengeMechanism(std::u16string account, std::u16string keyFile);

    std::u16string_view Name() const override { return u"ECDSA-NIST256P-CHALLENGE"; }
    SaslStep Respond(std::string_view challenge) override;
    std::u16string RefusalReason() const override;

private:
    enum class Stage { Start, SentAccount, Signed };

    std::u16string account_;
    std::u16string keyFile_;
    Stage stage_ = Stage::Start;
};

} // namespace quillon
