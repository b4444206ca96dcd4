/*
 * Reads control codes by position: the helpers take an offset and return how many characters they
 * used, and the caller advances by that count. StripAttributes alternates between copying a plain
 * run and skipping the codes behind it, with ParseColorSpec measuring the numbers after a colour
 * code.
 */
#include "src/core/ControlCodes.h"

namespace quillon {

std::size_t ParseColorNumber(std::u16string_view text, std::size_t pos, int& number)
{
    if (pos >= text.size() || !IsAsciiDigit(text[pos]))
        return 0;
    char16_t first = text[pos];
    // "12" gives 12 and uses two characters; "42" gives 4 and leaves the 2 as ordinary text.
    if ((first == u'0' || first == u'1') && pos + 1 < text.size() && IsAsciiDigit(text[pos + 1])) {
        number = (first - u'0') * 10 + (text[pos + 1] - u'0');
        return 2;
    }
    number = first - u'0';
    return 1;
}

std::size_t ParseColorSpec(std::u16string_view text, std::size_t pos, int& foreground, int& background)
{
    foreground = -1;
    background = -1;
    std::size_t used = ParseColorNumber(text, pos, foreground);
    if (used == 0)
        return 0;
    std::size_t comma = pos + used;
    // The comma counts only with a digit behind it: "3,12" uses 1 + 1 + 2 = 4 characters, but
    // "3,x" uses 1 and the comma stays visible.
    if (comma + 1 < text.size() && text[comma] == u',' && IsAsciiDigit(text[comma + 1]))
        used += 1 + ParseColorNumber(text, comma + 1, background);
    return used;
}

std::size_t PlainRunLength(std::u16string_view text, std::size_t pos)
{
    std::size_t end = pos;
    while (end < text.size() && !IsControlCode(text[end]))
        ++end;
    return end - pos;
}

std::u16string StripAttributes(std::u16string_view text)
{
    std::u16string plain;
    plain.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t run = PlainRunLength(text, pos);
        plain.append(text.substr(pos, run));
        pos += run;
        while (pos < text.size() && IsControlCode(text[pos])) {
            char16_t code = text[pos++];
            if (code == CodeColor) {
                int foreground, background;
                pos += ParseColorSpec(text, pos, foreground, background);
            }
        }
    }
    return plain;
}

} // namespace quillon
