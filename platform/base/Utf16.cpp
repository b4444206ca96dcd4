/*
 * Folds, compares and parses UTF-16 text one unit at a time, with no locale and no stored state.
 * Both comparisons use the same fold, so they agree on which texts are equal. Surrogate pairs are
 * not joined, so letters outside the basic plane match only by exact value.
 */
#include "platform/base/Utf16.h"

#include <limits>

namespace win {

char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // 0xD7 is the multiplication sign, which sits among the capitals but has no small form.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    if (c == 0x178)
        return 0xFF; // Y with diaeresis: its small letter lives in Latin-1
    // The excluded units are letters without a case partner in the neighbouring position, so the
    // even/odd rule would turn them into unrelated letters.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs capitals and small letters as even/odd, shifting at U+0139..U+0148
        // and U+0179..U+017E.
        bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddCapitals)
            return (c % 2 == 1) ? static_cast<char16_t>(c + 1) : c;
        return (c % 2 == 0) ? static_cast<char16_t>(c + 1) : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<char16_t>(c + 32);
    // Greek capitals with tonos, which sit apart from their small letters.
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return static_cast<char16_t>(c + 37);
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return static_cast<char16_t>(c + 63);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 80);
    return c;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = FoldCase(a[i]);
        char16_t y = FoldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter sorts first.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

long long ParseDecimal(std::u16string_view text, std::size_t* consumed)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || text[pos] == u'\t'))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    std::size_t digitsStart = pos;
    unsigned long long value = 0;
    // The negative range reaches one further than the positive one.
    const unsigned long long limit =
        static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        unsigned digit = text[pos] - u'0';
        // Testing before multiplying keeps the value from wrapping: for a positive number at
        // 922337203685477580, a digit 7 reaches the limit exactly and an 8 saturates to it.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        ++pos;
    }
    // Without digits nothing counts as read, even if blanks or a sign were skipped.
    if (pos == digitsStart) {
        if (consumed)
            *consumed = 0;
        return 0;
    }
    if (consumed)
        *consumed = pos;
    // The magnitude 2^63 does not fit a positive long long, so the minimum is returned directly
    // instead of being negated.
    if (negative)
        return value == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(value);
    return static_cast<long long>(value);
}

} // namespace win
