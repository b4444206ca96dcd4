#pragma once
// irc:// and ircs:// links, as desktops hand them to the program that handles the scheme (ircs://
// is the same over TLS, on port 6697 unless the link names one):
//
//   irc://host[:port]                  connect
//   irc://host[:port]/channel          connect and join; "#" is added when the name has no prefix,
//                                      and "%23chan" or a "#chan" fragment name the channel too
//   irc://host[:port]/channel,needkey  the channel wants a key (the favourite's, or ask for one)
//   irc://host[:port]/channel?key      the key given in the link
//   irc://host[:port]/nick,isnick      connect and open a query with nick
//
// Anything else is refused with a reason a person can act on.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace quillon {

struct IrcLink {
    enum class Kind { Server, Channel, Nick };

    std::u16string host;
    // 6667, or 6697 for ircs:// when the link names no port.
    std::uint16_t port = 6667;
    Kind kind = Kind::Server;
    // The channel with its prefix, or the nickname; empty for Kind::Server.
    std::u16string target;
    bool needKey = false;
    // A key given in the link; empty when none was.
    std::u16string key;
    // An ircs:// link.
    bool tls = false;

    bool operator==(const IrcLink&) const = default;
};

struct IrcLinkParse {
    std::optional<IrcLink> link;
    // Why the text is no link we can open, when it is not.
    std::string error;
};

// Whether the text starts with a scheme that ParseIrcLink answers for (irc:, ircs:), so a command
// line can tell a link from a mistyped option.
bool LooksLikeIrcLink(std::string_view text);
// `text` is UTF-8, as the command line carries it.
IrcLinkParse ParseIrcLink(std::string_view text);

// The link written back, without its key: for messages.
std::string DescribeIrcLink(const IrcLink& link);
// The same with the key: for test failures.
std::ostream& operator<<(std::ostream& out, const IrcLink& link);

} // namespace quillon
