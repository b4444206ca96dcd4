// Arbitrary text as an irc:// or ircs:// link. An accepted link never carries a byte that would break a line
// or a word on the wire, and written back with every byte of its names escaped it reads the same.

#include "src/irc/IrcLink.h"

#include "platform/base/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Escaped(const std::u16string& text)
{
    std::string out;
    for (unsigned char c : win::Utf16ToUtf8(text)) {
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", c);
        out += escape;
    }
    return out;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SafeOnTheWire(const std::u16string& text)
{
    for (char16_t c : text) {
        if (c < 0x20 || c == u' ' || c == u',' || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    std::string text(reinterpret_cast<const char*>(data), size);
    IrcLinkParse parsed = ParseIrcLink(text);
    Check(parsed.link.has_value() != !parsed.error.empty());
    if (!parsed.link)
        return 0;
    const IrcLink& link = *parsed.link;
    Check(!link.host.empty() && link.port != 0);
    Check(SafeOnTheWire(link.target) && SafeOnTheWire(link.key));
    Check((link.kind == IrcLink::Kind::Server) == link.target.empty());
    std::string host = win::Utf16ToUtf8(link.host);
    std::string again = link.tls ? "ircs://" : "irc://";
    again += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    again += ":" + std::to_string(link.port);
    if (link.kind != IrcLink::Kind::Server) {
        again += "/" + Escaped(link.target);
        if (link.kind == IrcLink::Kind::Nick)
            again += ",isnick";
        if (link.needKey)
            again += ",needkey";
        if (!link.key.empty())
            again += "?" + Escaped(link.key);
    }
    IrcLinkParse reread = ParseIrcLink(again);
    Check(reread.link.has_value() && *reread.link == link);
    return 0;
}
