/*
 * Maps a session's state number to its display text by table lookup.
 */
#include "src/dcc/DCCSession.h"

#include <array>

namespace quillon {

const char16_t* DCCStateName(int state)
{
    // Order must match DCCState's values: 7 picks "Timed out", while 8 fails the range check.
    static constexpr std::array<const char16_t*, 8> Names = {
        u"Error", u"Request", u"Waiting", u"Connecting", u"Connected", u"Complete", u"Closed", u"Timed out",
    };
    if (state < 0 || state >= static_cast<int>(Names.size()))
        return u"Unknown";
    return Names[static_cast<std::size_t>(state)];
}

} // namespace quillon
