#pragma once
// SCRAM-SHA-256 without channel binding ("n,,"): the client proves it knows the password without
// sending it, and the server proves it knows it too. Any message that does not follow the
// exchange, and a server proof that does not match, is a fault, never a login.

#include "src/sasl/SaslMechanism.h"

#include <cstdint>
#include <string>

namespace quillon {

class ScramSha256Mechanism final : public SaslMechanism {
public:
    // More rounds than this are refused: the key is derived on the user-interface thread.
    static constexpr std::uint32_t MaxIterations = 1000000;

    // `clientNonce`: printable characters without a comma; empty draws one from the system's random
    // source (tests give RFC 7677's).
    ScramSha256Mechanism(std::u16string account, std::u16string password, std::string clientNonce = {});

    std::u16string_view Name() const override { return u"SCRAM-SHA-256"; }
    SaslStep Respond(std::string_view challenge) override;
    bool MayFinish() const override { return stage_ == Stage::Verified; }
    std::u16string RefusalReason() const override;

    // "=" and "," in a name as SCRAM writes them (=3D, =2C).
    static std::string EscapeName(std::string_view name);

private:
    enum class Stage { Start, SentFirst, SentFinal, Verified };

    SaslStep ClientFirst();
    SaslStep ClientFinal(std::string_view serverFirst);
    SaslStep Verify(std::string_view serverFinal);

    std::u16string account_;
    std::u16string password_;
    std::string clientNonce_;
    std::string clientFirstBare_;
    // The server's signature expected in its last message.
    std::string serverSignature_;
    Stage stage_ = Stage::Start;
};

} // namespace quillon
