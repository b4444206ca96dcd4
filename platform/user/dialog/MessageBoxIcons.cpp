// Information: a blue circle with "i"; exclamation: a yellow triangle with "!"; question: a blue
// circle with "?"; error: a red circle with a white cross.

#include "platform/user/dialog/MessageBoxIcons.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/dialog/MessageBox.h"

#include <algorithm>
#include <cmath>

namespace win::dialog {

namespace {

// Paints the message box pictures as filled shapes, so they follow the size of the box they are
// given. DrawMessageBoxIcon chooses by icon value and paints in two layers: first a circle or
// triangle built from one-pixel rows, then a glyph or cross on top, so the order of the calls
// matters. Brushes and fonts are created per call and held by owning wrappers, and no state is
// kept between calls.
constexpr COLORREF Blue = RGB(0x1F, 0x5F, 0xC8);
constexpr COLORREF Yellow = RGB(0xF5, 0xC2, 0x11);
constexpr COLORREF Red = RGB(0xD0, 0x21, 0x21);
constexpr COLORREF White = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF Black = RGB(0x00, 0x00, 0x00);

void FillSpan(HDC dc, int left, int right, int y, HBRUSH brush)
{
    // FillRect leaves out the right and bottom edges, so y + 1 gives exactly one row.
    RECT span{left, y, right, y + 1};
    FillRect(dc, &span, brush);
}

void FillCircle(HDC dc, const RECT& box, COLORREF color)
{
    OwnedBrush brush(CreateSolidBrush(color));
    double radius = (box.right - box.left) / 2.0;
    double centreX = box.left + radius;
    double centreY = box.top + radius;
    for (int y = box.top; y < box.bottom; ++y) {
        // Each row is sampled at its middle. In a 32-pixel box the top row has dy = -15.5 and half
        // = 3.97, which rounds to a span from 12 to 20.
        double dy = y + 0.5 - centreY;
        // The radius comes from the width alone, so in a box taller than wide the clamp keeps rows
        // beyond the circle from taking the root of a negative number.
        double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
        FillSpan(dc, static_cast<int>(std::lround(centreX - half)), static_cast<int>(std::lround(centreX + half)), y,
                 brush.Get());
    }
}

void FillTriangle(HDC dc, const RECT& box, COLORREF color)
{
    OwnedBrush brush(CreateSolidBrush(color));
    double width = box.right - box.left;
    double centreX = box.left + width / 2.0;
    // An equilateral triangle standing on the box's bottom edge.
    int height = static_cast<int>(std::lround(width * 0.87));
    int top = box.bottom - height;
    for (int y = top; y < box.bottom; ++y) {
        // The half width grows linearly from the tip: for width 32 the height is 28, the first row
        // rounds to an empty span and the last one covers all 32 pixels.
        double half = (y + 0.5 - top) / height * width / 2.0;
        FillSpan(dc, static_cast<int>(std::lround(centreX - half)), static_cast<int>(std::lround(centreX + half)), y,
                 brush.Get());
    }
}

// Two thick diagonals in the middle half of the box.
void DrawCross(HDC dc, const RECT& box, COLORREF color)
{
    OwnedBrush brush(CreateSolidBrush(color));
    int size = box.right - box.left;
    int thickness = std::max(2, size / 9);
    int inset = size * 3 / 10;
    int length = size - 2 * inset;
    // Stamps overlapping squares along both diagonals, mirrored left to right. Size 32 gives
    // thickness 3, inset 9 and length 14, so 15 steps.
    for (int i = 0; i <= length; ++i) {
        int y = box.top + inset + i - thickness / 2;
        RECT down{box.left + inset + i - thickness / 2, y, box.left + inset + i - thickness / 2 + thickness, y + thickness};
        RECT up{box.right - inset - i - thickness / 2, y, box.right - inset - i - thickness / 2 + thickness, y + thickness};
        FillRect(dc, &down, brush.Get());
        FillRect(dc, &up, brush.Get());
    }
}

void DrawGlyph(HDC dc, RECT area, const char16_t* glyph, COLORREF color, int height)
{
    OwnedFont font(CreateFont(-height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma"));
    // Declared after the font and so destroyed before it; a font should not be deleted while
    // selected into a DC.
    controls::ScopedSelect select(dc, font.Get());
    // Without a transparent background the text cell would paint over the shape beneath.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, color);
    DrawText(dc, glyph, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

} // namespace

void DrawMessageBoxIcon(HDC dc, const RECT& box, UINT icon)
{
    int size = box.right - box.left;
    // The kinds are values, not single bits (0x30 contains 0x10 and 0x20), so the whole masked
    // field is compared. Button and default bits in `icon` are ignored.
    switch (icon & MB_ICONMASK) {
    case MB_ICONINFORMATION:
        FillCircle(dc, box, Blue);
        DrawGlyph(dc, box, u"i", White, size * 7 / 10);
        break;
    case MB_ICONQUESTION:
        FillCircle(dc, box, Blue);
        DrawGlyph(dc, box, u"?", White, size * 7 / 10);
        break;
    case MB_ICONEXCLAMATION: {
        FillTriangle(dc, box, Yellow);
        // The mark sits in the wide lower part of the triangle.
        RECT lower = box;
        lower.top += size / 6;
        DrawGlyph(dc, lower, u"!", Black, size * 6 / 10);
        break;
    }
    case MB_ICONERROR:
        FillCircle(dc, box, Red);
        DrawCross(dc, box, White);
        break;
    default:
        break;
    }
}

} // namespace win::dialog
