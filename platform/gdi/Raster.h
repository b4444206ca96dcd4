#pragma once
// Inside drawing: pixel work on a surface, always within a clip rectangle that lies inside it
// (surface coordinates).

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"

#include <cstdint>

namespace win::gdi {

void FillArea(Surface& surface, const RECT& clip, const RECT& area, Pixel pixel);
// Lays `color` on the surface through a coverage mask (0 none, 255 full) whose top-left corner is
// at (x, y).
void BlendCoverage(Surface& surface, const RECT& clip, int x, int y, int width, int height,
                   const std::uint8_t* coverage, Pixel color);
// A line from `from` to `to` (not included) in a square pen `width` pixels wide, centred on it.
void StrokeLine(Surface& surface, const RECT& clip, POINT from, POINT to, int width, Pixel pixel);
// Inverts the pixels of an area.
void InvertArea(Surface& surface, const RECT& clip, const RECT& area);

// Ternary raster operations: bit (P << 2 | S << 1 | D) of the index byte gives the result.
constexpr BYTE RopIndex(DWORD rop) { return static_cast<BYTE>((rop >> 16) & 0xFF); }
constexpr bool RopUsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
constexpr bool RopUsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }
Pixel ApplyRop(BYTE index, Pixel pattern, Pixel source, Pixel dest);
// A raster operation without a source over an area.
void PatternArea(Surface& surface, const RECT& clip, const RECT& area, DWORD rop, Pixel pattern);

} // namespace win::gdi
