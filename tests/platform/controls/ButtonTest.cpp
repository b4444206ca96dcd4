// Buttons: clicks by stylus, Space and BM_CLICK, check boxes and radio groups, owner drawing, the
// disabled state, fonts, and how they look.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace user_test {
namespace {

using namespace win;

constexpr const char16_t* Parent = u"ButtonParent";
constexpr int ButtonId = 21;

// CreateWindowEx takes a child's control identifier in its menu argument, so the number is widened
// to pointer size before the cast. WM_COMMAND hands it back in the low word of wParam.
HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)); }

POINT ScreenPoint(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

// Halves the client rectangle, whose origin is 0,0, and turns the result into screen coordinates,
// which is what the stylus helpers take. The default button of Make is 200 by 60 at 20,20 on a
// parent at 0,0, so its centre is 120,50.
POINT Centre(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    return ScreenPoint(hwnd, r.right / 2, r.bottom / 2);
}

// Reads what has been painted so far, so a test pumps messages before it asks for a colour that
// depends on a repaint. The pixel becomes a COLORREF so that it compares with RGB and GetSysColor.
COLORREF ScreenColour(HWND hwnd, int x, int y)
{
    POINT p = ScreenPoint(hwnd, x, y);
    return gdi::ColorRefFromPixel(headless::Screen().At(p.x, p.y));
}

// The pixels of a window's client area on the screen.
std::vector<gdi::Pixel> Pixels(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    POINT origin = ScreenPoint(hwnd, 0, 0);
    // Rows from top to bottom, left to right within a row, so two windows of equal size can be
    // compared with a plain vector comparison.
    std::vector<gdi::Pixel> pixels;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            pixels.push_back(headless::Screen().At(origin.x + x, origin.y + y));
    return pixels;
}

LRESULT Check(HWND button) { return SendMessage(button, BM_GETCHECK, 0, 0); }

// What one WM_DRAWITEM asked for, copied out because the structure behind lParam belongs to the
// sender and need not outlive the message.
struct Drawn {
    UINT action;
    UINT state;
};

// A parent on the device screen that records its buttons' notifications and draws its owner-drawn
// button: red while selected, green otherwise.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size matches the parent window made below, and the third number is the resolution in
        // dots per inch. It is set before the backend starts and before a control is created.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        ASSERT_TRUE(InitCommonControls());
        // A returned value is the answer to the message; nullopt means the hook gives none.
        // WM_COMMAND is noted and still goes unanswered, while the colour and drawing messages are
        // answered here.
        log.hook = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            // The notification code in the high word is not looked at, so an unexpected
            // notification of another kind would show up as an extra entry and break the exact
            // comparisons in the tests.
            if (message == WM_COMMAND)
                clicks.push_back(LOWORD(wParam));
            // lParam names the button that is about to paint. The text colour goes into its device
            // context and the returned brush fills its background. With coloured still null, no
            // button gets this treatment.
            if (message == WM_CTLCOLORBTN && reinterpret_cast<HWND>(lParam) == coloured) {
                SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
                return reinterpret_cast<LRESULT>(navy.Get());
            }
            if (message == WM_DRAWITEM) {
                auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                drawn.push_back(Drawn{item->itemAction, item->itemState});
                // A copy of the whole structure for later checks. Its hDC is good only while the
                // message is being handled, so afterwards it may be compared but not drawn with.
                lastItem = *item;
                // The colour shows the state on the screen: red with ODS_SELECTED, green without.
                // The brush lives until the end of this block, which is after FillRect has used
                // it.
                OwnedBrush brush(CreateSolidBrush((item->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 255, 0)));
                FillRect(item->hDC, &item->rcItem, brush.Get());
                return TRUE;
            }
            return std::nullopt;
        };
        // The hook is in place by now, so messages sent during creation pass through it as well.
        // parentClass, a member, was constructed before SetUp ran.
        parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Destroying the parent takes its remaining child buttons with it, and this happens while
        // the backend is still running. The fixture's members, among them the navy brush and the
        // hook's targets, go after TearDown.
        DestroyWindow(parent);
        headless::Stop();
    }

    HWND Make(DWORD style, const char16_t* text = u"Button", int id = ButtonId, RECT at = RECT{20, 20, 220, 80})
    {
        // The rectangle gives edges, while CreateWindowEx wants a width and height: 20,20,220,80
        // becomes 200 by 60.
        HWND button = CreateWindowEx(0, WC_BUTTON, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                                     at.right - at.left, at.bottom - at.top, parent, IdOf(id), nullptr, nullptr);
        // Lets the first paint happen, so a caller can read pixels or the recorded drawing at
        // once.
        headless::PumpUntilIdle();
        return button;
    }

    // The BN_CLICKED notifications since the last call, by control identifier.
    std::vector<int> TakeClicks() { return std::exchange(clicks, {}); }

    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_STATIC + 1))};
    HWND parent = nullptr;
    std::vector<int> clicks;
    // The button whose WM_CTLCOLORBTN the hook answers; null until a test picks one.
    HWND coloured = nullptr;
    // The hook lends this handle to the button for painting and keeps ownership, so the brush has
    // to live as long as a button may still paint.
    OwnedBrush navy{CreateSolidBrush(RGB(0, 0, 64))};
    std::vector<Drawn> drawn;
    DRAWITEMSTRUCT lastItem{};
};

// One step of a table-driven case. Tap, Space and Click go the way of a user's click and notify
// the parent; the two Set values send BM_SETCHECK, which does not.
enum class Act { Tap, Space, Click, SetChecked, SetUnchecked };

TEST_F(ButtonTest, ChecksAndClicksByType)
{
    // check is the expected BM_GETCHECK answer after the last act, and clicks the number of
    // WM_COMMAND messages the parent got over the whole case.
    struct Case {
        const char* description;
        DWORD style;
        std::vector<Act> acts;
        LRESULT check;
        std::size_t clicks;
    };
    // For an automatic check box the final state follows from the parity of the clicks: three
    // BM_CLICK go checked, unchecked, checked, with 3 notifications. Push and owner-drawn buttons
    // ignore BM_SETCHECK, so they stay at BST_UNCHECKED.
    const Case cases[] = {
        {"an automatic check box toggles on a tap", BS_AUTOCHECKBOX, {Act::Tap}, BST_CHECKED, 1},
        {"and back on the next", BS_AUTOCHECKBOX, {Act::Tap, Act::Tap}, BST_UNCHECKED, 2},
        {"Space toggles it", BS_AUTOCHECKBOX, {Act::Space}, BST_CHECKED, 1},
        {"BM_CLICK toggles it", BS_AUTOCHECKBOX, {Act::Click, Act::Click, Act::Click}, BST_CHECKED, 3},
        {"a plain check box only tells the parent", BS_CHECKBOX, {Act::Tap, Act::Click}, BST_UNCHECKED, 2},
        {"the parent checks a plain one", BS_CHECKBOX, {Act::SetChecked, Act::Tap}, BST_CHECKED, 1},
        {"a plain radio button only tells the parent", BS_RADIOBUTTON, {Act::Tap}, BST_UNCHECKED, 1},
        {"an automatic radio button stays checked", BS_AUTORADIOBUTTON, {Act::Tap, Act::Tap}, BST_CHECKED, 2},
        {"a push button has no check", BS_PUSHBUTTON, {Act::SetChecked, Act::Tap}, BST_UNCHECKED, 1},
        {"nor has an owner-drawn one", BS_OWNERDRAW, {Act::SetChecked, Act::Space}, BST_UNCHECKED, 1},
        {"BM_SETCHECK tells nobody", BS_AUTOCHECKBOX, {Act::SetChecked, Act::SetUnchecked, Act::SetChecked}, BST_CHECKED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        HWND button = Make(c.style);
        for (Act act : c.acts) {
            switch (act) {
            case Act::Tap: headless::Tap(Centre(button).x, Centre(button).y); break;
            case Act::Space:
                // Keys go to the window with the focus. An automatic radio button would count this
                // as a click of its own, before Space is even pressed, as a later test shows.
                SetFocus(button);
                headless::PressKey(VK_SPACE);
                break;
            case Act::Click: SendMessage(button, BM_CLICK, 0, 0); break;
            case Act::SetChecked: SendMessage(button, BM_SETCHECK, BST_CHECKED, 0); break;
            case Act::SetUnchecked: SendMessage(button, BM_SETCHECK, BST_UNCHECKED, 0); break;
            }
        }
        EXPECT_EQ(Check(button), c.check);
        // BM_GETSTATE also carries the pushed and focus bits, and a button that was tapped or
        // given the focus may have the latter set. The mask leaves just the check bit, which must
        // agree with BM_GETCHECK.
        EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_CHECKED, c.check);
        // Parentheses matter here: they build a vector of c.clicks copies of ButtonId, where
        // braces would mean a list of two numbers. The comparison covers the identifier as well as
        // the count.
        EXPECT_EQ(TakeClicks(), std::vector<int>(c.clicks, ButtonId));
        // The next case puts its button in the same place, so this one has to be gone before a tap
        // lands there.
        DestroyWindow(button);
    }
}

TEST_F(ButtonTest, AutomaticRadioButtonsClearTheirGroupOnly)
{
    // Two groups, each starting at a WS_GROUP control; a check box and a plain radio button share
    // the first.
    HWND first = Make(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, u"A", 1, RECT{10, 10, 150, 50});
    // Without WS_GROUP a button belongs to the group begun before it. Groups follow the order of
    // creation, so the order of these calls decides that A to D form one group and E and F the
    // other.
    HWND second = Make(BS_AUTORADIOBUTTON | WS_TABSTOP, u"B", 2, RECT{10, 60, 150, 100});
    HWND check = Make(BS_AUTOCHECKBOX | WS_TABSTOP, u"C", 3, RECT{10, 110, 150, 150});
    HWND plain = Make(BS_RADIOBUTTON | WS_TABSTOP, u"D", 4, RECT{10, 160, 150, 200});
    HWND other = Make(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, u"E", 5, RECT{200, 10, 340, 50});
    HWND otherSecond = Make(BS_AUTORADIOBUTTON | WS_TABSTOP, u"F", 6, RECT{200, 60, 340, 100});
    const HWND all[] = {first, second, check, plain, other, otherSecond};
    auto checks = [&] {
        std::vector<LRESULT> states;
        for (HWND button : all)
            states.push_back(Check(button));
        return states;
    };
    // Starting point, in the order of the array: {0, 0, 1, 1, 1, 0}. C, D and E are checked by
    // message, which neither notifies the parent nor counts as a click.
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(plain, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);

    headless::Tap(Centre(second).x, Centre(second).y);
    EXPECT_EQ(checks(), (std::vector<LRESULT>{0, 1, 1, 0, 1, 0})) << "the plain radio button is cleared too";
    // A takes the check from B in its own group. C keeps its check because it is a check box, and
    // E because it lies beyond the next WS_GROUP.
    SendMessage(first, BM_CLICK, 0, 0);
    EXPECT_EQ(checks(), (std::vector<LRESULT>{1, 0, 1, 0, 1, 0}));
    headless::Tap(Centre(otherSecond).x, Centre(otherSecond).y);
    EXPECT_EQ(checks(), (std::vector<LRESULT>{1, 0, 1, 0, 0, 1})) << "the next group, and only it";
    // The identifiers in the order of the clicks: B, A, F. The buttons that lost their check on
    // the way sent nothing.
    EXPECT_EQ(TakeClicks(), (std::vector<int>{2, 1, 6}));

    // The checked radio button is its group's tab stop.
    EXPECT_TRUE(controls::StyleOf(first) & WS_TABSTOP);
    // Both A and B were created with WS_TABSTOP. Moving the check moves the style bit too: B lost
    // it when A was clicked last, while the check box in the same group is left alone.
    EXPECT_FALSE(controls::StyleOf(second) & WS_TABSTOP);
    EXPECT_TRUE(controls::StyleOf(check) & WS_TABSTOP);
}

TEST_F(ButtonTest, AutomaticRadioButtonIsClickedWhenTheFocusArrivesWithoutAPress)
{
    HWND first = Make(BS_AUTORADIOBUTTON | WS_GROUP, u"A", 1, RECT{10, 10, 150, 50});
    HWND second = Make(BS_AUTORADIOBUTTON, u"B", 2, RECT{10, 60, 150, 100});
    // Checks A by message, so it is not counted as a click and the list of clicks starts empty.
    SendMessage(first, BM_SETCHECK, BST_CHECKED, 0);
    // The focus arriving here clicks B, which checks it and clears A, just as a tap would.
    SetFocus(second);
    EXPECT_EQ(Check(second), BST_CHECKED);
    EXPECT_EQ(Check(first), BST_UNCHECKED);
    // B already has the focus, so nothing arrives and nothing is clicked. The same goes for the
    // repeated call on A below, which leaves 2 and 1 as the whole list.
    SetFocus(second);
    SetFocus(first);
    SetFocus(first);
    EXPECT_EQ(TakeClicks(), (std::vector<int>{2, 1}));
    // A tap moves the focus too, but clicks once, when it is let go.
    headless::Tap(Centre(second).x, Centre(second).y);
    // The press gives B the focus while a press is under way, so the focus does not count as a
    // click; the release supplies the single one.
    EXPECT_EQ(TakeClicks(), (std::vector<int>{2}));
}

TEST_F(ButtonTest, ClicksOnlyWhenThePressIsLetGoOverTheButton)
{
    HWND button = Make(BS_PUSHBUTTON);
    auto pushed = [&] { return (SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
    // Going through WORD keeps a negative coordinate within its half of the LPARAM: -5 becomes
    // 0xFFFB, which reads as -5 again when taken as a signed 16-bit number.
    auto at = [](int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); };
    // One mouse message in client coordinates, and whether the button should look pushed right
    // after it.
    struct Step {
        UINT message;
        int x;
        int y;
        bool pushed;
    };
    struct Case {
        const char* description;
        std::vector<Step> steps;
        std::size_t clicks;
    };
    // The button is 200 by 60, so x = 250 and x = -5 are outside and 100,30 is inside. Leaving the
    // button lifts the pushed look but does not end the press: coming back shows it again, and
    // only the place of the release decides about the click.
    const Case cases[] = {
        {"down and up inside", {{WM_LBUTTONDOWN, 10, 10, true}, {WM_LBUTTONUP, 12, 12, false}}, 1},
        {"dragged out and let go outside",
         {{WM_LBUTTONDOWN, 10, 10, true}, {WM_MOUSEMOVE, 250, 10, false}, {WM_LBUTTONUP, 250, 10, false}},
         0},
        {"dragged out and back in",
         {{WM_LBUTTONDOWN, 10, 10, true},
          {WM_MOUSEMOVE, -5, 10, false},
          {WM_MOUSEMOVE, 100, 30, true},
          {WM_LBUTTONUP, 100, 30, false}},
         1},
        {"an up without a down", {{WM_LBUTTONUP, 10, 10, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        for (const Step& step : c.steps) {
            // Moves are sent without the MK_LBUTTON flag, so the button has to know from its own
            // state that a press is under way.
            SendMessage(button, step.message, step.message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, at(step.x, step.y));
            EXPECT_EQ(pushed(), step.pushed) << MessageName(step.message);
        }
        // Every case has to end with the capture given back, or the next one would begin in the
        // middle of a press.
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(TakeClicks().size(), c.clicks);
    }

    // The same through the person's stylus.
    POINT centre = Centre(button);
    // From x = 120 to 420, well past the button's right edge at 220, so the release is outside.
    // The second drag runs from 80 to 160 and stays inside, which makes it a click.
    headless::Drag(centre, POINT{centre.x + 300, centre.y}, 4);
    EXPECT_TRUE(TakeClicks().empty());
    headless::Drag(POINT{centre.x - 40, centre.y}, POINT{centre.x + 40, centre.y}, 4);
    EXPECT_EQ(TakeClicks(), std::vector<int>{ButtonId});

    // Losing the capture in the middle (a modal loop taking it) cancels the press.
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, at(10, 10));
    // Taking the capture tells the button with WM_CAPTURECHANGED, and the pushed state drops at
    // once. The release sent later then finds no press to complete.
    SetCapture(parent);
    EXPECT_FALSE(pushed());
    ReleaseCapture();
    SendMessage(button, WM_LBUTTONUP, 0, at(10, 10));
    EXPECT_TRUE(TakeClicks().empty());
}

TEST_F(ButtonTest, SpacePressesAndItsReleaseClicks)
{
    HWND button = Make(BS_PUSHBUTTON);
    HWND other = Make(BS_PUSHBUTTON, u"Other", ButtonId + 1, RECT{20, 100, 220, 160});
    SetFocus(button);
    // Key sends one half of a keystroke, so the state between down and up can be looked at.
    // PressKey would send both.
    headless::Key(VK_SPACE, true);
    // Compared without a mask: pushed and focused, and no other bit may be set.
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_PUSHED | BST_FOCUS));
    EXPECT_TRUE(TakeClicks().empty()) << "nothing until Space comes up";
    headless::Key(VK_SPACE, false);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0), static_cast<LRESULT>(BST_FOCUS));
    EXPECT_EQ(TakeClicks(), std::vector<int>{ButtonId});

    // The focus leaving between down and up takes the press with it.
    headless::Key(VK_SPACE, true);
    // The release of Space now goes to the other button, which never saw it go down. The empty
    // list of clicks covers both buttons, as they share one parent.
    SetFocus(other);
    headless::Key(VK_SPACE, false);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0), 0);
    EXPECT_TRUE(TakeClicks().empty());

    // Other keys do nothing.
    SetFocus(button);
    headless::PressKey(VK_RETURN);
    headless::PressKey('A');
    EXPECT_TRUE(TakeClicks().empty());
}

TEST_F(ButtonTest, DisabledButtonGetsNothing)
{
    HWND button = Make(BS_AUTOCHECKBOX | WS_DISABLED);
    // Empties the log, so the WM_LBUTTONDOWN counted below can only come from the tap.
    log.Take();
    headless::Tap(Centre(button).x, Centre(button).y);
    SendMessage(button, BM_CLICK, 0, 0);
    // A disabled window does not accept the focus, so the Space that follows does not reach the
    // button.
    SetFocus(button);
    headless::PressKey(VK_SPACE);
    EXPECT_TRUE(TakeClicks().empty());
    EXPECT_EQ(Check(button), BST_UNCHECKED);
    EXPECT_EQ(log.Take({WM_LBUTTONDOWN}).size(), 1u) << "the tap goes to the parent";

    // Disabled in the middle of a press: no click when it is let go.
    EnableWindow(button, TRUE);
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The press is cancelled by the disabling itself, without waiting for the release, so
    // BST_PUSHED is already gone on the next line.
    EnableWindow(button, FALSE);
    EXPECT_EQ(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // Sent straight to the window, past the input routing that keeps mouse input from disabled
    // windows, so the button itself has to ignore it. MAKELPARAM(5, 5) is inside, where a live
    // press would click.
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(TakeClicks().empty());
    EXPECT_EQ(Check(button), BST_UNCHECKED);
}

TEST_F(ButtonTest, OwnerDrawnButtonAsksItsParentToDrawEachChange)
{
    HWND button = Make(BS_OWNERDRAW | WS_TABSTOP, u"", ButtonId);
    // Make has pumped the first paint already, so the request for it must be here, and lastItem is
    // filled in for the checks below.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(lastItem.CtlType, ODT_BUTTON);
    EXPECT_EQ(lastItem.CtlID, static_cast<UINT>(ButtonId));
    EXPECT_EQ(lastItem.hwndItem, button);
    EXPECT_NE(lastItem.hDC, nullptr);
    // The rectangle is in the button's client coordinates: 200 by 60 from 0,0, whatever its place
    // on the parent.
    EXPECT_EQ(Corners(lastItem.rcItem), (std::vector<LONG>{0, 0, 200, 60}));
    drawn.clear();

    struct Case {
        const char* description;
        std::function<void()> act;
        UINT action;
        UINT state;
    };
    // The steps run in order on one button and build on each other: ODS_FOCUS stays in the state
    // from the first step until the focus goes. Changes of focus and selection are drawn during
    // the call itself, whereas disabling and invalidating wait for a paint, so those steps pump
    // messages.
    const Case cases[] = {
        {"the focus comes", [&] { SetFocus(button); }, ODA_FOCUS, ODS_FOCUS},
        {"pressed", [&] { SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)); }, ODA_SELECT,
         ODS_SELECTED | ODS_FOCUS},
        {"let go", [&] { SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5)); }, ODA_SELECT, ODS_FOCUS},
        {"shown pressed", [&] { SendMessage(button, BM_SETSTATE, TRUE, 0); }, ODA_SELECT, ODS_SELECTED | ODS_FOCUS},
        {"shown let go", [&] { SendMessage(button, BM_SETSTATE, FALSE, 0); }, ODA_SELECT, ODS_FOCUS},
        {"the focus goes", [&] { SetFocus(parent); }, ODA_FOCUS, 0},
        {"disabled", [&] { EnableWindow(button, FALSE); headless::PumpUntilIdle(); }, ODA_DRAWENTIRE, ODS_DISABLED},
        {"repainted", [&] { EnableWindow(button, TRUE); InvalidateRect(button, nullptr, FALSE); headless::PumpUntilIdle(); },
         ODA_DRAWENTIRE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        c.act();
        // An assertion that stops the test, because back() on an empty vector is undefined. Only
        // the last drawing of a step is compared, so a step may cause more than one.
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().action, c.action);
        EXPECT_EQ(drawn.back().state, c.state);
        drawn.clear();
    }
    // One click from the pressed and let go pair. BM_SETSTATE changes the look in both directions
    // without notifying the parent.
    EXPECT_EQ(TakeClicks(), std::vector<int>{ButtonId});

    // What the owner drew is what the screen shows, pressed and not.
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    headless::PumpUntilIdle();
    // 100,30 is the middle of the 200 by 60 button, and red is what the fixture's hook paints for
    // ODS_SELECTED.
    EXPECT_EQ(ScreenColour(button, 100, 30), RGB(255, 0, 0));
    SendMessage(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    headless::PumpUntilIdle();
    EXPECT_EQ(ScreenColour(button, 100, 30), RGB(0, 255, 0));
}

TEST_F(ButtonTest, DialogCodeAndStyleChanges)
{
    struct Case {
        const char* description;
        DWORD style;
        LRESULT code;
    };
    // The dialog code tells a dialog manager what kind of button it has. The two kinds of push
    // button answer differently, so the default look can be moved between them; check boxes and
    // owner-drawn buttons take no part in that.
    const Case cases[] = {
        {"push", BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {"default push", BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {"check box", BS_AUTOCHECKBOX, DLGC_BUTTON},
        {"radio", BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"automatic radio", BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {"owner-drawn", BS_OWNERDRAW, DLGC_BUTTON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        HWND button = Make(c.style);
        EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), c.code);
        DestroyWindow(button);
    }

    // The dialog manager moves the default look with BM_SETSTYLE: the frame thickens, the other
    // style bits stay.
    HWND button = Make(BS_PUSHBUTTON | WS_TABSTOP);
    // The column just inside a frame one line thick, which covers 0 to line - 1. It shows the face
    // for a plain push button and still the frame for a default one, so this single pixel tells
    // the two apart.
    int line = controls::ScaleToScreen(1);
    EXPECT_EQ(ScreenColour(button, line, 30), GetSysColor(COLOR_BTNFACE));
    // wParam carries the new button type alone, without WS_TABSTOP, so the check of that bit below
    // shows that the message replaces only the type. TRUE asks for a repaint.
    SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    headless::PumpUntilIdle();
    EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(controls::StyleOf(button) & WS_TABSTOP);
    EXPECT_EQ(ScreenColour(button, line, 30), GetSysColor(COLOR_WINDOWFRAME));
    SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    headless::PumpUntilIdle();
    EXPECT_EQ(ScreenColour(button, line, 30), GetSysColor(COLOR_BTNFACE));
}

TEST_F(ButtonTest, PaintsWithItsFontAndTheDialogFontWhenThatIsDeleted)
{
    // Same text and size for both buttons, so a difference between their pixels can come only from
    // the font.
    HWND withDialogFont = Make(BS_PUSHBUTTON, u"Connect", 1, RECT{20, 20, 220, 80});
    HWND withOwnFont = Make(BS_PUSHBUTTON, u"Connect", 2, RECT{20, 100, 220, 160});
    SendMessage(withDialogFont, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DialogFont()), TRUE);
    // A negative height asks for the character height, here 60 pixels, rather than the height of
    // the whole cell. That is as tall as the button.
    HFONT big = CreateFont(-60, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
    SendMessage(withOwnFont, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    headless::PumpUntilIdle();
    EXPECT_EQ(SendMessage(withOwnFont, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_NE(Pixels(withOwnFont), Pixels(withDialogFont));

    // WM_SETFONT lends the font: the button holds a handle that now names nothing, and its next
    // paint has to notice and use the dialog font instead.
    ASSERT_TRUE(DeleteObject(big));
    // Deleting a font sends the window no message, so the repaint has to be asked for.
    InvalidateRect(withOwnFont, nullptr, FALSE);
    headless::PumpUntilIdle();
    EXPECT_EQ(Pixels(withOwnFont), Pixels(withDialogFont));

    // New text shows at once.
    std::vector<gdi::Pixel> before = Pixels(withOwnFont);
    SetWindowText(withOwnFont, u"Disconnect");
    headless::PumpUntilIdle();
    EXPECT_NE(Pixels(withOwnFont), before);
}

TEST_F(ButtonTest, CheckBoxesAndRadioButtonsLieOnTheParentsBrush)
{
    for (DWORD style : {BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON}) {
        SCOPED_TRACE(style);
        HWND plain = Make(style, u"Il|", 1, RECT{20, 20, 220, 60});
        coloured = Make(style, u"Il|", 2, RECT{20, 80, 220, 120});
        // Make painted the button before its handle was stored in coloured, so that first paint
        // went without the hook's colours. Only this second one gets them.
        InvalidateRect(coloured, nullptr, FALSE);
        headless::PumpUntilIdle();
        // 199,1 is the top right corner of the 200 by 40 client area, away from the box and the
        // short text, so the background shows there.
        EXPECT_EQ(ScreenColour(plain, 199, 1), GetSysColor(COLOR_STATIC));
        EXPECT_EQ(ScreenColour(coloured, 199, 1), RGB(0, 0, 64));
        // One pixel of exactly the parent's text colour is enough, so edges blended with the navy
        // background do no harm.
        bool yellow = false;
        for (gdi::Pixel pixel : Pixels(coloured))
            yellow = yellow || gdi::ColorRefFromPixel(pixel) == RGB(255, 255, 0);
        EXPECT_TRUE(yellow) << "the text in the parent's colour";
        DestroyWindow(plain);
        DestroyWindow(coloured);
    }
}

// The screenshots: each kind of button normal, focused, pressed and disabled, at both resolutions.
class ButtonLookTest : public ::testing::TestWithParam<int> {};

TEST_P(ButtonLookTest, LooksLikeButtonsAtEachResolution)
{
    int dpi = GetParam();
    // Set anew for each parameter, before the backend starts, because the sizes below all go
    // through ScaleToScreen. This test has no fixture to start and stop the backend for it.
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_STATIC + 1))};
    log.hook = [](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_DRAWITEM)
            return std::nullopt;
        // An owner-drawn colour swatch, as the program's colour buttons are.
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // A copy, so that shrinking it leaves the sender's structure as it was. Filling the whole
        // area and then a smaller rectangle leaves a border two units wide in the frame colour.
        RECT r = item->rcItem;
        FillRect(item->hDC, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -controls::ScaleToScreen(2), -controls::ScaleToScreen(2));
        COLORREF swatch = (item->itemState & ODS_DISABLED) ? RGB(160, 160, 160) : RGB(200, 40, 40);
        // Selected wins over disabled here, since the swatch colour is used only without
        // ODS_SELECTED.
        OwnedBrush brush(CreateSolidBrush((item->itemState & ODS_SELECTED) ? RGB(100, 20, 20) : swatch));
        FillRect(item->hDC, &r, brush.Get());
        if (item->itemState & ODS_FOCUS) {
            InflateRect(&r, -controls::ScaleToScreen(2), -controls::ScaleToScreen(2));
            DrawFocusRect(item->hDC, &r);
        }
        return TRUE;
    };
    HWND parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    // Heights are in units before scaling.
    struct Row {
        DWORD style;
        const char16_t* text;
        int height;
    };
    // The order is relied on below, by the file names and by the row numbers in the pixel checks.
    // WS_GROUP goes to all four radio buttons of its row, so each is a group of its own and
    // checking one does not clear another.
    const Row rows[] = {
        {BS_PUSHBUTTON, u"Connect", 23},       {BS_DEFPUSHBUTTON, u"OK", 23},
        {BS_AUTOCHECKBOX, u"Chats", 17},       {BS_AUTORADIOBUTTON | WS_GROUP, u"Local", 17},
        {BS_OWNERDRAW, u"", 23},
    };
    // Columns: normal, focused, pressed, disabled.
    std::vector<std::vector<HWND>> grid;
    int y = 6;
    for (const Row& row : rows) {
        std::vector<HWND> line;
        for (int column = 0; column < 4; ++column) {
            // In units before scaling, columns start at 4, 63, 122 and 181, each 55 wide with a
            // gap of 4. Rows start at 6, 37, 68, 93 and 118.
            HWND button = CreateWindowEx(0, WC_BUTTON, row.text, WS_CHILD | WS_VISIBLE | row.style, s(4 + column * 59), s(y),
                                         s(55), s(row.height), parent, IdOf(100 + column), nullptr, nullptr);
            SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DialogFont()), FALSE);
            // Strips WS_GROUP from the radio row's style, without which the comparison with
            // BS_AUTORADIOBUTTON would fail.
            DWORD type = row.style & BS_TYPEMASK;
            // Columns 0 and 2 are checked, 1 and 3 are not, which is why the empty box is looked
            // for in column 1 further down.
            if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON)
                SendMessage(button, BM_SETCHECK, column % 2 ? BST_UNCHECKED : BST_CHECKED, 0);
            line.push_back(button);
        }
        grid.push_back(line);
        y += row.height + 8;
    }
    for (const auto& line : grid) {
        // Shows the pressed look without a press, so no click follows and several buttons can look
        // pressed at once.
        SendMessage(line[2], BM_SETSTATE, TRUE, 0);
        EnableWindow(line[3], FALSE);
    }
    // One focus at a time: a picture for each row with its second button focused.
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    const char* const names[] = {"push", "default", "check", "radio", "owner"};
    for (std::size_t row = 0; row < grid.size(); ++row) {
        // Focusing the automatic radio button also clicks it, so it appears checked in its picture
        // although it was created unchecked.
        SetFocus(grid[row][1]);
        headless::PumpUntilIdle();
        std::string name = "button_" + std::to_string(dpi) + "dpi_focus_" + names[row] + ".png";
        EXPECT_TRUE(headless::SaveScreenshot((artifacts / name).string()));
    }
    SetFocus(grid[0][1]);
    headless::PumpUntilIdle();

    int line = controls::ScaleToScreen(1);
    HWND push = grid[0][0];
    EXPECT_EQ(ScreenColour(push, 0, s(10)), GetSysColor(COLOR_WINDOWFRAME)) << "the frame";
    EXPECT_EQ(ScreenColour(push, line + 1, s(3)), GetSysColor(COLOR_BTNFACE)) << "the face";
    EXPECT_EQ(ScreenColour(grid[0][2], line + 1, s(3)), GetSysColor(COLOR_HIGHLIGHT)) << "pressed";
    EXPECT_EQ(ScreenColour(grid[0][3], 0, s(10)), GetSysColor(COLOR_BTNSHADOW)) << "disabled frame";
    // The last column of a frame two lines thick: with a line of 2 pixels that is x = 3, where a
    // plain push button would already show its face.
    EXPECT_EQ(ScreenColour(grid[1][0], 2 * line - 1, s(10)), GetSysColor(COLOR_WINDOWFRAME)) << "the default frame";
    int box = s(13);
    // The box stands at the left edge, centred in the row's height: before scaling, (17 - 13) / 2
    // = 2 units from the top. Adding line + 1 in both directions lands just inside its corner, and
    // half the box in both lands on the radio button's dot.
    int top = (s(17) - box) / 2;
    EXPECT_EQ(ScreenColour(grid[2][1], line + 1, top + line + 1), GetSysColor(COLOR_WINDOW)) << "an empty box";
    EXPECT_EQ(ScreenColour(grid[2][2], line + 1, top + line + 1), GetSysColor(COLOR_BTNFACE)) << "a pressed box";
    EXPECT_EQ(ScreenColour(grid[2][0], s(40), 1), GetSysColor(COLOR_STATIC)) << "the parent's background";
    EXPECT_EQ(ScreenColour(grid[3][0], box / 2, top + box / 2), GetSysColor(COLOR_WINDOWTEXT)) << "the radio's dot";
    EXPECT_EQ(ScreenColour(grid[4][2], s(10), s(10)), RGB(100, 20, 20)) << "the owner's pressed look";
    DestroyWindow(parent);
    headless::Stop();
}

// Each resolution runs as a test of its own, with its own start and stop of the backend and its
// own set of pictures.
INSTANTIATE_TEST_SUITE_P(Resolutions, ButtonLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
