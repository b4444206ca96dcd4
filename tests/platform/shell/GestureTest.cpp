// Tap-and-hold: a held stylus is a context-menu gesture, a tap or a drag is not, a right click is
// one at once.

#include "tests/platform/shell/ShellTestSupport.h"

#include "platform/user/TestClock.h"

namespace shell_test {
namespace {

using namespace win;

// Feeds pointer input to a child window and asks the shell, from inside the button-down message,
// whether that press is a tap-and-hold. The fixture's hook calls SHRecognizeGesture, stores the
// answers in results and counts button-up messages in lifts, which the tests then compare. The
// hook reads flags at the moment of the press, so a test sets it before injecting input. The last
// test calls the recognizer directly, with no press under way.
class GestureTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        pad = Make(u"Pad", WS_CHILD | WS_VISIBLE, 0, 0, 480, 400, app, 77);
        headless::PumpUntilIdle();
        log.hook = [this](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != pad)
                return std::nullopt;
            if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
                // The button message carries coordinates relative to pad, and they go into the
                // request unconverted.
                SHRGINFO info{sizeof(SHRGINFO), pad, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, flags};
                results.push_back(SHRecognizeGesture(&info));
                return 0;
            }
            if (message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
                ++lifts;
                return 0;
            }
            return std::nullopt;
        };
    }

    HWND pad = nullptr;
    DWORD flags = SHRG_RETURNCMD;
    std::vector<DWORD> results;
    int lifts = 0;
};

TEST_F(GestureTest, OnlyAStylusHeldStillIsATapAndHold)
{
    struct Row {
        const char* description;
        std::function<void()> act;
        DWORD expected;
    } rows[] = {
        {"held still", [] { headless::Hold(200, 150); }, GN_CONTEXTMENU},
        {"a quick tap", [] { headless::Tap(200, 150); }, 0},
        {"dragged away", [] { headless::Drag(POINT{200, 150}, POINT{300, 150}, 5); }, 0},
        {"a wobble of a few pixels, long enough", [] { headless::Drag(POINT{200, 150}, POINT{204, 153}, 40); }, GN_CONTEXTMENU},
    };
    for (const Row& row : rows) {
        results.clear();
        // The hook adds to both records across rows, so they start afresh for each.
        lifts = 0;
        row.act();
        // Comparing with a one-element vector also catches a press that was asked about twice or
        // not at all.
        EXPECT_EQ(results, std::vector<DWORD>{row.expected}) << row.description;
        EXPECT_EQ(lifts, 1) << row.description << ": the lift still reaches the window, once";
    }
}

TEST_F(GestureTest, ARightClickIsATapAndHoldAtOnce)
{
    // The time is taken on both sides of the click, so a recognizer that waited out a hold would
    // show up as a difference.
    auto before = user::Now();
    screen::InjectPointer(screen::PointerAction::HoldDown, 200, 150);
    screen::InjectPointer(screen::PointerAction::HoldUp, 200, 150);
    headless::PumpUntilIdle();
    EXPECT_EQ(results, std::vector<DWORD>{GN_CONTEXTMENU});
    EXPECT_EQ(user::Now(), before) << "no waiting for a hold";
}

TEST_F(GestureTest, NotifyParentSendsTheScreenPointToTheParent)
{
    MoveWindow(pad, 10, 20, 400, 300, TRUE);
    flags = SHRG_NOTIFYPARENT;
    // With pad moved to (10, 20) inside its parent, its own coordinates differ from the screen's,
    // so a point passed on unconverted would not match 110, 172 below.
    headless::Hold(110, 120 + 52);
    EXPECT_EQ(results, std::vector<DWORD>{GN_CONTEXTMENU});
    EXPECT_EQ(log.notices, (std::vector<Notice>{{GN_CONTEXTMENU, 77, 0, 110, 172}}));

    log.notices.clear();
    headless::Tap(110, 172);
    EXPECT_TRUE(log.notices.empty()) << "a tap tells nobody";
}

TEST_F(GestureTest, BadRequestsRecognizeNothing)
{
    SHRGINFO info{sizeof(SHRGINFO), reinterpret_cast<HWND>(0x4321), POINT{1, 1}, SHRG_RETURNCMD};
    EXPECT_EQ(SHRecognizeGesture(&info), 0u);
    // The window is real this time, so only the size of 2 can make the call fail.
    info = SHRGINFO{2, pad, POINT{1, 1}, SHRG_RETURNCMD};
    EXPECT_EQ(SHRecognizeGesture(&info), 0u);
    EXPECT_EQ(SHRecognizeGesture(nullptr), 0u);

    auto before = user::Now();
    // A well-formed request outside any press must give 0 at once, without the clock moving on to
    // wait for a hold.
    info = SHRGINFO{sizeof(SHRGINFO), pad, POINT{1, 1}, SHRG_RETURNCMD};
    EXPECT_EQ(SHRecognizeGesture(&info), 0u) << "no stylus is down";
    EXPECT_EQ(user::Now(), before);
}

} // namespace
} // namespace shell_test
