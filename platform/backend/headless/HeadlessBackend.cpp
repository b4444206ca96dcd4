/*
 * Plays scripted pointer, key and text input into the window manager and keeps the last presented
 * screen for reading. The input functions append events to one backend's script and run Pump,
 * whose PeekMessage calls reach WaitForInput and through it Feed, which injects the next event.
 * Under the test clock, Feed and AdvanceTime move time themselves; under the real clock the thread
 * sleeps until an event is due or Wake is called.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include "platform/backend/Screenshot.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/kernel/Wait.h"
#include "platform/user/TestClock.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace win::headless {

namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;
using namespace std::chrono_literals;

constexpr auto HoldDuration = 600ms;
constexpr auto DragStepInterval = 16ms;

// One thing the person does, at a moment of the window manager's time.
struct Scripted {
    // The kind decides which of the other fields Feed reads; the rest hold placeholders.
    enum class Kind { Pointer, Key, Text } kind;
    screen::PointerAction action;
    POINT pt;
    UINT key;
    bool down;
    std::u16string text;
    // Left empty by the code that builds an event; Schedule fills it in.
    TimePoint at;
};

class HeadlessBackend : public screen::Backend {
public:
    explicit HeadlessBackend(Clock clock)
        : testClock_(clock == Clock::Test)
        , last_(gdi::DeviceScreen().width, gdi::DeviceScreen().height)
    {
    }

    void WaitForInput(DWORD milliseconds) override
    {
        // While the script has events, each call does one step of Feed and returns, so the caller
        // looks at its message queue between steps.
        if (Feed(milliseconds))
            return;
        std::unique_lock guard(lock_);
        if (milliseconds == INFINITE)
            wake_.wait(guard, [&] { return woken_; });
        else
            wake_.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return woken_; });
        // Cleared under the lock once consumed. A Wake that came before the wait has already set
        // the flag, so the wait ends at once and the wake is not lost.
        woken_ = false;
    }

    void Wake() override
    {
        {
            std::lock_guard guard(lock_);
            woken_ = true;
        }
        wake_.notify_one();
    }

    void Present(const gdi::Surface& screen) override
    {
        last_ = screen;
        ++presents_;
        if (observer)
            observer(last_);
    }

    void Schedule(Scripted event, SteadyClock::duration after = SteadyClock::duration::zero())
    {
        // Counting from the later of now and the last queued event keeps the script in time order,
        // which Feed relies on when it looks only at the front.
        TimePoint base = std::max(Now(), script_.empty() ? Now() : script_.back().at);
        event.at = base + after;
        script_.push_back(std::move(event));
    }

    bool HasScript() const { return !script_.empty(); }
    TimePoint Now() const { return testClock_ ? user::Now() : SteadyClock::now(); }
    bool TestClock() const { return testClock_; }

    gdi::Surface& Composed() { return composed_; }
    const gdi::Surface& Last() const { return last_; }
    int Presents() const { return presents_; }
    std::optional<int> quitCode;
    std::function<void(const gdi::Surface&)> observer;

private:
    // Hands the next scripted event to the window manager when its time has come. With the test
    // clock, time jumps there, or first to a timer that falls due earlier. Returns whether
    // anything happened.
    bool Feed(DWORD milliseconds)
    {
        if (script_.empty())
            return false;
        Scripted& next = script_.front();
        if (testClock_) {
            TimePoint now = user::Now();
            if (next.at > now) {
                // With the clock at 0 ms, the event at 600 and a timer at 250, time moves to 250
                // and the event stays queued for a later call. A timer already due is passed over,
                // since stopping at it would not advance the clock.
                std::optional<TimePoint> timer = user::NextTimerDue();
                if (timer && *timer > now && *timer < next.at) {
                    user::SetTestClock(*timer);
                    return true;
                }
                user::SetTestClock(next.at);
            }
        } else if (next.at > SteadyClock::now()) {
            // Sleeps no longer than the caller allowed, and returns true even if the event is
            // still ahead: the caller asks again.
            auto wait = next.at - SteadyClock::now();
            if (milliseconds != INFINITE)
                wait = std::min<SteadyClock::duration>(wait, std::chrono::milliseconds(milliseconds));
            std::unique_lock guard(lock_);
            wake_.wait_for(guard, wait, [&] { return woken_; });
            woken_ = false;
            return true;
        }
        // Taken off the script before it is injected, so a nested Feed would meet the following
        // event and not this one again.
        Scripted event = std::move(next);
        script_.pop_front();
        switch (event.kind) {
        case Scripted::Kind::Pointer:
            screen::InjectPointer(event.action, event.pt.x, event.pt.y);
            break;
        case Scripted::Kind::Key:
            screen::InjectKey(event.key, event.down);
            break;
        case Scripted::Kind::Text:
            screen::InjectText(event.text);
            break;
        }
        return true;
    }

    const bool testClock_;
    std::deque<Scripted> script_;
    // Pump composes into this surface; last_ changes only at a present.
    gdi::Surface composed_;
    gdi::Surface last_;
    int presents_ = 0;

    // Guards woken_ alone. The script and the surfaces are used without it, so they belong to the
    // user-interface thread.
    std::mutex lock_;
    std::condition_variable wake_;
    bool woken_ = false;
};

std::unique_ptr<HeadlessBackend> backend;

// A call after Stop also lands here and gets a fresh test-clock backend, without the earlier
// script, observer or quit code.
HeadlessBackend& Backend()
{
    if (!backend)
        Start();
    return *backend;
}

Scripted Pointer(screen::PointerAction action, int x, int y)
{
    return Scripted{Scripted::Kind::Pointer, action, POINT{x, y}, 0, false, {}, {}};
}

Scripted KeyEvent(UINT virtualKey, bool down)
{
    return Scripted{Scripted::Kind::Key, screen::PointerAction::Move, POINT{}, virtualKey, down, {}, {}};
}

} // namespace

void Start(Clock clock)
{
    if (backend)
        Stop();
    backend = std::make_unique<HeadlessBackend>(clock);
    user::EnableTestClock(clock == Clock::Test);
    screen::SetBackend(backend.get());
}

void Stop()
{
    if (!backend)
        return;
    screen::WriteScreenshotIfAsked(backend->Last());
    // The window manager holds a plain pointer to the backend, so it is withdrawn before the
    // object is destroyed.
    screen::SetBackend(nullptr);
    user::EnableTestClock(false);
    backend.reset();
}

namespace {

// Dispatches until idle; presents at the end when asked.
bool Pump(std::chrono::milliseconds timeout, bool present)
{
    HeadlessBackend& headless = Backend();
    // Real time even under the test clock, so a queue that never empties still ends the loop. It
    // is checked between messages, and does not interrupt a handler.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        MSG msg;
        // An empty queue makes PeekMessage feed the next scripted event.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit code is recorded and pumping goes on, so messages behind WM_QUIT are
                // still dispatched.
                headless.quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        // PeekMessage can come back empty after Feed has only moved the clock or slept; the
        // remaining script needs another round.
        if (headless.HasScript())
            continue;
        // The first frame is presented even if Compose reports nothing new.
        if (present && (screen::Compose(headless.Composed()) || headless.Presents() == 0))
            headless.Present(headless.Composed());
        // Composing or the observer may have brought new work, so the queue and script are checked
        // again before reporting idle.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && !headless.HasScript())
            return true;
    }
}

} // namespace

bool PumpUntilIdle(std::chrono::milliseconds timeout) { return Pump(timeout, true); }

void Tap(int x, int y)
{
    HeadlessBackend& headless = Backend();
    // Both events are queued before pumping, so a modal loop started by the press can still
    // receive the release.
    headless.Schedule(Pointer(screen::PointerAction::Down, x, y));
    headless.Schedule(Pointer(screen::PointerAction::Up, x, y));
    PumpUntilIdle();
}

void Drag(POINT from, POINT to, int steps)
{
    HeadlessBackend& headless = Backend();
    // Zero or negative steps become one move straight to the end point.
    steps = std::max(steps, 1);
    headless.Schedule(Pointer(screen::PointerAction::Down, from.x, from.y));
    for (int i = 1; i <= steps; ++i) {
        // Each point is computed from the start, so rounding does not add up: from 10 to 20 in 3
        // steps gives 13, 16 and 20.
        int x = from.x + (to.x - from.x) * i / steps;
        int y = from.y + (to.y - from.y) * i / steps;
        headless.Schedule(Pointer(screen::PointerAction::Move, x, y), DragStepInterval);
    }
    // The release comes one interval after the last move, so 3 steps take 64 ms in all.
    headless.Schedule(Pointer(screen::PointerAction::Up, to.x, to.y), DragStepInterval);
    PumpUntilIdle();
}

void Hold(int x, int y)
{
    HeadlessBackend& headless = Backend();
    headless.Schedule(Pointer(screen::PointerAction::Down, x, y));
    headless.Schedule(Pointer(screen::PointerAction::Up, x, y), HoldDuration);
    PumpUntilIdle();
}

void TypeText(std::u16string_view text)
{
    HeadlessBackend& headless = Backend();
    headless.Schedule(Scripted{Scripted::Kind::Text, screen::PointerAction::Move, POINT{}, 0, false, std::u16string(text), {}});
    PumpUntilIdle();
}

void PressKey(UINT virtualKey)
{
    HeadlessBackend& headless = Backend();
    headless.Schedule(KeyEvent(virtualKey, true));
    headless.Schedule(KeyEvent(virtualKey, false));
    PumpUntilIdle();
}

void Key(UINT virtualKey, bool down)
{
    // No release is added: a key sent down stays down until the caller sends it up.
    Backend().Schedule(KeyEvent(virtualKey, down));
    PumpUntilIdle();
}

void AdvanceTime(std::chrono::milliseconds duration)
{
    HeadlessBackend& headless = Backend();
    if (!headless.TestClock()) {
        auto until = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < until) {
            PumpUntilIdle();
            MSG msg;
            // Sleeps for the time left only when nothing is queued. The minimum of 1 ms covers a
            // remainder that rounds down to 0 or has just run out.
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
                headless.WaitForInput(static_cast<DWORD>(std::max<long long>(
                    1, std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count())));
        }
        PumpUntilIdle();
        return;
    }
    TimePoint target = user::Now() + duration;
    // The screen is presented once, at the end: a fast timer should not compose thousands of times.
    Pump(std::chrono::seconds(10), false);
    for (;;) {
        std::optional<TimePoint> timer = user::NextTimerDue();
        // Advancing 1000 ms from 0 with a timer every 400 stops at 400 and 800; the one at 1200
        // lies past the target and ends the loop. A timer still due after pumping ends it too, as
        // the clock could not move forward to it.
        if (!timer || *timer > target || *timer <= user::Now())
            break;
        user::SetTestClock(*timer);
        Pump(std::chrono::seconds(10), false);
    }
    user::SetTestClock(target);
    PumpUntilIdle();
}

// The reference points into the backend: its content changes with the next present, and it dangles
// after Stop or a restart.
const gdi::Surface& Screen() { return Backend().Last(); }

int PresentCount() { return Backend().Presents(); }

void SetPresentObserver(std::function<void(const gdi::Surface&)> observer) { Backend().observer = std::move(observer); }

bool SaveScreenshot(const std::string& path) { return screen::SavePng(Backend().Last(), path); }

// Kept until a later WM_QUIT replaces it or the backend is removed.
std::optional<int> QuitCode() { return Backend().quitCode; }

} // namespace win::headless
