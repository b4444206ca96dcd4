/*
 * Gives a single empty answer without looking at the challenge; the flag it sets makes a further
 * request a fault.
 */
#include "src/sasl/ExternalMechanism.h"

namespace quillon {

SaslStep ExternalMechanism::Respond(std::string_view /*challenge*/)
{
    if (answered_)
        return SaslStep::Fault(u"the server asked for more than EXTERNAL has to say");
    answered_ = true;
    return SaslStep::Answer({});
}

std::u16string ExternalMechanism::RefusalReason() const
{
    return u"the server did not accept the client certificate";
}

} // namespace quillon
