/*
 * Packs a line's text into one or two bytes per character and unpacks it again as UTF-16.
 */
#include "src/ui/ViewLine.h"

#include <algorithm>
#include <cstring>

namespace quillon {

ViewLine::ViewLine(std::u16string_view text) : length_(static_cast<std::uint32_t>(text.size()))
{
    // One character above 0xFF makes the whole line wide: four characters take 4 bytes, or 8 if
    // one is U+20AC.
    wide_ = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    // An empty line keeps a null buffer; CopyTo then copies zero characters.
    if (text.empty())
        return;
    if (wide_) {
        units_ = std::make_unique_for_overwrite<std::uint8_t[]>(text.size() * sizeof(char16_t));
        std::memcpy(units_.get(), text.data(), text.size() * sizeof(char16_t));
    } else {
        units_ = std::make_unique_for_overwrite<std::uint8_t[]>(text.size());
        std::transform(text.begin(), text.end(), units_.get(), [](char16_t c) { return static_cast<std::uint8_t>(c); });
    }
}

void ViewLine::CopyTo(std::u16string& out) const
{
    out.resize(length_);
    if (wide_)
        std::memcpy(out.data(), units_.get(), length_ * sizeof(char16_t));
    else
        std::copy(units_.get(), units_.get() + length_, out.begin());
}

std::u16string ViewLine::Text() const
{
    std::u16string text;
    CopyTo(text);
    return text;
}

} // namespace quillon
