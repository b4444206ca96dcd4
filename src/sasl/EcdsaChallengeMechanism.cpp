/*
 * Logs in with a key in two rounds: the first call answers with the account name whatever the
 * challenge holds, the second signs the challenge with the key file. The stage moves forward with
 * each answer, and a call after the signature is a fault. A challenge of the wrong size or a
 * failed signature leaves the stage as it was.
 */
#include "src/sasl/EcdsaChallengeMechanism.h"

#include "src/tls/Crypto.h"

#include "platform/base/Utf16.h"

#include <optional>
#include <utility>

namespace quillon {

EcdsaChallengeMechanism::EcdsaChallengeMechanism(std::u16string account, std::u16string keyFile)
    : account_(std::move(account)), keyFile_(std::move(keyFile))
{
}

SaslStep EcdsaChallengeMechanism::Respond(std::string_view challenge)
{
    switch (stage_) {
    case Stage::Start:
        stage_ = Stage::SentAccount;
        return SaslStep::Answer(win::Utf16ToUtf8(account_));
    case Stage::SentAccount: {
        // Checked before the key is used, so the key signs nothing but challenges of this length.
        if (challenge.size() != ChallengeLength)
            return SaslStep::Fault(u"the server's ECDSA challenge is not 32 bytes long");
        std::u16string error;
        std::optional<std::string> signature = crypto::EcdsaSignRaw(keyFile_, challenge, error);
        if (!signature)
            return SaslStep::Fault(error);
        stage_ = Stage::Signed;
        return SaslStep::Answer(std::move(*signature));
    }
    case Stage::Signed:
        break;
    }
    return SaslStep::Fault(u"the server asked for more than ECDSA-NIST256P-CHALLENGE has to say");
}

std::u16string EcdsaChallengeMechanism::RefusalReason() const
{
    return u"the server did not accept the key " + keyFile_ + u" for " + account_;
}

} // namespace quillon
