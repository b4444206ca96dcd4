#pragma once
// Inside drawing: what the text calls share. Callers hold FontLock() around everything that takes
// a FontFace.

#include "platform/gdi/FontFace.h"
#include "platform/gdi/Surface.h"

#include <cstddef>

namespace win::gdi {

// Calls f(code point, index of its first unit, number of units) for each character; a surrogate
// pair is one character, a lone surrogate stands for itself.
template <class F>
void ForEachCharacter(const char16_t* text, std::size_t count, F&& f)
{
    for (std::size_t i = 0; i < count;) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            f(code, i, std::size_t{2});
            i += 2;
        } else {
            f(static_cast<char32_t>(unit), i, std::size_t{1});
            ++i;
        }
    }
}

// The advance of a character: the sum of the given units' advances when `dx` is given.
inline int CharacterAdvance(FontFace& face, char32_t code, const int* dx, std::size_t first, std::size_t units)
{
    if (!dx)
        return face.GlyphOf(code).advance;
    int advance = 0;
    for (std::size_t u = 0; u < units; ++u)
        advance += dx[first + u];
    return advance;
}

int TextWidth(FontFace& face, const char16_t* text, std::size_t count, const int* dx = nullptr);

// Draws the glyphs of a text whose cell starts at (x, top), surface coordinates, within `clip`.
void DrawGlyphs(Surface& surface, const RECT& clip, FontFace& face, int x, int top, const char16_t* text,
                std::size_t count, const int* dx, Pixel color);

// A horizontal stroke of the font's underline (or strike-out) from x over `width` pixels, for a
// cell whose top is at `top`.
void DrawUnderline(Surface& surface, const RECT& clip, const FaceMetrics& metrics, int x, int top, int width,
                   Pixel color);
void DrawStrikeOut(Surface& surface, const RECT& clip, const FaceMetrics& metrics, int x, int top, int width,
                   Pixel color);

} // namespace win::gdi
