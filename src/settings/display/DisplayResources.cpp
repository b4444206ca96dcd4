/*
 * Builds the fonts, the bitmap and the brush that windows draw with from the global settings, and
 * owns them between rebuilds. A rebuild makes the new font, passes it to the windows of this
 * thread that still use the old one, and only then replaces the old one; the bitmap and the brush
 * follow. The accessors lend bare handles, so a caller must fetch them again after a rebuild.
 * LoadBackgroundPicture keeps nothing itself: whoever calls it receives the bitmap and has to own
 * it, as the rebuild does.
 */
#include "src/settings/display/DisplayResources.h"

#include "src/settings/Options.h"
#include "src/settings/ScalarSettings.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/kernel/Thread.h"
#include "platform/user/Window.h"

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
    win::OwnedFont displayFont;
    win::OwnedFont uiFont;
    win::OwnedBitmap backBitmap;
    win::OwnedBrush backBrush;
};

Resources resources;

int ScreenPixelsPerInchY()
{
    // A memory context made from null is compatible with the screen, so it reports the screen's
    // resolution without a window.
    win::HDC screen = win::CreateCompatibleDC(nullptr);
    int dpi = win::GetDeviceCaps(screen, win::LOGPIXELSY);
    win::DeleteDC(screen);
    return dpi;
}

HFONT MakeFont(std::u16string_view face, int points)
{
    win::LOGFONT logical{};
    // A point is 1/72 inch: 8 points at 96 pixels per inch give 10.67, which the added 0.5 rounds
    // to 11. The negative sign asks for that character height rather than a cell height that
    // includes internal leading.
    logical.lfHeight = -static_cast<int>(static_cast<double>(points) * ScreenPixelsPerInchY() / 72.0 + 0.5);
    std::u16string_view name = face.substr(0, MaxFaceLength);
    // No terminator is copied. The structure starts zeroed and the name is cut to MaxFaceLength,
    // so the last element stays NUL.
    std::copy(name.begin(), name.end(), logical.lfFaceName);
    return win::CreateFontIndirect(&logical);
}

struct FontHandover {
    HFONT old;
    HFONT replacement;
};

win::BOOL HandOverInWindow(win::HWND hwnd, win::LPARAM lParam)
{
    const auto& handover = *reinterpret_cast<const FontHandover*>(lParam);
    // Asking first leaves windows with another font, such as UIFont, untouched. The final TRUE
    // makes the window redraw at once.
    if (reinterpret_cast<HFONT>(win::SendMessage(hwnd, win::WM_GETFONT, 0, 0)) == handover.old)
        win::SendMessage(hwnd, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(handover.replacement), win::TRUE);
    // FALSE would end the enumeration and leave the remaining windows with the old font.
    return win::TRUE;
}

win::BOOL HandOverInTree(win::HWND topLevel, win::LPARAM lParam)
{
    // EnumChildWindows skips the window it is given, so that one is handled here; it does descend
    // to grandchildren, so no recursion is needed.
    HandOverInWindow(topLevel, lParam);
    win::EnumChildWindows(topLevel, HandOverInWindow, lParam);
    return win::TRUE;
}

// Every window of this thread that was given the old font is given the new one, so that none is
// left painting with a font about to be deleted.
void HandOverFont(HFONT old, HFONT replacement)
{
    // On the first rebuild there is no old font. A null would match every window that answers
    // WM_GETFONT with null because it was never given a font, and change those too.
    if (!old || old == replacement)
        return;
    FontHandover handover{old, replacement};
    // The callbacks read the local handover through its address, which works because the
    // enumeration finishes before this call returns.
    win::EnumThreadWindows(win::GetCurrentThreadId(), HandOverInTree, reinterpret_cast<win::LPARAM>(&handover));
}

std::u16string RefusalText(const std::u16string& path, const win::gdi::LoadedPicture& picture)
{
    using win::gdi::PictureProblem;
    std::u16string lead = u"The background picture \"" + path + u"\" was not loaded: ";
    switch (picture.problem) {
    case PictureProblem::NotARegularFile:
        return lead + u"it is not a regular file (a folder, a device or a pipe), so it cannot be read as a picture.";
    case PictureProblem::FileTooLarge:
        return lead + win::Format(u"the file is larger than %u MB, too large for a background.",
                                  static_cast<unsigned>(win::gdi::MaxPictureFileSize / (1024 * 1024)));
    case PictureProblem::TooManyPixels:
        return lead + win::Format(u"it is %u x %u pixels, more than the %u megapixels a background may have. "
                                  u"Choose a smaller picture.",
                                  picture.width, picture.height,
                                  static_cast<unsigned>(win::gdi::MaxPicturePixels / 1'000'000));
    // Reached after a successful load as well as for a missing or undecodable file, so the lead
    // text is dropped and nothing is reported.
    default:
        return {};
    }
}

} // namespace

std::u16string RebuildDisplayResources()
{
    TRACE(u"RebuildDisplayResources()");
    // The new objects are made before the old ones go, and windows holding the old font are handed
    // the new one first: no window is ever left with a deleted handle.
    win::OwnedFont font(MakeFont(g_options.FontName, FontSizeSetting.Sane(g_options.FontSize)));
    HandOverFont(resources.displayFont.Get(), font.Get());
    resources.displayFont = std::move(font);

    BackgroundPicture picture = LoadBackgroundPicture(g_options.BackImage);
    // A null bitmap is stored too, so a cleared or refused picture does not leave the previous
    // background in place.
    resources.backBitmap.Reset(picture.bitmap);
    resources.backBrush.Reset(win::CreateSolidBrush(g_options.BackColor));

    // Made from constants rather than settings, so its handle stays the same through later
    // rebuilds.
    if (!resources.uiFont)
        resources.uiFont.Reset(MakeFont(UIFontFace, UIFontPoints));
    return picture.refusal;
}

HFONT DisplayFont() { return resources.displayFont.Get(); }
HFONT UIFont() { return resources.uiFont.Get(); }
HBITMAP BackBitmap() { return resources.backBitmap.Get(); }
HBRUSH BackBrush() { return resources.backBrush.Get(); }

BackgroundPicture LoadBackgroundPicture(std::u16string_view path)
{
    TRACE(u"LoadBackgroundPicture(\"%s\")", path);
    BackgroundPicture result;
    if (path.empty())
        return result;
    // LoadPicture takes a NUL-terminated path, which a string_view does not promise.
    const std::u16string file(path);
    win::gdi::LoadedPicture loaded = win::gdi::LoadPicture(file.c_str());
    result.bitmap = loaded.bitmap;
    result.refusal = RefusalText(file, loaded);
    return result;
}

HBITMAP LoadBackgroundImage(std::u16string_view path) { return LoadBackgroundPicture(path).bitmap; }

} // namespace quillon
