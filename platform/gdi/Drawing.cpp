/*
 * Draws fills, frames, lines, single pixels and block transfers on a device context. A call asks
 * FindTarget for the context and its canvas, shifts logical coordinates by the canvas origin and
 * works on surface pixels within the canvas clip. Colours come from a brush handle through
 * BrushPixel, or from the pen and brush selected in the context; a hollow brush or null pen skips
 * its part of the drawing without failing the call. BitBlt and StretchBlt hand operations without
 * a source to PatBlt, and StretchBlt hands unscaled blocks to BitBlt.
 */
#include "platform/gdi/Drawing.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DrawingSupport.h"
#include "platform/gdi/Raster.h"
#include "platform/gdi/SystemColors.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace win {

namespace gdi {

// The system colour range is tested before any lookup, because such values are not handles: 6
// stands for index 5, COLOR_WINDOW. Null falls through to the lookup. A hollow brush and a bad
// handle both give nothing, but this function sets the last error only for the bad handle.
std::optional<Pixel> BrushPixel(HBRUSH brush)
{
    auto value = reinterpret_cast<std::uintptr_t>(brush);
    // Small values are system colour indices + 1, as window classes give their background.
    if (value >= 1 && value <= static_cast<std::uintptr_t>(COLOR_GRADIENTINACTIVECAPTION) + 1)
        return PixelFromColorRef(GetSysColor(static_cast<int>(value) - 1));
    std::shared_ptr<Brush> found = FindObjectAs<Brush>(brush);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    if (found->hollow)
        return std::nullopt;
    return PixelFromColorRef(found->color);
}

// The returned Target shares ownership of the context, so the object lives at least as long as the
// Target. The canvas is a snapshot and does not follow later changes to origin or clip.
std::optional<Target> FindTarget(HDC dc)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return std::nullopt;
    std::optional<Canvas> canvas = context->GetCanvas();
    if (!canvas) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    return Target{std::move(context), *canvas};
}

namespace {

// Works on the selected object itself, so unlike BrushPixel it looks up no handle and sets no last
// error.
std::optional<Pixel> SelectedBrushPixel(const DeviceContext& context)
{
    const Held<Brush>& brush = context.state.brush;
    if (!brush || brush->hollow)
        return std::nullopt;
    return PixelFromColorRef(brush->color);
}

// The pointer is borrowed from the context's selection and is good only while that pen stays
// selected; callers hold the Target meanwhile.
const Pen* SelectedPen(const DeviceContext& context)
{
    const Held<Pen>& pen = context.state.pen;
    return pen && pen->style != PS_NULL ? pen.get() : nullptr;
}

// The part of a `width` x `height` block at `dest` (surface coordinates, inside `destClip`) whose
// source pixels at `source` exist in `sourceBounds`; the offset from a destination pixel to its
// source pixel goes to `shift`.
RECT BlockArea(const RECT& destClip, POINT dest, int width, int height, POINT source, const RECT& sourceBounds,
               POINT& shift)
{
    // Copying source column 0 to destination column 10 gives a shift of -10, so a source 100 wide
    // can supply destination columns 10 to 109. Adding the shift to a pixel of the result
    // therefore lands within the source bounds.
    shift = POINT{source.x - dest.x, source.y - dest.y};
    RECT area = Intersect(destClip, RECT{dest.x, dest.y, dest.x + width, dest.y + height});
    RECT available{sourceBounds.left - shift.x, sourceBounds.top - shift.y, sourceBounds.right - shift.x,
                   sourceBounds.bottom - shift.y};
    return Intersect(area, available);
}

RECT Bounds(const Surface& surface) { return RECT{0, 0, surface.Width(), surface.Height()}; }

} // namespace

} // namespace gdi

using gdi::FindTarget;
using gdi::Pixel;
using gdi::PixelFromColorRef;

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target || !rect)
        return FALSE;
    std::optional<Pixel> pixel = gdi::BrushPixel(brush);
    if (pixel)
        gdi::FillArea(*target->canvas.surface, target->canvas.clip, target->canvas.ToSurface(*rect), *pixel);
    return TRUE;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target || !rect)
        return FALSE;
    std::optional<Pixel> pixel = gdi::BrushPixel(brush);
    RECT r = target->canvas.ToSurface(*rect);
    if (!pixel || gdi::IsEmpty(r))
        return TRUE;
    const RECT& clip = target->canvas.clip;
    gdi::Surface& surface = *target->canvas.surface;
    // Four strips one pixel thick, all inside the rectangle: for edges at 10 and 20 they lie at 10
    // and 19. The corners are painted twice, which does not show with a solid colour.
    gdi::FillArea(surface, clip, RECT{r.left, r.top, r.right, r.top + 1}, *pixel);
    gdi::FillArea(surface, clip, RECT{r.left, r.bottom - 1, r.right, r.bottom}, *pixel);
    gdi::FillArea(surface, clip, RECT{r.left, r.top, r.left + 1, r.bottom}, *pixel);
    gdi::FillArea(surface, clip, RECT{r.right - 1, r.top, r.right, r.bottom}, *pixel);
    return TRUE;
}

BOOL InvertRect(HDC dc, const RECT* rect)
{
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target || !rect)
        return FALSE;
    gdi::InvertArea(*target->canvas.surface, target->canvas.clip, target->canvas.ToSurface(*rect));
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target)
        return FALSE;
    const gdi::Canvas& canvas = target->canvas;
    RECT r = canvas.ToSurface(gdi::Normalized(RECT{left, top, right, bottom}));
    const gdi::Pen* pen = gdi::SelectedPen(*target->context);
    std::optional<Pixel> fill = gdi::SelectedBrushPixel(*target->context);
    if (!pen) {
        // Without a pen the inside alone is filled, which leaves out the right and bottom edges.
        if (fill)
            gdi::FillArea(*canvas.surface, canvas.clip, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, *fill);
        return TRUE;
    }
    // The inside starts where the border ends: between 10 and 30 a pen of width 3 leaves 13 to 27
    // to the brush.
    int w = pen->width;
    Pixel line = PixelFromColorRef(pen->color);
    if (fill)
        gdi::FillArea(*canvas.surface, canvas.clip, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, *fill);
    // Each strip is limited to the rectangle, so a pen thicker than the rectangle does not paint
    // beyond it: with w = 5 and a height of 2 the top strip ends at r.bottom.
    gdi::FillArea(*canvas.surface, canvas.clip, RECT{r.left, r.top, r.right, std::min(r.top + w, r.bottom)}, line);
    gdi::FillArea(*canvas.surface, canvas.clip, RECT{r.left, std::max(r.bottom - w, r.top), r.right, r.bottom}, line);
    gdi::FillArea(*canvas.surface, canvas.clip, RECT{r.left, r.top, std::min(r.left + w, r.right), r.bottom}, line);
    gdi::FillArea(*canvas.surface, canvas.clip, RECT{std::max(r.right - w, r.left), r.top, r.right, r.bottom}, line);
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target)
        return FALSE;
    // A reference into the context, so the assignment at the end moves the real position, with or
    // without a pen. It is kept in logical units; the origin is added only for the stroke.
    POINT& position = target->context->state.position;
    if (const gdi::Pen* pen = gdi::SelectedPen(*target->context)) {
        const POINT& o = target->canvas.origin;
        gdi::StrokeLine(*target->canvas.surface, target->canvas.clip, POINT{position.x + o.x, position.y + o.y},
                        POINT{x + o.x, y + o.y}, pen->width, PixelFromColorRef(pen->color));
    }
    position = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    if (!points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The segments move the current position, so it is saved here and put back at the end. Three
    // points give two segments, the second starting where the first ended.
    POINT saved{};
    if (!MoveToEx(dc, points[0].x, points[0].y, &saved))
        return FALSE;
    for (int i = 1; i < count; ++i)
        LineTo(dc, points[i].x, points[i].y);
    return MoveToEx(dc, saved.x, saved.y, nullptr);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target)
        return CLR_INVALID;
    const gdi::Canvas& canvas = target->canvas;
    POINT p{x + canvas.origin.x, y + canvas.origin.y};
    const RECT& c = canvas.clip;
    // The clip lies within the surface, so this test also keeps row and column in range for the
    // direct write.
    if (p.x < c.left || p.x >= c.right || p.y < c.top || p.y >= c.bottom)
        return CLR_INVALID;
    canvas.surface->Row(p.y)[p.x] = PixelFromColorRef(color);
    return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target)
        return CLR_INVALID;
    const gdi::Canvas& canvas = target->canvas;
    POINT p{x + canvas.origin.x, y + canvas.origin.y};
    const RECT& c = canvas.clip;
    // A pixel outside the clip gives CLR_INVALID even where the surface has one.
    if (p.x < c.left || p.x >= c.right || p.y < c.top || p.y >= c.bottom)
        return CLR_INVALID;
    return gdi::ColorRefFromPixel(canvas.surface->At(p.x, p.y));
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    if (gdi::RopUsesSource(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<gdi::Target> target = FindTarget(dc);
    if (!target)
        return FALSE;
    Pixel pattern = 0;
    // Only operations that use the pattern need a brush, so BLACKNESS and DSTINVERT still work
    // with a hollow one selected.
    if (gdi::RopUsesPattern(rop)) {
        std::optional<Pixel> brush = gdi::SelectedBrushPixel(*target->context);
        if (!brush)
            return TRUE;
        pattern = *brush;
    }
    // A negative size extends left or up: x = 10 with a width of -4 covers columns 6 to 9.
    RECT area = target->canvas.ToSurface(gdi::Normalized(RECT{x, y, x + width, y + height}));
    gdi::PatternArea(*target->canvas.surface, target->canvas.clip, area, rop, pattern);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    if (!gdi::RopUsesSource(rop))
        return PatBlt(dest, x, y, width, height, rop);
    std::optional<gdi::Target> to = FindTarget(dest);
    // The source is looked up only once the destination is found, so a bad destination is the
    // error reported.
    std::optional<gdi::Target> from = to ? FindTarget(source) : std::nullopt;
    if (!to || !from)
        return FALSE;
    if (width <= 0 || height <= 0)
        return TRUE;
    Pixel pattern = 0;
    if (gdi::RopUsesPattern(rop)) {
        std::optional<Pixel> brush = gdi::SelectedBrushPixel(*to->context);
        if (!brush)
            return TRUE;
        pattern = *brush;
    }

    gdi::Surface& destSurface = *to->canvas.surface;
    const gdi::Surface& sourceSurface = *from->canvas.surface;
    POINT shift{};
    // The source is limited by its surface and not by its context's clip, so pixels outside that
    // clip can be copied.
    RECT area = gdi::BlockArea(to->canvas.clip, POINT{x + to->canvas.origin.x, y + to->canvas.origin.y}, width,
                               height, POINT{sourceX + from->canvas.origin.x, sourceY + from->canvas.origin.y},
                               gdi::Bounds(sourceSurface), shift);
    if (gdi::IsEmpty(area))
        return TRUE;
    int columns = area.right - area.left;
    bool sameSurface = &destSurface == &sourceSurface;
    BYTE index = gdi::RopIndex(rop);
    if (index == gdi::RopIndex(SRCCOPY)) {
        // Rows move in the order that never reads a row already overwritten (scrolling within one
        // surface); within a row memmove copes with overlap.
        bool upwards = sameSurface && shift.y < 0;
        for (LONG n = 0; n < area.bottom - area.top; ++n) {
            // Moving a block down by 5 gives shift.y = -5: row 20 reads row 15, so the bottom row
            // goes first. From the top, row 15 could already hold new pixels.
            LONG row = upwards ? area.bottom - 1 - n : area.top + n;
            std::memmove(destSurface.Row(row) + area.left, sourceSurface.Row(row + shift.y) + area.left + shift.x,
                         static_cast<std::size_t>(columns) * sizeof(Pixel));
        }
        return TRUE;
    }
    // Other operations read a copy of the source, which may be the destination itself.
    std::vector<Pixel> copy(static_cast<std::size_t>(columns) * (area.bottom - area.top));
    for (LONG row = area.top; row < area.bottom; ++row)
        std::copy_n(sourceSurface.Row(row + shift.y) + area.left + shift.x, columns,
                    copy.begin() + static_cast<std::ptrdiff_t>(row - area.top) * columns);
    for (LONG row = area.top; row < area.bottom; ++row) {
        Pixel* d = destSurface.Row(row) + area.left;
        const Pixel* s = copy.data() + static_cast<std::size_t>(row - area.top) * columns;
        for (int i = 0; i < columns; ++i)
            d[i] = gdi::ApplyRop(index, pattern, s[i], d[i]);
    }
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop)
{
    // Equal sizes need no scaling. They leave before the size check below, so a source operation
    // with equal sizes of zero draws nothing and returns TRUE.
    if (width == sourceWidth && height == sourceHeight)
        return BitBlt(dest, x, y, width, height, source, sourceX, sourceY, rop);
    if (!gdi::RopUsesSource(rop))
        return PatBlt(dest, x, y, width, height, rop);
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<gdi::Target> to = FindTarget(dest);
    std::optional<gdi::Target> from = to ? FindTarget(source) : std::nullopt;
    if (!to || !from)
        return FALSE;
    Pixel pattern = 0;
    if (gdi::RopUsesPattern(rop)) {
        std::optional<Pixel> brush = gdi::SelectedBrushPixel(*to->context);
        if (!brush)
            return TRUE;
        pattern = *brush;
    }
    // A copy of the source block, clipped to its surface; pixels outside it are left alone.
    const gdi::Surface& sourceSurface = *from->canvas.surface;
    RECT sourceRect{sourceX + from->canvas.origin.x, sourceY + from->canvas.origin.y, 0, 0};
    sourceRect.right = sourceRect.left + sourceWidth;
    sourceRect.bottom = sourceRect.top + sourceHeight;
    // The copy lets source and destination share a surface: a scaled write cannot change a pixel
    // that is still to be read.
    gdi::Surface block(sourceWidth, sourceHeight, 0);
    block.Copy(0, 0, sourceSurface, sourceRect);
    RECT available = gdi::Intersect(sourceRect, gdi::Bounds(sourceSurface));

    RECT destRect{x + to->canvas.origin.x, y + to->canvas.origin.y, 0, 0};
    destRect.right = destRect.left + width;
    destRect.bottom = destRect.top + height;
    RECT area = gdi::Intersect(to->canvas.clip, destRect);
    BYTE index = gdi::RopIndex(rop);
    // Stretching 2 source rows to 4 gives (2n + 1) * 2 / 8, which is 0, 0, 1, 1 for rows 0 to 3.
    // The result stays below sourceHeight and counts from the block's top, so sourceRect.top is
    // added to compare it with the surface.
    for (LONG row = area.top; row < area.bottom; ++row) {
        // Each destination pixel takes the source pixel under its centre.
        LONG sy = static_cast<LONG>((2LL * (row - destRect.top) + 1) * sourceHeight / (2LL * height));
        if (sy + sourceRect.top < available.top || sy + sourceRect.top >= available.bottom)
            continue;
        Pixel* d = to->canvas.surface->Row(row);
        for (LONG col = area.left; col < area.right; ++col) {
            // The same mapping across: shrinking 4 columns to 2 picks columns 1 and 3. The 64-bit
            // factors keep the product from overflowing an int.
            LONG sx = static_cast<LONG>((2LL * (col - destRect.left) + 1) * sourceWidth / (2LL * width));
            if (sx + sourceRect.left < available.left || sx + sourceRect.left >= available.right)
                continue;
            d[col] = gdi::ApplyRop(index, pattern, block.At(sx, sy), d[col]);
        }
    }
    return TRUE;
}

} // namespace win
