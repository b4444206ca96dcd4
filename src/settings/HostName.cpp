/*
 * Checks server names and typed server texts character by character, reporting the first fault in
 * a fixed order of tests rather than by position, and words each fault for the user.
 */
#include "src/settings/HostName.h"

#include <algorithm>

namespace quillon {

namespace {

// Tab, line feed and U+0085 fall in these ranges, so they are reported as control characters and
// not as blanks.
bool IsControl(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The white space of Unicode that is not a control character.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

HostNameFault CheckHostName(std::u16string_view name)
{
    if (name.empty())
        return HostNameFault::Empty;
    // Counts UTF-16 units; the number is also written out in the sentence for TooLong, so the two
    // must change together.
    if (name.size() > MaxHostNameLength)
        return HostNameFault::TooLong;
    if (std::any_of(name.begin(), name.end(), IsControl))
        return HostNameFault::Control;
    if (name.find(u'\\') != std::u16string_view::npos)
        return HostNameFault::Backslash;
    if (std::any_of(name.begin(), name.end(), IsBlank))
        return HostNameFault::Blank;
    return HostNameFault::None;
}

HostNameFault CheckServerTextCharacters(std::u16string_view text)
{
    // Empty and overlong texts pass here: "a\tb c" gives Control, although it holds a blank too.
    if (std::any_of(text.begin(), text.end(), IsControl))
        return HostNameFault::Control;
    if (text.find(u'\\') != std::u16string_view::npos)
        return HostNameFault::Backslash;
    if (std::any_of(text.begin(), text.end(), IsBlank))
        return HostNameFault::Blank;
    return HostNameFault::None;
}

std::u16string_view HostNameFaultText(HostNameFault fault)
{
    switch (fault) {
    case HostNameFault::None: return u"";
    case HostNameFault::Empty: return u"The server name is empty.";
    case HostNameFault::TooLong: return u"The server name is longer than 255 characters.";
    case HostNameFault::Control: return u"A server name cannot hold control characters.";
    case HostNameFault::Backslash: return u"A server name cannot hold a backslash (\\).";
    case HostNameFault::Blank: return u"A server name cannot hold spaces.";
    }
    // Reached only by a value outside the enumeration.
    return u"";
}

} // namespace quillon
