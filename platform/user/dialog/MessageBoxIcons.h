#pragma once
// The pictures of the message box kinds, drawn as shapes so they scale with the resolution.

#include "platform/gdi/GdiTypes.h"
#include "platform/user/WindowTypes.h"

namespace win::dialog {

// Draws the icon of `icon` (an MB_ICONxxx value) filling the square `box`; nothing for 0.
void DrawMessageBoxIcon(HDC dc, const RECT& box, UINT icon);

} // namespace win::dialog
