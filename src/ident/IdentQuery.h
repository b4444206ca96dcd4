#pragma once
// An ident query line read: "<port>, <port>", the port of the connection on this side first, then
// the asking server's, as decimal numbers with blanks (spaces, tabs) allowed around each.

#include <cstdint>
#include <string_view>

namespace quillon {

struct IdentQuery {
    // The numbers as the line gave them, each 1 to 5 digits; both 0 when the line is no port pair.
    std::uint32_t localPort = 0;
    std::uint32_t remotePort = 0;
    // The line is a port pair and both numbers are ports (1 to 65535).
    bool valid = false;

    bool operator==(const IdentQuery&) const = default;
};

// Any text at all: whatever is not a port pair reads as the invalid pair 0, 0.
IdentQuery ParseIdentQuery(std::u16string_view line);

} // namespace quillon
