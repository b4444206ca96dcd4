#pragma once
// Wrapping a line of attributed text to a width: rows that break after a nearby blank, and a
// hanging indent for every row after the first. Measures (and draws, when asked) through a device
// context that has the display font selected; no window is needed.

#include "src/ui/text/TextAttributes.h"

#include "platform/gdi/GdiTypes.h"

#include <cstddef>
#include <string_view>

namespace quillon {

// Where a continuation row starts, in pixels (not scaled by the resolution).
constexpr int WrapIndent = 8;
// How far back from the last fitting character a blank is looked for.
constexpr std::size_t BreakLookback = 8;

enum class LayoutMode { Measure, Draw };

// How many of `text`'s leading characters go on a row when `fit` of them fit: up to just after a
// blank among the last BreakLookback fitting ones, else all `fit`.
std::size_t FindBreak(std::u16string_view text, std::size_t fit);

// Lays out a line with its control codes, its first row at `top`, rows wrapped at `width` from
// `left`; draws it in its attributes with LayoutMode::Draw. Returns the line's height. Every row
// takes at least one character, however narrow the width.
int LayoutLine(win::HDC dc, std::u16string_view text, int left, int top, int width, const TextAttributes& defaults,
               LayoutMode mode);

// The index of the character of `plain` (text without control codes, laid out as one run) under a
// point given relative to the line's top-left corner. At or past the end of a row it is the index
// just after the row; below the last row, the last row counts.
std::size_t CharFromPoint(win::HDC dc, std::u16string_view plain, int width, win::POINT point);

// Draws the characters [from, to) of `plain`, laid out as one run, over a line drawn at (left, top):
// in `textColor` on an opaque `backColor`, without attributes.
void PaintSelection(win::HDC dc, std::u16string_view plain, int left, int top, int width, std::size_t from,
                    std::size_t to, win::COLORREF textColor, win::COLORREF backColor);

} // namespace quillon
