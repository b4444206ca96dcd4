// The program's icon, drawn at the screen's resolution so it stays sharp at 192 dots per inch.

#include "src/resources/Icons.h"

#include "src/resources/ProgramIconShape.h"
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

win::HICON DrawProgramIcon(int size)
{
    Surface picture(size, size, Black);
    Surface mask(size, size, White);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // One sample a pixel: the mask has hard edges.
            IconPixel pixel = ProgramIconPixel(x, y, size, 1);
            if (pixel.alpha == 0)
                continue;
            picture.Row(y)[x] = pixel.color;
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
