/*
 * Folds control codes into a running attribute state that the caller keeps from one run of text to
 * the next. Toggles flip what is there, while plain and colour codes fall back on the defaults
 * passed in, so those must be the ones the line started with.
 */
#include "src/ui/text/TextAttributes.h"

#include "src/settings/Options.h"

namespace quillon {

using win::RGB;

const std::array<win::COLORREF, 16> IrcPalette = {
    RGB(255, 255, 255), RGB(0, 0, 0),     RGB(0, 0, 127),     RGB(0, 127, 0),
    RGB(255, 0, 0),     RGB(127, 0, 0),   RGB(127, 0, 127),   RGB(255, 127, 0),
    RGB(255, 255, 0),   RGB(0, 255, 0),   RGB(0, 127, 127),   RGB(0, 255, 255),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(127, 127, 127), RGB(192, 192, 192),
};

TextAttributes LineDefaultAttributes()
{
    TextAttributes attributes;
    attributes.textColor = g_options.TextColor;
    return attributes;
}

namespace {

// Numbers 16 to 19 are read but select nothing: the colour stays at its default.
void ApplyColorNumber(int number, win::COLORREF& color)
{
    // The bounds keep the index inside the 16 palette entries and also skip -1, which stands for a
    // number that was not given.
    if (number >= 0 && number < 16)
        color = IrcPalette[number];
}

} // namespace

std::size_t ParseAttributes(std::u16string_view text, std::size_t pos, const TextAttributes& defaults,
                            TextAttributes& current)
{
    std::size_t start = pos;
    while (pos < text.size() && IsControlCode(text[pos])) {
        switch (text[pos++]) {
        case CodeBold:
            current.bold ^= 1;
            break;
        case CodeReverse:
            current.reverse ^= 1;
            break;
        case CodeUnderline:
            current.underline ^= 1;
            break;
        case CodePlain:
            current = defaults;
            break;
        case CodeColor: {
            // Both colours are reset before the numbers are read, so a bare colour code ends
            // colouring, and "4,5" followed later by "12" leaves text colour 12 without background
            // 5.
            current.textColor = defaults.textColor;
            current.backColor = defaults.backColor;
            int foreground, background;
            pos += ParseColorSpec(text, pos, foreground, background);
            ApplyColorNumber(foreground, current.textColor);
            ApplyColorNumber(background, current.backColor);
            break;
        }
        }
    }
    return pos - start;
}

} // namespace quillon
