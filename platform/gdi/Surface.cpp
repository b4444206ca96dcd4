/*
 * Holds or borrows a packed block of pixels and copies between blocks with clipping. Rows are
 * reached through data_, which points into pixels_ for an owned block and elsewhere for a borrowed
 * one, so whatever replaces pixels_ must set data_ again. Copying yields an owner; moving keeps
 * whichever kind it was.
 */
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <utility>

namespace win::gdi {

RECT Intersect(const RECT& a, const RECT& b)
{
    // Rectangles that do not meet can give reversed edges: 0 to 10 with 20 to 30 gives left 20 and
    // right 10, so test with IsEmpty before using the size.
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

Surface::Surface(int width, int height, Pixel fill)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , pixels_(static_cast<std::size_t>(width_) * height_, fill)
    , data_(pixels_.data())
{
}

Surface Surface::Over(Pixel* pixels, int width, int height)
{
    Surface surface;
    surface.width_ = std::max(width, 0);
    surface.height_ = std::max(height, 0);
    surface.data_ = pixels;
    return surface;
}

// Reads through other.data_, since pixels_ is empty when other borrows its memory.
Surface::Surface(const Surface& other)
    : width_(other.width_)
    , height_(other.height_)
    , pixels_(other.data_, other.data_ + static_cast<std::size_t>(other.width_) * other.height_)
    , data_(pixels_.data())
{
}

Surface& Surface::operator=(const Surface& other)
{
    if (this == &other)
        return *this;
    // Into the pixels this surface already owns when they are large enough: screens are copied at
    // every frame, and a new allocation each time costs its page faults.
    width_ = other.width_;
    height_ = other.height_;
    // After this a borrowed surface owns its pixels and no longer writes to the outside memory.
    pixels_.assign(other.data_, other.data_ + static_cast<std::size_t>(other.width_) * other.height_);
    data_ = pixels_.data();
    return *this;
}

// Moving the vector keeps its buffer, so the old data_ stays valid here.
Surface::Surface(Surface&& other) noexcept
    : width_(std::exchange(other.width_, 0))
    , height_(std::exchange(other.height_, 0))
    , pixels_(std::move(other.pixels_))
    , data_(std::exchange(other.data_, nullptr))
{
}

Surface& Surface::operator=(Surface&& other) noexcept
{
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    data_ = std::exchange(other.data_, nullptr);
    return *this;
}

void Surface::Resize(int width, int height, Pixel fill)
{
    // A new width changes where rows start, so the old rows are copied into a fresh block.
    Surface resized(width, height, fill);
    resized.Copy(0, 0, *this, RECT{0, 0, width_, height_});
    *this = std::move(resized);
}

void Surface::Fill(const RECT& area, Pixel pixel)
{
    RECT r = Intersect(area, RECT{0, 0, width_, height_});
    if (IsEmpty(r))
        return;
    for (LONG y = r.top; y < r.bottom; ++y)
        std::fill(Row(y) + r.left, Row(y) + r.right, pixel);
}

void Surface::Copy(int x, int y, const Surface& source, const RECT& from)
{
    RECT src = Intersect(from, RECT{0, 0, source.width_, source.height_});
    // Where the clipped source lands, clipped again to this surface.
    RECT dst{x + (src.left - from.left), y + (src.top - from.top), 0, 0};
    dst.right = dst.left + (src.right - src.left);
    dst.bottom = dst.top + (src.bottom - src.top);
    RECT clipped = Intersect(dst, RECT{0, 0, width_, height_});
    if (IsEmpty(clipped) || IsEmpty(src))
        return;
    // What clipping cut from the left or top is skipped in the source too: copying a source 10
    // wide to x = -3 starts at source column 3 and takes 7.
    LONG sx = src.left + (clipped.left - dst.left);
    LONG sy = src.top + (clipped.top - dst.top);
    LONG w = clipped.right - clipped.left;
    for (LONG row = 0; row < clipped.bottom - clipped.top; ++row)
        std::copy_n(source.Row(sy + row) + sx, w, Row(clipped.top + row) + clipped.left);
}

} // namespace win::gdi
