/*
 * Checks how a typed server address, with or without a scheme, is split into host, port and a mark
 * for whether the port was given. Tables list input next to the full expected result, including
 * input that can't be used: the parser still returns a value there, with an empty host or port 0
 * as the sign. The last test joins both directions, formatting an address and parsing the text
 * back to the same server.
 */
#include "src/irc/ServerAddress.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillon {

// GoogleTest finds this through the namespace of the argument's type, so it must stay in quillon
// and outside the unnamed namespace below. Without it a failed comparison would show the address
// as raw bytes.
void PrintTo(const ServerAddressText& address, std::ostream* out)
{
    *out << '"' << win::Utf16ToUtf8(address.host) << "\" port " << address.port
         << (address.hasPort ? " (given)" : " (default)");
}

namespace {

TEST(ServerAddress, ParsesWhatAPersonTypes)
{
    struct Row {
        const char* description;
        std::u16string_view text;
        ServerAddressText expected;
    };
    // A missing port gives 6667 with hasPort false, but a bad one gives 0 with hasPort true, so a
    // typing error is not replaced by the default. For example, 70000 cut to 16 bits would be
    // 4464, a valid port on which nobody meant to connect. More than one colon without brackets
    // makes the whole text an IPv6 address, so "2001:db8::5:6697" has no port.
    const Row rows[] = {
        {"a host name", u"irc.example.org", {u"irc.example.org", 6667, false}},
        {"a host and port", u"irc.example.org:6697", {u"irc.example.org", 6697, true}},
        {"an IPv4 address and port", u"203.0.113.5:7000", {u"203.0.113.5", 7000, true}},
        {"the ends of the port range", u"h:1", {u"h", 1, true}},
        {"the highest port", u"h:65535", {u"h", 65535, true}},
        {"leading zeros", u"h:006667", {u"h", 6667, true}},
        {"an IPv6 address in brackets with a port", u"[::1]:6697", {u"::1", 6697, true}},
        {"an IPv6 address in brackets", u"[2001:db8::5]", {u"2001:db8::5", 6667, false}},
        {"a bare IPv6 loopback", u"::1", {u"::1", 6667, false}},
        {"a bare IPv6 address", u"2001:db8::5", {u"2001:db8::5", 6667, false}},
        {"a bare IPv6 address that ends in what looks like a port", u"2001:db8::5:6697",
         {u"2001:db8::5:6697", 6667, false}},
        {"an IPv4-mapped address in brackets", u"[::ffff:192.0.2.1]:6667", {u"::ffff:192.0.2.1", 6667, true}},
        {"a link-local address with its zone", u"[fe80::1%eth0]:6667", {u"fe80::1%eth0", 6667, true}},
        // Unusable: the callers refuse these with the reason.
        {"nothing", u"", {u"", 6667, false}},
        {"a port alone", u":6667", {u"", 6667, true}},
        {"an empty port", u"h:", {u"h", 0, true}},
        {"a port of 0", u"h:0", {u"h", 0, true}},
        {"a port past 65535 is not cut to 16 bits", u"h:70000", {u"h", 0, true}},
        {"a port far past 65535", u"h:99999999999999999999", {u"h", 0, true}},
        {"a port with more after it", u"h:6667x", {u"h", 0, true}},
        {"a negative port", u"h:-1", {u"h", 0, true}},
        {"a bracket left open", u"[::1", {u"", 6667, false}},
        {"a bracket left open with a port", u"[::1:6667", {u"", 6667, false}},
        {"empty brackets", u"[]:6667", {u"", 6667, true}},
        {"text after the bracket", u"[::1]6667", {u"::1", 0, true}},
        {"a second bracketed part", u"[::1]:[::2]", {u"::1", 0, true}},
        {"brackets inside the host", u"[[::1]]:6667", {u"", 0, true}},
        {"a closing bracket alone", u"::1]:6667", {u"", 6667, false}},
        {"a bracket inside a name", u"irc[1].example.org", {u"", 6667, false}},
        {"an empty port after the bracket", u"[::1]:", {u"::1", 0, true}},
        {"a port past the range after the bracket", u"[::1]:65536", {u"::1", 0, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        const ServerAddressText parsed = ParseServerText(row.text);
        EXPECT_EQ(parsed, row.expected);
        // Usable depends on host and port alone; whether the port was typed or filled in makes no
        // difference.
        EXPECT_EQ(parsed.Usable(), !row.expected.host.empty() && row.expected.port != 0);
    }
}

TEST(ServerAddress, ASchemeInFrontNamesPlainOrTls)
{
    struct Row {
        std::u16string_view text;
        ServerUrlText expected;
    };
    // The scheme picks the default port, 6697 for ircs and 6667 otherwise, and a typed port wins
    // over it. One closing slash is dropped; anything more after the host makes the address
    // unusable. "ircs:/h" lacks the second slash and so has no scheme: it reads as the host "ircs"
    // with the bad port "/h".
    const Row rows[] = {
        {u"irc.example.org:7000", {{u"irc.example.org", 7000, true}, ServerScheme::None}},
        {u"ircs://irc.example.org", {{u"irc.example.org", 6697, false}, ServerScheme::Ircs}},
        {u"IRCS://irc.example.org/", {{u"irc.example.org", 6697, false}, ServerScheme::Ircs}},
        {u"ircs://irc.example.org:6667", {{u"irc.example.org", 6667, true}, ServerScheme::Ircs}},
        {u"ircs://[::1]:6698", {{u"::1", 6698, true}, ServerScheme::Ircs}},
        {u"ircs://2001:db8::5", {{u"2001:db8::5", 6697, false}, ServerScheme::Ircs}},
        {u"irc://irc.example.org", {{u"irc.example.org", 6667, false}, ServerScheme::Irc}},
        {u"Irc://h:6697/", {{u"h", 6697, true}, ServerScheme::Irc}},
        // Unusable.
        {u"ircs://", {{u"", 6697, false}, ServerScheme::Ircs}},
        {u"ircs://h:0", {{u"h", 0, true}, ServerScheme::Ircs}},
        {u"ircs://h/#chan", {{u"", 6697, false}, ServerScheme::Ircs}},
        {u"ircs://h//", {{u"", 6697, false}, ServerScheme::Ircs}},
        {u"ircs:/h", {{u"ircs", 0, true}, ServerScheme::None}},
    };
    for (const Row& row : rows) {
        // The text is UTF-16, which the trace can't print readably, so it is converted first.
        SCOPED_TRACE(win::Utf16ToUtf8(row.text));
        const ServerUrlText parsed = ParseServerUrl(row.text);
        EXPECT_EQ(parsed.scheme, row.expected.scheme);
        EXPECT_EQ(parsed.address, row.expected.address);
    }
}

TEST(ServerAddress, FormattedAddressesReadBackAsTheSameServer)
{
    struct Row {
        std::u16string_view host;
        std::uint16_t port;
        std::u16string_view text;
    };
    // Hosts with a colon get brackets. Without them, 2001:db8::5 with port 65535 would read back
    // as one longer IPv6 address on the default port.
    const Row rows[] = {
        {u"irc.example.org", 6667, u"irc.example.org:6667"},
        {u"203.0.113.5", 1, u"203.0.113.5:1"},
        {u"::1", 6667, u"[::1]:6667"},
        {u"2001:db8::5", 65535, u"[2001:db8::5]:65535"},
        {u"fe80::1%eth0", 6697, u"[fe80::1%eth0]:6697"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(win::Utf16ToUtf8(row.text));
        EXPECT_EQ(FormatServerAddress(row.host, row.port), row.text);
        // The port is written even when it is the default 6667, so hasPort is true in every row.
        EXPECT_EQ(ParseServerText(row.text), (ServerAddressText{std::u16string(row.host), row.port, true}));
    }
}

} // namespace
} // namespace quillon
