#pragma once
// The IRC control codes that colour and style text, read and removed as pure text. What the codes
// look like on screen (palette, attributes) is the display's business.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

constexpr char16_t CodeBold = 0x02;
constexpr char16_t CodeColor = 0x03;
constexpr char16_t CodePlain = 0x0F;
constexpr char16_t CodeReverse = 0x16;
constexpr char16_t CodeUnderline = 0x1F;

constexpr bool IsControlCode(char16_t c)
{
    return c == CodeBold || c == CodeColor || c == CodePlain || c == CodeReverse || c == CodeUnderline;
}

constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// A colour number at pos: two digits when the first is 0 or 1 and a digit follows, else one.
// Returns the characters consumed (0 when no digit stands at pos); the number is 0..19.
std::size_t ParseColorNumber(std::u16string_view text, std::size_t pos, int& number);

// The colour numbers behind a CodeColor: a foreground number and, when a comma and a digit
// follow it, a background number. Returns the characters consumed; an absent number is -1.
std::size_t ParseColorSpec(std::u16string_view text, std::size_t pos, int& foreground, int& background);

// How many characters from pos precede the next control code or the end.
std::size_t PlainRunLength(std::u16string_view text, std::size_t pos);

// The text without its control codes and the colour numbers they consume.
std::u16string StripAttributes(std::u16string_view text);

} // namespace quillon
