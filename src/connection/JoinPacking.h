#pragma once
// The JOIN lines that bring a list of channels back in as few lines as the server's line length
// allows, each channel with its key.

#include <cstddef>
#include <string>
#include <vector>

namespace quillon {

struct ChannelJoin {
    std::u16string channel;
    std::u16string key;
};

// "JOIN #a,#b k1" lines without CR LF, in order, each at most maxLineBytes bytes as encoded
// (UTF-8, or the system code page when utf8 is false). Every channel once, compared without regard
// to case (the first place it appears, with the first key given for it); within a line the channels
// with keys come first, since keys pair with channels by position; the order is otherwise kept.
// A name that cannot stand in a JOIN (empty, or with a blank, comma or control character) is left
// out; a key that cannot is dropped, and the channel joined without one. A channel too long for
// any line still gets a line of its own, which the server refuses with a reason the user sees.
std::vector<std::u16string> PackJoins(const std::vector<ChannelJoin>& joins, std::size_t maxLineBytes = 510,
                                      bool utf8 = true);

} // namespace quillon
