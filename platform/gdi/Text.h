#pragma once
// Text in the device context's selected font. Counts and indices are UTF-16 units; a surrogate
// pair is one glyph and is never split. No kerning is applied, so the extent of a text is the sum
// of its characters' advances.

#include "platform/gdi/GdiTypes.h"

namespace win {

// Draws at (x, y) as the text alignment says. ETO_OPAQUE fills `rect` with the background colour,
// ETO_CLIPPED clips to it; in OPAQUE background mode the text's cell box is filled as well. `dx`
// (optional) gives each unit's advance. A zero count with ETO_OPAQUE only fills.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                const INT* dx);
BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int count);

BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size);
// `fit` (optional) receives how many units fit within maxExtent; `dx` (optional) the extent up to
// and including each unit; `size` the extent of the whole text.
BOOL GetTextExtentExPoint(HDC dc, const char16_t* text, int count, int maxExtent, int* fit, int* dx, SIZE* size);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
BOOL GetCharWidth32(HDC dc, UINT first, UINT last, INT* widths);
// The family name of the installed face in use; returns the length copied (without the NUL).
int GetTextFace(HDC dc, int count, char16_t* name);

// Formatted text in a rectangle; see the DT_ flags. A count of -1 means up to the NUL. Returns the
// height of the text (from the rectangle's top with DT_VCENTER or DT_BOTTOM), 0 on failure.
int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, UINT format);

} // namespace win
