#pragma once
// Inside drawing: what the drawing calls share.

#include "platform/gdi/DeviceContextObject.h"

#include <algorithm>
#include <optional>

namespace win::gdi {

// The colour of a brush handle (or of a system colour index + 1); nothing for a hollow brush or a
// bad handle.
std::optional<Pixel> BrushPixel(HBRUSH brush);

// The context and its canvas, or nothing (with the last error set).
struct Target {
    std::shared_ptr<DeviceContext> context;
    Canvas canvas;
};
std::optional<Target> FindTarget(HDC dc);

inline RECT Normalized(const RECT& r)
{
    return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
}

} // namespace win::gdi
