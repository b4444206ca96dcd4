// The program's icon: a blue speech bubble with three white dots, drawn at the screen's resolution
// so it stays sharp at 192 dots per inch.

#include "src/resources/Icons.h"

#include "src/resources/ResourceIds.h"

#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/user/controls/Static.h"

namespace quillon {

namespace {

using win::gdi::Pixel;
using win::gdi::Surface;

constexpr Pixel White = 0xFFFFFF;
constexpr Pixel Black = 0x000000;
constexpr Pixel Bubble = 0x2060C0;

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

win::HICON DrawProgramIcon(int size)
{
    Surface picture(size, size, Black);
    Surface mask(size, size, White);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double unitX = (x + 0.5) * 32 / size;
            double unitY = (y + 0.5) * 32 / size;
            if (!OnBubble(unitX, unitY))
                continue;
            picture.Row(y)[x] = OnDot(unitX, unitY) ? White : Bubble;
            mask.Row(y)[x] = Black;
        }
    }
    win::OwnedBitmap color(win::gdi::CreateBitmapFromSurface(std::move(picture)));
    win::OwnedBitmap shape(win::gdi::CreateBitmapFromSurface(std::move(mask)));
    win::ICONINFO info{win::TRUE, 0, 0, shape.Get(), color.Get()};
    return win::CreateIconIndirect(&info);
}

} // namespace

void RegisterIcons()
{
    int size = (32 * win::gdi::DeviceScreen().dpi + 48) / 96;
    win::RegisterIconResource(IDI_PROGRAM, DrawProgramIcon(size));
}

} // namespace quillon
