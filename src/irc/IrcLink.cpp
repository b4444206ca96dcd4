/*
 * Takes an irc link apart from the outside in: scheme, then host and port, then key, fragment,
 * flags and target, each step working on what the one before left over. Delimiters are looked for
 * while the text is still escaped, and target and key are unescaped after their cut, so an escaped
 * delimiter does not split the link. The parsing helpers fill the link in place and return an
 * empty string for success or the reason for a refusal, which ParseIrcLink passes on without the
 * half-filled link.
 */
#include "src/irc/IrcLink.h"

#include "platform/base/Utf16.h"

#include <charconv>

namespace quillon {

namespace {

constexpr std::string_view ChannelPrefixes = "#&+!";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters alone, independent of the locale, which is enough for schemes and flags.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

// Returns -1 for a character that is no hexadecimal digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %XX escapes undone; nothing when an escape is broken.
std::optional<std::string> Unescape(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // An escape cut off by the end of the text counts as broken, just like one with a wrong
        // digit.
        int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%23" gives 2 * 16 + 3 = 35, which is "#". The result is a byte, so a letter outside
        // ASCII takes several escapes.
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

// Neither "%" nor a byte beyond ASCII passes, so a host can't be written with escapes.
bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// Dots are let through because an IPv6 address may end in dotted IPv4 form.
bool IsAddressCharacter(char c) { return HexValue(c) >= 0 || c == ':' || c == '.'; }

// What can't stand in a channel name, a nickname or a key on the wire: it would end the word or
// the line.
bool BreaksWord(unsigned char c) { return c < 0x20 || c == ' ' || c == ',' || c == 0x7F; }

IrcLinkParse Refuse(std::string reason) { return IrcLinkParse{std::nullopt, std::move(reason)}; }

// Splits "host", "host:port", "[address]" or "[address]:port" into the link.
std::string ParseAuthority(std::string_view authority, IrcLink& link)
{
    if (authority.find('@') != std::string_view::npos)
        return "links with a user name or password are not supported";
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return "the address in brackets is not closed";
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return "unexpected text after the address in brackets";
        hasPort = !after.empty();
        if (hasPort)
            port = after.substr(1);
        if (host.empty())
            return "the link names no server";
        for (char c : host) {
            if (!IsAddressCharacter(c))
                return "the address in brackets is no IPv6 address";
        }
    } else {
        // An IPv6 address without brackets fails here: "fe80::1" splits into host "fe80" and port
        // ":1", which is no number.
        std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            hasPort = true;
        }
        if (host.empty())
            return "the link names no server";
        for (char c : host) {
            if (!IsHostCharacter(c))
                return "the server's name holds a character a host name cannot";
        }
    }
    if (host.size() > 255)
        return "the server's name is too long";
    link.host = win::Utf8ToUtf16(host);
    // A colon with nothing after it keeps the port already in the link, the default for its
    // scheme.
    if (hasPort && !port.empty()) {
        unsigned value = 0;
        // The end pointer must reach the end of the text, or "6667x" would pass as 6667. The range
        // is tested before the cast, which would cut 65537 down to 1.
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return "the port is no number from 1 to 65535";
        link.port = static_cast<std::uint16_t>(value);
    }
    return {};
}

// Sets the link's kind even when there are no flags: without isnick the target is a channel.
std::string ApplyFlags(std::string_view flags, IrcLink& link)
{
    bool isNick = false;
    while (!flags.empty()) {
        std::size_t comma = flags.find(',');
        std::string_view flag = flags.substr(0, comma);
        if (EqualsNoCase(flag, "needkey"))
            link.needKey = true;
        else if (EqualsNoCase(flag, "isnick"))
            isNick = true;
        else if (flag.empty())
            return "an empty flag after a comma";
        else
            return std::string("the flag \"").append(flag).append("\" is not supported (needkey and isnick are)");
        if (comma == std::string_view::npos)
            break;
        flags.remove_prefix(comma + 1);
        // The loop would end here without noticing the trailing comma of "needkey,".
        if (flags.empty())
            return "an empty flag after a comma";
    }
    // Tested after the loop so that the order of the two flags makes no difference.
    if (isNick && link.needKey)
        return "a nickname needs no key";
    link.kind = isNick ? IrcLink::Kind::Nick : IrcLink::Kind::Channel;
    return {};
}

// `name` is the target's text before its flags, still escaped; `fragment` when it came after a "#".
std::string ParseTarget(std::string_view name, bool fragment, std::string_view flags, IrcLink& link)
{
    // The flags go first because the kind they set decides how the name is checked below.
    if (std::string error = ApplyFlags(flags, link); !error.empty())
        return error;
    std::optional<std::string> decoded = Unescape(name);
    if (!decoded)
        return "a broken %-escape in the channel or nickname";
    // The caller cut this "#" off as the fragment mark. A bare "#" thus becomes the channel "#",
    // and "##chan" keeps both of its signs.
    if (fragment)
        decoded->insert(decoded->begin(), '#');
    if (decoded->empty())
        return link.kind == IrcLink::Kind::Nick ? "isnick without a nickname" : "a flag without a channel";
    // Checked on the decoded text, since "%20" or "%0D" would otherwise bring in what the check of
    // the raw link refused.
    for (unsigned char c : *decoded) {
        if (BreaksWord(c))
            return "the channel or nickname holds a space, a comma or a control character";
    }
    // A fragment with isnick is refused here too, as its "#" has been put back by now.
    if (link.kind == IrcLink::Kind::Nick) {
        if (ChannelPrefixes.find(decoded->front()) != std::string_view::npos)
            return "isnick names a nickname, and \"" + *decoded + "\" is a channel";
        if (decoded->find_first_of("!@") != std::string::npos)
            return "a nickname has no \"!\" or \"@\"";
    } else if (ChannelPrefixes.find(decoded->front()) == std::string_view::npos) {
        // "chan" becomes "#chan", while "%23chan" has been decoded to "#chan" and stays as it is.
        decoded->insert(decoded->begin(), '#');
    }
    link.target = win::Utf8ToUtf16(*decoded);
    return {};
}

} // namespace

// Looks no further than the first colon, so "irc:chan" counts as a link here and ParseIrcLink then
// gives the reason it can't be opened.
bool LooksLikeIrcLink(std::string_view text)
{
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string_view scheme = text.substr(0, colon);
    return EqualsNoCase(scheme, "irc") || EqualsNoCase(scheme, "ircs");
}

IrcLinkParse ParseIrcLink(std::string_view text)
{
    // The bytes are taken as unsigned because those of a UTF-8 letter could be negative as plain
    // char and would then count as control characters.
    for (unsigned char c : text) {
        if (c <= ' ' || c == 0x7F)
            return Refuse("a link holds no spaces or control characters (write them as %-escapes)");
    }
    std::size_t colon = text.find(':');
    std::string_view scheme = colon == std::string_view::npos ? std::string_view{} : text.substr(0, colon);
    const bool tls = EqualsNoCase(scheme, "ircs");
    // Text without a colon has an empty scheme and leaves here, so colon is a valid position
    // below.
    if (!tls && !EqualsNoCase(scheme, "irc"))
        return Refuse("not an irc:// link");
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//"))
        return Refuse(tls ? "an ircs link starts with ircs://" : "an irc link starts with irc://");
    rest.remove_prefix(2);

    IrcLink link;
    link.tls = tls;
    if (tls)
        link.port = 6697;
    std::size_t authorityEnd = rest.find_first_of("/?#");
    if (std::string error = ParseAuthority(rest.substr(0, authorityEnd), link); !error.empty())
        return Refuse(error);
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

    // People write irc://host/#channel?key as often as irc://host/channel?key: the first "?" starts
    // the key wherever it stands (a "?" in a name is written %3F).
    std::optional<std::string> key;
    // Cut off before the search for "#", so that a "#" inside the key is not taken for a fragment:
    // "/chan?a#b" has the key "a#b".
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        key = Unescape(rest.substr(question + 1));
        if (!key)
            return Refuse("a broken %-escape in the key");
        rest = rest.substr(0, question);
    }
    // With the slash gone, "/#chan" and "#chan" look alike to the fragment test.
    if (!rest.empty() && rest.front() == '/')
        rest.remove_prefix(1);
    bool fragment = false;
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        if (hash != 0)
            return Refuse("the link names its channel twice, in the path and after a \"#\"");
        rest.remove_prefix(1);
        fragment = true;
    }
    if (rest.find('/') != std::string_view::npos)
        return Refuse("a link names one channel or nickname (a \"/\" in a name is written %2F)");

    // Nothing named means a plain connection, and the kind stays Server. An optional key tells a
    // bare "?" from none, so "/?" is refused as well.
    if (rest.empty() && !fragment) {
        if (key)
            return Refuse("a key without a channel");
        return IrcLinkParse{link, {}};
    }
    std::size_t comma = rest.find(',');
    std::string_view flags = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    if (comma != std::string_view::npos && flags.empty())
        return Refuse("an empty flag after a comma");
    if (std::string error = ParseTarget(rest.substr(0, comma), fragment, flags, link); !error.empty())
        return Refuse(error);
    if (key) {
        // Has to follow ParseTarget, which sets the kind.
        if (link.kind == IrcLink::Kind::Nick)
            return Refuse("a nickname needs no key");
        for (unsigned char c : *key) {
            if (BreaksWord(c))
                return Refuse("the key holds a space, a comma or a control character");
        }
        link.key = win::Utf8ToUtf16(*key);
    }
    return IrcLinkParse{link, {}};
}

std::string DescribeIrcLink(const IrcLink& link)
{
    std::string host = win::Utf16ToUtf8(link.host);
    // Parsing stripped the brackets, and a colon in the host shows that they belong there: without
    // them the port could not be told from the address.
    bool address = host.find(':') != std::string::npos;
    std::string text = link.tls ? "ircs://" : "irc://";
    text += address ? "[" : "";
    text += host;
    text += address ? "]:" : ":";
    text += std::to_string(link.port);
    if (link.kind == IrcLink::Kind::Server)
        return text;
    // The target is written decoded, with its prefix, whichever way the link spelled it.
    text += '/';
    text += win::Utf16ToUtf8(link.target);
    if (link.kind == IrcLink::Kind::Nick)
        text += ",isnick";
    if (link.needKey)
        text += ",needkey";
    return text;
}

std::ostream& operator<<(std::ostream& out, const IrcLink& link)
{
    out << DescribeIrcLink(link);
    if (!link.key.empty())
        out << " key \"" << win::Utf16ToUtf8(link.key) << "\"";
    return out;
}

} // namespace quillon
