/*
 * Keeps one shared set of GDI objects for text and backgrounds, made from the font, colour and
 * image in g_options. The getters return null until RebuildDisplayResources has run, and a changed
 * option shows only after it runs again. A rebuild deletes the old objects, so a handle fetched
 * earlier must be fetched anew; only the UI font survives.
 */
#include "src/settings/DisplayResources.h"

#include "src/settings/Options.h"

#include "platform/base/Trace.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Image.h"

#include <algorithm>
#include <string>

namespace quillon {

namespace {

using win::HBITMAP;
using win::HBRUSH;
using win::HFONT;

// The face name is cut to what a logical font holds with its terminator.
constexpr std::size_t MaxFaceLength = win::LF_FACESIZE - 1;
constexpr std::u16string_view UIFontFace = u"Tahoma";
constexpr int UIFontPoints = 8;

struct Resources {
    HFONT displayFont = nullptr;
    HFONT uiFont = nullptr;
    HBITMAP backBitmap = nullptr;
    HBRUSH backBrush = nullptr;
};

Resources resources;

int ScreenPixelsPerInchY()
{
    win::HDC screen = win::CreateCompatibleDC(nullptr);
    int dpi = win::GetDeviceCaps(screen, win::LOGPIXELSY);
    win::DeleteDC(screen);
    return dpi;
}

HFONT MakeFont(std::u16string_view face, int points)
{
    win::LOGFONT logical{};
    // A negative height asks GDI for character height without internal leading. At 96 pixels per
    // inch, 8 points give 8 * 96 / 72 = 10.67, rounded to 11 and stored as -11.
    logical.lfHeight = -static_cast<int>(points * ScreenPixelsPerInchY() / 72.0 + 0.5);
    // The zeroed LOGFONT supplies the terminator behind a cut name.
    std::u16string_view name = face.substr(0, MaxFaceLength);
    std::copy(name.begin(), name.end(), logical.lfFaceName);
    return win::CreateFontIndirect(&logical);
}

template <class Handle>
void Delete(Handle& handle)
{
    if (handle)
        win::DeleteObject(handle);
    handle = nullptr;
}

} // namespace

void RebuildDisplayResources()
{
    TRACE(u"RebuildDisplayResources()");
    Delete(resources.backBitmap);
    resources.backBitmap = LoadBackgroundImage(g_options.BackImage);

    Delete(resources.backBrush);
    resources.backBrush = win::CreateSolidBrush(g_options.BackColor);

    Delete(resources.displayFont);
    resources.displayFont = MakeFont(g_options.FontName, g_options.FontSize);

    if (!resources.uiFont)
        resources.uiFont = MakeFont(UIFontFace, UIFontPoints);
}

HFONT DisplayFont() { return resources.displayFont; }
HFONT UIFont() { return resources.uiFont; }
HBITMAP BackBitmap() { return resources.backBitmap; }
HBRUSH BackBrush() { return resources.backBrush; }

HBITMAP LoadBackgroundImage(std::u16string_view path)
{
    TRACE(u"LoadBackgroundImage(\"%s\")", path);
    if (path.empty())
        return nullptr;
    // The view need not end in a null character, so a terminated copy is passed.
    return win::gdi::LoadImageFile(std::u16string(path).c_str());
}

} // namespace quillon
