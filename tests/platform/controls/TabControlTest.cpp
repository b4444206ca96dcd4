// The tab control: selection by stylus and keys and what the parent is asked and told, the display
// area, the tabs as data, scrolling a row too wide for the control, fonts, and its look.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace user_test {
namespace {

using namespace win;

constexpr const char16_t* Parent = u"TabParent";
// Passed as the child's menu handle, which for a child window is its identifier. It comes back as
// idFrom in each WM_NOTIFY, where the fixture's hook checks it.
constexpr int TabId = 22;
// The tests count on six labels in this order: index 4 is "DCC", 5 is the last valid index and 6
// the first invalid one.
const char16_t* const OptionPages[] = {u"Server", u"Display", u"Format", u"Ident", u"DCC", u"About"};

// Returns the control's answer, the index the tab landed at, which differs from the one asked for
// when that is past the end. The cast is there because TCITEM has a non-const text pointer.
LRESULT Insert(HWND tabs, int index, const char16_t* text, LPARAM param)
{
    TCITEM item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char16_t*>(text);
    item.lParam = param;
    return SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

// The rectangle is given by its edges in the parent's client coordinates and turned into a size
// here: {10, 20, 410, 520} makes a control 400 wide and 500 high. Controls made here share TabId,
// so the hook's identifier check holds for the extra ones a test makes too.
HWND MakeTabs(HWND parent, DWORD style, RECT at)
{
    HWND tabs = CreateWindowEx(0, WC_TABCONTROL, u"", WS_CHILD | WS_VISIBLE | style, at.left, at.top, at.right - at.left,
                               at.bottom - at.top, parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(TabId)),
                               nullptr, nullptr);
    // A tab's data is 100 plus its index at creation, so "DCC" carries 104. The data moves with
    // the tab when others are inserted before it.
    for (int i = 0; i < 6; ++i)
        Insert(tabs, i, OptionPages[i], 100 + i);
    return tabs;
}

// Gives a marker text when the control refuses the index, so that a missing tab can't be mistaken
// for one with an empty label. The buffer's 32 characters include the terminating zero.
std::u16string TextOf(HWND tabs, int index)
{
    char16_t buffer[32] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 32;
    if (!SendMessage(tabs, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
        return u"<failed>";
    return buffer;
}

// The message's result is not checked, so call this with an index that exists; a failed read could
// look like data of 0.
LPARAM ParamOf(HWND tabs, int index)
{
    TCITEM item{};
    item.mask = TCIF_PARAM;
    SendMessage(tabs, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

// The rectangle is in the control's client coordinates. In a scrolled row it can lie left of 0 or
// beyond the right edge.
RECT ItemRect(HWND tabs, int index)
{
    RECT r{};
    SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// A notification as the parent saw it, with the selection at that moment.
struct Note {
    UINT code;
    // Read while the notification is being handled: TCN_SELCHANGING therefore shows the old
    // selection and TCN_SELCHANGE the new one.
    LRESULT selection;
    // Lets EXPECT_EQ compare whole vectors of notes, which checks their number and order as well
    // as their contents.
    bool operator==(const Note&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stay in the same namespace as Note.
void PrintTo(const Note& note, std::ostream* os)
{
    *os << "{" << (note.code == TCN_SELCHANGING ? "SELCHANGING" : note.code == TCN_SELCHANGE ? "SELCHANGE" : "other")
        << " sel " << note.selection << "}";
}

class TabControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        ASSERT_TRUE(InitCommonControls());
        parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        // Set before the tabs are made, so a notification sent while they are being inserted would
        // land in the notes and upset the tests that expect an exact list.
        log.hook = [this](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (message != WM_NOTIFY)
                return std::nullopt;
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            EXPECT_EQ(header->idFrom, static_cast<UINT_PTR>(TabId));
            // Asks the sender rather than the tabs member, which is not assigned until MakeTabs
            // returns and is not the control under test where a test makes its own.
            notes.push_back(Note{header->code, SendMessage(header->hwndFrom, TCM_GETCURSEL, 0, 0)});
            // TRUE in answer to TCN_SELCHANGING forbids the change. The flag is read at each
            // notification, so a test can set it at any time after SetUp.
            return header->code == TCN_SELCHANGING && refuse ? TRUE : FALSE;
        };
        tabs = MakeTabs(parent, TCS_BOTTOM | WS_TABSTOP, RECT{0, 0, 480, 600});
        headless::PumpUntilIdle();
    }
    void TearDown() override
    {
        // Destroying the parent takes its child controls along, including those a test made and
        // left. It happens while the backend still runs and before the fixture's log and window
        // class go.
        DestroyWindow(parent);
        headless::Stop();
    }

    // Taps the middle of the tab. The item rectangle is in client coordinates and the tap takes
    // screen ones, hence the conversion; the tab has to be in sight.
    void TapTab(int index)
    {
        RECT r = ItemRect(tabs, index);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tabs, &p);
        headless::Tap(p.x, p.y);
    }
    // Hands over the notes and leaves the list empty, so the next call returns just what came in
    // between.
    std::vector<Note> TakeNotes() { return std::exchange(notes, {}); }

    MessageLog log;
    // A class brush may be a system colour index plus one. The painting test relies on this colour
    // showing through the display area.
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1))};
    HWND parent = nullptr;
    HWND tabs = nullptr;
    bool refuse = false;
    std::vector<Note> notes;
};

TEST_F(TabControlTest, TapsAndKeysAskThenTellTheParent)
{
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0) << "the first tab inserted is selected";
    struct Row {
        const char* description;
        std::function<void()> act;
        LRESULT selection;
        std::vector<Note> notes;
    };
    const std::vector<Note> none;
    // The rows run in order and each starts from the selection the one before left: 0, 2, 2, 3, 2,
    // 5, 5, 0, 0, 4. The first tap also gives the control the focus the key rows need, so rows
    // can't be moved or dropped on their own.
    const Row rows[] = {
        {"tap on another tab", [&] { TapTab(2); }, 2, {{TCN_SELCHANGING, 0}, {TCN_SELCHANGE, 2}}},
        {"tap on the selected tab", [&] { TapTab(2); }, 2, none},
        {"Right", [] { headless::PressKey(VK_RIGHT); }, 3, {{TCN_SELCHANGING, 2}, {TCN_SELCHANGE, 3}}},
        {"Left", [] { headless::PressKey(VK_LEFT); }, 2, {{TCN_SELCHANGING, 3}, {TCN_SELCHANGE, 2}}},
        {"End", [] { headless::PressKey(VK_END); }, 5, {{TCN_SELCHANGING, 2}, {TCN_SELCHANGE, 5}}},
        {"Right on the last tab", [] { headless::PressKey(VK_RIGHT); }, 5, none},
        {"Home", [] { headless::PressKey(VK_HOME); }, 0, {{TCN_SELCHANGING, 5}, {TCN_SELCHANGE, 0}}},
        {"Left on the first tab", [] { headless::PressKey(VK_LEFT); }, 0, none},
        {"TCM_SETCURFOCUS, as the person", [&] { SendMessage(tabs, TCM_SETCURFOCUS, 4, 0); }, 4,
         {{TCN_SELCHANGING, 0}, {TCN_SELCHANGE, 4}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        row.act();
        EXPECT_EQ(TakeNotes(), row.notes);
        EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), row.selection);
        EXPECT_EQ(GetFocus(), tabs) << "a tap gives the control the focus, where the keys then go";
    }
}

// A tap, a key and TCM_SETCURFOCUS each have to ask first. Three refusals leave three
// TCN_SELCHANGING notes, all with selection 0, and no TCN_SELCHANGE.
TEST_F(TabControlTest, AParentThatRefusesKeepsTheSelection)
{
    refuse = true;
    TapTab(3);
    headless::PressKey(VK_RIGHT);
    SendMessage(tabs, TCM_SETCURFOCUS, 2, 0);
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{TCN_SELCHANGING, 0}, {TCN_SELCHANGING, 0}, {TCN_SELCHANGING, 0}}));
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
}

TEST_F(TabControlTest, SetCurSelChangesTheSelectionSilently)
{
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 4, 0), 0) << "the previous selection";
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 6, 0), -1) << "out of range";
    // As an unsigned WPARAM this is a huge number. It is refused like 6 is, and the selection
    // stays at 4 rather than being cleared.
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, static_cast<WPARAM>(-1), 0), -1);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 4);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURFOCUS, 0, 0), 4);
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(TabControlTest, AdjustRectLeavesTheRowOutAndRoundTrips)
{
    // DWORD{0} gives both list elements one type, without which the loop's initializer list could
    // not be deduced.
    for (DWORD side : {TCS_BOTTOM, DWORD{0}}) {
        SCOPED_TRACE(side ? "tabs along the bottom" : "tabs along the top");
        HWND control = MakeTabs(parent, side, RECT{10, 20, 410, 520});
        RECT window{};
        GetWindowRect(control, &window);
        RECT display = window;
        // FALSE turns a window rectangle into its display area and TRUE goes the other way. The
        // control sits away from the screen's corner here, so the sums must hold for a rectangle
        // that doesn't start at 0, 0.
        SendMessage(control, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
        RECT back = display;
        SendMessage(control, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&back));
        EXPECT_EQ(Corners(back), Corners(window));

        // In client coordinates: the display area is inside the control and clear of every tab.
        RECT client{};
        GetClientRect(control, &client);
        // The client rectangle starts at 0, 0 and is 400 by 500, which is where the limits below
        // come from.
        SendMessage(control, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&client));
        RECT tab = ItemRect(control, 0);
        EXPECT_GT(client.left, 0);
        EXPECT_LT(client.right, 400);
        if (side == TCS_BOTTOM) {
            EXPECT_GT(client.top, 0);
            EXPECT_LE(client.bottom, tab.top);
            EXPECT_GT(tab.top, 400) << "the row runs along the bottom";
            EXPECT_LE(tab.bottom, 500);
        } else {
            EXPECT_GE(client.top, tab.bottom);
            EXPECT_LT(client.bottom, 500);
            EXPECT_GE(tab.top, 0) << "the row runs along the top";
            EXPECT_LT(tab.bottom, 100);
        }
        // More than 400 of the 500 pixels must be left, so the row and frame together take less
        // than 100.
        EXPECT_GT(client.bottom - client.top, 400) << "only the row and the frame are taken";
        DestroyWindow(control);
    }
}

TEST_F(TabControlTest, TabsKeepTheirTextAndData)
{
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 6);
    EXPECT_EQ(TextOf(tabs, 4), u"DCC");
    EXPECT_EQ(ParamOf(tabs, 4), 104);

    // Selects "Format" at 2. The insertion at 1 then pushes it to 3, and the index has to follow
    // the tab.
    SendMessage(tabs, TCM_SETCURSEL, 2, 0);
    EXPECT_EQ(Insert(tabs, 1, u"Colors", 7), 1);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 3) << "the selected tab stays selected";
    // There are seven tabs by now, so the new one lands at 7. That makes 8 the first invalid index
    // for the TCM_SETITEM and TCM_GETITEM checks that follow.
    EXPECT_EQ(Insert(tabs, 99, u"Last", 8), 7) << "past the end appends";
    EXPECT_EQ(TextOf(tabs, 7), u"Last");

    TCITEM change{};
    change.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
    change.pszText = const_cast<char16_t*>(u"Logging");
    change.lParam = 55;
    change.iImage = 3;
    EXPECT_TRUE(SendMessage(tabs, TCM_SETITEM, 0, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(TextOf(tabs, 0), u"Logging");
    EXPECT_EQ(ParamOf(tabs, 0), 55);
    EXPECT_FALSE(SendMessage(tabs, TCM_SETITEM, 8, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(TextOf(tabs, 8), u"<failed>");

    // A short buffer gets what fits and its terminating zero.
    char16_t shortBuffer[4] = {u'x', u'x', u'x', u'x'};
    // The buffer starts full of x, so the zero after "Log" must have been written by the control;
    // the four characters allowed include it.
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = shortBuffer;
    item.cchTextMax = 4;
    SendMessage(tabs, TCM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(shortBuffer), u"Log");

    // The selection was at 3 and moves down to 2 with its tab. Deleting index 2 next removes the
    // selected tab itself, and no neighbour takes over the selection.
    EXPECT_TRUE(SendMessage(tabs, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2) << "a tab before the selection went";
    EXPECT_TRUE(SendMessage(tabs, TCM_DELETEITEM, 2, 0));
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), -1) << "the selected tab went";
    // Eight tabs less two leaves indices 0 to 5, so 6 is refused and the count stays at six.
    EXPECT_FALSE(SendMessage(tabs, TCM_DELETEITEM, 6, 0));
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 6);
    EXPECT_TRUE(SendMessage(tabs, TCM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), -1);
    // Neither the insertions and deletions nor the selection changes they cause notify the parent.
    EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(TabControlTest, HitTestFindsTheTabUnderAPoint)
{
    for (int i = 0; i < 6; ++i) {
        RECT r = ItemRect(tabs, i);
        EXPECT_LT(r.right, 480) << "all six fit on a 480-pixel screen";
        TCHITTESTINFO hit{POINT{(r.left + r.right) / 2, r.bottom - 2}, 0};
        EXPECT_EQ(SendMessage(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), i);
        EXPECT_EQ(hit.flags & TCHT_ONITEM, TCHT_ONITEMLABEL);
    }
    // The row runs along the bottom of a control 600 high, so y = 100 falls in the display area,
    // where there is no tab.
    TCHITTESTINFO above{POINT{20, 100}, 0};
    EXPECT_EQ(SendMessage(tabs, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&above)), -1);
    EXPECT_EQ(above.flags, TCHT_NOWHERE);
}

TEST_F(TabControlTest, ARowTooWideScrollsWithArrows)
{
    // The fixture's control covers the same corner of the parent and would share the pixels tapped
    // below.
    DestroyWindow(tabs);
    HWND narrow = MakeTabs(parent, TCS_BOTTOM, RECT{0, 0, 200, 200});
    headless::PumpUntilIdle();
    RECT last = ItemRect(narrow, 5);
    EXPECT_GT(last.right, 200) << "the last tab starts out of sight";
    SendMessage(narrow, TCM_SETCURSEL, 5, 0);
    last = ItemRect(narrow, 5);
    RECT first = ItemRect(narrow, 0);
    EXPECT_LT(first.left, 0) << "the row scrolled";
    // The two arrows are taken as squares as high as the row, side by side at the right end. With
    // a row 40 high they take 80 pixels: the left one is centred at 200 - 60 = 140 and the right
    // one at 200 - 20 = 180.
    int arrows = 2 * (last.bottom - last.top);
    EXPECT_LE(last.right, 200 - arrows) << "the selected tab is shown, clear of the arrows";

    // The arrows themselves are no tab; the left one scrolls back one tab per tap.
    TCHITTESTINFO onArrow{POINT{200 - arrows / 4, (last.top + last.bottom) / 2}, 0};
    EXPECT_EQ(SendMessage(narrow, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&onArrow)), -1);
    POINT leftArrow{200 - arrows * 3 / 4, (last.top + last.bottom) / 2};
    ClientToScreen(narrow, &leftArrow);
    // With one tab per tap, five taps at most bring the first of six tabs back; the sixth shows
    // that the row stops there.
    for (int i = 0; i < 6; ++i)
        headless::Tap(leftArrow.x, leftArrow.y);
    // The first and last tabs must have moved by the same distance, so the row scrolls as a whole.
    EXPECT_EQ(ItemRect(narrow, 0).left, first.left + (ItemRect(narrow, 5).left - last.left));
    EXPECT_GT(ItemRect(narrow, 0).left, 0) << "back at the start, and no further";
    EXPECT_EQ(SendMessage(narrow, TCM_GETCURSEL, 0, 0), 5) << "scrolling does not select";
    // Checked before the key press below, which does change the selection as a person would and so
    // notifies the parent.
    EXPECT_TRUE(TakeNotes().empty());

    // Keys bring the selected tab into view again.
    SetFocus(narrow);
    headless::PressKey(VK_LEFT);
    EXPECT_EQ(SendMessage(narrow, TCM_GETCURSEL, 0, 0), 4);
    EXPECT_LE(ItemRect(narrow, 4).right, 200 - arrows);
    EXPECT_GE(ItemRect(narrow, 4).left, 0);
}

TEST_F(TabControlTest, TheFontSetSizesTheTabs)
{
    EXPECT_EQ(SendMessage(tabs, WM_GETFONT, 0, 0), 0) << "none given: the dialog font";
    RECT before = ItemRect(tabs, 1);
    // A negative height asks for a character height rather than a cell height, scaled here to the
    // screen's density.
    HFONT big = CreateFont(-controls::ScaleToScreen(20), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
    SendMessage(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(tabs, WM_GETFONT, 0, 0)), big);
    RECT after = ItemRect(tabs, 1);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
    headless::PumpUntilIdle();
    // A font deleted by its owner is not painted with.
    DeleteObject(big);
    InvalidateRect(tabs, nullptr, FALSE);
    EXPECT_TRUE(headless::PumpUntilIdle());
}

TEST_F(TabControlTest, PaintsTheRowAndFrameButNotTheDisplayArea)
{
    SetFocus(tabs);
    headless::PumpUntilIdle();
    RECT display{};
    GetClientRect(tabs, &display);
    SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    // Takes screen coordinates. The parent and the control both start at 0, 0 on the screen, so
    // client coordinates can be passed unchanged.
    auto at = [](int x, int y) { return gdi::ColorRefFromPixel(headless::Screen().At(x, y)); };
    EXPECT_EQ(at((display.left + display.right) / 2, (display.top + display.bottom) / 2), GetSysColor(COLOR_WINDOW))
        << "the parent's background shows through the display area";
    EXPECT_EQ(at(0, 300), GetSysColor(COLOR_3DLIGHT)) << "the frame's outer edge";
    RECT last = ItemRect(tabs, 5);
    EXPECT_EQ(at(last.right + 10, last.top + 5), GetSysColor(COLOR_BTNFACE)) << "the row beyond the tabs";
    RECT selected = ItemRect(tabs, 0);
    // One pixel above the tab lies the frame's edge along the display area. It is left open over
    // the selected tab and drawn over the others, which the check on tab 2 confirms.
    EXPECT_EQ(at((selected.left + selected.right) / 2, selected.top - 1), GetSysColor(COLOR_BTNFACE))
        << "the selected tab joins the display area over the frame";
    RECT other = ItemRect(tabs, 2);
    EXPECT_NE(at((other.left + other.right) / 2, other.top - 1), GetSysColor(COLOR_BTNFACE)) << "the others do not";
}

// The parameter is the screen's density in dots per inch. Without the fixture above, the test
// starts and stops the backend itself.
class TabControlLookTest : public ::testing::TestWithParam<int> {};

TEST_P(TabControlLookTest, OptionsTabsAlongTheBottom)
{
    const int dpi = GetParam();
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    // Heights and offsets go through this, but the full width stays at 480 pixels, so at the
    // higher density larger tabs have to fit the same width.
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    // The Options dialog's: the whole width of the screen, the second page selected, focused.
    HWND focused = MakeTabs(parent, TCS_BOTTOM | WS_TABSTOP, RECT{0, 0, 480, s(120)});
    SendMessage(focused, TCM_SETCURSEL, 1, 0);
    SetFocus(focused);
    // The four controls are stacked with gaps of 6 units between them, so that none covers another
    // in the screenshot.
    HWND disabled = MakeTabs(parent, TCS_BOTTOM, RECT{0, s(126), 480, s(180)});
    SendMessage(disabled, TCM_SETCURSEL, 3, 0);
    EnableWindow(disabled, FALSE);
    // Too narrow for six tabs, with a late one selected, so that the picture shows a scrolled row
    // with its arrows.
    HWND scrolled = MakeTabs(parent, TCS_BOTTOM, RECT{s(4), s(186), s(160), s(240)});
    SendMessage(scrolled, TCM_SETCURSEL, 4, 0);
    HWND top = MakeTabs(parent, 0, RECT{0, s(246), 480, s(310)});
    headless::PumpUntilIdle();

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    // The density is part of the name, as in tabcontrol_192dpi.png, so one run doesn't overwrite
    // the other's picture. The check is that the file was saved; the picture is not compared with
    // anything.
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("tabcontrol_" + std::to_string(dpi) + "dpi.png")).string()));

    for (int i = 0; i < 6; ++i) {
        RECT r = ItemRect(focused, i);
        EXPECT_LE(r.right, 480) << "every tab in sight on the 480-pixel screen";
    }
    (void)top;
    (void)scrolled;
    DestroyWindow(parent);
    headless::Stop();
}

INSTANTIATE_TEST_SUITE_P(Resolutions, TabControlLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
