/*
 * Creates fonts and lists font families. CreateFont packs its arguments into a LOGFONT for
 * CreateFontIndirect, which obtains a face first and only then puts a font object in the table and
 * returns its handle. EnumFontFamilies builds on the same calls: it makes a temporary font for
 * each family it reports, measures it in a separate context and passes the description to the
 * callback.
 */
#include "platform/gdi/Font.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/FontMatch.h"
#include "platform/gdi/ObjectTable.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Text.h"

#include <algorithm>

namespace win {

HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONT logical = *font;
    // The name may fill all 32 units without a terminator; it is kept as the first 31.
    logical.lfFaceName[LF_FACESIZE - 1] = u'\0';
    // No object is inserted without a face, so the failure path has nothing to undo.
    std::shared_ptr<gdi::FontFace> face = gdi::FontFace::Realize(logical);
    if (!face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return gdi::HandleFromValue<HFONT>(gdi::InsertObject(std::make_shared<gdi::Font>(logical, std::move(face))));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char16_t* faceName)
{
    LOGFONT logical{};
    logical.lfHeight = height;
    logical.lfWidth = width;
    logical.lfEscapement = escapement;
    logical.lfOrientation = orientation;
    logical.lfWeight = weight;
    // Flags are folded to 0 or 1 before narrowing; a cast alone would turn 256 into 0.
    logical.lfItalic = static_cast<BYTE>(italic ? 1 : 0);
    logical.lfUnderline = static_cast<BYTE>(underline ? 1 : 0);
    logical.lfStrikeOut = static_cast<BYTE>(strikeOut ? 1 : 0);
    logical.lfCharSet = static_cast<BYTE>(charSet);
    logical.lfOutPrecision = static_cast<BYTE>(outPrecision);
    logical.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    logical.lfQuality = static_cast<BYTE>(quality);
    logical.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // At most 31 units are copied, and the zeroed structure supplies the terminator. A null name
    // leaves the field all zero.
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i)
        logical.lfFaceName[i] = faceName[i];
    return CreateFontIndirect(&logical);
}

int EnumFontFamilies(HDC dc, const char16_t* family, FONTENUMPROC callback, LPARAM param)
{
    if (!callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<std::u16string> families = gdi::ListFamilies();
    if (family) {
        std::u16string_view asked(family);
        auto found = std::find_if(families.begin(), families.end(),
                                  [&](const std::u16string& name) { return EqualsNoCase(name, asked); });
        // An unknown family does not count as a failure: the callback is not run and the result is
        // 1.
        if (found == families.end())
            return 1;
        families = {*found};
    }
    // Metrics come from a context of our own, so the caller's selection is left alone.
    HDC measure = CreateCompatibleDC(dc);
    int result = 1;
    for (const std::u16string& name : families) {
        HFONT font = CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, name.c_str());
        if (!font)
            continue;
        LOGFONT logical{};
        GetObject(font, sizeof logical, &logical);
        TEXTMETRIC metrics{};
        HGDIOBJ previous = SelectObject(measure, font);
        GetTextMetrics(measure, &metrics);
        // The previous font goes back in first, so that DeleteObject does not meet a font that is
        // still selected.
        SelectObject(measure, previous);
        DeleteObject(font);
        // The font was requested with height 0, so the height it really got is reported instead.
        logical.lfHeight = metrics.tmHeight;
        // Despite its name, TMPF_FIXED_PITCH is set for variable pitch fonts, hence the order
        // here.
        logical.lfPitchAndFamily = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH;
        result = callback(&logical, &metrics, TRUETYPE_FONTTYPE, param);
        // Zero from the callback ends the listing, and the break still reaches DeleteDC.
        if (result == 0)
            break;
    }
    DeleteDC(measure);
    return result;
}

namespace gdi {

std::vector<std::u16string> InstalledFontFamilies() { return ListFamilies(); }

} // namespace gdi

} // namespace win
