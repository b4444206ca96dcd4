#include "src/resources/ProgramIconShape.h"

#include <initializer_list>

namespace quillon {

namespace {

constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Bubble = 0x2060C0;

// Whether a point (in units of the icon's 32-unit grid) lies on the bubble: a rounded body and a
// tail at its lower left.
bool OnBubble(double x, double y)
{
    const double left = 2, top = 4, right = 30, bottom = 23, radius = 6;
    double cx = x < left + radius ? left + radius : (x > right - radius ? right - radius : x);
    double cy = y < top + radius ? top + radius : (y > bottom - radius ? bottom - radius : y);
    bool body = x >= left && x < right && y >= top && y < bottom &&
                (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    // The tail: a triangle from the body's bottom edge down to (7, 29).
    bool tail = y >= bottom - 1 && y < 29 && x >= 7 && x < 14 - (y - (bottom - 1)) * 7 / (29 - bottom + 1);
    return body || tail;
}

bool OnDot(double x, double y)
{
    for (double dotX : {9.5, 16.0, 22.5}) {
        if ((x - dotX) * (x - dotX) + (y - 13.5) * (y - 13.5) <= 2.3 * 2.3)
            return true;
    }
    return false;
}

std::uint32_t Channel(std::uint32_t color, int shift) { return (color >> shift) & 0xFF; }

} // namespace

IconPixel ProgramIconPixel(int x, int y, int size, int samples)
{
    int covered = 0;
    int dots = 0;
    for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
            double unitX = (x + (sx + 0.5) / samples) * 32 / size;
            double unitY = (y + (sy + 0.5) / samples) * 32 / size;
            if (!OnBubble(unitX, unitY))
                continue;
            ++covered;
            if (OnDot(unitX, unitY))
                ++dots;
        }
    }
    if (covered == 0)
        return {};
    // The colour of the covered part, dots and bubble mixed by their share; the edge is in alpha.
    std::uint32_t color = 0;
    for (int shift : {16, 8, 0}) {
        std::uint32_t mixed = (Channel(White, shift) * dots + Channel(Bubble, shift) * (covered - dots) + covered / 2) /
                              covered;
        color |= mixed << shift;
    }
    int total = samples * samples;
    return {color, static_cast<std::uint8_t>((covered * 255 + total / 2) / total)};
}

} // namespace quillon
