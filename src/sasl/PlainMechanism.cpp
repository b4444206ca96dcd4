/*
 * Puts the whole login into one answer and ignores the challenge; a second request is a fault.
 */
#include "src/sasl/PlainMechanism.h"

#include "platform/base/Utf16.h"

#include <utility>

namespace quillon {

PlainMechanism::PlainMechanism(std::u16string account, std::u16string password)
    : account_(std::move(account)), password_(std::move(password))
{
}

SaslStep PlainMechanism::Respond(std::string_view /*challenge*/)
{
    if (answered_)
        return SaslStep::Fault(u"the server asked for more than PLAIN has to say");
    answered_ = true;
    const std::string account = win::Utf16ToUtf8(account_);
    std::string answer = account;
    // Appended as a char, because the literal "\0" would count as an empty string and add nothing.
    // Account "al" with password "pw" gives 8 bytes.
    answer += '\0';
    answer += account;
    answer += '\0';
    answer += win::Utf16ToUtf8(password_);
    return SaslStep::Answer(std::move(answer));
}

std::u16string PlainMechanism::RefusalReason() const
{
    return u"the server refused the password for " + account_;
}

} // namespace quillon
