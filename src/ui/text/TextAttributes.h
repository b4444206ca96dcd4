#pragma once
// The attribute state that IRC control codes change, and the palette that colour numbers select.

#include "src/core/ControlCodes.h"

#include "platform/base/Types.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace quillon {

// Text drawn without a background shows whatever lies behind it.
constexpr win::COLORREF NoBackColor = 0xFFFFFFFF;

struct TextAttributes {
    win::COLORREF textColor = 0;
    win::COLORREF backColor = NoBackColor;
    std::uint8_t bold = 0;
    std::uint8_t underline = 0;
    std::uint8_t reverse = 0;

    bool operator==(const TextAttributes&) const = default;
};

extern const std::array<win::COLORREF, 16> IrcPalette;

// The attributes a stored line starts with: the TextColor setting and no background.
TextAttributes LineDefaultAttributes();

// Applies the run of control codes starting at pos to `current` and returns its length (colour
// numbers and comma included); 0 when no code stands at pos.
std::size_t ParseAttributes(std::u16string_view text, std::size_t pos, const TextAttributes& defaults,
                            TextAttributes& current);

} // namespace quillon
