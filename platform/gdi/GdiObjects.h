#pragma once
// Drawing objects: brushes, pens, bitmaps, fonts and rectangular regions behind never-reused
// handles. An object selected into a device context cannot be deleted; a bitmap is selected into
// at most one memory context at a time.

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"

namespace win {

HGDIOBJ GetStockObject(int index);

HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
// All bitmaps have the screen's format; the pixels start black. A zero size gives a 1 x 1 bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);

// Returns the object it replaces, or null on failure. A region is copied into the clip and the
// region type is returned instead.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Stock objects are never deleted (and report success); a selected object is refused.
BOOL DeleteObject(HGDIOBJ object);
// Fills a BITMAP, LOGBRUSH, LOGPEN or LOGFONT; with a null buffer returns the size needed.
int GetObject(HGDIOBJ object, int size, void* buffer);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

namespace gdi {

// A bitmap holding these pixels (how decoded pictures and resources become bitmaps).
HBITMAP CreateBitmapFromSurface(Surface pixels);
// The pixels of a bitmap, or null; valid while the bitmap exists.
Surface* SurfaceOfBitmap(HBITMAP bitmap);

} // namespace gdi

} // namespace win
