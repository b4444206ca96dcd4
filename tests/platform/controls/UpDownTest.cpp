// The up-down control: stepping through ranges either way round, wrapping, the buddy's number kept
// in step and read back, the parent's say over each step, auto-repeat on the test clock, the
// buddy's arrow keys and placement, and its look.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* Parent = u"UpDownParent";
constexpr int UpDownId = 37;

// Text longer than 63 characters would be cut here; the numbers these tests show are far shorter.
// The zeroed buffer leaves an empty string if nothing is written.
std::u16string TextOf(HWND hwnd)
{
    char16_t buffer[64] = {};
    GetWindowText(hwnd, buffer, 64);
    return buffer;
}

// What the parent heard from the control, in order.
struct Heard {
    UINT message;
    // WM_NOTIFY: UDN_DELTAPOS's position and delta; WM_VSCROLL/WM_HSCROLL: request and position.
    int first;
    int second;
    // Compares message and both numbers, so a whole exchange can be checked with one EXPECT_EQ on
    // vectors and any extra, absent or reordered message fails it.
    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Heard; a failed comparison then prints message names instead of raw bytes.
void PrintTo(const Heard& heard, std::ostream* os)
{
    *os << "{" << (heard.message == WM_NOTIFY ? "DELTAPOS" : MessageName(heard.message)) << " " << heard.first << " "
        << heard.second << "}";
}

Heard Delta(int pos, int delta) { return Heard{WM_NOTIFY, pos, delta}; }
// Fixed to the vertical message. A UDS_HORZ control reports with WM_HSCROLL, so the horizontal
// test spells out its Heard values itself.
Heard Scroll(WORD request, int pos) { return Heard{WM_VSCROLL, request, pos}; }

class UpDownTest : public ::testing::Test {
protected:
    // The device screen is set before the headless backend starts, and the parent exists before
    // the hook is installed, so the hook compares against a real handle and the parent's own
    // creation messages are not recorded.
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        ASSERT_TRUE(InitCommonControls());
        parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        log.hook = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != parent)
                return std::nullopt;
            if (message == WM_NOTIFY) {
                auto* note = reinterpret_cast<NMUPDOWN*>(lParam);
                EXPECT_EQ(note->hdr.code, UDN_DELTAPOS);
                EXPECT_EQ(note->hdr.idFrom, static_cast<UINT_PTR>(UpDownId));
                heard.push_back(Delta(note->iPos, note->iDelta));
                // A nonzero answer to UDN_DELTAPOS forbids the step, zero allows it. The flag is
                // read at each notification, so a test can change its mind halfway.
                return refuse ? 1 : 0;
            }
            if (message == WM_VSCROLL || message == WM_HSCROLL) {
                EXPECT_EQ(reinterpret_cast<HWND>(lParam), updown) << "the control in lParam";
                // The position travels in 16 bits. Going through short brings the sign back: -11
                // arrives as 0xFFF5 and would otherwise be recorded as 65525.
                heard.push_back(Heard{message, LOWORD(wParam), static_cast<short>(HIWORD(wParam))});
            }
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        // Takes the up-down control and any buddy with it, as both are its children, while the
        // backend is still running.
        DestroyWindow(parent);
        headless::Stop();
    }

    // Call this before MakeUpDown when UDS_AUTOBUDDY is used, since the control adopts the sibling
    // that precedes it when it is created.
    HWND MakeBuddy(RECT at, DWORD style = 0)
    {
        return CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | style, at.left, at.top,
                              at.right - at.left, at.bottom - at.top, parent, nullptr, nullptr, nullptr);
    }
    // Remembers only the newest control, which the hook, the taps and GetPos32 then use. A test
    // that makes a second one destroys the first beforehand. The queue is drained so that the
    // control is laid out and painted before it is touched.
    HWND MakeUpDown(DWORD style, RECT at = RECT{200, 100, 240, 160})
    {
        updown = CreateWindowEx(0, UPDOWN_CLASS, u"", WS_CHILD | WS_VISIBLE | style, at.left, at.top, at.right - at.left,
                                at.bottom - at.top, parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(UpDownId)),
                                nullptr, nullptr);
        headless::PumpUntilIdle();
        return updown;
    }
    // The middle of an arrow on the screen.
    POINT ArrowPoint(bool up) const
    {
        // For a vertical control only: the upper half is the up arrow, the lower half the down
        // arrow. The default 40 by 60 control gives (20, 15) for up and (20, 45) for down, in
        // client coordinates before the conversion.
        RECT client{};
        GetClientRect(updown, &client);
        POINT p{client.right / 2, up ? client.bottom / 4 : client.bottom * 3 / 4};
        ClientToScreen(updown, &p);
        return p;
    }
    void TapArrow(bool up)
    {
        POINT p = ArrowPoint(up);
        headless::Tap(p.x, p.y);
    }
    // Hands over the record and leaves it empty, so the next check sees only what came after this
    // one.
    std::vector<Heard> TakeHeard() { return std::exchange(heard, {}); }
    // Passing nullptr asks for the position alone, without the flag that says whether the buddy's
    // text could be read.
    LRESULT GetPos32(BOOL* error) { return SendMessage(updown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)); }

    MessageLog log;
    // A class background may be a system colour index plus one cast to a brush handle, which is
    // what this value is.
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = nullptr;
    HWND updown = nullptr;
    bool refuse = false;
    std::vector<Heard> heard;
};

TEST_F(UpDownTest, ArrowsStepTowardsEitherEndAndWrapWhenAsked)
{
    // The delta is what the control announces, the expected value is where it ends up. They part
    // company at the ends: up from 10 in 0 to 10 announces +1, yet stays at 10, or lands on 0 with
    // UDS_WRAP.
    struct Row {
        const char* description;
        DWORD style;
        int lower;
        int upper;
        int start;
        bool up;
        int delta;
        int expected;
    };
    const Row rows[] = {
        {"up counts up", 0, 0, 10, 5, true, 1, 6},
        {"down counts down", 0, 0, 10, 5, false, -1, 4},
        {"up stops at the upper end", 0, 0, 10, 10, true, 1, 10},
        {"down stops at the lower end", 0, 0, 10, 0, false, -1, 0},
        {"a reversed range: up counts down", 0, 10, 0, 5, true, -1, 4},
        {"a reversed range: down counts up", 0, 10, 0, 5, false, 1, 6},
        {"a reversed range stops at its upper end", 0, 10, 0, 0, true, -1, 0},
        {"wrap past the upper end", UDS_WRAP, 0, 10, 10, true, 1, 0},
        {"wrap past the lower end", UDS_WRAP, 0, 10, 0, false, -1, 10},
        {"wrap in a reversed range", UDS_WRAP, 10, 0, 0, true, -1, 10},
        {"negative numbers", 0, -20, -10, -10, false, -1, -11},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        MakeUpDown(row.style);
        // The upper end goes in the low word and the lower end in the high word. The WORD casts
        // keep negative ends intact as 16-bit patterns, so -20 is sent as 0xFFEC and is not
        // smeared over the other word.
        SendMessage(updown, UDM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(row.upper), static_cast<WORD>(row.lower)));
        EXPECT_EQ(SendMessage(updown, UDM_GETRANGE, 0, 0), MAKELONG(static_cast<WORD>(row.upper), static_cast<WORD>(row.lower)));
        SendMessage(updown, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(row.start), 0));
        TapArrow(row.up);
        // One tap gives three messages in this order: the question with the position before the
        // step, the new position, then the end of scrolling on release. All three come even when
        // the range stops the step.
        EXPECT_EQ(TakeHeard(), (std::vector<Heard>{Delta(row.start, row.delta), Scroll(SB_THUMBPOSITION, row.expected),
                                                   Scroll(SB_ENDSCROLL, row.expected)}));
        // Only the low word holds the position; the cast restores the sign for the row that ends
        // at -11.
        EXPECT_EQ(static_cast<short>(LOWORD(SendMessage(updown, UDM_GETPOS, 0, 0))), row.expected);
        // Each row starts with a fresh control, and no earlier one is left lying under the same
        // tap point.
        DestroyWindow(updown);
    }
}

TEST_F(UpDownTest, HorizontalArrowsStepRightUpAndLeftDown)
{
    // This control is 80 wide and 30 high, so its arrows meet at x = 240: a tap at 270 hits the
    // right one and a tap at 210 the left one.
    MakeUpDown(UDS_HORZ, RECT{200, 100, 280, 130});
    SendMessage(updown, UDM_SETRANGE32, 0, 10);
    SendMessage(updown, UDM_SETPOS32, 0, 5);
    headless::Tap(270, 115);
    headless::Tap(210, 115);
    headless::Tap(210, 115);
    EXPECT_EQ(GetPos32(nullptr), 4);
    std::vector<Heard> all = TakeHeard();
    // Three taps of three messages each. The position goes 5, 6, 5, 4, so the first tap reports 6
    // and the very last message carries 4.
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all[0], Delta(5, 1));
    EXPECT_EQ(all[1], (Heard{WM_HSCROLL, SB_THUMBPOSITION, 6}));
    EXPECT_EQ(all[8], (Heard{WM_HSCROLL, SB_ENDSCROLL, 4}));
}

TEST_F(UpDownTest, RangesAndPositionsBeyondSixteenBits)
{
    MakeUpDown(0);
    // The low word is the upper end, 0, and the high word the lower end, 100. A new control
    // therefore has a reversed range, and its up arrow counts down until a test sets another
    // range.
    EXPECT_EQ(SendMessage(updown, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)) << "100 down to 0 to start with";
    // The lower end goes in wParam and the upper in lParam. The cast sign-extends -100000, which
    // the control gets back by narrowing to int.
    SendMessage(updown, UDM_SETRANGE32, static_cast<WPARAM>(-100000), 100000);
    int lower = 0, upper = 0;
    SendMessage(updown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(lower, -100000);
    EXPECT_EQ(upper, 100000);
    EXPECT_EQ(SendMessage(updown, UDM_SETPOS32, 0, 70000), 0) << "the previous position";
    EXPECT_EQ(GetPos32(nullptr), 70000);
    SendMessage(updown, UDM_SETPOS32, 0, 500000);
    EXPECT_EQ(GetPos32(nullptr), 100000) << "kept in the range";
    SendMessage(updown, UDM_SETRANGE32, 0, 10);
    EXPECT_EQ(GetPos32(nullptr), 10) << "a narrower range takes the position along";
}

TEST_F(UpDownTest, TheBuddyShowsThePositionAndIsReadBack)
{
    // Made first so that UDS_AUTOBUDDY has a preceding sibling to find.
    HWND buddy = MakeBuddy(RECT{100, 100, 200, 160});
    ASSERT_NE(buddy, nullptr);
    MakeUpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(updown, UDM_GETBUDDY, 0, 0)), buddy) << "the sibling made before";
    EXPECT_EQ(TextOf(buddy), u"0");
    SendMessage(updown, UDM_SETRANGE32, static_cast<WPARAM>(-5000), 5000);

    struct Shown {
        int pos;
        const char16_t* text;
    };
    // The values sit on both sides of the first thousands separator and of zero: 999 has no comma,
    // 1234 has one, and the sign stays in front of the first digit.
    for (const Shown& shown : {Shown{1234, u"1,234"}, Shown{-1500, u"-1,500"}, Shown{999, u"999"}, Shown{-7, u"-7"}}) {
        SendMessage(updown, UDM_SETPOS32, 0, shown.pos);
        EXPECT_EQ(TextOf(buddy), shown.text);
    }
    // The loop left the position at -7, and the range now runs upwards, so one step up gives -6.
    TapArrow(true);
    EXPECT_EQ(TextOf(buddy), u"-6");

    struct Typed {
        const char16_t* text;
        bool valid;
        int pos;
    };
    // The order of rows matters. Text that is refused leaves the last good position standing, so
    // every row after "+17" expects 17. The refusals include a number outside the range (9999),
    // misplaced commas, and a number too large for 32 bits.
    const Typed typed[] = {
        {u"42", true, 42},     {u" 1,234 ", true, 1234}, {u"-5", true, -5},   {u"+17", true, 17},
        {u"abc", false, 17},   {u"", false, 17},         {u"12a", false, 17}, {u"9999", false, 17},
        {u"-", false, 17},     {u",5", false, 17},       {u"5,", false, 17},  {u"99999999999", false, 17},
    };
    for (const Typed& row : typed) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(row.text)));
        SetWindowText(buddy, row.text);
        // Starts as TRUE so that a valid row passes only if the control really writes FALSE.
        BOOL error = TRUE;
        EXPECT_EQ(GetPos32(&error), row.pos);
        EXPECT_EQ(error, row.valid ? FALSE : TRUE);
        LRESULT packed = SendMessage(updown, UDM_GETPOS, 0, 0);
        EXPECT_EQ(static_cast<short>(LOWORD(packed)), row.pos);
        EXPECT_EQ(HIWORD(packed) != 0, !row.valid) << "the high word flags a buddy without a number";
    }
    // A step starts from the number typed.
    SetWindowText(buddy, u"250");
    // The last position read was 17, so 249 can only come from reading the typed 250 before
    // stepping.
    TapArrow(false);
    EXPECT_EQ(TextOf(buddy), u"249");

    // The edit outlives the first control and is adopted by the second, which writes the same kind
    // of number without separators.
    DestroyWindow(updown);
    MakeUpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_NOTHOUSANDS);
    SendMessage(updown, UDM_SETRANGE32, 0, 5000);
    SendMessage(updown, UDM_SETPOS32, 0, 4321);
    EXPECT_EQ(TextOf(buddy), u"4321");
}

TEST_F(UpDownTest, AParentThatRefusesKeepsThePosition)
{
    HWND buddy = MakeBuddy(RECT{100, 100, 200, 160});
    MakeUpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT);
    SendMessage(updown, UDM_SETRANGE32, 0, 10);
    SendMessage(updown, UDM_SETPOS32, 0, 3);
    // Set after the position, so that the tap is the only thing refused.
    refuse = true;
    TapArrow(true);
    // The refused step has no SB_THUMBPOSITION, but the release still ends the scrolling and
    // reports the unchanged 3.
    EXPECT_EQ(TakeHeard(), (std::vector<Heard>{Delta(3, 1), Scroll(SB_ENDSCROLL, 3)}));
    EXPECT_EQ(GetPos32(nullptr), 3);
    EXPECT_EQ(TextOf(buddy), u"3");
}

TEST_F(UpDownTest, AHeldArrowRepeatsOnTheClockWhileOverIt)
{
    MakeUpDown(0);
    SendMessage(updown, UDM_SETRANGE32, 0, 100);
    // Each step asks the parent exactly once, so counting the notifications counts the attempted
    // steps without emptying the record.
    auto steps = [&] { return static_cast<int>(std::count_if(heard.begin(), heard.end(), [](const Heard& h) { return h.message == WM_NOTIFY; })); };
    RECT client{};
    GetClientRect(updown, &client);
    LPARAM onUp = MAKELPARAM(static_cast<WORD>(client.right / 2), static_cast<WORD>(client.bottom / 4));
    // Forty pixels below the client area, so the pointer is off both arrows while the button stays
    // down.
    LPARAM away = MAKELPARAM(static_cast<WORD>(client.right / 2), static_cast<WORD>(client.bottom + 40));

    // The button messages are sent directly rather than tapped, because a tap would release at
    // once and the arrow has to stay held while the clock is moved.
    SendMessage(updown, WM_LBUTTONDOWN, MK_LBUTTON, onUp);
    EXPECT_EQ(steps(), 1) << "at once";
    headless::AdvanceTime(390ms);
    EXPECT_EQ(steps(), 1) << "a pause first";
    headless::AdvanceTime(320ms);
    EXPECT_EQ(steps(), 5) << "then every 100 ms: at 400, 500, 600 and 700";
    // Leaving the arrow only suspends the repeat: the hold is not over, so no SB_ENDSCROLL is due
    // and returning resumes the steps.
    SendMessage(updown, WM_MOUSEMOVE, MK_LBUTTON, away);
    headless::AdvanceTime(500ms);
    EXPECT_EQ(steps(), 5) << "held off the arrow";
    SendMessage(updown, WM_MOUSEMOVE, MK_LBUTTON, onUp);
    // A quarter of a second holds two repeats at 100 ms, which takes the count from 5 to 7 with no
    // new initial pause of 400 ms.
    headless::AdvanceTime(250ms);
    EXPECT_EQ(steps(), 7) << "back on it";
    SendMessage(updown, WM_LBUTTONUP, 0, onUp);
    headless::AdvanceTime(1000ms);
    EXPECT_EQ(steps(), 7) << "lifted";
    // Seven steps from 0, none of them refused, so count and position agree.
    EXPECT_EQ(GetPos32(nullptr), 7);
    EXPECT_EQ(heard.back(), Scroll(SB_ENDSCROLL, 7));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UpDownTest, AlignsToTheBuddyAndStepsWithItsArrowKeys)
{
    HWND buddy = MakeBuddy(RECT{100, 100, 300, 160});
    // The position and height given here are overridden by the alignment; only the width of 40
    // survives. The buddy's right edge stays at 300, so the control covers 260 to 300 and the
    // buddy shrinks to end at 260.
    MakeUpDown(UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS, RECT{0, 0, 40, 20});
    RECT own{}, other{};
    GetWindowRect(updown, &own);
    GetWindowRect(buddy, &other);
    EXPECT_EQ(Corners(own), (std::vector<LONG>{260, 100, 300, 160})) << "at the buddy's right edge, as tall";
    EXPECT_EQ(Corners(other), (std::vector<LONG>{100, 100, 260, 160})) << "the buddy gave up the room";

    SendMessage(updown, UDM_SETRANGE32, 0, 20);
    SendMessage(updown, UDM_SETPOS32, 0, 10);
    // The keys go to the edit, not to the control. UDS_ARROWKEYS makes the control hook the
    // buddy's window procedure to see them, and each key then runs the same three messages as a
    // tap.
    SetFocus(buddy);
    headless::PressKey(VK_UP);
    headless::PressKey(VK_UP);
    headless::PressKey(VK_DOWN);
    EXPECT_EQ(TextOf(buddy), u"11");
    EXPECT_EQ(TakeHeard(), (std::vector<Heard>{Delta(10, 1), Scroll(SB_THUMBPOSITION, 11), Scroll(SB_ENDSCROLL, 11),
                                               Delta(11, 1), Scroll(SB_THUMBPOSITION, 12), Scroll(SB_ENDSCROLL, 12),
                                               Delta(12, -1), Scroll(SB_THUMBPOSITION, 11), Scroll(SB_ENDSCROLL, 11)}));

    // Once the control is gone the buddy's keys are its own again.
    WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongPtr(buddy, GWLP_WNDPROC));
    DestroyWindow(updown);
    EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtr(buddy, GWLP_WNDPROC)), before) << "unhooked";
    // The edit still has the focus, so a hook left behind would turn this key into a step: the
    // text would change or the parent would hear of it.
    headless::PressKey(VK_UP);
    EXPECT_EQ(TextOf(buddy), u"11");
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(UpDownTest, EitherMayBeDestroyedFirst)
{
    HWND buddy = MakeBuddy(RECT{100, 100, 200, 160});
    MakeUpDown(UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ARROWKEYS);
    DestroyWindow(buddy);
    // The control has to forget a destroyed buddy, since any later step would otherwise write to a
    // dead window.
    EXPECT_EQ(SendMessage(updown, UDM_GETBUDDY, 0, 0), 0);
    TapArrow(false);
    EXPECT_EQ(GetPos32(nullptr), 1) << "from 100 down to 0, down steps towards 100";

    HWND second = MakeBuddy(RECT{100, 200, 200, 260});
    // The result is the previous buddy, none here because the first was destroyed. Attaching also
    // writes the current position to the new buddy at once, without waiting for a step.
    EXPECT_EQ(SendMessage(updown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(second), 0), 0);
    EXPECT_EQ(TextOf(second), u"1");
    DestroyWindow(updown);
    SetFocus(second);
    // With the control gone the key must not step the number; a surviving hook would make it 2 in
    // the default range.
    headless::PressKey(VK_DOWN);
    EXPECT_EQ(TextOf(second), u"1");
}

// Parameterised by the resolution in dots per inch, and sets up its own screen because UpDownTest
// is fixed at 192.
class UpDownLookTest : public ::testing::TestWithParam<int> {};

TEST_P(UpDownLookTest, NormalPressedAndDisabled)
{
    const int dpi = GetParam();
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    // Sizes below are written for the base resolution and scaled here, so the same layout serves
    // both parameters.
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    // As the Options dialog's font size: an edit 40 dialog units wide, the arrows 9 beside it.
    auto make = [&](int y) {
        // Created before its control so that it becomes the buddy; the control then moves to its
        // right edge and takes 16 of its 70 units of width.
        CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER, s(10), s(y), s(70), s(21),
                       parent, nullptr, nullptr, nullptr);
        HWND updown = CreateWindowEx(0, UPDOWN_CLASS, u"", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_SETBUDDYINT |
                                     UDS_ARROWKEYS, 0, 0, s(16), s(21), parent, nullptr, nullptr, nullptr);
        SendMessage(updown, UDM_SETRANGE32, 6, 72);
        SendMessage(updown, UDM_SETPOS32, 0, 10);
        return updown;
    };
    HWND normal = make(10);
    HWND pressed = make(40);
    HWND disabled = make(70);
    EnableWindow(disabled, FALSE);
    // The buddy is a sibling, not a child, and make returns only the control, so its handle is
    // asked for in order to grey it as well.
    EnableWindow(reinterpret_cast<HWND>(SendMessage(disabled, UDM_GETBUDDY, 0, 0)), FALSE);
    HWND horizontal = CreateWindowEx(0, UPDOWN_CLASS, u"", WS_CHILD | WS_VISIBLE | UDS_HORZ, s(10), s(100), s(32), s(16), parent,
                                     nullptr, nullptr, nullptr);
    headless::PumpUntilIdle();
    RECT client{};
    GetClientRect(pressed, &client);
    // No release follows until after the picture and the colour checks, so the up arrow is held
    // down while it is painted.
    SendMessage(pressed, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(client.right / 2), static_cast<WORD>(client.bottom / 4)));
    headless::PumpUntilIdle();

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    // The resolution is part of the name, so the two runs do not overwrite each other's picture.
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("updown_" + std::to_string(dpi) + "dpi.png")).string()));

    // The pressed arrow is drawn sunk: its top-left edge dark where the raised one is light.
    auto colour = [](HWND hwnd, int x, int y) {
        // The screenshot is indexed by screen position, so client coordinates are converted first.
        // The queue must have been drained before, or the pixel could predate the painting.
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return gdi::ColorRefFromPixel(headless::Screen().At(p.x, p.y));
    };
    // Column 0 at a quarter of the height is the left edge of the up arrow, at three quarters that
    // of the down arrow. Both controls are the same size, so one client rectangle serves for both.
    EXPECT_NE(colour(pressed, 0, client.bottom / 4), colour(normal, 0, client.bottom / 4));
    EXPECT_EQ(colour(normal, 0, client.bottom * 3 / 4), colour(pressed, 0, client.bottom * 3 / 4)) << "the other arrow is not";
    // Ends the hold before the windows go, so that no repeat or mouse capture is still under way.
    SendMessage(pressed, WM_LBUTTONUP, 0, 0);
    (void)horizontal;
    DestroyWindow(parent);
    headless::Stop();
}

INSTANTIATE_TEST_SUITE_P(Resolutions, UpDownLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
