/*
 * Creates device contexts, keeps their drawing state and works out where they may draw. Both
 * creation paths end in one step that selects the stock objects and registers the context under a
 * handle; later calls turn that handle back into the object and read or change its state. Saving
 * and restoring copy that state as a whole. The canvas is computed on request from surface,
 * origin, viewport and clip, so state changes need no further update, and the clip functions
 * report their results from it.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DeviceContextObject.h"
#include "platform/gdi/DeviceScreen.h"

namespace win {

namespace gdi {

namespace {

template <class T>
Held<T> HoldStock(int index)
{
    std::uintptr_t handle = StockObjectHandle(index);
    return Held<T>(FindObjectAs<T>(reinterpret_cast<const void*>(handle)), handle);
}

// The 1 x 1 bitmap every memory context starts with; it may sit in many contexts at once.
const Held<Bitmap>& DefaultBitmap()
{
    // Built once on first use and held through a pointer that is not freed, so it outlasts static
    // destruction at exit.
    static const Held<Bitmap>* held = [] {
        auto bitmap = std::make_shared<Bitmap>(Surface(1, 1, 0));
        bitmap->stock = true;
        std::uintptr_t handle = InsertObject(bitmap);
        return new Held<Bitmap>(bitmap, handle);
    }();
    return *held;
}

HDC Publish(std::shared_ptr<DeviceContext> context)
{
    context->state.brush = HoldStock<Brush>(WHITE_BRUSH);
    context->state.pen = HoldStock<Pen>(BLACK_PEN);
    context->state.font = HoldStock<Font>(SYSTEM_FONT);
    // Taken before the move empties the shared pointer; from then on the registered object is
    // reached through this pointer to store its own handle.
    DeviceContext* raw = context.get();
    raw->handle = InsertObject(std::move(context));
    return HandleFromValue<HDC>(raw->handle);
}

// The kind must match: a window context passed to DeleteDC, or a memory context passed to
// DeleteSurfaceDC, stays alive and the error is set to ERROR_INVALID_HANDLE.
BOOL Delete(HDC dc, bool memory)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return FALSE;
    if (context->memory != memory) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The selected objects are let go as the last reference to the context goes.
    RemoveObject(dc);
    return TRUE;
}

int ClipResult(const DeviceContext& context)
{
    std::optional<Canvas> canvas = context.GetCanvas();
    return canvas && !IsEmpty(canvas->clip) ? SIMPLEREGION : NULLREGION;
}

} // namespace

std::shared_ptr<DeviceContext> FindDC(HDC dc)
{
    std::shared_ptr<DeviceContext> context = FindObjectAs<DeviceContext>(dc);
    if (!context)
        SetLastError(ERROR_INVALID_HANDLE);
    return context;
}

// Narrows the surface bounds by the base clip (window contexts only) and then by the selected
// clip, which is moved by base_ but not by the viewport. With base_ (100, 50), viewport (5, 5) and
// clipRect (10, 10, 50, 50) on a large enough surface and base clip, the clip is (110, 60, 150,
// 100) and the origin (105, 55).
std::optional<Canvas> DeviceContext::GetCanvas() const
{
    Surface* surface = Target();
    if (!surface)
        return std::nullopt;
    RECT clip{0, 0, surface->Width(), surface->Height()};
    if (!memory)
        clip = Intersect(clip, baseClip_);
    if (state.clipRect) {
        const RECT& r = *state.clipRect;
        clip = Intersect(clip, RECT{r.left + base_.x, r.top + base_.y, r.right + base_.x, r.bottom + base_.y});
    }
    // Rectangles that do not overlap can intersect to inverted edges; those become one plain empty
    // form.
    if (IsEmpty(clip))
        clip = RECT{0, 0, 0, 0};
    return Canvas{surface, POINT{base_.x + state.viewport.x, base_.y + state.viewport.y}, clip};
}

HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip)
{
    if (!surface) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Publish(std::make_shared<DeviceContext>(surface, origin, clip));
}

void DeleteSurfaceDC(HDC dc) { Delete(dc, false); }

Surface* SurfaceOfDC(HDC dc)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    return context ? context->Target() : nullptr;
}

} // namespace gdi

using gdi::DeviceContext;
using gdi::FindDC;

HDC CreateCompatibleDC(HDC dc)
{
    // The given context is only checked; nothing is copied from it into the new one.
    if (dc && !FindDC(dc))
        return nullptr;
    auto context = std::make_shared<DeviceContext>();
    // The default bitmap is set here because Publish selects only brush, pen and font.
    context->state.bitmap = gdi::DefaultBitmap();
    return gdi::Publish(std::move(context));
}

BOOL DeleteDC(HDC dc) { return gdi::Delete(dc, true); }

int SaveDC(HDC dc)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return 0;
    context->saved.push_back(context->state);
    return static_cast<int>(context->saved.size());
}

BOOL RestoreDC(HDC dc, int savedLevel)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return FALSE;
    int count = static_cast<int>(context->saved.size());
    // With three saves, -1 means level 3 and -2 means level 2.
    int level = savedLevel < 0 ? count + 1 + savedLevel : savedLevel;
    if (savedLevel == 0 || level < 1 || level > count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Copy first, then drop the restored level and those above it: restoring level 2 of 3 leaves
    // one save.
    context->state = context->saved[level - 1];
    context->saved.resize(level - 1);
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    if (!FindDC(dc))
        return 0;
    const gdi::DeviceScreenInfo& screen = gdi::DeviceScreen();
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres are pixels * 25.4 / dpi, scaled by ten to stay in integers; adding half the
    // divisor rounds to nearest. 1920 pixels at 96 dpi give 508.
    case HORZSIZE: return (screen.width * 254 + screen.dpi * 5) / (screen.dpi * 10);
    case VERTSIZE: return (screen.height * 254 + screen.dpi * 5) / (screen.dpi * 10);
    case HORZRES: return screen.width;
    case VERTRES: return screen.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case ASPECTX:
    case ASPECTY: return 36;
    // The diagonal of a 36 by 36 pixel, 50.9 rounded up.
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return screen.dpi;
    default: return 0;
    }
}

namespace {

// Sets one field of the state and returns its previous value, or `failure` for a bad handle.
template <class T, class Member>
T Exchange(HDC dc, Member member, T value, T failure)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return failure;
    T previous = context->state.*member;
    context->state.*member = value;
    return previous;
}

template <class T, class Member>
T Read(HDC dc, Member member, T failure)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    return context ? context->state.*member : failure;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    // Dropping the top byte means a stored colour cannot be mistaken for CLR_INVALID when it is
    // returned later.
    return Exchange<COLORREF>(dc, &gdi::DcState::textColor, color & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetTextColor(HDC dc) { return Read<COLORREF>(dc, &gdi::DcState::textColor, CLR_INVALID); }
COLORREF SetBkColor(HDC dc, COLORREF color)
{
    return Exchange<COLORREF>(dc, &gdi::DcState::bkColor, color & 0xFFFFFF, CLR_INVALID);
}
COLORREF GetBkColor(HDC dc) { return Read<COLORREF>(dc, &gdi::DcState::bkColor, CLR_INVALID); }

int SetBkMode(HDC dc, int mode)
{
    // Rejecting other modes keeps 0 free to signal failure, as no stored mode set here can be 0.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Exchange<int>(dc, &gdi::DcState::bkMode, mode, 0);
}
int GetBkMode(HDC dc) { return Read<int>(dc, &gdi::DcState::bkMode, 0); }

UINT SetTextAlign(HDC dc, UINT align) { return Exchange<UINT>(dc, &gdi::DcState::textAlign, align, GDI_ERROR); }
UINT GetTextAlign(HDC dc) { return Read<UINT>(dc, &gdi::DcState::textAlign, GDI_ERROR); }

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return FALSE;
    // The old position must be handed out before it is overwritten.
    if (previous)
        *previous = context->state.position;
    context->state.position = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context || !position)
        return FALSE;
    *position = context->state.position;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.viewport;
    context->state.viewport = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context || !origin)
        return FALSE;
    *origin = context->state.viewport;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return FALSE;
    if (previous)
        *previous = context->state.viewport;
    // Moves relative to the current origin, so repeated calls add up; an already selected clip
    // stays where it is.
    context->state.viewport.x += dx;
    context->state.viewport.y += dy;
    return TRUE;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return RGN_ERROR;
    const POINT& v = context->state.viewport;
    // Logical coordinates become device units with the viewport of this moment: at viewport (10,
    // 20), (0, 0, 50, 50) is stored as (10, 20, 60, 70).
    RECT rect{left + v.x, top + v.y, right + v.x, bottom + v.y};
    std::optional<RECT>& clip = context->state.clipRect;
    // The selected clip can only shrink here; SelectClipRgn is what widens or removes it.
    clip = clip ? gdi::Intersect(*clip, rect) : rect;
    return gdi::ClipResult(*context);
}

int SelectClipRgn(HDC dc, HRGN region)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context)
        return RGN_ERROR;
    if (!region) {
        context->state.clipRect.reset();
        return gdi::ClipResult(*context);
    }
    std::shared_ptr<gdi::Region> rgn = gdi::FindObjectAs<gdi::Region>(region);
    if (!rgn) {
        SetLastError(ERROR_INVALID_HANDLE);
        return RGN_ERROR;
    }
    // Replaces the earlier clip instead of intersecting with it. The rectangle is copied, so later
    // changes to the region do not reach the context.
    context->state.clipRect = rgn->rect;
    return gdi::ClipResult(*context);
}

int GetClipBox(HDC dc, RECT* box)
{
    std::shared_ptr<DeviceContext> context = FindDC(dc);
    if (!context || !box)
        return RGN_ERROR;
    std::optional<gdi::Canvas> canvas = context->GetCanvas();
    if (!canvas || gdi::IsEmpty(canvas->clip)) {
        *box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // The canvas origin includes the viewport, so subtracting it gives logical coordinates: clip
    // (110, 60, 150, 100) with origin (105, 55) yields (5, 5, 45, 45).
    const RECT& c = canvas->clip;
    const POINT& o = canvas->origin;
    *box = RECT{c.left - o.x, c.top - o.y, c.right - o.x, c.bottom - o.y};
    return SIMPLEREGION;
}

} // namespace win
