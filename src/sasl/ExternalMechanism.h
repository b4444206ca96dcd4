#pragma once
// EXTERNAL: the identity is the client certificate the TLS connection presented; the answer is
// empty, so that the server derives the account from the certificate.

#include "src/sasl/SaslMechanism.h"

namespace quillon {

class ExternalMechanism final : public SaslMechanism {
public:
    std::u16string_view Name() const override { return u"EXTERNAL"; }
    SaslStep Respond(std::string_view challenge) override;
    std::u16string RefusalReason() const override;

private:
    bool answered_ = false;
};

} // namespace quillon
