/*
 * Keeps one process-wide table of windows and resolves handles to records by lookup, so a stale
 * handle gives null rather than a dangling pointer. Record pointers are good only while the table
 * lock is held, because CloseQueue erases records under it. The lookup and tree helpers take no
 * lock and rely on the caller holding it; FindLocalTopLevel, PostRequest and CloseQueue take it
 * themselves. A queue's lock is taken inside the table lock, and waking a thread or completing
 * waiting senders happens after both are released.
 */
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/user/Messages.h"

#include <algorithm>

namespace win::user {

namespace {

// Never destroyed: worker threads and the remote listener may still look windows up while the
// process exits.
struct Shared {
    AdaptiveMutex lock;
    Table table;
};

Shared& TheShared()
{
    static Shared* shared = new Shared;
    return *shared;
}

bool ClassMatches(const WindowClass& windowClass, const char16_t* className)
{
    // Null has to be tested first: IS_INTRESOURCE holds for it too, and it would then be compared
    // as atom 0.
    if (!className)
        return true;
    if (IS_INTRESOURCE(className))
        return windowClass.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className));
    return EqualsNoCase(windowClass.name, className);
}

} // namespace

AdaptiveMutex& TableLock() { return TheShared().lock; }
Table& TheTable() { return TheShared().table; }

WindowRecord* FindRecord(HWND hwnd)
{
    if (!hwnd || IsRemoteHandle(hwnd))
        return nullptr;
    auto& windows = TheTable().windows;
    auto found = windows.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return found == windows.end() ? nullptr : found->second.get();
}

WindowRecord* FindRecordOrFail(HWND hwnd)
{
    WindowRecord* record = FindRecord(hwnd);
    if (!record)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
}

HWND NewWindowHandle()
{
    // Values from a counter that only grows: a handle is never given out twice. They stay clear
    // of the small values that mean something to SetWindowPos and of the remote-handle bit.
    std::uint64_t serial = TheTable().nextSerial++;
    // Serial 1 gives 0x10004, serial 2 gives 0x10008; it would take about 2^46 windows to reach
    // the remote-handle bit.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000 + serial * 4));
}

WindowRecord* RootOf(WindowRecord* record)
{
    while (record && record->IsChild()) {
        WindowRecord* parent = FindRecord(record->parent);
        // When the parent is no longer in the table the climb ends at the last record found, which
        // may itself be a child.
        if (!parent)
            break;
        record = parent;
    }
    return record;
}

bool IsDescendant(HWND ancestor, HWND hwnd)
{
    // A window is not its own descendant, and the owner of a top-level window does not count: the
    // loop follows `parent` only from child windows.
    WindowRecord* record = FindRecord(hwnd);
    while (record && record->IsChild()) {
        if (record->parent == ancestor)
            return true;
        record = FindRecord(record->parent);
    }
    return false;
}

void Unlink(WindowRecord* record)
{
    std::vector<HWND>* siblings = &TheTable().topLevel;
    if (record->IsChild()) {
        WindowRecord* parent = FindRecord(record->parent);
        if (!parent)
            return;
        siblings = &parent->children;
    }
    // Only the sibling list changes, its z-order kept; the record itself stays in the table until
    // the caller erases it.
    auto found = std::find(siblings->begin(), siblings->end(), record->handle);
    if (found != siblings->end())
        siblings->erase(found);
}

bool OwnedByCaller(const WindowRecord* record) { return record->owner == CurrentQueuePointer(); }

HWND FindLocalTopLevel(const char16_t* className, const char16_t* windowName)
{
    std::lock_guard guard(TableLock());
    for (HWND hwnd : TheTable().topLevel) {
        WindowRecord* record = FindRecord(hwnd);
        if (!record || record->destroying || !ClassMatches(*record->windowClass, className))
            continue;
        if (windowName && !EqualsNoCase(record->text, windowName))
            continue;
        return hwnd;
    }
    return nullptr;
}

bool PostRequest(HWND hwnd, Request request, int argument, bool* wasVisible)
{
    // This reference keeps the queue alive for Wake after the locks are released, even if the
    // window is gone by then.
    std::shared_ptr<ThreadQueue> owner;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecord(hwnd);
        if (!record || record->destroying)
            return false;
        if (wasVisible)
            *wasVisible = (record->style & WS_VISIBLE) != 0;
        owner = record->owner;
        std::lock_guard queueGuard(owner->lock);
        // CloseQueue sets `closed` and empties the queue under this same lock, so no request can
        // slip in after the emptying.
        if (owner->closed)
            return false;
        MSG msg{hwnd, WM_NULL, 0, 0, 0, {0, 0}};
        owner->posted.push_back(PostedMessage{msg, request, argument});
    }
    owner->Wake();
    return true;
}

void CloseQueue(ThreadQueue& queue, QueueEnd end)
{
    SentMessage* waiting = nullptr;
    {
        std::lock_guard guard(TableLock());
        Table& table = TheTable();
        if (end == QueueEnd::ThreadEnded) {
            // Windows die with their thread, without messages: the objects behind them may be gone.
            std::vector<HWND> gone;
            // Handles are gathered first so the map is not changed while it is walked. All are
            // then unlinked before the first is erased, because Unlink has to find the parent's
            // record, which may be in the same list.
            for (auto& [value, record] : table.windows)
                if (record->owner.get() == &queue)
                    gone.push_back(record->handle);
            for (HWND hwnd : gone) {
                WindowRecord* record = FindRecord(hwnd);
                Unlink(record);
                --record->windowClass->windows;
                if (table.foreground == hwnd)
                    table.foreground = nullptr;
            }
            for (HWND hwnd : gone)
                table.windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
        }
        std::lock_guard queueGuard(queue.lock);
        queue.closed = true;
        queue.posted.clear();
        queue.input.clear();
        waiting = queue.TakeSent(nullptr);
    }
    CompleteAll(waiting);
    // A backend left installed may be gone with its thread; nobody may wake it any more.
    if (end == QueueEnd::ThreadEnded)
        queue.SetBackend(nullptr);
}

} // namespace win::user
