/*
 * Turns a refusal into display lines in a fixed order: the reason, the certificate's names, its
 * dates and its fingerprints. Empty fields leave out their line, so callers must not count on a
 * line's position beyond the first, which is present in every result.
 */
#include "src/connection/CertificateRefusalText.h"

namespace quillon {

std::vector<std::u16string> DescribeCertificateRefusal(const CertificateRefusal& refusal, std::u16string_view server)
{
    std::vector<std::u16string> lines;
    std::u16string first = u"The certificate of " + std::u16string(server) + u" was refused";
    if (!refusal.reason.empty())
        first += u": " + refusal.reason;
    lines.push_back(std::move(first));
    if (!refusal.subject.empty())
        lines.push_back(u"Subject: " + refusal.subject);
    if (!refusal.issuer.empty())
        lines.push_back(u"Issuer: " + refusal.issuer);
    // One date is enough for this line; the other then leaves a gap in the sentence.
    if (!refusal.notBefore.empty() || !refusal.notAfter.empty())
        lines.push_back(u"Valid from " + refusal.notBefore + u" to " + refusal.notAfter);
    if (!refusal.fingerprint.empty())
        lines.push_back(u"SHA-256: " + FormatFingerprint(refusal.fingerprint));
    // A changed certificate is only judged with the one it replaces beside it.
    if (!refusal.previousFingerprint.empty())
        lines.push_back(u"Accepted before: " + FormatFingerprint(refusal.previousFingerprint));
    return lines;
}

} // namespace quillon
