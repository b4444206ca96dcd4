#pragma once
// Fonts: a logical font is matched through fontconfig to the best installed face ("Tahoma" finds a
// sans face) and rendered antialiased with FreeType.
//
// Height rules: lfHeight < 0 asks for that character (em) height in pixels, lfHeight > 0 for that
// cell height (ascent + descent), 0 for the default (8 points at the screen resolution).

#include "platform/gdi/GdiTypes.h"

#include <string>
#include <vector>

namespace win {

HFONT CreateFontIndirect(const LOGFONT* font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char16_t* faceName);

// Called once per installed family (name in lfFaceName) when `family` is null, or once for that
// family when it is installed. Returning 0 stops. The result is the last callback's, or 1.
using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, DWORD fontType, LPARAM param);
int EnumFontFamilies(HDC dc, const char16_t* family, FONTENUMPROC callback, LPARAM param);

namespace gdi {

// The installed scalable font families, each once, in case-insensitive order.
std::vector<std::u16string> InstalledFontFamilies();

} // namespace gdi

} // namespace win
