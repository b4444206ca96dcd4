/*
 * Turns typed server text into a host and a port, and formats such a pair back into text.
 * ParseServerUrl takes off an optional scheme and hands the rest to ParseServerText, which lets
 * ParseParts split it and then refuses a host with a stray bracket. Failure is told in the result
 * itself, by an empty host or port 0, so callers test Usable() instead of a return code.
 */
#include "src/irc/ServerAddress.h"

#include <string>

namespace quillon {

namespace {

// The port's digits, or 0 when they are none, hold anything else, or name no port. A number that
// does not fit is refused rather than cut to 16 bits, which would connect somewhere unasked.
std::uint16_t ParsePort(std::u16string_view digits)
{
    if (digits.empty())
        return 0;
    std::uint32_t value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
        // Checking after each digit keeps the sum in range: at most 65535 enters a round, and
        // 65535 * 10 + 9 fits in 32 bits however long the text is.
        if (value > 65535)
            return 0;
    }
    return static_cast<std::uint16_t>(value);
}

ServerAddressText ParseParts(std::u16string_view text)
{
    ServerAddressText address;
    if (!text.empty() && text.front() == u'[') {
        std::size_t close = text.find(u']');
        if (close == std::u16string_view::npos)
            return address;
        // "[::1]:6697" has close at 4, so the host is the three characters "::1" and ":6697" is
        // left for the port.
        address.host = text.substr(1, close - 1);
        std::u16string_view after = text.substr(close + 1);
        if (after.empty())
            return address;
        address.hasPort = true;
        address.port = after.front() == u':' ? ParsePort(after.substr(1)) : 0;
        return address;
    }
    std::size_t colon = text.find(u':');
    if (colon == std::u16string_view::npos || text.find(u':', colon + 1) != std::u16string_view::npos) {
        address.host = text;
        return address;
    }
    address.host = text.substr(0, colon);
    address.hasPort = true;
    address.port = ParsePort(text.substr(colon + 1));
    return address;
}

} // namespace

ServerAddressText ParseServerText(std::u16string_view text)
{
    ServerAddressText address = ParseParts(text);
    // No host name or address holds a bracket: one left over means the brackets did not pair.
    if (address.host.find_first_of(u"[]") != std::u16string::npos)
        address.host.clear();
    return address;
}

ServerUrlText ParseServerUrl(std::u16string_view text)
{
    auto startsWithNoCase = [&](std::u16string_view prefix) {
        if (text.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = text[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    ServerUrlText url;
    if (startsWithNoCase(u"ircs://"))
        url.scheme = ServerScheme::Ircs;
    else if (startsWithNoCase(u"irc://"))
        url.scheme = ServerScheme::Irc;
    if (url.scheme == ServerScheme::None) {
        url.address = ParseServerText(text);
        return url;
    }
    std::u16string_view rest = text.substr(url.scheme == ServerScheme::Ircs ? 7 : 6);
    if (!rest.empty() && rest.back() == u'/')
        rest.remove_suffix(1);
    url.address = ParseServerText(rest);
    if (rest.find(u'/') != std::u16string_view::npos)
        url.address.host.clear();
    if (url.scheme == ServerScheme::Ircs && !url.address.hasPort)
        url.address.port = DefaultTlsServerPort;
    return url;
}

std::u16string FormatServerAddress(std::u16string_view host, std::uint16_t port)
{
    std::u16string text;
    // Without brackets "::1" and 6667 would give "::1:6667", which ParseParts takes whole as a
    // host.
    bool bracketed = host.find(u':') != std::u16string_view::npos;
    if (bracketed)
        text += u'[';
    text += host;
    if (bracketed)
        text += u']';
    text += u':';
    for (char c : std::to_string(port))
        text += static_cast<char16_t>(c);
    return text;
}

} // namespace quillon
