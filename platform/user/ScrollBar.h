#pragma once
// The scroll bars of windows with WS_VSCROLL and WS_HSCROLL: a strip along the right edge (and the
// bottom edge) of the window that the client area gives up, drawn and worked by the window
// manager. A stylus press on an arrow, on the track or on the thumb sends WM_VSCROLL (WM_HSCROLL)
// requests to the window, which decides the new position itself:
//
//   arrow                     SB_LINEUP / SB_LINEDOWN, repeated while held, then SB_ENDSCROLL
//   track above/below thumb   SB_PAGEUP / SB_PAGEDOWN, repeated while held, then SB_ENDSCROLL
//   thumb, dragged            SB_THUMBTRACK with the position under the stylus (also in
//                             SIF_TRACKPOS), then SB_THUMBPOSITION and SB_ENDSCROLL on release
//
// A bar appears when its range comes to need one and disappears when it no longer does, unless
// SIF_DISABLENOSCROLL keeps it shown and disabled; either changes the client area and sends
// WM_SIZE. For SB_CTL the calls are passed to the scroll bar control as SBM_ messages.

#include "platform/user/WindowTypes.h"

namespace win {

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

// The position is kept between nMin and nMax - nPage + 1. Returns the position.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
// Return the previous position.
int SetScrollPos(HWND hwnd, int bar, int position, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minimum, int* maximum);
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

} // namespace win
