// Arbitrary templates expanded over arbitrary events: the input is split at NUL characters into
// the template, the prefix, the own nickname and the parameters.

#include "src/settings/Options.h"
#include "src/ui/text/EventFormatting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillon;
    static const bool loaded = (g_options.ApplyDefaults(), true);
    (void)loaded;
    if (size < 4)
        return 0;
    std::u16string text((size - 4) / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[4 + 2 * i] | (data[4 + 2 * i + 1] << 8));
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\0') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.resize(std::max<std::size_t>(pieces.size(), 3));

    NetworkEvent event;
    event.idEvent = static_cast<std::int32_t>(data[0] | (data[1] << 8)) - 100;
    event.fIncoming = data[2] & 1;
    g_options.ShowTimestamp = data[2] & 2;
    // Repeat parameters to reach the length limits with small inputs.
    int repeat = 1 + data[3] % 8;
    event.strPrefix = pieces[1];
    for (int r = 0; r < repeat; ++r)
        for (std::size_t i = 3; i < pieces.size(); ++i)
            event.AddParam(pieces[i]);

    std::u16string out;
    std::int32_t level = -1;
    ExpandFormat(event, pieces[2], pieces[0], out, level);
    if (out.size() > MaxLineLength || level < ActivityNone || level > ActivityHighlight)
        __builtin_trap();
    EventLine line = FormatEvent(event, pieces[2]);
    if (line.text.size() > MaxLineLength)
        __builtin_trap();
    return 0;
}
