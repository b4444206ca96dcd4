// Visibility, activation, the foreground window and the focus.

#include "platform/user/WindowActivation.h"

#include "platform/user/RemoteWindows.h"
#include "platform/user/Screen.h"
#include "platform/user/Window.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"

namespace win {

using namespace user;

namespace {

bool ActivatesOnShow(int command)
{
    // SW_HIDE aside, the commands missing from this list still make the window visible; ShowWindow
    // then leaves the activation where it is.
    return command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED || command == SW_SHOW || command == SW_RESTORE ||
           command == SW_SHOWDEFAULT;
}

// The window that takes over when the active one goes: the topmost visible top-level window of the
// calling thread that may be activated.
HWND NextActivatable(HWND leaving)
{
    std::lock_guard guard(TableLock());
    for (HWND hwnd : TheTable().topLevel) {
        WindowRecord* record = FindRecord(hwnd);
        // The list runs from front to back, so the first window that passes is the topmost.
        // Windows of other threads are skipped because Activate works on the calling thread's
        // queue.
        if (hwnd != leaving && record && !record->destroying && OwnedByCaller(record) && (record->style & WS_VISIBLE) &&
            !(record->exStyle & WS_EX_NOACTIVATE))
            return hwnd;
    }
    return nullptr;
}

} // namespace

namespace user {

void Activate(HWND hwnd, WORD state)
{
    ThreadQueue& queue = CurrentQueue();
    HWND old = queue.active;
    {
        std::lock_guard guard(TableLock());
        Table& table = TheTable();
        // The foreground is set even when this thread already has `hwnd` active, since another
        // thread may have taken it meanwhile. With null it is cleared only if it was this thread's
        // window, so another thread's foreground survives.
        if (hwnd)
            table.foreground = hwnd;
        else if (table.foreground == old)
            table.foreground = nullptr;
    }
    if (old == hwnd)
        return;
    // Stored before any message goes out, so a WM_ACTIVATE handler that asks for the active window
    // already gets the new one.
    queue.active = hwnd;
    if (old && IsWindow(old))
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    // The losing window's handler may have activated something else. That nested call has sent its
    // own messages, so this one must not announce `hwnd` as active any more.
    if (hwnd && queue.active == hwnd)
        SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(state, 0), reinterpret_cast<LPARAM>(old));
    // SetFocus with null has no root to activate, so it does not call back into Activate.
    if (!hwnd && queue.focus)
        SetFocus(nullptr);
}

// Also runs after a window was hidden. The focus goes first, while the window may still be the
// active one; the activation follows.
void ReleaseActivation(HWND hwnd)
{
    ThreadQueue& queue = CurrentQueue();
    if (queue.focus && (queue.focus == hwnd || IsChild(hwnd, queue.focus))) {
        // Stays null for a top-level window, so the focus is dropped; a child hands it to its
        // parent.
        HWND parent = nullptr;
        {
            std::lock_guard guard(TableLock());
            WindowRecord* record = FindRecord(hwnd);
            if (record && record->IsChild())
                parent = record->parent;
        }
        SetFocus(parent);
    }
    if (queue.active == hwnd)
        Activate(NextActivatable(hwnd));
}

void CarryOut(const PostedMessage& request)
{
    switch (request.request) {
    case Request::Show:
        ShowWindow(request.msg.hwnd, request.argument);
        break;
    case Request::Foreground:
        SetForegroundWindow(request.msg.hwnd);
        if (screen::Backend* backend = CurrentQueue().Backend())
            backend->BringToFront();
        break;
    case Request::None:
        break;
    }
}

} // namespace user

BOOL ShowWindow(HWND hwnd, int command)
{
    if (IsRemoteHandle(hwnd))
        return remote::Show(hwnd, command);
    if (command < SW_HIDE || command > SW_SHOWDEFAULT) {
        SetLastError(ERROR_INVALID_SHOWWIN_COMMAND);
        return FALSE;
    }
    bool wasVisible = false;
    bool activatable = false;
    bool own = false;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        wasVisible = (record->style & WS_VISIBLE) != 0;
        activatable = !record->IsChild() && !(record->exStyle & WS_EX_NOACTIVATE);
        own = OwnedByCaller(record);
    }
    if (!own) {
        // Another thread's window: its own thread carries the command out.
        return PostRequest(hwnd, Request::Show, command, &wasVisible) && wasVisible ? TRUE : FALSE;
    }
    bool show = command != SW_HIDE;
    // WM_SHOWWINDOW is sent before the style changes and without the lock. Its handler may destroy
    // the window, hence the fresh lookup afterwards.
    if (show != wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        std::lock_guard guard(TableLock());
        if (WindowRecord* record = FindRecord(hwnd)) {
            // IsShown also looks at the ancestors. A child under a hidden parent gets its
            // WS_VISIBLE bit changed, but is shown neither before nor after, so nothing is painted
            // or exposed.
            bool wasShown = IsShown(record);
            if (show)
                record->style |= WS_VISIBLE;
            else
                record->style &= ~WS_VISIBLE;
            bool shown = IsShown(record);
            if (shown && !wasShown) {
                InvalidateWhole(record);
            } else if (wasShown && !shown) {
                ForgetUpdates(record);
                ExposeArea(record->IsChild() ? FindRecord(record->parent) : nullptr, record->rect);
            }
            if (!record->IsChild() && shown != wasShown)
                MarkScreenDirty();
        }
    }
    // Hiding gives up activation only on a real change, while showing activates even a window that
    // was visible already: SW_SHOW on a visible, inactive window activates it and returns TRUE.
    if (!show && wasVisible)
        ReleaseActivation(hwnd);
    else if (show && activatable && ActivatesOnShow(command))
        Activate(hwnd);
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(hwnd);
    // Climbs until a top-level window is reached. A hidden link or a parent without a record ends
    // in FALSE. Unlike IsShown, this ignores `destroying`.
    while (record) {
        if (!(record->style & WS_VISIBLE))
            return FALSE;
        if (!record->IsChild())
            return TRUE;
        record = FindRecord(record->parent);
    }
    return FALSE;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (IsRemoteHandle(hwnd))
        return remote::Foreground(hwnd);
    HWND root = nullptr;
    bool own = false;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        // Only top-level windows are activated, so a child's handle stands for the root above it.
        root = RootOf(record)->handle;
        own = OwnedByCaller(record);
    }
    if (!own)
        return PostRequest(root, Request::Foreground, 0, nullptr) ? TRUE : FALSE;
    Activate(root);
    return TRUE;
}

HWND GetForegroundWindow()
{
    std::lock_guard guard(TableLock());
    HWND foreground = TheTable().foreground;
    // The stored handle may have outlived its window; it is reported only while a record exists
    // for it.
    return FindRecord(foreground) ? foreground : nullptr;
}

HWND GetActiveWindow() { return CurrentQueue().active; }

HWND SetActiveWindow(HWND hwnd)
{
    HWND root = nullptr;
    if (hwnd) {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return nullptr;
        if (!OwnedByCaller(record)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        root = RootOf(record)->handle;
    }
    // Read before Activate replaces it. Null is returned both on failure and when no window was
    // active.
    HWND old = CurrentQueue().active;
    Activate(root);
    return old;
}

HWND SetFocus(HWND hwnd)
{
    ThreadQueue& queue = CurrentQueue();
    HWND root = nullptr;
    if (hwnd) {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return nullptr;
        if (!OwnedByCaller(record)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        root = RootOf(record)->handle;
    }
    // `previous` is what the caller gets back; `old` is read again below because activating the
    // root runs handlers that may move the focus. Say A has the focus and a handler gives it to C
    // during SetFocus(B): C gets WM_KILLFOCUS, B gets WM_SETFOCUS naming C, and the call returns
    // A.
    HWND previous = queue.focus;
    if (root && queue.active != root)
        Activate(root);
    HWND old = queue.focus;
    if (old == hwnd)
        return previous;
    queue.focus = hwnd;
    if (old && IsWindow(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // Skipped when the WM_KILLFOCUS handler has moved the focus on, so a window is not told it has
    // a focus it already lost.
    if (hwnd && queue.focus == hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

HWND GetFocus() { return CurrentQueue().focus; }

} // namespace win
