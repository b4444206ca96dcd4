#pragma once
// UTF-16 text helpers: case-insensitive comparison and conversions for literals and tests.

#include <string>
#include <string_view>

namespace win {

// Lower-cases one UTF-16 unit without looking at any locale: ASCII, Latin-1, Latin Extended-A,
// Greek and Cyrillic capitals fold to their small letters; everything else is returned unchanged.
char16_t FoldCase(char16_t c);

// Compares two texts without regard to case; the sign of the result orders them.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

// UTF-8 <-> UTF-16 for program-internal text (file names, environment, test output).
// Invalid input is replaced by U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Decimal reading like the C runtime's wcstol: leading blanks, an optional sign, then ASCII digits up
// to the first other character. `consumed` receives the number of characters read (0 when no digit
// was found). Values beyond the 64-bit range saturate.
long long ParseDecimal(std::u16string_view text, std::size_t* consumed = nullptr);

} // namespace win
