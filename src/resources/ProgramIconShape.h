#pragma once
// The program's icon as a shape: a blue speech bubble with three white dots on a 32-unit grid,
// drawn at any size. The window's icon and the desktop's PNG icons are both made from it.

#include <cstdint>

namespace quillon {

struct IconPixel {
    // 0x00RRGGBB.
    std::uint32_t color = 0;
    // 0 (outside the bubble) to 255 (covered).
    std::uint8_t alpha = 0;
};

// Pixel (x, y) of the icon drawn `size` pixels square, from samples × samples points inside the
// pixel: 1 gives hard edges (for a mask), more smooth them.
IconPixel ProgramIconPixel(int x, int y, int size, int samples);

} // namespace quillon
