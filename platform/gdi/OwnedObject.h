#pragma once
// Ownership of drawing objects: a font, brush, pen, bitmap or region held by one owner and deleted
// once, when the owner lets go of it. Replacing an object that windows still use goes: make the new
// one, tell the windows, then let the old one go (Reset does the last step).

#include "platform/gdi/GdiObjects.h"

#include <utility>

namespace win {

template <class Handle>
class OwnedObject {
public:
    OwnedObject() = default;
    explicit OwnedObject(Handle handle) : handle_(handle) {}
    ~OwnedObject() { Reset(); }

    OwnedObject(const OwnedObject&) = delete;
    OwnedObject& operator=(const OwnedObject&) = delete;
    OwnedObject(OwnedObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedObject& operator=(OwnedObject&& other) noexcept
    {
        if (this != &other)
            Reset(std::exchange(other.handle_, nullptr));
        return *this;
    }

    Handle Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Takes the new handle and deletes the one held before.
    void Reset(Handle handle = nullptr)
    {
        Handle old = std::exchange(handle_, handle);
        if (old)
            DeleteObject(old);
    }
    // Gives the handle up without deleting it.
    Handle Release() { return std::exchange(handle_, nullptr); }

private:
    Handle handle_ = nullptr;
};

using OwnedFont = OwnedObject<HFONT>;
using OwnedBrush = OwnedObject<HBRUSH>;
using OwnedPen = OwnedObject<HPEN>;
using OwnedBitmap = OwnedObject<HBITMAP>;

} // namespace win
