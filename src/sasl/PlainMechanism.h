#pragma once
// PLAIN: the account as both authorisation and authentication identity, then the password, NUL
// separated, in one answer.

#include "src/sasl/SaslMechanism.h"

namespace quillon {

class PlainMechanism final : public SaslMechanism {
public:
    PlainMechanism(std::u16string account, std::u16string password);

    std::u16string_view Name() const override { return u"PLAIN"; }
    SaslStep Respond(std::string_view challenge) override;
    std::u16string RefusalReason() const override;

private:
    std::u16string account_;
    std::u16string password_;
    bool answered_ = false;
};

} // namespace quillon
