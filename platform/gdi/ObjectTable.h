#pragma once
// Inside drawing: the objects behind the handles, the one table that maps handles to them, and
// the holder through which a device context keeps an object selected.

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Surface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace win::gdi {

class FontFace;

enum class ObjectKind : DWORD {
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    DeviceContext = OBJ_DC,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION,
};

class Object {
public:
    explicit Object(ObjectKind kind) : kind(kind) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    const ObjectKind kind;
    // Stock objects are shared by everyone and never deleted. Set before the object is published.
    bool stock = false;
    // How many device-context slots (current and saved states) hold the object.
    std::atomic<int> selections{0};
    // For bitmaps: the device context the bitmap is selected into while `selections` > 0.
    std::atomic<std::uintptr_t> owner{0};
};

class Brush : public Object {
public:
    static constexpr ObjectKind Kind = ObjectKind::Brush;
    Brush(COLORREF color, bool hollow) : Object(Kind), color(color & 0xFFFFFF), hollow(hollow) {}
    const COLORREF color;
    const bool hollow;
};

class Pen : public Object {
public:
    static constexpr ObjectKind Kind = ObjectKind::Pen;
    Pen(int style, int width, COLORREF color) : Object(Kind), style(style), width(width), color(color & 0xFFFFFF) {}
    const int style;
    const int width;
    const COLORREF color;
};

class Bitmap : public Object {
public:
    static constexpr ObjectKind Kind = ObjectKind::Bitmap;
    explicit Bitmap(Surface pixels) : Object(Kind), surface(std::move(pixels)) {}
    Surface surface;
};

class Font : public Object {
public:
    static constexpr ObjectKind Kind = ObjectKind::Font;
    Font(const LOGFONT& logical, std::shared_ptr<FontFace> face) : Object(Kind), logical(logical), face(std::move(face)) {}
    const LOGFONT logical;
    const std::shared_ptr<FontFace> face;
};

class Region : public Object {
public:
    static constexpr ObjectKind Kind = ObjectKind::Region;
    explicit Region(const RECT& rect) : Object(Kind), rect(rect) {}
    const RECT rect;
};

// Handle values come from a counter, start above the small numbers that stand for system colour
// brushes, and are never given out twice.
std::uintptr_t InsertObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindObject(const void* handle);

enum class RemoveResult { Removed, NotFound, Selected };
// Forgets the handle unless the object is selected somewhere; the object itself lives on while a
// caller still holds it.
RemoveResult RemoveObject(const void* handle);

template <class T>
std::shared_ptr<T> FindObjectAs(const void* handle)
{
    std::shared_ptr<Object> object = FindObject(handle);
    if (!object || object->kind != T::Kind)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}

template <class Handle>
Handle HandleFromValue(std::uintptr_t value)
{
    return reinterpret_cast<Handle>(value);
}

// Keeps an object selected: while any holder exists, the object cannot be deleted.
template <class T>
class Held {
public:
    Held() = default;
    explicit Held(std::shared_ptr<T> object, std::uintptr_t handle) : object_(std::move(object)), handle_(handle)
    {
        Acquire();
    }
    Held(const Held& other) : object_(other.object_), handle_(other.handle_) { Acquire(); }
    Held& operator=(const Held& other)
    {
        Held copy(other);
        std::swap(object_, copy.object_);
        std::swap(handle_, copy.handle_);
        return *this;
    }
    ~Held()
    {
        if (object_)
            --object_->selections;
    }

    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    T* get() const { return object_.get(); }
    explicit operator bool() const { return object_ != nullptr; }
    std::uintptr_t handle() const { return handle_; }

private:
    void Acquire()
    {
        if (object_)
            ++object_->selections;
    }

    std::shared_ptr<T> object_;
    std::uintptr_t handle_ = 0;
};

// The stock objects, made on first use; `index` is a GetStockObject index.
std::uintptr_t StockObjectHandle(int index);

} // namespace win::gdi
