#pragma once
// A block of pixels that drawing goes into: memory bitmaps, the backing store of each top-level
// window and the device screen are all surfaces.

#include "platform/base/Geometry.h"

#include <cstdint>
#include <vector>

namespace win::gdi {

// One pixel: 0x00RRGGBB (the screen's native order; note COLORREF is 0x00BBGGRR).
using Pixel = std::uint32_t;

constexpr Pixel PixelFromColorRef(std::uint32_t color)
{
    return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}
constexpr std::uint32_t ColorRefFromPixel(Pixel pixel)
{
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
}

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Pixel fill = 0);
    // A surface over pixels that live elsewhere (a display's memory): `width` × `height` of them,
    // rows packed, which must stay valid while the surface uses them. Copies own their pixels.
    static Surface Over(Pixel* pixels, int width, int height);
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Keeps the pixels that still fit; new ones are filled.
    void Resize(int width, int height, Pixel fill = 0);

    Pixel* Row(int y) { return data_ + static_cast<std::size_t>(y) * width_; }
    const Pixel* Row(int y) const { return data_ + static_cast<std::size_t>(y) * width_; }
    Pixel At(int x, int y) const { return Row(y)[x]; }
    Pixel* Data() { return data_; }
    const Pixel* Data() const { return data_; }
    // Bytes from one row to the next.
    int Pitch() const { return width_ * static_cast<int>(sizeof(Pixel)); }

    void Fill(const RECT& area, Pixel pixel);
    // Copies a rectangle of another surface; both rectangles are clipped to their surfaces.
    void Copy(int x, int y, const Surface& source, const RECT& from);

private:
    int width_ = 0;
    int height_ = 0;
    // Owned pixels; empty for a surface over memory that lives elsewhere.
    std::vector<Pixel> pixels_;
    // The first row: into pixels_, or the memory elsewhere.
    Pixel* data_ = nullptr;
};

// Intersection of two rectangles; empty (right <= left or bottom <= top) when they do not meet.
RECT Intersect(const RECT& a, const RECT& b);
bool IsEmpty(const RECT& r);

} // namespace win::gdi
