// Sending, posting, retrieving and dispatching messages; timers.

#include "platform/user/MessageQueue.h"

#include "platform/user/RemoteWindows.h"
#include "platform/user/TestClock.h"
#include "platform/user/WindowActivation.h"
#include "platform/user/WindowInput.h"
#include "platform/user/WindowPaint.h"
#include "platform/user/WindowScreen.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"
#include "platform/gdi/FontMatch.h"
#include "platform/kernel/Heap.h"
#include "platform/kernel/Wait.h"

#include <algorithm>

namespace win {

using namespace user;

namespace {

// Runs every message other threads have sent to the calling thread's windows, in arrival order.
void ServeSent(ThreadQueue& queue)
{
    while (SentMessage* sent = queue.PopSent()) {
        WNDPROC proc = nullptr;
        {
            std::lock_guard guard(TableLock());
            WindowRecord* record = FindRecord(sent->hwnd);
            if (record && record->owner.get() == &queue)
                proc = record->proc;
        }
        Complete(sent, proc ? proc(sent->hwnd, sent->message, sent->wParam, sent->lParam) : 0);
    }
}

// Waits for the owner thread's answer. Meanwhile the calling thread answers messages sent to its
// own windows, so two threads sending to each other can't deadlock.
LRESULT AwaitAnswer(ThreadQueue& self, const SentMessage& sent)
{
    auto answered = [&] { return sent.done.load(std::memory_order_acquire) != 0; };
    for (;;) {
        std::uint32_t seen = self.WakeCount();
        if (answered())
            return sent.result;
        if (self.HasSent()) {
            ServeSent(self);
            continue;
        }
        if (self.Spin(seen, answered))
            continue;
        self.Wait(seen, std::nullopt);
    }
}

// The procedure of a window the calling thread owns; null (with the error set) otherwise.
WNDPROC OwnProcedure(HWND hwnd)
{
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return nullptr;
    if (!OwnedByCaller(record)) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return nullptr;
    }
    return record->proc;
}

struct Filter {
    bool threadOnly = false;
    bool anyWindow = true;
    std::vector<HWND> windows; // the filter window and its descendants
    UINT first = 0;
    UINT last = 0;

    bool MatchesNumber(UINT message) const { return (first == 0 && last == 0) || (message >= first && message <= last); }
    bool MatchesWindow(HWND hwnd) const
    {
        if (threadOnly)
            return hwnd == nullptr;
        return anyWindow || std::find(windows.begin(), windows.end(), hwnd) != windows.end();
    }
    // WM_QUIT passes every filter.
    bool Matches(const MSG& msg) const
    {
        return msg.message == WM_QUIT || (MatchesNumber(msg.message) && MatchesWindow(msg.hwnd));
    }
};

bool MakeFilter(HWND hwnd, UINT first, UINT last, Filter& filter)
{
    filter.first = first;
    filter.last = last;
    if (!hwnd)
        return true;
    if (hwnd == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) {
        filter.threadOnly = true;
        return true;
    }
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecordOrFail(hwnd);
    if (!record)
        return false;
    filter.anyWindow = false;
    filter.windows.push_back(hwnd);
    for (std::size_t i = 0; i < filter.windows.size(); ++i) {
        if (WindowRecord* below = FindRecord(filter.windows[i]))
            filter.windows.insert(filter.windows.end(), below->children.begin(), below->children.end());
    }
    return true;
}

enum class Retrieved { Message, Nothing, Closed };

POINT CursorPosition()
{
    std::lock_guard guard(TableLock());
    return TheTable().cursor;
}

// Remembers what GetMessageTime and GetMessagePos report.
Retrieved Hand(ThreadQueue& queue, MSG& out, const MSG& msg)
{
    out = msg;
    queue.messageTime = msg.time;
    queue.messagePos = msg.pt;
    return Retrieved::Message;
}

// One look at the queue, in the order window programs rely on: sent messages (answered, never
// returned), posted messages, input from the person, WM_QUIT, WM_PAINT, then timers. `nextTimer`
// receives when a timer falls due.
Retrieved Retrieve(ThreadQueue& queue, MSG& out, const Filter& filter, bool remove,
                   std::optional<Clock::time_point>& nextTimer)
{
    for (;;) {
        ServeSent(queue);
        std::optional<PostedMessage> request;
        {
            std::lock_guard guard(queue.lock);
            if (queue.closed)
                return Retrieved::Closed;
            for (auto at = queue.posted.begin(); at != queue.posted.end(); ++at) {
                if (at->request != Request::None) {
                    request = *at;
                    queue.posted.erase(at);
                    break;
                }
                if (filter.Matches(at->msg)) {
                    MSG msg = at->msg;
                    if (remove)
                        queue.posted.erase(at);
                    return Hand(queue, out, msg);
                }
            }
        }
        if (request) {
            CarryOut(*request);
            continue;
        }
        MSG input;
        Routed routed = RouteNextInput(
            queue, [&](HWND hwnd, UINT message) { return filter.MatchesNumber(message) && filter.MatchesWindow(hwnd); },
            remove, input);
        if (routed == Routed::Message)
            return Hand(queue, out, input);
        if (routed == Routed::Consumed)
            continue;
        break;
    }
    if (queue.quitPosted) {
        MSG quit{nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<LPARAM>(queue.quitCode)), 0, TickNow(), CursorPosition()};
        if (remove)
            queue.quitPosted = false;
        return Hand(queue, out, quit);
    }
    if (filter.MatchesNumber(WM_PAINT) && !filter.threadOnly) {
        auto accept = [&](HWND hwnd) { return filter.MatchesWindow(hwnd); };
        for (;;) {
            PaintTarget target = NextWindowToPaint(queue, accept);
            if (!target.hwnd)
                break;
            // Scroll bars are the window manager's to draw; only the client area needs a message.
            DrawFrameIfDirty(target.hwnd);
            if (target.client)
                return Hand(queue, out, MSG{target.hwnd, WM_PAINT, 0, 0, TickNow(), CursorPosition()});
        }
    }
    if (!filter.MatchesNumber(WM_TIMER))
        return Retrieved::Nothing;
    auto now = Now();
    Timer* due = nullptr;
    for (Timer& timer : queue.timers) {
        if (!filter.MatchesWindow(timer.hwnd))
            continue;
        if (timer.due <= now) {
            if (!due || timer.due < due->due)
                due = &timer;
        } else if (!nextTimer || timer.due < *nextTimer) {
            nextTimer = timer.due;
        }
    }
    if (!due)
        return Retrieved::Nothing;
    MSG msg{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), TickNow(), CursorPosition()};
    // However late the queue is read, a timer has at most one WM_TIMER waiting.
    if (remove)
        due->due = now + std::chrono::milliseconds(due->elapse);
    return Hand(queue, out, msg);
}

// Milliseconds from now until a real moment, for a backend's wait.
DWORD MillisecondsUntil(std::optional<Clock::time_point> deadline)
{
    if (!deadline)
        return INFINITE;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
}

} // namespace

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Of all messages only WM_COPYDATA says what its lParam holds, so only it can cross processes.
    if (IsRemoteHandle(hwnd) && message == WM_COPYDATA && lParam)
        return remote::CopyData(hwnd, *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    const std::shared_ptr<ThreadQueue>& self = CurrentQueuePointer();
    SentMessage sent{hwnd, message, wParam, lParam};
    std::shared_ptr<ThreadQueue> owner;
    {
        std::unique_lock guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return 0;
        if (record->owner == self) {
            WNDPROC proc = record->proc;
            guard.unlock();
            return proc(hwnd, message, wParam, lParam);
        }
        owner = record->owner;
        sent.replyTo = self;
        // Queued while the window is known to exist: a later DestroyWindow finds and answers it.
        if (!owner->PushSent(&sent))
            return 0;
    }
    owner->Wake();
    return AwaitAnswer(*self, sent);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<ThreadQueue> target;
    {
        std::lock_guard guard(TableLock());
        if (hwnd) {
            WindowRecord* record = FindRecordOrFail(hwnd);
            if (!record)
                return FALSE;
            target = record->owner;
        } else {
            target = CurrentQueuePointer();
        }
        std::lock_guard queueGuard(target->lock);
        if (target->closed) {
            SetLastError(ERROR_INVALID_THREAD_ID);
            return FALSE;
        }
        target->posted.push_back(PostedMessage{MSG{hwnd, message, wParam, lParam, TickNow(), TheTable().cursor}, Request::None, 0});
    }
    target->Wake();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    ThreadQueue& queue = CurrentQueue();
    queue.quitPosted = true;
    queue.quitCode = exitCode;
}

namespace {

// The user-interface thread's messages since it last gave free heap memory back, and when that was.
thread_local unsigned messagesSinceCompaction = 0;
thread_local Clock::time_point lastCompaction{};

// Going idle after work (a flood of lines, a dialog built and closed): the memory it freed goes back
// to the system, and the font finder is let go once fonts stop being looked up; at most every two
// seconds, within a wake-up the thread has anyway.
void CompactAfterWork()
{
    constexpr auto Spacing = std::chrono::seconds(2);
    auto now = Clock::now();
    if (messagesSinceCompaction == 0 || now - lastCompaction < Spacing)
        return;
    gdi::ReleaseFontMatching(Spacing);
    CompactAllHeaps();
    messagesSinceCompaction = 0;
    lastCompaction = now;
}

} // namespace

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    Filter filter;
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!MakeFilter(hwnd, filterMin, filterMax, filter))
        return -1;
    ThreadQueue& queue = CurrentQueue();
    for (;;) {
        std::uint32_t seen = queue.WakeCount();
        std::optional<Clock::time_point> nextTimer;
        MSG found;
        switch (Retrieve(queue, found, filter, true, nextTimer)) {
        case Retrieved::Message:
            *msg = found;
            ++messagesSinceCompaction;
            return found.message == WM_QUIT ? 0 : 1;
        case Retrieved::Closed:
            SetLastError(ERROR_INVALID_THREAD_ID);
            return -1;
        case Retrieved::Nothing:
            break;
        }
        std::optional<Clock::time_point> deadline;
        if (nextTimer)
            deadline = RealDeadline(*nextTimer);
        if (screen::Backend* backend = queue.Backend()) {
            // Idle: the screen catches up, then the backend waits for the person.
            FrameState frame = PresentIfDue(queue);
            if (frame.presented || queue.WakeCount() != seen)
                continue;
            if (frame.due && (!deadline || *frame.due < *deadline))
                deadline = frame.due;
            CompactAfterWork();
            backend->WaitForInput(MillisecondsUntil(deadline));
            continue;
        }
        if (!queue.Spin(seen, [] { return false; }))
            queue.Wait(seen, deadline);
    }
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    Filter filter;
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!MakeFilter(hwnd, filterMin, filterMax, filter))
        return FALSE;
    ThreadQueue& queue = CurrentQueue();
    std::optional<Clock::time_point> nextTimer;
    MSG found;
    bool remove = (removeFlags & PM_REMOVE) != 0;
    Retrieved retrieved = Retrieve(queue, found, filter, remove, nextTimer);
    if (retrieved == Retrieved::Nothing) {
        if (screen::Backend* backend = queue.Backend()) {
            // A loop that only peeks still shows what it drew and still hears the person.
            PresentIfDue(queue);
            backend->WaitForInput(0);
            nextTimer.reset();
            retrieved = Retrieve(queue, found, filter, remove, nextTimer);
        }
    }
    if (retrieved != Retrieved::Message)
        return FALSE;
    *msg = found;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg)
        return FALSE;
    switch (msg->message) {
    case WM_KEYDOWN:
        // Keys that stand for a control character; printable text arrives as WM_CHAR from the
        // input side, which knows the keyboard layout.
        if (msg->wParam == VK_BACK || msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)
            PostMessage(msg->hwnd, WM_CHAR, msg->wParam, msg->lParam);
        return TRUE;
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }
}

namespace {
thread_local DispatchFilter dispatchFilter = nullptr;
} // namespace

void SetDispatchFilter(DispatchFilter filter) { dispatchFilter = filter; }

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    if (dispatchFilter && dispatchFilter(msg))
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only the procedure of a live timer is called, never an address that came in a message.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        const auto& timers = CurrentQueue().timers;
        bool live = std::any_of(timers.begin(), timers.end(), [&](const Timer& timer) {
            return timer.hwnd == msg->hwnd && timer.id == msg->wParam && timer.proc == proc;
        });
        if (live)
            proc(msg->hwnd, WM_TIMER, msg->wParam, TickNow());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    WNDPROC proc = OwnProcedure(msg->hwnd);
    if (!proc)
        return 0;
    if (msg->message != WM_PAINT)
        return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    std::uint32_t serial = PaintSerialOf(msg->hwnd);
    LRESULT result = proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    FinishPaintMessage(msg->hwnd, serial);
    return result;
}

LONG GetMessageTime() { return static_cast<LONG>(CurrentQueue().messageTime); }

DWORD GetMessagePos()
{
    POINT pos = CurrentQueue().messagePos;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(pos.x), static_cast<WORD>(pos.y)));
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    ThreadQueue& queue = CurrentQueue();
    if (hwnd) {
        std::lock_guard guard(TableLock());
        WindowRecord* record = FindRecordOrFail(hwnd);
        if (!record)
            return 0;
        if (!OwnedByCaller(record)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, 0x7FFFFFFF);
    auto existing = std::find_if(queue.timers.begin(), queue.timers.end(),
                                 [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    if (!hwnd && existing == queue.timers.end())
        id = queue.nextThreadTimer++;
    Timer timer{hwnd, id, elapse, proc, Now() + std::chrono::milliseconds(elapse)};
    if (existing != queue.timers.end())
        *existing = timer;
    else
        queue.timers.push_back(timer);
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    auto& timers = CurrentQueue().timers;
    auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    if (found == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(found);
    return TRUE;
}

void ShutdownMessageQueue() { CloseQueue(CurrentQueue(), QueueEnd::Shutdown); }

std::optional<user::Clock::time_point> user::NextTimerDue()
{
    std::optional<Clock::time_point> next;
    for (const Timer& timer : CurrentQueue().timers) {
        if (!next || timer.due < *next)
            next = timer.due;
    }
    return next;
}

} // namespace win
