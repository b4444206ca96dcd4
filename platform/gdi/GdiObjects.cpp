/*
 * Creates, selects, inspects and deletes drawing objects through opaque handles. The creating
 * calls build a shared object and pass it to InsertObject, whose number becomes the handle.
 * SelectObject puts an object into a slot of a device context's state, and the Held in that slot
 * counts the selection that DeleteObject later respects. Failures detected here are reported
 * through SetLastError together with a null, zero or FALSE result.
 */
#include "platform/gdi/GdiObjects.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DeviceContextObject.h"

#include <algorithm>
#include <cstring>

namespace win {

using gdi::FindObjectAs;
using gdi::HandleFromValue;
using gdi::Held;
using gdi::InsertObject;

namespace {

// Large enough for any screen and any picture scaled to it; beyond it allocation is refused.
constexpr long long MaxBitmapPixels = 64LL * 1024 * 1024;

// Copies as much of the record as the caller has room for and returns the byte count. A size of 8
// copies the first 8 bytes, a negative size copies none and returns 0, and a size beyond the
// record stops at its end.
template <class T>
int CopyOut(const T& value, int size, void* buffer)
{
    if (!buffer)
        return static_cast<int>(sizeof(T));
    int count = std::clamp(size, 0, static_cast<int>(sizeof(T)));
    std::memcpy(buffer, &value, static_cast<std::size_t>(count));
    return count;
}

template <class T>
HGDIOBJ Swap(Held<T>& slot, std::shared_ptr<T> object, const void* handle)
{
    // The old handle is read before the assignment overwrites it. The new Held counts its object
    // before the old one is released, so selecting the same object again takes its count from 1 up
    // and back to 1, without passing through 0.
    std::uintptr_t previous = slot.handle();
    slot = Held<T>(std::move(object), reinterpret_cast<std::uintptr_t>(handle));
    return HandleFromValue<HGDIOBJ>(previous);
}

} // namespace

// An index without a stock object yields 0 and so a null handle; the last error is left alone.
HGDIOBJ GetStockObject(int index) { return HandleFromValue<HGDIOBJ>(gdi::StockObjectHandle(index)); }

HBRUSH CreateSolidBrush(COLORREF color)
{
    return HandleFromValue<HBRUSH>(InsertObject(std::make_shared<gdi::Brush>(color, false)));
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL && style != PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Widths below 1, including 0 and negative ones, become 1, so GetObject may report another
    // width than the one passed.
    return HandleFromValue<HPEN>(InsertObject(std::make_shared<gdi::Pen>(style, std::max(width, 1), color)));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (dc && !gdi::FindDC(dc))
        return nullptr;
    if (width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // One zero side collapses both: 0 x 50 gives 1 x 1, not 1 x 50.
    if (width == 0 || height == 0)
        width = height = 1;
    // The product is taken in 64 bits because 65536 x 65536 does not fit in an int. 8192 x 8192 is
    // exactly the limit and still passes.
    if (static_cast<long long>(width) * height > MaxBitmapPixels) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return gdi::CreateBitmapFromSurface(gdi::Surface(width, height, 0));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    // Corners may come in either order: (10, 20, 0, 5) is stored as (0, 5, 10, 20).
    RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return HandleFromValue<HRGN>(InsertObject(std::make_shared<gdi::Region>(rect)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::shared_ptr<gdi::DeviceContext> context = gdi::FindDC(dc);
    if (!context)
        return nullptr;
    std::shared_ptr<gdi::Object> found = gdi::FindObject(object);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    gdi::DcState& state = context->state;
    // The kind decides both the slot and the cast, so each static_pointer_cast must match its case
    // label.
    switch (found->kind) {
    case gdi::ObjectKind::Brush:
        return Swap(state.brush, std::static_pointer_cast<gdi::Brush>(found), object);
    case gdi::ObjectKind::Pen:
        return Swap(state.pen, std::static_pointer_cast<gdi::Pen>(found), object);
    case gdi::ObjectKind::Font:
        return Swap(state.font, std::static_pointer_cast<gdi::Font>(found), object);
    case gdi::ObjectKind::Bitmap: {
        // Only memory contexts take bitmaps, and a bitmap sits in one context at a time.
        if (!context->memory)
            return nullptr;
        // Selecting the bitmap again into its own context is allowed. The owner counts only while
        // selections is above zero, so a value left from an earlier selection blocks nothing.
        if (!found->stock && found->selections > 0 && found->owner != context->handle) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        found->owner = context->handle;
        return Swap(state.bitmap, std::static_pointer_cast<gdi::Bitmap>(found), object);
    }
    case gdi::ObjectKind::Region:
        // No Held is made for a region, so this call does not stop the region from being deleted.
        // The result is a small number dressed as a handle and must not be used as an object.
        return HandleFromValue<HGDIOBJ>(static_cast<std::uintptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::shared_ptr<gdi::Object> found = gdi::FindObject(object);
    // Device contexts live in the same table as the other objects, so they have to be turned away
    // by kind.
    if (!found || found->kind == gdi::ObjectKind::DeviceContext) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (found->stock)
        return TRUE;
    switch (gdi::RemoveObject(object)) {
    case gdi::RemoveResult::Removed:
        return TRUE;
    case gdi::RemoveResult::Selected:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    // Reached when another thread removed the handle after the lookup above.
    case gdi::RemoveResult::NotFound:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

int GetObject(HGDIOBJ object, int size, void* buffer)
{
    std::shared_ptr<gdi::Object> found = gdi::FindObject(object);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (found->kind) {
    case gdi::ObjectKind::Bitmap: {
        const gdi::Surface& surface = static_cast<gdi::Bitmap&>(*found).surface;
        // The pixel pointer is reported as null; code that needs the pixels uses SurfaceOfBitmap.
        BITMAP bitmap{0, surface.Width(), surface.Height(), surface.Pitch(), 1, 32, nullptr};
        return CopyOut(bitmap, size, buffer);
    }
    case gdi::ObjectKind::Brush: {
        const auto& brush = static_cast<gdi::Brush&>(*found);
        return CopyOut(LOGBRUSH{brush.hollow ? BS_NULL : BS_SOLID, brush.color, 0}, size, buffer);
    }
    case gdi::ObjectKind::Pen: {
        const auto& pen = static_cast<gdi::Pen&>(*found);
        return CopyOut(LOGPEN{static_cast<UINT>(pen.style), POINT{pen.width, 0}, pen.color}, size, buffer);
    }
    case gdi::ObjectKind::Font:
        return CopyOut(static_cast<gdi::Font&>(*found).logical, size, buffer);
    default:
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    std::shared_ptr<gdi::Object> found = gdi::FindObject(object);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Both sorts of context carry the same kind, so the memory flag tells them apart.
    if (found->kind == gdi::ObjectKind::DeviceContext)
        return static_cast<gdi::DeviceContext&>(*found).memory ? OBJ_MEMDC : OBJ_DC;
    // ObjectKind takes its values from the OBJ_ constants, which makes this cast the whole
    // conversion.
    return static_cast<DWORD>(found->kind);
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    std::shared_ptr<gdi::DeviceContext> context = gdi::FindDC(dc);
    if (!context)
        return nullptr;
    const gdi::DcState& state = context->state;
    switch (type) {
    case OBJ_BRUSH: return HandleFromValue<HGDIOBJ>(state.brush.handle());
    case OBJ_PEN: return HandleFromValue<HGDIOBJ>(state.pen.handle());
    case OBJ_FONT: return HandleFromValue<HGDIOBJ>(state.font.handle());
    case OBJ_BITMAP: return HandleFromValue<HGDIOBJ>(state.bitmap.handle());
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

namespace gdi {

HBITMAP CreateBitmapFromSurface(Surface pixels)
{
    return HandleFromValue<HBITMAP>(InsertObject(std::make_shared<Bitmap>(std::move(pixels))));
}

Surface* SurfaceOfBitmap(HBITMAP bitmap)
{
    std::shared_ptr<Bitmap> found = FindObjectAs<Bitmap>(bitmap);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The local reference ends on return. From then on the table's reference, or another holder's,
    // keeps these pixels alive, so the pointer must not be kept past DeleteObject.
    return &found->surface;
}

} // namespace gdi

} // namespace win
