/*
 * Paints areas, lines and coverage masks straight into a surface's rows. An area is first cut to
 * the caller's clip, and an empty result touches nothing. Row does no range check, so the clip
 * must already lie inside the surface. Lines end up in FillArea, as do raster operations whose
 * result is one colour.
 */
#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstdlib>

namespace win::gdi {

namespace {

// (value + 127) / 255 for value up to 255 * 255, without a division.
inline std::uint32_t DivideBy255(std::uint32_t value)
{
    // 27750 becomes 27878, then 27878 + 108 = 27986, and 27986 >> 8 = 109, which is 108.8 rounded.
    value += 128;
    return (value + (value >> 8)) >> 8;
}

inline Pixel Blend(Pixel color, Pixel dest, std::uint32_t alpha)
{
    // The weights add up to 255, which keeps each sum within DivideBy255's range. A channel of 200
    // over 50 at alpha 100 gives 20000 + 7750 = 27750, so 109.
    std::uint32_t inverse = 255 - alpha;
    std::uint32_t r = DivideBy255(((color >> 16) & 0xFF) * alpha + ((dest >> 16) & 0xFF) * inverse);
    std::uint32_t g = DivideBy255(((color >> 8) & 0xFF) * alpha + ((dest >> 8) & 0xFF) * inverse);
    std::uint32_t b = DivideBy255((color & 0xFF) * alpha + (dest & 0xFF) * inverse);
    return (r << 16) | (g << 8) | b;
}

} // namespace

void FillArea(Surface& surface, const RECT& clip, const RECT& area, Pixel pixel)
{
    RECT r = Intersect(clip, area);
    if (IsEmpty(r))
        return;
    for (LONG y = r.top; y < r.bottom; ++y)
        std::fill(surface.Row(y) + r.left, surface.Row(y) + r.right, pixel);
}

void BlendCoverage(Surface& surface, const RECT& clip, int x, int y, int width, int height,
                   const std::uint8_t* coverage, Pixel color)
{
    RECT r = Intersect(clip, RECT{x, y, x + width, y + height});
    if (IsEmpty(r))
        return;
    for (LONG row = r.top; row < r.bottom; ++row) {
        // Mask rows keep their unclipped width, so the start skips what clipping cut away: with x
        // = -2 and a clip from 0, each row begins at mask column 2.
        const std::uint8_t* mask = coverage + static_cast<std::size_t>(row - y) * width + (r.left - x);
        Pixel* dest = surface.Row(row) + r.left;
        for (LONG n = r.right - r.left; n > 0; --n, ++mask, ++dest) {
            std::uint32_t alpha = *mask;
            if (alpha == 0)
                continue;
            *dest = alpha == 255 ? color : Blend(color, *dest, alpha);
        }
    }
}

void StrokeLine(Surface& surface, const RECT& clip, POINT from, POINT to, int width, Pixel pixel)
{
    int half = width / 2;
    if (from.x == to.x && from.y == to.y)
        return;
    // The + 1 terms drop the end in either direction: x from 2 to 6 covers 2 to 5, and from 6 to 2
    // covers 6 down to 3.
    if (from.y == to.y || from.x == to.x) {
        // Straight lines are one rectangle; the end point is left out.
        RECT span = from.y == to.y
                        ? RECT{std::min(from.x, to.x + 1), from.y - half, std::max(from.x + 1, to.x), from.y - half + width}
                        : RECT{from.x - half, std::min(from.y, to.y + 1), from.x - half + width, std::max(from.y + 1, to.y)};
        FillArea(surface, clip, span, pixel);
        return;
    }
    // Bresenham, stamping the pen at every point but the last.
    int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    POINT p = from;
    while (p.x != to.x || p.y != to.y) {
        FillArea(surface, clip, RECT{p.x - half, p.y - half, p.x - half + width, p.y - half + width}, pixel);
        // Both tests use the value from before either update, so one pass can step in both axes.
        // From (0, 0) to (4, 2) the stamps fall on (0, 0), (1, 1), (2, 1) and (3, 2).
        int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            p.x += sx;
        }
        if (doubled <= dx) {
            error += dx;
            p.y += sy;
        }
    }
}

void InvertArea(Surface& surface, const RECT& clip, const RECT& area)
{
    RECT r = Intersect(clip, area);
    if (IsEmpty(r))
        return;
    for (LONG y = r.top; y < r.bottom; ++y) {
        Pixel* row = surface.Row(y);
        for (LONG x = r.left; x < r.right; ++x)
            row[x] ^= 0xFFFFFF;
    }
}

Pixel ApplyRop(BYTE index, Pixel pattern, Pixel source, Pixel dest)
{
    switch (index) {
    case 0x00: return 0x000000;
    case 0xFF: return 0xFFFFFF;
    case 0xCC: return source;
    case 0xF0: return pattern;
    case 0xAA: return dest;
    case 0x55: return ~dest & 0xFFFFFF;
    case 0x33: return ~source & 0xFFFFFF;
    case 0x66: return source ^ dest;
    case 0x88: return source & dest;
    case 0xEE: return source | dest;
    case 0x5A: return pattern ^ dest;
    default: break;
    }
    // Each set bit of the index adds the one combination of inputs it stands for. Index 0xC0 sets
    // bits 6 and 7: (P & S & ~D) | (P & S & D), which is P & S.
    Pixel result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((index >> bit) & 1)
            result |= ((bit & 4) ? pattern : ~pattern) & ((bit & 2) ? source : ~source) & ((bit & 1) ? dest : ~dest);
    }
    return result & 0xFFFFFF;
}

void PatternArea(Surface& surface, const RECT& clip, const RECT& area, DWORD rop, Pixel pattern)
{
    BYTE index = RopIndex(rop);
    // These results ignore the destination, so one colour is worked out and filled; other
    // operations go pixel by pixel.
    if (index == 0xF0 || index == 0x00 || index == 0xFF) {
        FillArea(surface, clip, area, ApplyRop(index, pattern, 0, 0));
        return;
    }
    RECT r = Intersect(clip, area);
    if (IsEmpty(r))
        return;
    for (LONG y = r.top; y < r.bottom; ++y) {
        Pixel* row = surface.Row(y);
        for (LONG x = r.left; x < r.right; ++x)
            row[x] = ApplyRop(index, pattern, 0, row[x]);
    }
}

} // namespace win::gdi
