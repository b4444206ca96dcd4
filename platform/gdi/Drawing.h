#pragma once
// Filling, lines, pixels and block transfers. Coordinates are logical; everything is clipped to
// the device context.

#include "platform/gdi/GdiTypes.h"

namespace win {

// A brush may also be a system colour index + 1 (as a window class background is given).
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// The border in the selected pen (drawn inside the rectangle), the inside in the selected brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// From the current position, which moves to the end; the end point itself is not drawn.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);

// Returns the colour set, or CLR_INVALID outside the clip.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// Any ternary raster operation; the pattern is the destination's selected (solid) brush.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
// Nearest-pixel scaling; sizes must be positive.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);

// Scroll arrows (DFC_SCROLL), push buttons, check boxes and radio buttons (DFC_BUTTON), in the
// system colours; DFCS_PUSHED draws them pressed.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state);
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// A dotted frame drawn by inverting: drawing it twice removes it.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

} // namespace win
