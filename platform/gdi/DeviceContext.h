#pragma once
// Device contexts: where drawing goes (a window's part of a surface, or a memory bitmap), with an
// origin, a clip rectangle, the selected objects and the text colours and modes. A device context
// is used by one thread at a time; nothing is ever drawn outside its clip.

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"

namespace win {

namespace gdi {

// A device context over part of a surface, as the window manager hands out for a window:
// `origin` is where the window's client (0, 0) lies in the surface, `clip` (surface coordinates)
// bounds everything drawn. The surface must outlive the context.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip);
void DeleteSurfaceDC(HDC dc);

// The surface a context draws into (the selected bitmap's for a memory context), or null.
Surface* SurfaceOfDC(HDC dc);

} // namespace gdi

// A memory context compatible with `dc` (any context, or null for the screen), holding a 1 x 1
// default bitmap until a bitmap is selected into it.
HDC CreateCompatibleDC(HDC dc);
// Memory contexts only; window contexts are given back with gdi::DeleteSurfaceDC.
BOOL DeleteDC(HDC dc);

// Returns the new save level (from 1), or 0.
int SaveDC(HDC dc);
// A negative level counts back from the latest save; a positive one restores that level.
BOOL RestoreDC(HDC dc, int savedLevel);

// Every context is compatible with the device screen.
int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

// Logical (0, 0) sits at the viewport origin, in device units from the context's own origin.
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);

// Clipping is rectangular: the context's own clip narrowed by one selected clip rectangle.
// Each returns NULLREGION, SIMPLEREGION or RGN_ERROR.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// Null removes the selected clip; a region is copied. Regions are in device units (from the
// context's origin, before the viewport origin), as in SelectClipRgn everywhere.
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, RECT* box);

} // namespace win
