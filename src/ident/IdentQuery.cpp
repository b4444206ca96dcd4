/*
 * Reads an ident line left to right through a cursor over a borrowed view of the text. Each step
 * either moves the cursor forward or ends the parse with the default result, so a half-read pair
 * is never returned. The port range is checked last and only decides the flag.
 */
#include "src/ident/IdentQuery.h"

#include <cstddef>
#include <optional>

namespace quillon {

namespace {

constexpr std::size_t MaxPortDigits = 5;
constexpr std::uint32_t MaxPort = 65535;

class Cursor {
public:
    explicit Cursor(std::u16string_view text) : text_(text) {}

    void SkipBlanks()
    {
        while (pos_ < text_.size() && (text_[pos_] == u' ' || text_[pos_] == u'\t'))
            ++pos_;
    }

    bool Take(char16_t c)
    {
        if (pos_ >= text_.size() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    // 1 to 5 digits; a longer run is no port number, however many of its digits are leading zeros.
    std::optional<std::uint32_t> Number()
    {
        std::uint32_t value = 0;
        std::size_t digits = 0;
        while (pos_ < text_.size() && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
            // Counting before the digit is added keeps the value at 99999 or less, so it cannot
            // overflow: "00113" reads as 113, while "000113" is refused at its sixth digit.
            if (++digits > MaxPortDigits)
                return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(text_[pos_] - u'0');
            ++pos_;
        }
        if (digits == 0)
            return std::nullopt;
        return value;
    }

    bool AtEnd() const { return pos_ == text_.size(); }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

bool IsPort(std::uint32_t number) { return number >= 1 && number <= MaxPort; }

} // namespace

IdentQuery ParseIdentQuery(std::u16string_view line)
{
    Cursor cursor(line);
    cursor.SkipBlanks();
    const std::optional<std::uint32_t> local = cursor.Number();
    if (!local)
        return {};
    cursor.SkipBlanks();
    if (!cursor.Take(u','))
        return {};
    cursor.SkipBlanks();
    const std::optional<std::uint32_t> remote = cursor.Number();
    if (!remote)
        return {};
    cursor.SkipBlanks();
    if (!cursor.AtEnd())
        return {};
    // Numbers out of range are still returned: "0, 70000" gives 0 and 70000 with valid false,
    // which lets a reply repeat them.
    return IdentQuery{*local, *remote, IsPort(*local) && IsPort(*remote)};
}

} // namespace quillon
