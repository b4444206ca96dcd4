#pragma once
// Inside the window manager: update areas, the order of painting, surfaces and the screen's
// freshness.

#include "platform/user/WindowTable.h"

#include <functional>

namespace win::user {

// How far an invalidation reaches below the window it starts at.
enum class Reach {
    Window,
    // Children too, unless the window has WS_CLIPCHILDREN (their pixels are then not its own).
    ChildrenUnlessClipped,
    // All descendants: their pixels were overwritten or uncovered.
    Everything,
};

// With TableLock held.
// Sets a window's update state and keeps its owner's count of windows to paint.
void SetUpdate(WindowRecord* record, const RECT& invalid, bool erase, bool frameDirty);
// Adds an area given in the window's own coordinates: its client part joins the update area, a
// part over the scroll bars makes them draw again. Hidden windows keep no update area.
void InvalidateRecord(WindowRecord* record, const RECT& area, bool erase, Reach reach);
// The whole window, its scroll bars and all its descendants.
void InvalidateWhole(WindowRecord* record);
// Something left or entered an area of a parent's client area (null: the screen): all that lies
// there paints again.
void ExposeArea(WindowRecord* parent, const RECT& area);
// A window that is hidden drops its update state and that of its descendants.
void ForgetUpdates(WindowRecord* record);
// The top-level window's surface, made or resized to the window's size.
gdi::Surface& SurfaceOf(WindowRecord* root);

// The composed device screen (Screen.cpp).
gdi::Surface& ScreenSurface();
// Composes the screen straight into a display's memory, which holds the device screen's size in
// packed rows and stays valid until it is replaced here; null gives the screen memory of its own
// again. Either way the next frame composes the whole screen.
void PlaceScreenIn(gdi::Pixel* pixels);

// Any thread: a visible top-level window changed, or its pixels did.
void MarkScreenDirty();
bool ScreenIsDirty();
bool TakeScreenDirty();

// Owner thread, without the lock.
// A context onto a window of the calling thread (null, with the error set, otherwise), limited to
// an area in the window's own coordinates when asked.
HDC ContextOnWindow(HWND hwnd, bool wholeWindow, const RECT* limit);

struct PaintTarget {
    HWND hwnd = nullptr;
    // The client area needs WM_PAINT; otherwise only the scroll bars are to be drawn.
    bool client = false;
};
// The next window of the thread to paint, in painting order, among those `accept` lets through.
PaintTarget NextWindowToPaint(ThreadQueue& queue, const std::function<bool(HWND)>& accept);
// After WM_PAINT went to a window: when its procedure never called BeginPaint, the update area is
// dropped, so a procedure that ignores WM_PAINT does not get it forever.
std::uint32_t PaintSerialOf(HWND hwnd);
void FinishPaintMessage(HWND hwnd, std::uint32_t serialBefore);
// Sends WM_PAINT now, with the same care.
void SendPaintMessage(HWND hwnd);
// Paints everything of the thread that waits to be painted: scroll bars, then WM_PAINT.
void PaintPending(ThreadQueue& queue);

// Scroll bars (ScrollBar.cpp): draws the window's bars when they are due.
void DrawFrameIfDirty(HWND hwnd);

} // namespace win::user
