#pragma once
// Whether a typed text can name a server in the host list. Each known server is stored under a
// key named by it, where a backslash would nest keys and lose the entry; and no host name or
// address ("irc.example.net", "192.0.2.7", "2001:db8::1", "[::1]:6697") holds a blank or a control
// character, so such a text is a slip of typing or pasting, refused with its reason.

#include <cstddef>
#include <string_view>

namespace quillon {

enum class HostNameFault { None, Empty, TooLong, Control, Backslash, Blank };

// A DNS name has at most 253 characters; an address literal with a zone and port is far shorter.
inline constexpr std::size_t MaxHostNameLength = 255;

HostNameFault CheckHostName(std::u16string_view name);
// The faults of a typed server text ("host", "host:port", "[address]:port") that no way of reading
// it can mend: a control character, a backslash or a blank, wherever it stands. Checked before the
// text is split, so that the reason given is that character and not a bracket it happens to be.
HostNameFault CheckServerTextCharacters(std::u16string_view text);
// One sentence for the person who typed the name; empty for None.
std::u16string_view HostNameFaultText(HostNameFault fault);

} // namespace quillon
