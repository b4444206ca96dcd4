/*
 * Passes the window manager's own drawing on to the drawing library and keeps nothing between
 * calls. A context opened here onto a surface is closed through here as well; backgrounds and
 * scroll bars go into whatever context the caller hands in.
 */
#include "platform/user/GdiBridge.h"

#include "platform/gdi/Gdi.h"

namespace win::user {

HDC OpenSurfaceContext(gdi::Surface* surface, POINT origin, const RECT& clip)
{
    return gdi::CreateSurfaceDC(surface, origin, clip);
}

void CloseSurfaceContext(HDC hdc) { gdi::DeleteSurfaceDC(hdc); }

bool FillBackground(HDC hdc, const RECT& rect, HBRUSH brush) { return brush && FillRect(hdc, &rect, brush) != 0; }

void DrawScrollBar(HDC hdc, const ScrollBarLook& look)
{
    RECT low = look.lowArrow;
    RECT high = look.highArrow;
    UINT inactive = look.disabled ? DFCS_INACTIVE : 0;
    DrawFrameControl(hdc, &low, DFC_SCROLL,
                     (look.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive | (look.lowPressed ? DFCS_PUSHED : 0));
    DrawFrameControl(hdc, &high, DFC_SCROLL,
                     (look.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive | (look.highPressed ? DFCS_PUSHED : 0));
    // The track is what the two arrows leave of the strip: a vertical strip from 0 to 100 with
    // arrows 16 high gives 16 to 84. The thumb is drawn afterwards, or the track would cover it.
    RECT track = look.vertical ? RECT{look.strip.left, low.bottom, look.strip.right, high.top}
                               : RECT{low.right, look.strip.top, high.left, look.strip.bottom};
    if (track.right > track.left && track.bottom > track.top)
        FillRect(hdc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
    if (look.thumb.right > look.thumb.left && look.thumb.bottom > look.thumb.top) {
        RECT thumb = look.thumb;
        DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

} // namespace win::user
