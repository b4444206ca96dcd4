#pragma once
// Painting: update areas, WM_PAINT, and device contexts onto windows.
//
// A window's update area is one rectangle: whatever is invalidated is merged into the smallest
// rectangle that holds it all, and validating part of it takes that part away only when what is
// left is a rectangle again. WM_PAINT comes when the thread's queue holds no sent, posted or input
// message, before timers: parents before their children, lower siblings before higher ones. A
// hidden window has no update area; showing it invalidates all of it.
//
// Invalidating a window without WS_CLIPCHILDREN invalidates the children under that part too, as
// their pixels lie in the parent's. Moving, sizing, hiding or raising a child invalidates what it
// uncovers and what it now covers.
//
// Each top-level window draws into a surface of its own, which the screen is composed from
// (Screen.h): moving a top-level window or uncovering one never makes anything paint again.
//
// A device context onto a window is clipped to one rectangle: the window's area inside every
// parent's client area. Siblings above it (WS_CLIPSIBLINGS) and its own children
// (WS_CLIPCHILDREN) are cut out where what is left stays a rectangle (a strip along a side, or
// everything); a window that could not be cut out is invalidated where the context may have drawn
// over it when the context is released, so it paints itself on top again.

#include "platform/user/WindowTypes.h"

namespace win {

struct PAINTSTRUCT {
    HDC hdc;
    // Nonzero when the background still needs erasing: it was to be erased and WM_ERASEBKGND
    // returned 0.
    BOOL fErase;
    // The update area the paint is for, in client coordinates; the context is clipped to it.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Takes the window's update area (it is valid afterwards, so what is invalidated while painting
// comes as another WM_PAINT) and sends WM_ERASEBKGND first when it is to be erased. Owner thread
// only.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// A null rectangle means the whole client area; a null window means every window.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
// Paints the window and its children now if they have anything to paint (WM_PAINT is sent, not
// queued).
BOOL UpdateWindow(HWND hwnd);
// The update area in client coordinates (empty when there is none); returns whether there is one.
// With erase, a pending WM_ERASEBKGND is sent now.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);

// A context for painting at once: the client area (GetDC) or the whole window with its scroll bars
// (GetWindowDC). A null window gives a context onto the screen, which the next composition paints
// over; it serves to ask about the device. Owner thread only; every context goes back through
// ReleaseDC.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

} // namespace win
