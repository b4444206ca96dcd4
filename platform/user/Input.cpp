// The person's input: routing stylus and keyboard input to windows, the capture, the key state,
// enabled and disabled windows.

#include "platform/user/Input.h"

#include "platform/user/Window.h"
#include "platform/user/WindowActivation.h"
#include "platform/user/WindowGeometry.h"
#include "platform/user/WindowInput.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"

namespace win {

using namespace user;

namespace {

// Each byte of a queue's key table uses two bits: the high one while the key is held, the low one
// flipped by each new press.
constexpr BYTE KeyDown = 0x80;
constexpr BYTE KeyToggled = 0x01;

UINT PointerMessage(screen::PointerAction action)
{
    switch (action) {
    case screen::PointerAction::Down:
        return WM_LBUTTONDOWN;
    case screen::PointerAction::Up:
        return WM_LBUTTONUP;
    case screen::PointerAction::HoldDown:
        return WM_RBUTTONDOWN;
    case screen::PointerAction::HoldUp:
        return WM_RBUTTONUP;
    case screen::PointerAction::Move:
        break;
    }
    return WM_MOUSEMOVE;
}

// MK_ flags as they stand once the action has happened.
WPARAM ButtonsAfter(const ThreadQueue& queue, screen::PointerAction action)
{
    bool left = (queue.keys[VK_LBUTTON] & KeyDown) != 0;
    bool right = (queue.keys[VK_RBUTTON] & KeyDown) != 0;
    // The key table still shows the buttons before this action, since NoteButton runs later, so
    // the action is laid over it here. A Down with Shift held gives MK_LBUTTON | MK_SHIFT, 1 | 4 =
    // 5.
    if (action == screen::PointerAction::Down)
        left = true;
    else if (action == screen::PointerAction::Up)
        left = false;
    else if (action == screen::PointerAction::HoldDown)
        right = true;
    else if (action == screen::PointerAction::HoldUp)
        right = false;
    WPARAM flags = (left ? MK_LBUTTON : 0) | (right ? MK_RBUTTON : 0);
    if (queue.keys[VK_SHIFT] & KeyDown)
        flags |= MK_SHIFT;
    if (queue.keys[VK_CONTROL] & KeyDown)
        flags |= MK_CONTROL;
    return flags;
}

void SetKey(ThreadQueue& queue, UINT key, bool down)
{
    BYTE& state = queue.keys[key & 0xFF];
    // Only a change from up to down flips the toggle, so auto-repeat leaves it alone. From 0x00, a
    // press gives 0x81, a repeat keeps 0x81, the release gives 0x01 and the next press 0x80.
    if (down && !(state & KeyDown))
        state ^= KeyToggled;
    state = static_cast<BYTE>(down ? (state | KeyDown) : (state & ~KeyDown));
}

// The key state of the stylus buttons follows presses and lifts.
void NoteButton(ThreadQueue& queue, screen::PointerAction action)
{
    using screen::PointerAction;
    if (action == PointerAction::Move)
        return;
    bool left = action == PointerAction::Down || action == PointerAction::Up;
    SetKey(queue, left ? VK_LBUTTON : VK_RBUTTON, action == PointerAction::Down || action == PointerAction::HoldDown);
}

// Removes the input that RouteNextInput copied from the front. The router does this before it
// activates windows or tracks a scroll bar, so that code reading messages in the meantime doesn't
// meet the same input again.
void PopInput(ThreadQueue& queue)
{
    std::lock_guard guard(queue.lock);
    if (!queue.input.empty())
        queue.input.pop_front();
}

// A message for a window of another thread goes into that thread's queue as if posted.
void HandOver(const std::shared_ptr<ThreadQueue>& owner, const MSG& msg)
{
    {
        std::lock_guard guard(owner->lock);
        // A closed queue takes no more messages, so the input is dropped.
        if (owner->closed)
            return;
        owner->posted.push_back(PostedMessage{msg, Request::None, 0});
    }
    owner->Wake();
}

// The press activates the window's top-level window unless the window or a parent of it asks not
// to be activated by taps.
bool ActivatesOnPress(const WindowRecord* record)
{
    // Climbs from the pressed window through its parents to the first window that isn't a child.
    // The caller holds the table lock, which keeps the records valid during the walk.
    for (; record; record = record->IsChild() ? FindRecord(record->parent) : nullptr) {
        if (record->exStyle & WS_EX_NOACTIVATE)
            return false;
        if (!record->IsChild())
            return true;
    }
    return false;
}

// What RoutePointer decides under the table lock and acts on once the lock is released. It holds
// handles rather than record pointers, because a window may be gone by then; the shared pointer
// keeps the owner's queue alive.
struct PointerRoute {
    MSG msg{};
    std::shared_ptr<ThreadQueue> owner;
    HWND activate = nullptr;
    // The press landed on a scroll bar of the window.
    int bar = -1;
    POINT inWindow{};
};

Routed RoutePointer(ThreadQueue& queue, const RawInput& input, const std::function<bool(HWND, UINT)>& accepts,
                    bool remove, MSG& out)
{
    using screen::PointerAction;
    bool press = input.action == PointerAction::Down || input.action == PointerAction::HoldDown;
    // While a scroll bar is tracked, moves and lifts drive it and never become messages, so the
    // caller's filter isn't asked. A look that removes nothing leaves them waiting.
    if (IsTrackingScrollBar() && (input.action == PointerAction::Move || input.action == PointerAction::Up)) {
        if (!remove)
            return Routed::Held;
        PopInput(queue);
        {
            std::lock_guard guard(TableLock());
            TheTable().cursor = input.pt;
        }
        NoteButton(queue, input.action);
        TrackScrollBar(input.pt, input.action == PointerAction::Up);
        return Routed::Consumed;
    }

    PointerRoute route;
    {
        std::lock_guard guard(TableLock());
        Table& table = TheTable();
        // The capture window wins over the window under the point. If its handle no longer finds a
        // record, the hit test decides as if there were no capture.
        WindowRecord* target = FindRecord(table.capture);
        bool captured = target != nullptr;
        if (!captured)
            target = HitTest(input.pt);
        if (!target) {
            table.cursor = input.pt;
        } else {
            // With a capture the point may lie outside the window, so these can be negative.
            // Origin (100, 50) and point (90, 60) give (-10, 10); x is packed as 0xFFF6, and the
            // receiver must read it back as a signed word.
            POINT origin = OriginOnScreen(target);
            POINT local{input.pt.x - origin.x, input.pt.y - origin.y};
            int bar = -1;
            if (!captured && input.action == PointerAction::Down && HitScrollBar(*target, local, &bar)) {
                route.bar = bar;
                route.inWindow = local;
            }
            WindowRecord* root = RootOf(target);
            // Only a top-level window of this very queue is activated, and only if it isn't active
            // already. The activation itself waits until the lock is released.
            if (press && root->owner.get() == &queue && root->handle != queue.active && ActivatesOnPress(target))
                route.activate = root->handle;
            route.owner = target->owner;
            route.msg = MSG{target->handle,
                            PointerMessage(input.action),
                            ButtonsAfter(queue, input.action),
                            MAKELPARAM(static_cast<WORD>(local.x), static_cast<WORD>(local.y)),
                            input.time,
                            input.pt};
        }
    }
    if (!route.owner) {
        // Nobody is there (or a disabled window hides the spot): the input is dropped, also by a
        // look that leaves messages in place, as it would never make one.
        PopInput(queue);
        NoteButton(queue, input.action);
        return Routed::Consumed;
    }
    // The filter is asked before anything changes: refused input stays at the front with key
    // state, cursor and activation untouched, and a later call routes it afresh.
    if (!accepts(route.msg.hwnd, route.msg.message))
        return Routed::Held;
    // A look without removal reports the message but activates nothing and leaves the key state
    // alone; that happens when the input is really taken.
    if (!remove) {
        out = route.msg;
        return Routed::Message;
    }
    PopInput(queue);
    {
        std::lock_guard guard(TableLock());
        TheTable().cursor = input.pt;
    }
    NoteButton(queue, input.action);
    if (route.activate)
        Activate(route.activate, WA_CLICKACTIVE);
    // Activation can run window code that destroys the pressed window; the press then has no
    // receiver and is dropped.
    if (!IsWindow(route.msg.hwnd))
        return Routed::Consumed;
    // A press on a scroll bar starts tracking instead of reaching the window as WM_LBUTTONDOWN.
    if (route.bar >= 0) {
        if (route.owner.get() == &queue)
            PressScrollBar(route.msg.hwnd, route.bar, route.inWindow);
        return Routed::Consumed;
    }
    // The message belongs in another thread's queue, so this caller gets none and goes on to look
    // at the next input.
    if (route.owner.get() != &queue) {
        HandOver(route.owner, route.msg);
        return Routed::Consumed;
    }
    out = route.msg;
    return Routed::Message;
}

Routed RouteKeyboard(ThreadQueue& queue, const RawInput& input, const std::function<bool(HWND, UINT)>& accepts, bool remove,
                     MSG& out)
{
    bool character = input.kind == RawInput::Kind::Char;
    HWND target = queue.focus;
    bool system = false;
    POINT cursor{};
    {
        std::lock_guard guard(TableLock());
        cursor = TheTable().cursor;
        // Without a focus window, keys fall back to the active window and are marked as system
        // keys. Characters have no such fallback and end up without a target.
        if (!FindRecord(target)) {
            target = FindRecord(queue.active) && !character ? queue.active : nullptr;
            system = target != nullptr;
        }
        // Disabled windows get no input, neither does anything inside them.
        for (WindowRecord* record = FindRecord(target); record; record = record->IsChild() ? FindRecord(record->parent) : nullptr) {
            if (!IsEnabledRecord(record)) {
                target = nullptr;
                break;
            }
        }
    }
    if (!target) {
        if (remove) {
            PopInput(queue);
            if (!character)
                SetKey(queue, input.code, input.down);
        }
        return Routed::Consumed;
    }
    MSG msg{target, 0, input.code, 1, input.time, cursor};
    if (character) {
        msg.message = WM_CHAR;
    } else {
        // Read before SetKey records this event, or a first press would look like a repeat. With
        // the repeat count of 1, lParam is 1 for a first press, 0x40000001 for a repeat and
        // 0xC0000001 for a release.
        bool wasDown = (queue.keys[input.code & 0xFF] & KeyDown) != 0;
        msg.message = input.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // Bit 30: the key was down before; bit 31: it is being released.
        if (wasDown || !input.down)
            msg.lParam |= LPARAM{1} << 30;
        if (!input.down)
            msg.lParam |= static_cast<LPARAM>(std::uintptr_t{1} << 31);
    }
    if (!accepts(msg.hwnd, msg.message))
        return Routed::Held;
    if (!remove) {
        out = msg;
        return Routed::Message;
    }
    // The key state moves on only as the message is taken, so GetKeyState matches the message
    // being handled rather than keys still waiting.
    PopInput(queue);
    if (!character)
        SetKey(queue, input.code, input.down);
    out = msg;
    return Routed::Message;
}

} // namespace

namespace user {

Routed RouteNextInput(ThreadQueue& queue, const std::function<bool(HWND, UINT)>& accepts, bool remove, MSG& out)
{
    RawInput input;
    {
        // The input is copied and the queue lock released before routing takes the table lock.
        // PostMessage takes the table lock first and a queue lock inside it, so holding them in
        // the opposite order here could deadlock.
        std::lock_guard guard(queue.lock);
        if (queue.input.empty())
            return Routed::Nothing;
        input = queue.input.front();
    }
    if (input.kind == RawInput::Kind::Pointer)
        return RoutePointer(queue, input, accepts, remove, out);
    return RouteKeyboard(queue, input, accepts, remove, out);
}

} // namespace user

HWND SetCapture(HWND hwnd)
{
    HWND old = nullptr;
    {
        std::lock_guard guard(TableLock());
        // An unknown window leaves the capture as it was. The null returned then looks the same as
        // the null for no earlier capture.
        if (!FindRecordOrFail(hwnd))
            return nullptr;
        Table& table = TheTable();
        old = table.capture;
        table.capture = hwnd;
    }
    // Sent after the lock is released, because the receiving procedure may call back into the
    // window table. Capturing the same window again sends nothing.
    if (old && old != hwnd && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old = nullptr;
    {
        std::lock_guard guard(TableLock());
        Table& table = TheTable();
        // Having nothing to release still counts as success.
        WindowRecord* record = FindRecord(table.capture);
        // Only the thread that owns the capture window can let it go.
        if (!record || !OwnedByCaller(record))
            return TRUE;
        old = table.capture;
        table.capture = nullptr;
    }
    // The capture is already cleared, so a handler that calls GetCapture gets null.
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(TheTable().capture);
    // A capture held by another thread's window is reported as null.
    return record && OwnedByCaller(record) ? record->handle : nullptr;
}

SHORT GetKeyState(int virtualKey)
{
    // Reads the calling thread's own table. A key that is down and toggled, 0x81, becomes 0x8001,
    // which is negative as a SHORT, so testing for a value below zero tells whether it is down.
    BYTE state = CurrentQueue().keys[static_cast<unsigned>(virtualKey) & 0xFF];
    std::uint16_t value = static_cast<std::uint16_t>(((state & KeyDown) ? 0x8000 : 0) | ((state & KeyToggled) ? 1 : 0));
    return static_cast<SHORT>(value);
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    // The position follows input as it is taken from a queue, so moves still waiting don't show
    // here yet.
    std::lock_guard guard(TableLock());
    *point = TheTable().cursor;
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled = false;
    {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return FALSE;
        wasDisabled = (record->style & WS_DISABLED) != 0;
        // Already in the wanted state: the earlier state is returned and no WM_ENABLE is sent.
        // Disabling a disabled window returns TRUE, enabling an enabled one FALSE.
        if (wasDisabled == !enable)
            return wasDisabled ? TRUE : FALSE;
        if (enable)
            record->style &= ~WS_DISABLED;
        else
            record->style |= WS_DISABLED;
    }
    if (!enable) {
        // A disabled window gets no input: the focus and the capture leave it.
        HWND focus = GetFocus();
        // The style bit is already set and the table lock released at this point, so input routed
        // while the focus changes finds the window disabled.
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(nullptr);
        HWND capture = GetCapture();
        if (capture && (capture == hwnd || IsChild(hwnd, capture)))
            ReleaseCapture();
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    // Looks at the window's own style only. A child of a disabled parent counts as enabled here,
    // although RouteKeyboard keeps keys from it.
    return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}

} // namespace win
