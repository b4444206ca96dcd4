#pragma once
// Inside drawing: the object behind a device context and the canvas a drawing call works on.

#include "platform/gdi/ObjectTable.h"

#include <optional>
#include <vector>

namespace win::gdi {

// What SaveDC keeps and RestoreDC puts back.
struct DcState {
    Held<Brush> brush;
    Held<Pen> pen;
    Held<Font> font;
    Held<Bitmap> bitmap; // memory contexts only
    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};
    POINT viewport{0, 0};
    // The selected clip rectangle, in device units from the context's own origin.
    std::optional<RECT> clipRect;
};

// A surface with where logical (0, 0) lies on it and the clip, both in surface coordinates. The
// clip always lies within the surface.
struct Canvas {
    Surface* surface;
    POINT origin;
    RECT clip;

    RECT ToSurface(const RECT& logical) const
    {
        return RECT{logical.left + origin.x, logical.top + origin.y, logical.right + origin.x,
                    logical.bottom + origin.y};
    }
};

class DeviceContext : public Object {
public:
    static constexpr ObjectKind Kind = ObjectKind::DeviceContext;

    // A window context over part of a surface.
    DeviceContext(Surface* surface, POINT origin, const RECT& clip)
        : Object(Kind), memory(false), windowSurface_(surface), base_(origin), baseClip_(clip)
    {
    }
    // A memory context; its bitmap is selected by the creator.
    DeviceContext() : Object(Kind), memory(true) {}

    const bool memory;
    std::uintptr_t handle = 0;
    DcState state;
    std::vector<DcState> saved;

    Surface* Target() const { return memory ? (state.bitmap ? &state.bitmap->surface : nullptr) : windowSurface_; }
    // Null when there is nothing to draw on.
    std::optional<Canvas> GetCanvas() const;
    // Device units (from the context's origin) to surface coordinates.
    POINT Base() const { return base_; }

private:
    Surface* windowSurface_ = nullptr;
    POINT base_{0, 0};
    RECT baseClip_{0, 0, 0, 0};
};

// The context behind a handle; null (and ERROR_INVALID_HANDLE) when there is none.
std::shared_ptr<DeviceContext> FindDC(HDC dc);

} // namespace win::gdi
