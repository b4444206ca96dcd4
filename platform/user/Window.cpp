// Windows: creation and destruction, the tree, window data and text.

#include "platform/user/Window.h"

#include "platform/user/RemoteWindows.h"
#include "platform/user/WindowActivation.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"
#include "platform/kernel/Thread.h"

#include <algorithm>
#include <cstring>

namespace win {

using namespace user;

namespace {

// A window's place after defaults are resolved: CW_USEDEFAULT has been replaced, and width and
// height are at least 0.
struct Geometry {
    int x, y, width, height;
};

// Each default is decided by the first value of its pair: a default x also discards y, and a
// default width also discards height. A top-level window then reaches from its corner to the
// screen's right and bottom edges, so x = 100 on a screen 1080 wide gives 980; a child gets 0 by 0
// and must be sized later.
Geometry ResolveGeometry(DWORD style, int x, int y, int width, int height)
{
    bool topLevel = (style & WS_CHILD) == 0;
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = topLevel ? GetSystemMetrics(SM_CXSCREEN) - x : 0;
        height = topLevel ? GetSystemMetrics(SM_CYSCREEN) - y : 0;
    }
    return Geometry{x, y, std::max(width, 0), std::max(height, 0)};
}

// With TableLock held: makes the record, links it into the tree, counts it for its class.
HWND AddWindow(WindowClass* windowClass, WindowRecord* parent, DWORD exStyle, DWORD style, const Geometry& geometry,
               HMENU menuOrId, HINSTANCE instance)
{
    // The caller has checked the arguments: a window with WS_CHILD must come with a parent record,
    // which is used below without a test. The record enters the table last, but the lock keeps
    // other threads from seeing the half-linked state.
    Table& table = TheTable();
    auto record = std::make_unique<WindowRecord>();
    HWND hwnd = NewWindowHandle();
    record->handle = hwnd;
    // The creating thread becomes the owner, and its queue is the one FreeWindow later purges.
    record->owner = CurrentQueuePointer();
    record->windowClass = windowClass;
    // Copied per window, so SetWindowLongPtr can replace the procedure of one window and leave its
    // class and the other windows alone.
    record->proc = windowClass->proc;
    record->parent = parent ? parent->handle : nullptr;
    // Visibility is switched on by ShowWindow once the window is created.
    record->style = style & ~WS_VISIBLE;
    record->child = (style & WS_CHILD) != 0;
    record->exStyle = exStyle;
    record->id = reinterpret_cast<LONG_PTR>(menuOrId);
    record->instance = instance ? instance : ProgramInstance();
    // The program's own bytes, zero at first. Their number is fixed here, and ExtraFits checks
    // each later access against it.
    record->extra.resize(static_cast<std::size_t>(windowClass->windowExtra));
    record->rect = RECT{geometry.x, geometry.y, geometry.x + geometry.width, geometry.y + geometry.height};
    // A new child goes below its siblings (creation order is tab order); a new top-level window
    // goes on top of its band (topmost windows stay above the others).
    if (style & WS_CHILD) {
        parent->children.push_back(hwnd);
    } else {
        // The list runs from top to bottom. With topmost windows T1 and T2 above A, a new plain
        // window lands at index 2, between T2 and A; a new topmost one lands at index 0, above T1.
        auto at = table.topLevel.begin();
        if (!(exStyle & WS_EX_TOPMOST)) {
            while (at != table.topLevel.end() && (FindRecord(*at)->exStyle & WS_EX_TOPMOST))
                ++at;
        }
        table.topLevel.insert(at, hwnd);
    }
    // Balanced by the decrement in FreeWindow.
    ++windowClass->windows;
    table.windows.emplace(reinterpret_cast<std::uintptr_t>(hwnd), std::move(record));
    return hwnd;
}

// A window being destroyed by one DestroyWindow call, with the children that call took along.
struct Doomed {
    HWND hwnd;
    // Filled by SendDestroy and walked by SendNcDestroy, so both passes cover the same windows
    // even if the tree changes in between.
    std::vector<Doomed> children;
};

// Sends WM_DESTROY to the window, then to each child not yet being destroyed, recursively.
void SendDestroy(Doomed& node)
{
    SendMessage(node.hwnd, WM_DESTROY, 0, 0);
    // The children are read after the window has handled WM_DESTROY, so those its procedure
    // destroyed or added meanwhile are accounted for. They are copied because the lock can't be
    // held while messages run program code, which may change the list.
    std::vector<HWND> children;
    {
        std::lock_guard guard(TableLock());
        if (WindowRecord* record = FindRecord(node.hwnd))
            children = record->children;
    }
    for (HWND child : children) {
        {
            std::lock_guard guard(TableLock());
            WindowRecord* record = FindRecord(child);
            // Gone already, or destroyed by a call further up (the window procedure destroyed it).
            if (!record || record->destroying)
                continue;
            // Marked before its WM_DESTROY is sent, so a DestroyWindow call from inside a handler
            // returns at once and does not start a second teardown.
            record->destroying = true;
            record->style &= ~WS_VISIBLE;
        }
        // The reference to the new last element stays good during the recursion, which appends to
        // that child's own list and not to this one.
        node.children.push_back(Doomed{child, {}});
        SendDestroy(node.children.back());
    }
}

// Removes a window for good: its record, its queued messages and timers, its waiting senders.
void FreeWindow(HWND hwnd)
{
    // Runs on the owner thread, since DestroyWindow turns other callers away. Afterwards lookups
    // of the handle fail. The order matters: whatever needs the record is done before the table
    // entry, which owns it, is erased.
    SentMessage* waiting = nullptr;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record)
            return;
        Table& table = TheTable();
        SetUpdate(record, RECT{}, false, false);
        Unlink(record);
        --record->windowClass->windows;
        if (table.foreground == hwnd)
            table.foreground = nullptr;
        if (table.capture == hwnd)
            table.capture = nullptr;
        // The table lock is taken first and the queue's lock inside it; code that needs both must
        // keep this order or risk a deadlock.
        ThreadQueue& owner = *record->owner;
        {
            // Under both locks, so no sender or poster can slip a message in after the purge.
            std::lock_guard queueGuard(owner.lock);
            std::erase_if(owner.posted, [&](const PostedMessage& posted) { return posted.msg.hwnd == hwnd; });
            waiting = owner.TakeSent(hwnd);
        }
        table.windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
    }
    // Senders still waiting get the answer 0; without it they would wait for a window that can no
    // longer reply. This is done with both locks released, as each answer wakes another thread's
    // queue.
    CompleteAll(waiting);
    // Timers, active and focus belong to the owner thread alone and have no lock. Using the
    // calling thread's queue is right because the caller is that owner.
    ThreadQueue& queue = CurrentQueue();
    std::erase_if(queue.timers, [&](const Timer& timer) { return timer.hwnd == hwnd; });
    if (queue.active == hwnd)
        queue.active = nullptr;
    if (queue.focus == hwnd)
        queue.focus = nullptr;
}

// WM_NCDESTROY goes to children before their parent; each window is freed right after it.
void SendNcDestroy(const Doomed& node)
{
    // For a window P with child C the whole sequence is WM_DESTROY to P, then to C, then
    // WM_NCDESTROY to C, then to P. A parent can thus rely on its children being gone when its own
    // last message arrives.
    for (const Doomed& child : node.children)
        SendNcDestroy(child);
    if (!IsWindow(node.hwnd))
        return;
    SendMessage(node.hwnd, WM_NCDESTROY, 0, 0);
    FreeWindow(node.hwnd);
}

// Needs TableLock held by the caller. Each child is followed by its own descendants: with children
// A and B, and A1 inside A, the result is A, A1, B.
void CollectDescendants(const WindowRecord* record, std::vector<HWND>& into)
{
    for (HWND child : record->children) {
        into.push_back(child);
        if (const WindowRecord* childRecord = FindRecord(child))
            CollectDescendants(childRecord, into);
    }
}

// Walks a copy of the handles without holding the lock, so the callback may create, destroy or
// query windows. A window that went away since the copy was made is skipped, and a callback that
// returns 0 ends the walk.
BOOL Enumerate(const std::vector<HWND>& windows, WNDENUMPROC proc, LPARAM lParam)
{
    for (HWND hwnd : windows) {
        if (IsWindow(hwnd) && !proc(hwnd, lParam))
            break;
    }
    return TRUE;
}

// The negative indexes that name a field of the record. Indexes from 0 up are byte offsets into
// the extra bytes and are checked by ExtraFits instead.
bool SupportedByLongIndex(int index)
{
    return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT || index == GWLP_ID ||
           index == GWL_STYLE || index == GWL_EXSTYLE || index == GWLP_USERDATA;
}

// The sign is tested before the cast, which would turn a negative index into a huge offset. With
// 12 extra bytes, an 8-byte value fits at index 4 (4 + 8 = 12) but not at 5.
template <typename Value>
bool ExtraFits(const WindowRecord& record, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) + sizeof(Value) <= record.extra.size();
}

} // namespace

// Checks the arguments and adds the record under the lock, then releases it to let the window
// procedure take part through messages. The procedure may refuse the window or destroy it, so the
// record is looked up again afterwards instead of being kept across the calls.
HWND CreateWindowEx(DWORD exStyle, const char16_t* className, const char16_t* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param)
{
    Geometry geometry = ResolveGeometry(style, x, y, width, height);
    HWND hwnd = nullptr;
    {
        std::lock_guard guard(TableLock());
        WindowClass* windowClass = FindClass(className, instance);
        if (!windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        WindowRecord* parentRecord = nullptr;
        if (parent) {
            parentRecord = FindRecordOrFail(parent);
            if (!parentRecord)
                return nullptr;
            if (parentRecord->destroying) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return nullptr;
            }
            // Parent and owner must belong to the caller too, which keeps a whole tree on one
            // thread; DestroyWindow depends on that when it tears down children along with their
            // parent.
            if (!OwnedByCaller(parentRecord)) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            // A top-level window's "parent" is its owner, which is always a top-level window.
            if (!(style & WS_CHILD))
                parentRecord = RootOf(parentRecord);
        } else if (style & WS_CHILD) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        hwnd = AddWindow(windowClass, parentRecord, exStyle, style, geometry, menuOrId, instance);
    }
    if (!(style & WS_CHILD))
        remote::Listen();

    // Carries the resolved position and size, never CW_USEDEFAULT, and the style as requested:
    // WS_VISIBLE can be seen here although the record does not have it yet.
    CREATESTRUCT create{param,      instance,   menuOrId,  parent,    geometry.height,          geometry.width,
                        geometry.y, geometry.x, static_cast<LONG>(style), windowName, className, exStyle};
    // A refusal leaves the error the window procedure set, if any.
    SetLastError(ERROR_SUCCESS);
    // The two messages refuse in different ways: WM_NCCREATE with 0, WM_CREATE with -1. After a
    // refused WM_NCCREATE, WM_CREATE is not sent.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
        SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        // Saved because the teardown sends messages and may overwrite the error the caller is to
        // see.
        DWORD error = GetLastError();
        DestroyWindow(hwnd);
        SetLastError(error);
        return nullptr;
    }
    RECT client{};
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record) // destroyed by its own procedure while being created
            return nullptr;
        client = ClientArea(*record);
    }
    // The first size and position are reported before the window is shown, so a procedure that
    // lays out its content on WM_SIZE has done so by then.
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(geometry.x), static_cast<WORD>(geometry.y)));
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Works in stages with the lock released between them: gather the owned windows, destroy them,
// mark this window, then send the messages. Each stage that follows program code looks the record
// up again. Only the owning thread may call it.
BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> ownedWindows;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        if (!OwnedByCaller(record)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A repeated call, for example from the window's own WM_DESTROY handler, succeeds without
        // doing anything.
        if (record->destroying)
            return TRUE;
        if (!record->IsChild()) {
            // For a top-level window `parent` holds its owner, so windows owned by this one are
            // found by comparing that field.
            for (HWND other : TheTable().topLevel) {
                WindowRecord* otherRecord = FindRecord(other);
                if (otherRecord && otherRecord->parent == hwnd)
                    ownedWindows.push_back(other);
            }
        }
    }
    // Windows it owns go first: they must not outlive their owner.
    for (HWND owned : ownedWindows)
        DestroyWindow(owned);
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        // A handler of an owned window may have destroyed this one in the meantime; then the work
        // is already done or under way.
        if (!record || record->destroying)
            return TRUE;
        // Must be read before WS_VISIBLE is cleared, since afterwards the window would count as
        // hidden and the area it covered would not be repainted.
        bool shown = IsShown(record);
        ForgetUpdates(record);
        record->destroying = true;
        record->style &= ~WS_VISIBLE;
        if (shown)
            ExposeArea(record->IsChild() ? FindRecord(record->parent) : nullptr, record->rect);
    }
    ReleaseActivation(hwnd);
    Doomed root{hwnd, {}};
    SendDestroy(root);
    SendNcDestroy(root);
    return TRUE;
}

// A window that is being destroyed still counts as a window until FreeWindow drops its record.
// Handles of other processes are asked about remotely, before the table lock is taken.
BOOL IsWindow(HWND hwnd)
{
    if (IsRemoteHandle(hwnd))
        return remote::IsAlive(hwnd);
    std::lock_guard guard(TableLock());
    return FindRecord(hwnd) ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    std::lock_guard guard(TableLock());
    return parent && IsDescendant(parent, hwnd) ? TRUE : FALSE;
}

// For a top-level window this is its owner, or null if it has none, because one field serves for
// both.
HWND GetParent(HWND hwnd)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    return record ? record->parent : nullptr;
}

// Returns the old parent, or null on failure. The checks come before the first change, so a
// refused call leaves the tree as it was.
HWND SetParent(HWND hwnd, HWND newParent)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return nullptr;
    WindowRecord* parent = FindRecordOrFail(newParent);
    if (!parent)
        return nullptr;
    // Only child windows move between parents here, and never below themselves.
    if (!record->IsChild() || newParent == hwnd || IsDescendant(hwnd, newParent) || !OwnedByCaller(record) ||
        !OwnedByCaller(parent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HWND oldParent = record->parent;
    // Unlinked while `parent` still names the old parent. The window then becomes first among its
    // new siblings, unlike a newly created child, which goes last.
    Unlink(record);
    record->parent = newParent;
    parent->children.insert(parent->children.begin(), hwnd);
    return oldParent;
}

// Among siblings A, B, C, the next of B is C and the previous is A. Going past either end gives
// null without setting an error.
HWND GetWindow(HWND hwnd, UINT command)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return nullptr;
    if (command == GW_CHILD)
        return record->children.empty() ? nullptr : record->children.front();
    if (command == GW_OWNER)
        return record->IsChild() ? nullptr : record->parent;
    const std::vector<HWND>* siblings = &TheTable().topLevel;
    if (record->IsChild()) {
        WindowRecord* parent = FindRecord(record->parent);
        if (!parent)
            return nullptr;
        siblings = &parent->children;
    }
    auto at = std::find(siblings->begin(), siblings->end(), hwnd);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        return at != siblings->end() && at + 1 != siblings->end() ? *(at + 1) : nullptr;
    case GW_HWNDPREV:
        return at != siblings->end() && at != siblings->begin() ? *(at - 1) : nullptr;
    default:
        SetLastError(ERROR_INVALID_GW_COMMAND);
        return nullptr;
    }
}

// Covers all levels below the parent, not just its direct children. The handles are collected
// under the lock and the callback runs after it is released.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!parent)
        return EnumWindows(proc, lParam);
    std::vector<HWND> windows;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(parent);
        if (!record)
            return FALSE;
        CollectDescendants(record, windows);
    }
    return Enumerate(windows, proc, lParam);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> windows;
    {
        std::lock_guard guard(TableLock());
        windows = TheTable().topLevel;
    }
    return Enumerate(windows, proc, lParam);
}

// Lists top-level windows of the calling thread only; another thread's id fails with
// ERROR_INVALID_THREAD_ID.
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam)
{
    if (threadId != GetCurrentThreadId()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    std::vector<HWND> windows;
    {
        std::lock_guard guard(TableLock());
        for (HWND hwnd : TheTable().topLevel) {
            WindowRecord* record = FindRecord(hwnd);
            if (record && OwnedByCaller(record))
                windows.push_back(hwnd);
        }
    }
    return Enumerate(windows, proc, lParam);
}

// A match in this process wins; other processes are asked only when there is none.
HWND FindWindow(const char16_t* className, const char16_t* windowName)
{
    if (HWND local = FindLocalTopLevel(className, windowName))
        return local;
    return remote::Find(className, windowName);
}

// Negative indexes select a field of the record, others a byte offset into the extra bytes. As 0
// can be a stored value, a caller tells failure from it by the last error.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(record->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(record->parent);
    case GWLP_ID:
        return record->id;
    case GWL_STYLE:
        // Passing through the signed LONG extends the sign: a style with its top bit set comes
        // back as a negative number.
        return static_cast<LONG>(record->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(record->exStyle);
    case GWLP_USERDATA:
        return record->userData;
    }
    if (!ExtraFits<LONG_PTR>(*record, index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value;
    // Copied bytewise because the offset need not be aligned for a pointer-sized value.
    std::memcpy(&value, record->extra.data() + index, sizeof value);
    return value;
}

// Returns the previous value, so a program that replaces the procedure can pass messages on to the
// old one.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is refused, as the next message to the window would have nothing to
        // call.
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        old = reinterpret_cast<LONG_PTR>(record->proc);
        record->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(record->instance);
        record->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // Changes the owner of a top-level window; a child keeps its parent (SetParent moves it).
        old = reinterpret_cast<LONG_PTR>(record->parent);
        if (!record->IsChild())
            record->parent = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        old = record->id;
        record->id = value;
        return old;
    case GWL_STYLE:
        old = static_cast<LONG>(record->style);
        // Only the stored bits change here: no message is sent, and the window is neither moved
        // nor repainted.
        record->style = static_cast<DWORD>(value);
        return old;
    case GWL_EXSTYLE:
        old = static_cast<LONG>(record->exStyle);
        record->exStyle = static_cast<DWORD>(value);
        return old;
    case GWLP_USERDATA:
        old = record->userData;
        record->userData = value;
        return old;
    }
    if (!ExtraFits<LONG_PTR>(*record, index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&old, record->extra.data() + index, sizeof old);
    std::memcpy(record->extra.data() + index, &value, sizeof value);
    return old;
}

// The 32-bit forms. Pointer-sized fields that don't fit 32 bits (procedure, instance, owner) are
// refused rather than cut.
LONG GetWindowLong(HWND hwnd, int index)
{
    // What remains is the id, the styles and the user data, cut to their low 32 bits. This branch
    // comes before the lock because the function it calls takes the lock itself.
    if (index < 0) {
        if (!SupportedByLongIndex(index) || index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return 0;
    // Four bytes are enough here: with 12 extra bytes index 8 is valid, while the pointer-sized
    // form would need 16.
    if (!ExtraFits<LONG>(*record, index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG value;
    std::memcpy(&value, record->extra.data() + index, sizeof value);
    return value;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    if (index < 0) {
        if (!SupportedByLongIndex(index) || index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        // Styles are widened as unsigned bits, ids and user data with their sign, so a stored -1
        // reads back as -1 through the pointer-sized form as well.
        LONG_PTR stored = index == GWL_STYLE || index == GWL_EXSTYLE ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value;
        return static_cast<LONG>(SetWindowLongPtr(hwnd, index, stored));
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return 0;
    if (!ExtraFits<LONG>(*record, index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG old;
    std::memcpy(&old, record->extra.data() + index, sizeof old);
    std::memcpy(record->extra.data() + index, &value, sizeof value);
    return old;
}

int GetWindowText(HWND hwnd, char16_t* buffer, int bufferLength)
{
    // The buffer needs room for at least the terminator. It is emptied first, so a procedure that
    // writes nothing leaves an empty string behind.
    if (!buffer || bufferLength <= 0)
        return 0;
    buffer[0] = u'\0';
    LRESULT copied = SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferLength), reinterpret_cast<LPARAM>(buffer));
    // The count comes from the window procedure, which may answer anything. For a buffer of 10
    // units the result is held between 0 and 9, leaving out the terminator.
    return static_cast<int>(std::clamp<LRESULT>(copied, 0, bufferLength - 1));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowText(HWND hwnd, const char16_t* text)
{
    // The window procedure decides what to do with the text; any answer other than 0 counts as
    // success.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

} // namespace win
