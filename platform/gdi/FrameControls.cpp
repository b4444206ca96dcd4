/*
 * Paints classic borders, scroll arrows, push buttons, check boxes and radio buttons in system
 * colours, and inverts pixels for a focus frame. Each public function finds the drawing target of
 * the HDC, converts the caller's rectangle to surface coordinates and draws within the target's
 * clip. DrawFrameControl hands over to ScrollControl or ButtonControl, which build their look from
 * Painter's shapes, while DrawEdge needs only Painter::Edge. Rectangles are half-open, so the last
 * column is right - 1, and later fills cover earlier ones, which makes the order of painting
 * matter.
 */
#include "platform/gdi/Drawing.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DrawingSupport.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/SystemColors.h"

#include <algorithm>

namespace win {

namespace {

using gdi::Pixel;

Pixel SysPixel(int index) { return gdi::PixelFromColorRef(GetSysColor(index)); }

// Holds references only, so it must not outlive the target it was made from. Its shapes take
// surface coordinates.
struct Painter {
    gdi::Surface& surface;
    const RECT& clip;

    void Fill(const RECT& r, Pixel pixel) const { gdi::FillArea(surface, clip, r, pixel); }

    // One ring of a border: the top and left sides in one colour, the bottom and right in another.
    void Ring(const RECT& r, Pixel topLeft, Pixel bottomRight, UINT sides) const
    {
        // The bottom and right sides are painted last, so the top-right and bottom-left corners
        // take the second colour when all sides are drawn.
        if (sides & BF_TOP)
            Fill(RECT{r.left, r.top, r.right, r.top + 1}, topLeft);
        if (sides & BF_LEFT)
            Fill(RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft);
        if (sides & BF_BOTTOM)
            Fill(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        if (sides & BF_RIGHT)
            Fill(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    }

    // Draws up to two nested one-pixel rings, then the middle if asked, and returns the space left
    // inside. EDGE_RAISED with BF_RECT on 0,0,20,20 returns 2,2,18,18.
    RECT Edge(RECT r, UINT edge, UINT flags) const
    {
        UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
        UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
        // Moves in only the sides that are drawn, so on an open side the inner ring runs to the
        // full edge.
        auto shrink = [&](RECT& rect) {
            if (flags & BF_LEFT)
                ++rect.left;
            if (flags & BF_TOP)
                ++rect.top;
            if (flags & BF_RIGHT)
                --rect.right;
            if (flags & BF_BOTTOM)
                --rect.bottom;
        };
        if (outer) {
            Pixel topLeft, bottomRight;
            // BF_MONO wins over BF_FLAT, and either one replaces the light and dark pair with a
            // single colour.
            if (flags & BF_MONO)
                topLeft = bottomRight = SysPixel(COLOR_WINDOWFRAME);
            else if (flags & BF_FLAT)
                topLeft = bottomRight = SysPixel(COLOR_BTNSHADOW);
            else if (outer & BDR_RAISEDOUTER)
                topLeft = SysPixel(COLOR_3DLIGHT), bottomRight = SysPixel(COLOR_3DDKSHADOW);
            else
                topLeft = SysPixel(COLOR_BTNSHADOW), bottomRight = SysPixel(COLOR_BTNHIGHLIGHT);
            Ring(r, topLeft, bottomRight, flags);
            shrink(r);
        }
        if (inner) {
            Pixel topLeft, bottomRight;
            if (flags & BF_MONO)
                topLeft = bottomRight = SysPixel(COLOR_WINDOW);
            else if (flags & BF_FLAT)
                topLeft = bottomRight = SysPixel(COLOR_BTNFACE);
            else if (inner & BDR_RAISEDINNER)
                topLeft = SysPixel(COLOR_BTNHIGHLIGHT), bottomRight = SysPixel(COLOR_BTNSHADOW);
            else
                topLeft = SysPixel(COLOR_3DDKSHADOW), bottomRight = SysPixel(COLOR_3DLIGHT);
            Ring(r, topLeft, bottomRight, flags);
            shrink(r);
        }
        // Comes after both shrinks, so the fill leaves the rings untouched.
        if (flags & BF_MIDDLE)
            Fill(r, SysPixel((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
        return r;
    }

    // A filled triangle pointing in a scroll direction, centred in the box.
    void Arrow(const RECT& box, UINT direction, Pixel pixel) const
    {
        int w = box.right - box.left, h = box.bottom - box.top;
        // A box of 16 x 16 gives size 17 / 3 = 5. An up arrow then has rows 1, 3, 5, 7 and 9
        // pixels wide, from row 6 to row 10; a down arrow has them in reverse.
        int size = std::max(1, (std::min(w, h) + 1) / 3);
        int cx = box.left + w / 2, cy = box.top + h / 2;
        for (int i = 0; i < size; ++i) {
            int half = (direction == DFCS_SCROLLUP || direction == DFCS_SCROLLLEFT) ? i : size - 1 - i;
            if (direction == DFCS_SCROLLUP || direction == DFCS_SCROLLDOWN) {
                int y = cy - size / 2 + i;
                Fill(RECT{cx - half, y, cx + half + 1, y + 1}, pixel);
            } else {
                int x = cx - size / 2 + i;
                Fill(RECT{x, cy - half, x + 1, cy + half + 1}, pixel);
            }
        }
    }

    void Check(const RECT& box, Pixel pixel) const
    {
        int w = box.right - box.left, h = box.bottom - box.top;
        // The stroke grows with the box: a 9 x 9 box gives a pen of 2 and the points (1,4), (3,6)
        // and (7,2).
        int pen = std::max(1, (std::min(w, h) + 3) / 6);
        POINT a{box.left + w / 5, box.top + h / 2};
        POINT b{box.left + (2 * w) / 5, box.top + (7 * h) / 10};
        POINT c{box.left + (4 * w) / 5, box.top + (3 * h) / 10};
        gdi::StrokeLine(surface, clip, a, b, pen, pixel);
        gdi::StrokeLine(surface, clip, b, c, pen, pixel);
        // A pen-sized square on the tip, so that the end of the long stroke is covered however
        // StrokeLine finishes a line.
        Fill(RECT{c.x - pen / 2, c.y - pen / 2, c.x - pen / 2 + pen, c.y - pen / 2 + pen}, pixel);
    }

    // A disc of the box's largest inscribed circle, shrunk by `inset`.
    void Disc(const RECT& box, int inset, Pixel pixel) const
    {
        int size = std::min(box.right - box.left, box.bottom - box.top) - 2 * inset;
        if (size <= 0)
            return;
        int left = box.left + (box.right - box.left - size) / 2, top = box.top + (box.bottom - box.top - size) / 2;
        for (int y = 0; y < size; ++y) {
            // Twice the distance from the centre, in whole units, so odd sizes stay symmetric.
            int dy = 2 * y + 1 - size;
            for (int x = 0; x < size; ++x) {
                // For size 4 the offsets are -3, -1, 1 and 3. A corner gives 9 + 9 = 18, above 16,
                // and is left out; its neighbour gives 9 + 1 = 10 and is filled.
                int dx = 2 * x + 1 - size;
                if (dx * dx + dy * dy <= size * size)
                    Fill(RECT{left + x, top + y, left + x + 1, top + y + 1}, pixel);
            }
        }
    }
};

void ScrollControl(const Painter& painter, RECT r, UINT state)
{
    // A checked button is drawn just like a pressed one: a flat single line in place of the raised
    // edge, and a shifted arrow.
    bool pushed = state & (DFCS_PUSHED | DFCS_CHECKED);
    if ((state & DFCS_FLAT) || pushed)
        painter.Edge(r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE);
    else
        painter.Edge(r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // The low byte says which control is meant; the bits above it carry the state.
    UINT direction = state & 0xFF;
    if (direction == DFCS_SCROLLCOMBOBOX)
        direction = DFCS_SCROLLDOWN;
    // A pressed arrow moves down and right by a pixel, as if pushed into the screen.
    RECT box = pushed ? RECT{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1} : r;
    // The highlight copy, one pixel down and right, must go first: the grey arrow then covers most
    // of it and leaves an etched rim.
    if (state & DFCS_INACTIVE) {
        painter.Arrow(RECT{box.left + 1, box.top + 1, box.right + 1, box.bottom + 1}, direction,
                      SysPixel(COLOR_BTNHIGHLIGHT));
        painter.Arrow(box, direction, SysPixel(COLOR_GRAYTEXT));
    } else {
        painter.Arrow(box, direction, SysPixel(COLOR_BTNTEXT));
    }
}

void ButtonControl(const Painter& painter, RECT r, UINT state)
{
    UINT kind = state & 0xFF;
    bool pushed = state & DFCS_PUSHED;
    if (kind == DFCS_BUTTONPUSH) {
        if ((state & DFCS_FLAT))
            painter.Edge(r, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE);
        else
            painter.Edge(r, (pushed || (state & DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
        return;
    }
    // A pressed or disabled mark box takes the button face colour, so it no longer looks like a
    // field to be filled in.
    Pixel inside = SysPixel((pushed || (state & DFCS_INACTIVE)) ? COLOR_BTNFACE : COLOR_WINDOW);
    Pixel mark = SysPixel((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    if (kind == DFCS_BUTTONRADIO) {
        // The second disc is one pixel smaller all round and leaves the first showing as a ring.
        // In a 13-pixel box the dot is inset by 39 / 10 = 3 and so is 7 pixels across.
        painter.Disc(r, 0, SysPixel(COLOR_BTNSHADOW));
        painter.Disc(r, 1, inside);
        if (state & DFCS_CHECKED)
            painter.Disc(r, std::max(2, (std::min(r.right - r.left, r.bottom - r.top) * 3) / 10), mark);
        return;
    }
    // Every kind other than push and radio ends up here as a check box. The flat and mono forms
    // lose one pixel on each side to the border, the sunken form two, and the fill and the tick
    // use what remains.
    RECT box = (state & (DFCS_FLAT | DFCS_MONO)) ? painter.Edge(r, BDR_SUNKENOUTER, BF_RECT | BF_MONO)
                                                 : painter.Edge(r, EDGE_SUNKEN, BF_RECT);
    painter.Fill(box, inside);
    if (state & DFCS_CHECKED)
        painter.Check(box, mark);
}

} // namespace

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state)
{
    std::optional<gdi::Target> target = gdi::FindTarget(dc);
    // Without a target or a rectangle nothing is drawn.
    if (!target || !rect)
        return FALSE;
    Painter painter{*target->canvas.surface, target->canvas.clip};
    RECT r = target->canvas.ToSurface(*rect);
    switch (type) {
    case DFC_SCROLL:
        ScrollControl(painter, r, state);
        return TRUE;
    case DFC_BUTTON:
        ButtonControl(painter, r, state);
        return TRUE;
    default:
        // Only scroll and button controls are drawn; other types fail with this error and leave
        // the surface as it was.
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags)
{
    std::optional<gdi::Target> target = gdi::FindTarget(dc);
    if (!target || !rect)
        return FALSE;
    Painter painter{*target->canvas.surface, target->canvas.clip};
    RECT inside = painter.Edge(target->canvas.ToSurface(*rect), edge, flags);
    // Edge returns surface coordinates, so the origin is taken off again for the caller. With
    // origin (100, 50), an inside of 102,52,118,68 is handed back as 2,2,18,18.
    if (flags & BF_ADJUST) {
        const POINT& o = target->canvas.origin;
        *rect = RECT{inside.left - o.x, inside.top - o.y, inside.right - o.x, inside.bottom - o.y};
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    std::optional<gdi::Target> target = gdi::FindTarget(dc);
    if (!target || !rect)
        return FALSE;
    RECT r = target->canvas.ToSurface(*rect);
    // An empty rectangle has no frame to draw and counts as success.
    if (gdi::IsEmpty(r))
        return TRUE;
    // Every other pixel of the frame, chosen by position so that a second call restores them all.
    auto dot = [&](LONG x, LONG y) {
        // Inverting twice gives the old pixel back, so erasing needs the same rectangle at the
        // same place on the surface.
        if (((x + y) & 1) == 0)
            gdi::InvertArea(*target->canvas.surface, target->canvas.clip, RECT{x, y, x + 1, y + 1});
    };
    for (LONG x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one pixel high the top and bottom rows are the same, and inverting them
        // both would cancel out.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // The corners belong to the rows above, so the sides leave out the first and last row;
    // otherwise a corner would be inverted twice and vanish.
    for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        // The same guard for a rectangle one pixel wide.
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    return TRUE;
}

} // namespace win
