// Update areas, WM_PAINT, and device contexts onto windows.

#include "platform/user/Paint.h"

#include "platform/user/GdiBridge.h"
#include "platform/user/Window.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"

#include <algorithm>
#include <atomic>

namespace win {

using namespace user;

namespace user {

namespace {

// Tracks what each window still has to paint and hands out the contexts that paint it. A window
// holds one update rectangle plus erase and frame flags, and SetUpdate changes them so that the
// owning queue's paintPending count stays right. NextWindowToPaint picks a window, WM_PAINT goes
// to it, and BeginPaint takes the update and opens a context on the surface shared by the whole
// tree under its root. Closing a context invalidates the windows it may have drawn over and marks
// the screen for composition. Records are read and changed under TableLock, which is released
// before messages are sent or contexts opened.
std::atomic<bool> screenDirty{true};

// Pixels of a surface nothing has drawn on yet.
constexpr gdi::Pixel BlankPixel = 0xFFFFFF;

// A context handed out by BeginPaint, GetDC or GetWindowDC and not yet given back.
struct OpenContext {
    HDC hdc;
    // Null for a context on the composed screen; Close then neither repaints windows nor marks the
    // screen dirty.
    HWND hwnd;
    // Keeps the pixels alive should the window go first.
    std::shared_ptr<gdi::Surface> surface;
    // In root coordinates.
    RECT clip;
    // Windows the clip could not leave out, which the context may draw over.
    std::vector<HWND> overdrawn;
};

// Contexts are used on the thread that made them.
thread_local std::vector<OpenContext> openContexts;

RECT RectInRoot(const WindowRecord* record)
{
    POINT origin = OriginInRoot(record);
    return Offset(WindowArea(*record), origin.x, origin.y);
}

// Looks only at the window's own visible bit, not at its ancestors, so callers must already know
// that the parent is shown. A null record counts as not shown.
bool ShownSibling(const WindowRecord* record) { return record && (record->style & WS_VISIBLE) && !record->destroying; }

// Leaves a window's rectangle out of the clip when what remains is a rectangle, and otherwise
// notes the window as one that drawing may cover.
void LeaveOut(RECT& clip, const WindowRecord* other, std::vector<HWND>& overdrawn)
{
    RECT area = RectInRoot(other);
    if (!SubtractRect(clip, area))
        overdrawn.push_back(other->handle);
}

// Where a context on the window may draw, in root coordinates; `limit` (in the window's own
// coordinates) narrows it first, so only what lies inside counts as drawn over.
RECT VisibleArea(const WindowRecord* record, bool wholeWindow, const RECT* limit, std::vector<HWND>& overdrawn)
{
    // A hidden window gets an empty clip rather than a failure, so a context can still be opened
    // on it and simply draws nothing.
    if (!IsShown(record))
        return RECT{};
    POINT origin = OriginInRoot(record);
    RECT area = wholeWindow ? WindowArea(*record) : ClientArea(*record);
    if (limit)
        area = IntersectRects(area, *limit);
    RECT clip = Offset(area, origin.x, origin.y);
    for (const WindowRecord* level = record; level->IsChild();) {
        const WindowRecord* parent = FindRecord(level->parent);
        if (!parent)
            return RECT{};
        POINT parentOrigin = OriginInRoot(parent);
        // Each ancestor's client area cuts the clip again: with a parent client 100 wide, a child
        // 50 wide at x = 80 keeps only 80 to 100.
        clip = IntersectRects(clip, Offset(ClientArea(*parent), parentOrigin.x, parentOrigin.y));
        if (level->style & WS_CLIPSIBLINGS) {
            // Siblings come top first: those before this level lie above it.
            for (HWND sibling : parent->children) {
                if (sibling == level->handle)
                    break;
                const WindowRecord* above = FindRecord(sibling);
                if (ShownSibling(above))
                    LeaveOut(clip, above, overdrawn);
            }
        }
        level = parent;
    }
    for (HWND child : record->children) {
        const WindowRecord* below = FindRecord(child);
        if (!ShownSibling(below))
            continue;
        // Without WS_CLIPCHILDREN the parent draws over its children (their scroll bars too), and
        // they paint again on top.
        if (record->style & WS_CLIPCHILDREN)
            LeaveOut(clip, below, overdrawn);
        else
            overdrawn.push_back(child);
    }
    if (IsEmptyRect(clip))
        return RECT{};
    // The clip kept shrinking while windows were being noted, so those it no longer touches are
    // dropped here; otherwise closing the context would repaint them for nothing. The lookups
    // cannot fail, as TableLock has been held since the handles were found.
    std::erase_if(overdrawn, [&](HWND hwnd) { return IsEmptyRect(IntersectRects(clip, RectInRoot(FindRecord(hwnd)))); });
    return clip;
}

// The area is in the window's own coordinates. The caller has checked that the window is shown;
// the recursion then needs to test only each child's own bit. The update is kept as a single
// rectangle, so it grows to take in the old and the new area.
void InvalidateShown(WindowRecord* record, const RECT& area, bool erase, Reach reach)
{
    RECT client = IntersectRects(area, ClientArea(*record));
    bool frame = record->frameDirty || !IsEmptyRect(IntersectRects(area, ScrollBarStrip(*record, SB_VERT))) ||
                 !IsEmptyRect(IntersectRects(area, ScrollBarStrip(*record, SB_HORZ)));
    // Only the scroll bars, or nothing at all, were touched: the client update and its erase flag
    // stay as they are, and the children, which lie in the client area, are not visited.
    if (IsEmptyRect(client)) {
        if (frame != record->frameDirty)
            SetUpdate(record, record->invalid, record->erase, frame);
        return;
    }
    SetUpdate(record, UniteRects(record->invalid, client), record->erase || erase, frame);
    if (reach == Reach::Window || (reach == Reach::ChildrenUnlessClipped && (record->style & WS_CLIPCHILDREN)))
        return;
    for (HWND hwnd : record->children) {
        WindowRecord* child = FindRecord(hwnd);
        if (!ShownSibling(child))
            continue;
        // Child rectangles are relative to the parent's client area. An area of (10,10)-(50,50)
        // over a child placed at (30,20) becomes (-20,-10)-(20,30) in the child, whose own client
        // area then trims the negative part.
        RECT inChild = Offset(client, -child->rect.left, -child->rect.top);
        if (!IsEmptyRect(IntersectRects(inChild, WindowArea(*child))))
            InvalidateShown(child, inChild, erase, reach);
    }
}

// Windows that a context may have drawn over paint themselves again, on top.
void RepaintOverdrawn(const OpenContext& context)
{
    std::lock_guard guard(TableLock());
    for (HWND hwnd : context.overdrawn) {
        WindowRecord* record = FindRecord(hwnd);
        if (!record || !IsShown(record))
            continue;
        // The context's clip is in root coordinates while updates are in the window's own, so the
        // overlap is shifted back by the window's origin.
        POINT origin = OriginInRoot(record);
        RECT area = Offset(IntersectRects(context.clip, RectInRoot(record)), -origin.x, -origin.y);
        InvalidateShown(record, area, true, Reach::Everything);
    }
}

// Registers the context with the calling thread so that Close can find it. On failure nothing is
// registered. TableLock is not held here.
HDC Open(HWND hwnd, std::shared_ptr<gdi::Surface> surface, POINT origin, const RECT& clip, std::vector<HWND> overdrawn)
{
    HDC hdc = OpenSurfaceContext(surface.get(), origin, clip);
    if (!hdc)
        return nullptr;
    openContexts.push_back(OpenContext{hdc, hwnd, std::move(surface), clip, std::move(overdrawn)});
    return hdc;
}

// Takes a context back; false when it is not one of the thread's open window contexts.
bool Close(HDC hdc)
{
    auto found = std::find_if(openContexts.begin(), openContexts.end(), [&](const OpenContext& open) { return open.hdc == hdc; });
    if (found == openContexts.end())
        return false;
    // The entry is moved out before the list changes, which also keeps the surface alive until the
    // context on it has been closed.
    OpenContext context = std::move(*found);
    openContexts.erase(found);
    CloseSurfaceContext(hdc);
    if (context.hwnd) {
        RepaintOverdrawn(context);
        MarkScreenDirty();
    }
    return true;
}

// Where a new context on a window draws. With TableLock held.
struct Placement {
    std::shared_ptr<gdi::Surface> surface;
    POINT origin{};
    RECT clip{};
    std::vector<HWND> overdrawn;
};

// SurfaceOf must run before the pointer is copied, because it creates a missing surface and fits
// an existing one to the root's present size. The copy shares ownership, so the placement outlives
// the lock.
Placement Place(WindowRecord* record, bool wholeWindow, const RECT* limit)
{
    Placement placement;
    WindowRecord* root = RootOf(record);
    SurfaceOf(root);
    placement.surface = root->surface;
    placement.origin = OriginInRoot(record);
    placement.clip = VisibleArea(record, wholeWindow, limit, placement.overdrawn);
    return placement;
}

// The record of a window of the calling thread; null (with the error set) otherwise.
WindowRecord* OwnRecord(HWND hwnd)
{
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (record && !OwnedByCaller(record)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return record;
}

} // namespace

HDC ContextOnWindow(HWND hwnd, bool wholeWindow, const RECT* limit)
{
    Placement placement;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = OwnRecord(hwnd);
        if (!record)
            return nullptr;
        placement = Place(record, wholeWindow, limit);
    }
    return Open(hwnd, std::move(placement.surface), placement.origin, placement.clip, std::move(placement.overdrawn));
}

namespace {

// Depth first, with a parent before its children. A hidden or dying window hides its whole subtree
// from the search. The accept callback runs with TableLock held.
const WindowRecord* FirstToPaint(const WindowRecord* record, const std::function<bool(HWND)>& accept)
{
    if (!ShownSibling(record))
        return nullptr;
    if (record->NeedsAnyPaint() && accept(record->handle))
        return record;
    // Lower siblings first: what is painted later lies on top.
    for (auto at = record->children.rbegin(); at != record->children.rend(); ++at) {
        if (const WindowRecord* found = FirstToPaint(FindRecord(*at), accept))
            return found;
    }
    return nullptr;
}

} // namespace

// The one place that changes the three update fields, since paintPending counts the windows with
// anything to paint and must move only when a window enters or leaves that state. Growing an
// update that is already pending leaves the count alone. Callers may pass record->invalid itself,
// so its emptiness is read before it is overwritten. An empty update never keeps an erase flag.
void SetUpdate(WindowRecord* record, const RECT& invalid, bool erase, bool frameDirty)
{
    bool before = record->NeedsAnyPaint();
    bool empty = IsEmptyRect(invalid);
    record->invalid = empty ? RECT{} : invalid;
    record->erase = !empty && erase;
    record->frameDirty = frameDirty;
    bool after = record->NeedsAnyPaint();
    if (before != after)
        record->owner->paintPending.fetch_add(after ? 1 : -1, std::memory_order_acq_rel);
}

void InvalidateRecord(WindowRecord* record, const RECT& area, bool erase, Reach reach)
{
    if (IsShown(record))
        InvalidateShown(record, area, erase, reach);
}

void InvalidateWhole(WindowRecord* record) { InvalidateRecord(record, WindowArea(*record), true, Reach::Everything); }

// Without a parent the uncovered area belongs to other top-level windows, whose surfaces still
// hold their pixels, so composing the screen again is enough. Inside a parent the pixels were
// shared and must be painted anew.
void ExposeArea(WindowRecord* parent, const RECT& area)
{
    if (!parent) {
        MarkScreenDirty();
        return;
    }
    InvalidateRecord(parent, area, true, Reach::Everything);
}

// Goes through hidden children too, so that every window in the subtree is taken out of its
// queue's paintPending count.
void ForgetUpdates(WindowRecord* record)
{
    SetUpdate(record, RECT{}, false, false);
    for (HWND hwnd : record->children) {
        if (WindowRecord* child = FindRecord(hwnd))
            ForgetUpdates(child);
    }
}

// Resizes the existing surface object instead of replacing it, so open contexts that share it
// still refer to the root's current surface.
gdi::Surface& SurfaceOf(WindowRecord* root)
{
    int width = Width(root->rect);
    int height = Height(root->rect);
    if (!root->surface)
        root->surface = std::make_shared<gdi::Surface>(width, height, BlankPixel);
    else if (root->surface->Width() != width || root->surface->Height() != height)
        root->surface->Resize(width, height, BlankPixel);
    return *root->surface;
}

void MarkScreenDirty() { screenDirty.store(true, std::memory_order_release); }
bool ScreenIsDirty() { return screenDirty.load(std::memory_order_acquire); }
// Reads and clears in one step: a mark set after the exchange stays for the next frame instead of
// being lost.
bool TakeScreenDirty() { return screenDirty.exchange(false, std::memory_order_acq_rel); }

PaintTarget NextWindowToPaint(ThreadQueue& queue, const std::function<bool(HWND)>& accept)
{
    // Spares the lock and the walk through the tables when no window of this queue has anything to
    // paint.
    if (queue.paintPending.load(std::memory_order_acquire) <= 0)
        return {};
    std::lock_guard guard(TableLock());
    const auto& topLevel = TheTable().topLevel;
    for (auto at = topLevel.rbegin(); at != topLevel.rend(); ++at) {
        const WindowRecord* root = FindRecord(*at);
        if (!root || root->owner.get() != &queue)
            continue;
        if (const WindowRecord* found = FirstToPaint(root, accept))
            return PaintTarget{found->handle, found->NeedsPaint()};
    }
    return {};
}

std::uint32_t PaintSerialOf(HWND hwnd)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(hwnd);
    return record ? record->paintSerial : 0;
}

// If the serial has not moved, the window procedure never called BeginPaint, and the client update
// is dropped so the same window is not chosen for ever. If it has moved, whatever is pending now
// was invalidated after BeginPaint and must stay. The frame flag is kept either way.
void FinishPaintMessage(HWND hwnd, std::uint32_t serialBefore)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(hwnd);
    if (record && record->paintSerial == serialBefore && record->NeedsPaint())
        SetUpdate(record, RECT{}, false, record->frameDirty);
}

void SendPaintMessage(HWND hwnd)
{
    std::uint32_t serial = PaintSerialOf(hwnd);
    SendMessage(hwnd, WM_PAINT, 0, 0);
    FinishPaintMessage(hwnd, serial);
}

// Searches afresh after each window, because painting may invalidate, hide or destroy others. A
// window with only its frame dirty gets no WM_PAINT.
void PaintPending(ThreadQueue& queue)
{
    for (;;) {
        PaintTarget target = NextWindowToPaint(queue, [](HWND) { return true; });
        if (!target.hwnd)
            return;
        DrawFrameIfDirty(target.hwnd);
        if (target.client)
            SendPaintMessage(target.hwnd);
    }
}

} // namespace user

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Placement placement;
    RECT update{};
    bool erase = false;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = OwnRecord(hwnd);
        if (!record)
            return nullptr;
        // The client area may have shrunk since the update was recorded, so the update is trimmed
        // to its present size.
        update = IntersectRects(record->invalid, ClientArea(*record));
        erase = record->erase;
        ++record->paintSerial;
        // Cleared before any drawing, so that an invalidation made while painting counts as a new
        // update. The frame flag is passed on for DrawFrameIfDirty below, which runs once the lock
        // is released.
        SetUpdate(record, RECT{}, false, record->frameDirty);
        placement = Place(record, false, &update);
    }
    DrawFrameIfDirty(hwnd);
    *paint = PAINTSTRUCT{};
    paint->rcPaint = IsEmptyRect(update) ? RECT{} : update;
    paint->hdc = Open(hwnd, std::move(placement.surface), placement.origin, placement.clip, std::move(placement.overdrawn));
    if (!paint->hdc)
        return nullptr;
    ++CurrentQueue().paintsOpen;
    // The background is erased through the context just opened, so it is clipped to the update.
    // fErase stays TRUE only when the window procedure answers 0, leaving the erasing to the
    // painter.
    if (erase)
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (!paint || !paint->hdc)
        return FALSE;
    // The context is looked up by handle among those of the calling thread, so a second EndPaint
    // with the same structure returns FALSE and leaves paintsOpen alone.
    if (!Close(paint->hdc))
        return FALSE;
    ThreadQueue& queue = CurrentQueue();
    if (queue.paintsOpen > 0)
        --queue.paintsOpen;
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    std::vector<std::shared_ptr<ThreadQueue>> owners;
    {
        std::lock_guard guard(TableLock());
        std::vector<WindowRecord*> records;
        if (hwnd) {
            WindowRecord* record = FindRecordOrFail(hwnd);
            if (!record)
                return FALSE;
            records.push_back(record);
        } else {
            for (HWND top : TheTable().topLevel)
                records.push_back(FindRecord(top));
        }
        for (WindowRecord* record : records) {
            if (!record)
                continue;
            int before = record->owner->paintPending.load(std::memory_order_acquire);
            InvalidateRecord(record, rect ? *rect : ClientArea(*record), erase != FALSE,
                             hwnd ? Reach::ChildrenUnlessClipped : Reach::Everything);
            // Only a changed count calls for a wake: a window that was already pending adds no
            // work its thread has not been told of. The shared pointer keeps the queue alive until
            // it is woken outside the lock.
            if (!OwnedByCaller(record) && record->owner->paintPending.load(std::memory_order_acquire) != before)
                owners.push_back(record->owner);
        }
    }
    // Another thread's window: its thread may be asleep with nothing else to do.
    for (const auto& owner : owners)
        owner->Wake();
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return FALSE;
    RECT left = RECT{};
    if (rect) {
        left = record->invalid;
        // What is left must be a single rectangle. Validating (0,0)-(100,40) of an update
        // (0,0)-(100,100) leaves (0,40)-(100,100), but validating a hole in its middle leaves the
        // update whole.
        SubtractRect(left, *rect);
    }
    SetUpdate(record, left, record->erase, record->frameDirty);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    {
        std::lock_guard guard(TableLock());
        if (!OwnRecord(hwnd))
            return FALSE;
    }
    ThreadQueue& queue = CurrentQueue();
    for (;;) {
        // The window and its descendants are painted until none of them has anything pending. If
        // the window is destroyed on the way, nothing matches any more and the loop ends.
        PaintTarget target = NextWindowToPaint(queue, [&](HWND candidate) {
            return candidate == hwnd || IsDescendant(hwnd, candidate);
        });
        if (!target.hwnd)
            return TRUE;
        DrawFrameIfDirty(target.hwnd);
        if (target.client)
            SendPaintMessage(target.hwnd);
    }
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase)
{
    RECT update{};
    bool pendingErase = false;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        update = record->invalid;
        pendingErase = record->erase;
        if (erase && pendingErase) {
            // Only the owner may erase. For another thread the flag stays set, so the owner's
            // BeginPaint still erases; for the owner it is cleared first, so BeginPaint does not
            // erase a second time. The update area itself stays pending.
            if (!OwnedByCaller(record))
                pendingErase = false;
            else
                SetUpdate(record, record->invalid, false, record->frameDirty);
        }
    }
    if (erase && pendingErase) {
        // Through a context clipped to the update area, as BeginPaint would erase.
        if (HDC hdc = ContextOnWindow(hwnd, false, &update)) {
            SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
            ReleaseDC(hwnd, hdc);
        }
    }
    if (rect)
        *rect = update;
    return IsEmptyRect(update) ? FALSE : TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd) {
        // The composed screen: what is drawn here lasts until the next composition.
        gdi::Surface& screen = ScreenSurface();
        // The screen surface is not owned here, hence the deleter that does nothing.
        return Open(nullptr, std::shared_ptr<gdi::Surface>(&screen, [](gdi::Surface*) {}), POINT{0, 0},
                    RECT{0, 0, screen.Width(), screen.Height()}, {});
    }
    return ContextOnWindow(hwnd, false, nullptr);
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return GetDC(nullptr);
    return ContextOnWindow(hwnd, true, nullptr);
}

int ReleaseDC(HWND, HDC hdc) { return Close(hdc) ? 1 : 0; }

} // namespace win
