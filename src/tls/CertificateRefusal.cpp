/*
 * Converts fingerprints between the stored form, plain lowercase hex, and the form people read and
 * type.
 */
#include "src/tls/CertificateRefusal.h"

namespace quillon {

// Puts a colon before each even position but the first: "ab12" becomes "AB:12".
std::u16string FormatFingerprint(std::string_view hex)
{
    std::u16string text;
    text.reserve(hex.size() + hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); ++i) {
        if (i > 0 && i % 2 == 0)
            text += u':';
        char c = hex[i];
        text += static_cast<char16_t>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    }
    return text;
}

std::optional<std::string> NormaliseFingerprint(std::u16string_view text)
{
    std::string hex;
    for (char16_t c : text) {
        // Separators are skipped wherever they stand, so only the digits count towards the 64.
        if (c == u':' || c == u' ')
            continue;
        if (c >= u'0' && c <= u'9')
            hex += static_cast<char>(c);
        else if (c >= u'a' && c <= u'f')
            hex += static_cast<char>(c);
        else if (c >= u'A' && c <= u'F')
            hex += static_cast<char>(c - u'A' + u'a');
        else
            return std::nullopt;
    }
    if (hex.size() != 64)
        return std::nullopt;
    return hex;
}

} // namespace quillon
