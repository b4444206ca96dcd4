#pragma once
// Test scaffolding for drawing: the default device screen, a memory context over a fresh bitmap,
// and looking at pixels.

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace win::test {

constexpr gdi::DeviceScreenInfo DefaultScreen{480, 640, 192};

// Every drawing test starts on the default screen, whatever the environment says.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { gdi::SetDeviceScreenForTesting(DefaultScreen); }
    void TearDown() override { gdi::SetDeviceScreenForTesting(DefaultScreen); }
};

// A memory context with its own bitmap, filled with one colour.
class MemoryCanvas {
public:
    MemoryCanvas(int width, int height, COLORREF fill = RGB(255, 255, 255))
        : width(width), height(height), dc(CreateCompatibleDC(nullptr)), bitmap(CreateCompatibleBitmap(dc, width, height)),
          previous(SelectObject(dc, bitmap))
    {
        Clear(fill);
    }
    MemoryCanvas(const MemoryCanvas&) = delete;
    MemoryCanvas& operator=(const MemoryCanvas&) = delete;
    ~MemoryCanvas()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    void Clear(COLORREF color) { surface().Fill(RECT{0, 0, width, height}, gdi::PixelFromColorRef(color)); }
    gdi::Surface& surface() const { return *gdi::SurfaceOfBitmap(bitmap); }
    COLORREF At(int x, int y) const { return gdi::ColorRefFromPixel(surface().At(x, y)); }

    // The smallest rectangle around every pixel that is not `background`; all zero when none.
    RECT InkBox(COLORREF background) const
    {
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (At(x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        return box.right == 0 ? RECT{0, 0, 0, 0} : box;
    }

    int CountOf(COLORREF color) const
    {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                count += At(x, y) == color;
        return count;
    }

    bool SamePixels(const MemoryCanvas& other) const
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != other.At(x, y))
                    return false;
        return true;
    }

    const int width;
    const int height;
    const HDC dc;
    const HBITMAP bitmap;
    const HGDIOBJ previous;
};

// A font selected into a context while the object lives, deleted afterwards.
class SelectedFont {
public:
    SelectedFont(HDC dc, HFONT font) : dc_(dc), font_(font), previous_(SelectObject(dc, font)) {}
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;
    ~SelectedFont()
    {
        SelectObject(dc_, previous_);
        DeleteObject(font_);
    }
    HFONT font() const { return font_; }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ previous_;
};

inline HFONT MakeFont(int height, const char16_t* face = u"DejaVu Sans", int weight = FW_NORMAL, bool underline = false)
{
    return CreateFont(height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

inline std::string Describe(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "{%d, %d, %d, %d}", r.left, r.top, r.right, r.bottom);
    return text;
}

} // namespace win::test
