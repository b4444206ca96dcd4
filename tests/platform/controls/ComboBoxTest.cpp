// The combo box: its items by messages, the drop-down list worked by stylus and keys, what the
// parent is told, where the list opens, the edit field of a drop-down combo box, and its look.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* Parent = u"ComboParent";
// The fixture's hook counts only WM_COMMAND messages with this identifier, so other controls on
// the parent do not mix into the notes.
constexpr int ComboId = 9;

std::u16string WindowText(HWND hwnd)
{
    // Room for 127 characters and the terminator. It starts as zeros, so an answer that writes
    // nothing reads as an empty string.
    char16_t buffer[128] = {};
    SendMessage(hwnd, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::u16string ItemText(HWND combo, int index)
{
    // CB_ERR is negative, so the length stays signed until it has been checked. An index out of
    // range then gives a text that no item has, which makes a failed comparison easy to read.
    auto length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return u"<CB_ERR>";
    // CB_GETLBTEXT writes a terminator after the text, so the buffer needs one character more than
    // the length. The resize below takes it off again.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Returns the index the item ended up at, which in a combo box with CBS_SORT is its sorted place
// rather than the end.
LRESULT Add(HWND combo, const char16_t* text) { return SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

// The dropped-down list: the one list box among the top-level windows that is showing.
HWND ShownList()
{
    HWND found = nullptr;
    // EnumWindows takes a plain function pointer, so the lambda captures nothing and the address
    // of the result travels through lParam. Only top-level windows are visited, so a list box that
    // is a child does not count. The result stays null when no list is showing.
    EnumWindows(
        [](HWND hwnd, LPARAM found) -> BOOL {
            char16_t name[16] = {};
            GetClassName(hwnd, name, 16);
            if (std::u16string(name) == WC_LISTBOX && IsWindowVisible(hwnd))
                *reinterpret_cast<HWND*>(found) = hwnd;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class ComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        ASSERT_TRUE(InitCommonControls());
        parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        // Keeps the notification codes in the order they arrive and answers nothing itself. The
        // order matters, since the tests compare whole sequences.
        log.hook = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_COMMAND && LOWORD(wParam) == ComboId)
                notes.push_back(HIWORD(wParam));
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        headless::Stop();
    }

    // The rectangle covers the box and the dropped list together; the box itself comes out much
    // lower. The five names are added in the order written here, so indexes match that order
    // unless CBS_SORT is given.
    HWND MakeCombo(DWORD style, RECT at = RECT{20, 20, 300, 300})
    {
        HWND combo = CreateWindowEx(0, WC_COMBOBOX, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | style, at.left, at.top,
                                    at.right - at.left, at.bottom - at.top, parent,
                                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(ComboId)), nullptr, nullptr);
        for (const char16_t* network : {u"Undernet", u"efnet", u"DALnet", u"IRCnet", u"QuakeNet"})
            Add(combo, network);
        headless::PumpUntilIdle();
        // Each test starts with no notes, whatever creating and filling the combo box brought.
        notes.clear();
        return combo;
    }

    POINT BoxCentre(HWND combo)
    {
        RECT r{};
        // The window is just the closed box, already in screen coordinates, so this centre does
        // not fall in the list area below it.
        GetWindowRect(combo, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void TapBox(HWND combo)
    {
        POINT p = BoxCentre(combo);
        headless::Tap(p.x, p.y);
    }
    void TapButton(HWND combo)
    {
        RECT r{};
        GetWindowRect(combo, &r);
        // Half a scroll bar's width in from the right edge, and one pixel more, which lands on the
        // button rather than in the edit field.
        headless::Tap(r.right - GetSystemMetrics(SM_CXVSCROLL) / 2 - 1, (r.top + r.bottom) / 2);
    }
    // Taps a row of the open list.
    void TapListItem(int index)
    {
        HWND list = ShownList();
        // Ends this helper only; the calling test goes on and fails at its own checks.
        ASSERT_NE(list, nullptr);
        RECT r{};
        // The row's rectangle is in the list's client coordinates, hence the conversion below. The
        // row has to be scrolled into view for the tap to land on it.
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        headless::Tap(p.x, p.y);
    }

    std::vector<WORD> TakeNotes()
    {
        // A moved-from vector is valid but its contents are unspecified, so it is cleared before
        // it collects again.
        std::vector<WORD> taken = std::move(notes);
        notes.clear();
        return taken;
    }
    bool Dropped(HWND combo) { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != FALSE; }

    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = nullptr;
    std::vector<WORD> notes;
};

TEST_F(ComboBoxTest, KeepsItemsSortedAndFindsThemWithoutRegardToCase)
{
    // The sort ignores case as well. By character codes efnet would come last, after all the names
    // that start with a capital; here it is second.
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT);
    std::vector<std::u16string> order;
    for (int i = 0; i < SendMessage(combo, CB_GETCOUNT, 0, 0); ++i)
        order.push_back(ItemText(combo, i));
    EXPECT_EQ(order, (std::vector<std::u16string>{u"DALnet", u"efnet", u"IRCnet", u"QuakeNet", u"Undernet"}));

    struct Case {
        const char* description;
        UINT message;
        WPARAM wParam;
        const char16_t* text;
        LRESULT result;
    };
    // For the searches wParam is the item before the first one tried, and -1 starts at the top.
    // Starting after 3, EFNET is compared with item 4, then 0, then found at 1. Indexes run from 0
    // to 4, so 5 and 7 name no item.
    const Case cases[] = {
        {"exact, other case", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"dalNET", 0},
        {"exact is not a prefix", CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"dal", CB_ERR},
        {"exact goes round", CB_FINDSTRINGEXACT, 3, u"EFNET", 1},
        {"prefix", CB_FINDSTRING, static_cast<WPARAM>(-1), u"irc", 2},
        {"prefix not there", CB_FINDSTRING, static_cast<WPARAM>(-1), u"freenode", CB_ERR},
        {"select by prefix", CB_SELECTSTRING, static_cast<WPARAM>(-1), u"quake", 3},
        {"a text of no item", CB_GETLBTEXTLEN, 5, nullptr, CB_ERR},
        {"no edit field to limit", CB_LIMITTEXT, 10, nullptr, CB_ERR},
        {"no edit field selection", CB_GETEDITSEL, 0, nullptr, CB_ERR},
        {"data of no item", CB_GETITEMDATA, 5, nullptr, CB_ERR},
        {"select no item", CB_SETCURSEL, 7, nullptr, CB_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(SendMessage(combo, c.message, c.wParam, reinterpret_cast<LPARAM>(c.text)), c.result);
    }
    // CB_SETCURSEL with 7, later in the table, failed without touching the selection.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 3) << "left by CB_SELECTSTRING";
    EXPECT_EQ(WindowText(combo), u"QuakeNet");
    EXPECT_EQ(SendMessage(combo, WM_GETTEXTLENGTH, 0, 0), 8);

    // A drop-down list shows only its items: setting its text selects the one with that text.
    EXPECT_EQ(SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ircnet")), TRUE);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    // A text that matches no item is refused and the selection stays at 2.
    EXPECT_EQ(SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"nowhere")), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    // Clearing the selection answers CB_ERR although it does its work, so the empty text on the
    // next line is what shows that it succeeded.
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(WindowText(combo), u"");
    EXPECT_EQ(TakeNotes(), std::vector<WORD>{}) << "messages from the program are not told back";
}

TEST_F(ComboBoxTest, ItemDataFollowsItemsAndResetEmptiesAll)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT);
    for (int i = 0; i < 5; ++i)
        SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), 100 + i); // DALnet 100 ... Undernet 104
    // Selects Undernet, the last of the five, to see whether the selection follows the item
    // through the changes below.
    SendMessage(combo, CB_SETCURSEL, 4, 0);
    // Sorts to the front and pushes the others down by one. CB_INSERTSTRING next ignores the
    // sorting and places its item at 2, between DALnet and efnet, so index 1 is DALnet when it is
    // deleted.
    EXPECT_EQ(Add(combo, u"Abjects"), 0);
    EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(u"zz-last-but-placed")), 2);
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 1, 0), 6) << "DALnet gone, six left";
    // Looks the item up by its text each time, because the indexes have moved. The list is no
    // longer in sorted order, so the search must not depend on it.
    auto dataOf = [&](const char16_t* text) {
        auto index = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
        return SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    };
    EXPECT_EQ(dataOf(u"efnet"), 101);
    EXPECT_EQ(dataOf(u"undernet"), 104);
    // An item added without data starts at 0.
    EXPECT_EQ(dataOf(u"abjects"), 0);
    // The items are now Abjects, zz-last-but-placed, efnet, IRCnet, QuakeNet and Undernet, so the
    // selection has moved from 4 to 5 together with its item.
    EXPECT_EQ(ItemText(combo, static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0))), u"Undernet");

    EXPECT_EQ(SendMessage(combo, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(WindowText(combo), u"");
}

TEST_F(ComboBoxTest, KeepsTheHeightOfItsBoxAndGivesTheRestToTheList)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST, RECT{20, 20, 300, 320});
    RECT box{};
    GetWindowRect(combo, &box);
    EXPECT_LT(box.bottom - box.top, 100);
    // -1 asks for the height of the selection field instead of a list row. The box is taller than
    // that because of what surrounds the field.
    EXPECT_GT(box.bottom - box.top, SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    RECT dropped{};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The rectangle with the list dropped is the one the combo box was created with, 300 high,
    // although the box keeps only a part of it.
    EXPECT_EQ(Corners(dropped), (std::vector<LONG>{20, 20, 300, 320}));
    RECT client{};
    GetClientRect(combo, &client);
    // 300 - 20, the full width of the window, so no part of it is taken by a scroll bar.
    EXPECT_EQ(client.right, 280) << "WS_VSCROLL is the list's, not a strip beside the box";

    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = ShownList();
    ASSERT_NE(list, nullptr);
    RECT shown{};
    GetWindowRect(list, &shown);
    EXPECT_EQ(shown.top, box.bottom) << "below the box";
    EXPECT_EQ(shown.left, box.left);
    EXPECT_EQ(shown.right, box.right);
    EXPECT_LE(shown.bottom, 320) << "five items fit in what the combo box was made with";
    // For a pop-up window GetParent gives the owner, which is the combo box's parent and not the
    // combo box.
    EXPECT_EQ(GetParent(list), parent) << "a pop-up owned by the window";
    EXPECT_EQ(TakeNotes(), std::vector<WORD>{CBN_DROPDOWN});
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(ShownList(), nullptr);
    EXPECT_EQ(TakeNotes(), std::vector<WORD>{CBN_CLOSEUP});
}

TEST_F(ComboBoxTest, OpensAboveTheBoxWhenThereIsNoRoomBelow)
{
    // The screen is 640 high and the box starts at 560, so a list reaching down to 860 would leave
    // it. Its bottom edge has to meet the top of the box instead.
    HWND combo = MakeCombo(CBS_DROPDOWNLIST, RECT{20, 560, 300, 860});
    RECT box{};
    GetWindowRect(combo, &box);
    TapBox(combo);
    HWND list = ShownList();
    ASSERT_NE(list, nullptr);
    RECT shown{};
    GetWindowRect(list, &shown);
    EXPECT_EQ(shown.bottom, box.top);
    EXPECT_GT(shown.bottom - shown.top, 0);
}

TEST_F(ComboBoxTest, TheStylusPicksAnItemOrCancelsOutside)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT);
    // Chosen by message, so it leaves no note, and picking item 2 later is a real change.
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    log.Take();
    TapBox(combo);
    EXPECT_TRUE(Dropped(combo));
    EXPECT_EQ(GetFocus(), combo);
    // The tap gives the combo box the focus first and opens the list second, and the parent hears
    // of both in that order.
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN}));

    TapListItem(2);
    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(ShownList(), nullptr);
    // The change comes first, then the acceptance, then the closing. Without a change the first is
    // left out, as the next tap shows.
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(WindowText(combo), u"IRCnet");

    // Picking the item already chosen ends with no change.
    TapBox(combo);
    TapListItem(2);
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDOK, CBN_CLOSEUP}));

    // Outside: the list closes, the choice stands, and the press goes no further.
    TapBox(combo);
    ASSERT_TRUE(Dropped(combo));
    // Emptied after the list is open, so a WM_LBUTTONDOWN found below could come only from the tap
    // outside.
    log.Take();
    // Inside the parent, which fills the screen, but clear of the box and the list, whose right
    // edge is at 300. Without the open list the parent would get this press.
    headless::Tap(400, 600);
    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(log.Take({WM_LBUTTONDOWN}).empty());

    // A tap on the box of an open list closes it as a tap outside the list does.
    TapBox(combo);
    // The second tap closes the list and must not open it again by also acting on the box, which
    // would add another CBN_DROPDOWN.
    TapBox(combo);
    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxTest, ALongListScrollsWhileOpen)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST, RECT{20, 20, 300, 200});
    // With the five names there are 35 items, far more than fit. The letter and digit keep the
    // names distinct: 0 gives A-0, 25 gives Z-0 and 29 gives D-1.
    for (int i = 0; i < 30; ++i)
        Add(combo, (u"server " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u"-" +
                    std::u16string(1, static_cast<char16_t>(u'0' + i / 26))).c_str());
    TapBox(combo);
    HWND list = ShownList();
    ASSERT_NE(list, nullptr);
    RECT shown{};
    GetWindowRect(list, &shown);
    EXPECT_LE(shown.bottom, 200 + 1) << "no taller than the combo box was made";
    // Half a bar in from the bottom right corner is the arrow at the lower end of the scroll bar,
    // which moves the list by one row.
    headless::Tap(shown.right - GetSystemMetrics(SM_CXVSCROLL) / 2, shown.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2);
    EXPECT_TRUE(Dropped(combo)) << "the bar is part of the list";
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
    // Two pixels above that arrow, so on the lowest part of the track. The exact row depends on
    // the sizes, so the test asks just for more than 10 and reads the top row back before tapping
    // it.
    headless::Tap(shown.right - GetSystemMetrics(SM_CXVSCROLL) / 2, shown.bottom - GetSystemMetrics(SM_CYVSCROLL) - 2);
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 10) << "a tap low on the track goes there";
    auto top = static_cast<int>(SendMessage(list, LB_GETTOPINDEX, 0, 0));
    TapListItem(top);
    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), top);
}

TEST_F(ComboBoxTest, KeysChooseWithTheListClosedOrOpen)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    headless::PumpUntilIdle();
    notes.clear();
    // told is compared exactly, so a step that lists nothing proves that the parent was not told.
    // selected is CB_GETCURSEL after the step.
    struct Step {
        const char* description;
        std::function<void()> act;
        std::vector<WORD> told;
        bool dropped;
        LRESULT selected;
    };
    // Holds Alt down around the key, so the combo box sees the key while Alt is pressed.
    auto alt = [](UINT key) {
        headless::Key(VK_MENU, true);
        headless::PressKey(key);
        headless::Key(VK_MENU, false);
    };
    // The steps continue from one another, starting at item 0. In an open list the arrow keys move
    // the selection, 1 to 3 in the first round, but the parent hears CBN_SELCHANGE only when it is
    // accepted. Escape after moving from 3 to 2 goes back to 3, with no change reported.
    const Step steps[] = {
        {"down, closed, chooses at once", [] { headless::PressKey(VK_DOWN); }, {CBN_SELCHANGE}, false, 1},
        {"end, closed", [] { headless::PressKey(VK_END); }, {CBN_SELCHANGE}, false, 4},
        {"a typed letter", [] { headless::TypeText(u"e"); }, {CBN_SELCHANGE}, false, 1},
        {"F4 opens", [] { headless::PressKey(VK_F4); }, {CBN_DROPDOWN}, true, 1},
        {"down moves in the open list", [] { headless::PressKey(VK_DOWN); headless::PressKey(VK_DOWN); }, {}, true, 3},
        {"enter chooses", [] { headless::PressKey(VK_RETURN); }, {CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, false, 3},
        {"alt+down opens", [&] { alt(VK_DOWN); }, {CBN_DROPDOWN}, true, 3},
        {"up moves", [] { headless::PressKey(VK_UP); }, {}, true, 2},
        {"escape cancels and puts the choice back", [] { headless::PressKey(VK_ESCAPE); },
         {CBN_SELENDCANCEL, CBN_CLOSEUP}, false, 3},
        {"F4 on an open list chooses", [] { headless::PressKey(VK_F4); headless::PressKey(VK_HOME); headless::PressKey(VK_F4); },
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}, false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.description);
        step.act();
        EXPECT_EQ(TakeNotes(), step.told);
        EXPECT_EQ(Dropped(combo), step.dropped);
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), step.selected);
    }
    EXPECT_EQ(WindowText(combo), u"DALnet");

    LRESULT closed = SendMessage(combo, WM_GETDLGCODE, 0, 0);
    EXPECT_TRUE(closed & DLGC_WANTARROWS);
    EXPECT_FALSE(closed & DLGC_WANTALLKEYS) << "enter and escape are the dialog's while closed";
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // While the list is open the combo box asks for all keys, so that Enter and Escape reach it
    // and can accept or cancel instead of working the dialog.
    EXPECT_TRUE(SendMessage(combo, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);

    // Losing the focus closes the list.
    HWND other = CreateWindowEx(0, WC_LISTBOX, u"", WS_CHILD | WS_VISIBLE, 20, 400, 100, 100, parent, nullptr, nullptr, nullptr);
    // Drops the CBN_DROPDOWN from the message above, so that the sequence below starts with the
    // loss of focus.
    notes.clear();
    SetFocus(other);
    EXPECT_FALSE(Dropped(combo));
    // The list is cancelled and closed before the parent hears that the focus is gone.
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
}

TEST_F(ComboBoxTest, ADisabledComboBoxDoesNotOpen)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST);
    EnableWindow(combo, FALSE);
    // Both ways of opening are tried, the stylus and the program's message, and neither may open
    // the list or tell the parent.
    TapBox(combo);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_FALSE(Dropped(combo));
    EXPECT_EQ(TakeNotes(), std::vector<WORD>{});
}

TEST_F(ComboBoxTest, ADropDownTypesInItsEditField)
{
    HWND combo = MakeCombo(CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT);
    // In this style the text is held by a child edit control, and the focus goes to that window
    // rather than to the combo box.
    HWND edit = GetWindow(combo, GW_CHILD);
    ASSERT_NE(edit, nullptr) << "the edit field";
    char16_t name[16] = {};
    GetClassName(edit, name, 16);
    EXPECT_EQ(std::u16string(name), WC_EDIT);

    SendMessage(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(WindowText(combo), u"efnet");
    EXPECT_EQ(WindowText(edit), u"efnet");
    EXPECT_EQ(TakeNotes(), std::vector<WORD>{}) << "the combo box's own text is no edit change";

    // Unlike a drop-down list, a tap in the middle of the box does not open anything; here the
    // list has its own button.
    TapBox(combo);
    EXPECT_EQ(GetFocus(), edit) << "a tap in the field types there";
    EXPECT_FALSE(Dropped(combo));
    // 0 to -1 selects the whole text, so the typing that follows replaces efnet instead of adding
    // to it.
    SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(0, static_cast<WORD>(-1)));
    headless::TypeText(u"irc");
    EXPECT_EQ(WindowText(combo), u"irc");
    std::vector<WORD> told = TakeNotes();
    // Getting the focus and typing may bring other notifications too, so the test looks for the
    // one that matters instead of comparing the list.
    EXPECT_NE(std::find(told.begin(), told.end(), CBN_EDITCHANGE), told.end());
    EXPECT_EQ(SendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"typed")), TRUE);
    EXPECT_EQ(WindowText(combo), u"typed");
    // 9 is neither of the expected positions, so a message that leaves the variables unwritten
    // would be noticed.
    DWORD start = 9;
    DWORD end = 9;
    SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    SendMessage(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    // A drop-down list answers CB_ERR to this, having no edit field. The limit of 4 holds for
    // typing: QuakeNet, picked from the list below, still goes into the field whole.
    EXPECT_EQ(SendMessage(combo, CB_LIMITTEXT, 4, 0), TRUE);

    // The button opens the list; the item picked goes into the field.
    notes.clear();
    TapButton(combo);
    EXPECT_TRUE(Dropped(combo));
    TapListItem(3);
    EXPECT_EQ(WindowText(edit), u"QuakeNet");
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    // Arrow keys in the field work the list.
    headless::PressKey(VK_UP);
    // One up from QuakeNet at 3 is IRCnet at 2. The list is closed, so the choice takes effect and
    // is reported at once.
    EXPECT_EQ(WindowText(edit), u"IRCnet");
    EXPECT_EQ(TakeNotes(), std::vector<WORD>{CBN_SELCHANGE});
}

// Screenshots of combo boxes closed, focused, open and disabled, at both resolutions.
class ComboBoxLookTest : public ::testing::TestWithParam<int> {};

TEST_P(ComboBoxLookTest, LooksLikeAComboBoxAtEachResolution)
{
    int dpi = GetParam();
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    // Positions and sizes are in units before scaling, and the height of 90 includes the dropped
    // list. Item 1 is chosen so that the field has a text to show.
    auto make = [&](int y, DWORD style) {
        HWND combo = CreateWindowEx(0, WC_COMBOBOX, u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, s(8), s(y), s(150), s(90), parent,
                                    nullptr, nullptr, nullptr);
        for (const char16_t* network : {u"DALnet", u"EFnet", u"IRCnet", u"QuakeNet", u"Undernet"})
            Add(combo, network);
        SendMessage(combo, CB_SETCURSEL, 1, 0);
        return combo;
    };
    HWND closed = make(8, CBS_DROPDOWNLIST);
    HWND disabled = make(38, CBS_DROPDOWNLIST);
    EnableWindow(disabled, FALSE);
    HWND withEdit = make(68, CBS_DROPDOWN | CBS_AUTOHSCROLL);
    HWND editDisabled = make(98, CBS_DROPDOWN);
    EnableWindow(editDisabled, FALSE);
    HWND focused = make(128, CBS_DROPDOWNLIST);
    SetFocus(focused);
    // The lowest of the column, so its list drops over empty parent and hides none of the others.
    // It is opened by message, which leaves the focus where it was for the picture of the focused
    // one.
    HWND open = make(158, CBS_DROPDOWNLIST);
    SendMessage(open, CB_SHOWDROPDOWN, TRUE, 0);
    // The focus is on another combo box, so the key is sent to the list directly. It moves the
    // highlight from item 1 to item 2, whose row is checked below.
    SendMessage(ShownList(), WM_KEYDOWN, VK_DOWN, 0);
    headless::PumpUntilIdle();

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("combobox_" + std::to_string(dpi) + "dpi.png")).string()));

    auto colour = [](HWND hwnd, int x, int y) {
        POINT p{x, y};
        ClientToScreen(hwnd, &p);
        return gdi::ColorRefFromPixel(headless::Screen().At(p.x, p.y));
    };
    RECT client{};
    GetClientRect(closed, &client);
    int middle = client.bottom / 2;
    EXPECT_EQ(colour(closed, 0, middle), GetSysColor(COLOR_WINDOWFRAME)) << "the frame";
    // Near the top of the field at half the width, where the short text does not reach. The same
    // spot is used for the disabled box, so the two colours compare like with like.
    EXPECT_EQ(colour(closed, client.right / 2, s(2)), GetSysColor(COLOR_WINDOW)) << "the field";
    EXPECT_EQ(colour(disabled, client.right / 2, s(2)), GetSysColor(COLOR_BTNFACE)) << "greyed";
    // Slightly lower than the checks above, to fall within the highlighted area of the focused
    // field.
    EXPECT_EQ(colour(focused, client.right / 2, s(4)), GetSysColor(COLOR_HIGHLIGHT)) << "the focus";
    HWND list = ShownList();
    ASSERT_NE(list, nullptr);
    RECT row{};
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    // Close to the row's top right corner, away from the letters, so the pixel shows the
    // background of the highlighted row.
    EXPECT_EQ(colour(list, row.right - 3, row.top + 3), GetSysColor(COLOR_HIGHLIGHT)) << "the item under the keys";
    (void)withEdit;
    // Destroyed while the backend still runs, and before log and parentClass go out of scope.
    DestroyWindow(parent);
    headless::Stop();
}

INSTANTIATE_TEST_SUITE_P(Resolutions, ComboBoxLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
