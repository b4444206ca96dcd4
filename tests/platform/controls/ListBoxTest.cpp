// The list box: items in and out by messages, the selection by stylus and keys, what the parent is
// told, scrolling, batching with WM_SETREDRAW, owner drawing and colours.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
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

constexpr const char16_t* Parent = u"ListParent";
// The child id given to each list that MakeList creates. It comes back in the low word of
// WM_COMMAND's wParam, so two lists in one test write into the same notes.
constexpr int ListId = 7;

// Asks for the length first, then fetches the text. A bad index gives a marker string, so a failed
// comparison still prints something readable.
std::u16string TextOf(HWND list, int index)
{
    auto length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return u"<LB_ERR>";
    // LB_GETTEXT writes a terminator after the text, so the buffer has one character more; the
    // resize below takes it off again.
    std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::u16string> Texts(HWND list)
{
    std::vector<std::u16string> texts;
    auto count = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i)
        texts.push_back(TextOf(list, i));
    return texts;
}

LRESULT Add(HWND list, const char16_t* text) { return SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

// A parent window on the device screen that records the notifications of its list box.
class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        ASSERT_TRUE(InitCommonControls());
        parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        // Runs for the messages the parent gets. Returning no value leaves the message to its
        // usual handling; here the hook just notes the code from the high word.
        log.hook = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_COMMAND && LOWORD(wParam) == ListId)
                notes.push_back(HIWORD(wParam));
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        headless::Stop();
    }

    HWND MakeList(DWORD style, RECT at = RECT{20, 20, 300, 300})
    {
        HWND list = CreateWindowEx(0, WC_LISTBOX, u"", WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                                   at.right - at.left, at.bottom - at.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(ListId)), nullptr, nullptr);
        headless::PumpUntilIdle();
        return list;
    }

    // The centre of an item on the screen.
    POINT ItemCentre(HWND list, int index)
    {
        // The rectangle is in the list's client coordinates, while taps take screen coordinates;
        // hence the conversion.
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    }
    void TapItem(HWND list, int index)
    {
        POINT p = ItemCentre(list, index);
        headless::Tap(p.x, p.y);
    }

    // Returns the codes asked for in the order they came, then forgets the whole list, those left
    // out too. With the default filter, LBN_SETFOCUS followed by LBN_SELCHANGE gives LBN_SELCHANGE
    // alone, and the next call starts empty.
    std::vector<WORD> TakeNotes(std::vector<WORD> only = {LBN_SELCHANGE, LBN_DBLCLK})
    {
        std::vector<WORD> taken;
        for (WORD code : notes) {
            if (std::find(only.begin(), only.end(), code) != only.end())
                taken.push_back(code);
        }
        notes.clear();
        return taken;
    }

    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = nullptr;
    std::vector<WORD> notes;
};

TEST_F(ListBoxTest, AddsInSortedOrderWithoutRegardToCase)
{
    struct Case {
        const char* description;
        DWORD style;
        std::vector<std::u16string> added;
        std::vector<LRESULT> indices;
        std::vector<std::u16string> order;
    };
    // Indices are those at the moment of adding: after banana, Cherry and apple the list is apple,
    // banana, Cherry, so Banana2 lands at 2 and _tool then at 0. The place of _tool before apple
    // fits comparing in lower case, as the underscore (0x5F) lies below a (0x61) but above A
    // (0x41). The two accented names sort behind zoe, and between them c comes before m.
    const Case cases[] = {
        {"sorted, mixed case", LBS_SORT, {u"banana", u"Cherry", u"apple", u"Banana2", u"_tool", u"Zeta"},
         {0, 1, 0, 2, 0, 5},
         {u"_tool", u"apple", u"banana", u"Banana2", u"Cherry", u"Zeta"}},
        {"equal texts keep the order they came in", LBS_SORT, {u"nick", u"NICK", u"Nick"}, {0, 1, 2},
         {u"nick", u"NICK", u"Nick"}},
        {"letters beyond ASCII fold too", LBS_SORT, {u"\u00C9mile", u"\u00E9clair", u"zoe"}, {0, 0, 0},
         {u"zoe", u"\u00E9clair", u"\u00C9mile"}},
        {"unsorted keeps the order they came in", 0, {u"b", u"A", u"c"}, {0, 1, 2}, {u"b", u"A", u"c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        HWND list = MakeList(c.style);
        std::vector<LRESULT> indices;
        for (const std::u16string& text : c.added)
            indices.push_back(Add(list, text.c_str()));
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(Texts(list), c.order);
        DestroyWindow(list);
    }
}

TEST_F(ListBoxTest, InsertDeleteResetAndTheirErrors)
{
    HWND list = MakeList(LBS_SORT);
    Add(list, u"b");
    Add(list, u"d");
    // LB_INSERTSTRING puts an item where it is told even in a sorted list.
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"z")), 0);
    // Index -1 means the end: z, b, d are there, so the new item gets 3. Index 9 lies past the end
    // and adds nothing.
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"a")), 3);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"z", u"b", u"d", u"a"}));

    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 1, 0), 3) << "the count left";
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"z", u"d", u"a"}));

    char16_t buffer[8] = u"keep";
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(std::u16string(buffer), u"keep");
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 3, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);

    SendMessage(list, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessage(list, LB_RESETCONTENT, 0, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListBoxTest, FindsByPrefixOrWholeTextGoingRound)
{
    HWND list = MakeList(0);
    for (const char16_t* text : {u"alpha", u"Alphabet", u"beta", u"ALP"})
        Add(list, text);
    struct Case {
        const char* description;
        UINT message;
        int after;
        const char16_t* text;
        LRESULT found;
    };
    // A search starts behind the given item, goes round past the end and comes to that item last.
    // With after = 2 the order is 3, 0, 1, 2, so "be" is found at 2; with -1 it is 0, 1, 2, 3.
    const Case cases[] = {
        {"prefix from the top", LB_FINDSTRING, -1, u"alp", 0},
        {"prefix after an item", LB_FINDSTRING, 0, u"ALP", 1},
        {"prefix goes round past the end", LB_FINDSTRING, 3, u"alp", 0},
        {"prefix finds the item it started after last", LB_FINDSTRING, 2, u"be", 2},
        {"an empty prefix finds the next item", LB_FINDSTRING, 1, u"", 2},
        {"prefix not there", LB_FINDSTRING, -1, u"gamma", LB_ERR},
        {"exact ignores case", LB_FINDSTRINGEXACT, -1, u"alp", 3},
        {"exact is not a prefix", LB_FINDSTRINGEXACT, -1, u"alphab", LB_ERR},
        {"exact after an item goes round", LB_FINDSTRINGEXACT, 1, u"ALPHA", 0},
        {"select string selects by prefix", LB_SELECTSTRING, -1, u"BET", 2},
        {"select string not there", LB_SELECTSTRING, -1, u"x", LB_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(SendMessage(list, c.message, static_cast<WPARAM>(c.after), reinterpret_cast<LPARAM>(c.text)), c.found);
    }
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "the failed LB_SELECTSTRING left the selection";
    EXPECT_EQ(SendMessage(MakeList(0), LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"")), LB_ERR)
        << "an empty list finds nothing";
}

TEST_F(ListBoxTest, ItemDataAndSelectionFollowTheirItems)
{
    HWND list = MakeList(LBS_SORT);
    // The index that Add returns must be used at once, since the next sorted add can move the
    // item.
    auto addWithData = [&](const char16_t* text, LPARAM data) {
        auto index = Add(list, text);
        EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index), data), TRUE);
    };
    addWithData(u"mike", 100);
    addWithData(u"charlie", 200);
    addWithData(u"xray", 300);
    // The list is charlie, mike, xray here. Alpha moves mike to 2, delta moves it to 3, and
    // deleting charlie at 1 brings it back to 2.
    SendMessage(list, LB_SETCURSEL, 1, 0); // mike
    addWithData(u"Alpha", 400);
    addWithData(u"delta", 500);
    SendMessage(list, LB_DELETESTRING, 1, 0); // charlie

    EXPECT_EQ(Texts(list), (std::vector<std::u16string>{u"Alpha", u"delta", u"mike", u"xray"}));
    std::vector<LRESULT> data;
    for (int i = 0; i < 4; ++i)
        data.push_back(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    EXPECT_EQ(data, (std::vector<LRESULT>{400, 500, 100, 300}));
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "mike stays selected";
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 4, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 4, 1), LB_ERR);

    SendMessage(list, LB_DELETESTRING, 2, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR) << "deleting the selected item clears the selection";
}

TEST_F(ListBoxTest, TellsTheParentOfTheSelectionThePersonChanges)
{
    HWND list = MakeList(LBS_NOTIFY);
    for (const char16_t* text : {u"anna", u"bert", u"carl", u"cleo", u"dora"})
        Add(list, text);
    headless::PumpUntilIdle();
    // Steps run on one list and build on each other: each starts from the selection the one before
    // left. told lists the notes of selection and double tap, selected the index afterwards.
    struct Step {
        const char* description;
        std::function<void()> act;
        std::vector<WORD> told;
        LRESULT selected;
    };
    // Typed letters search from the item behind the selection. From anna at 0, c finds carl at 2,
    // C then cleo at 3, and the next c goes round to carl again. Keys that can't move the
    // selection tell nothing. The clock is moved on by a second before a later tap so that it
    // doesn't pair with an earlier one as a double tap.
    const Step steps[] = {
        {"LB_SETCURSEL is not told", [&] { SendMessage(list, LB_SETCURSEL, 3, 0); }, {}, 3},
        {"a tap on an item", [&] { TapItem(list, 1); }, {LBN_SELCHANGE}, 1},
        {"a later tap on the selected item", [&] { headless::AdvanceTime(1s); TapItem(list, 1); }, {}, 1},
        {"down", [&] { headless::PressKey(VK_DOWN); }, {LBN_SELCHANGE}, 2},
        {"end", [&] { headless::PressKey(VK_END); }, {LBN_SELCHANGE}, 4},
        {"down at the end", [&] { headless::PressKey(VK_DOWN); }, {}, 4},
        {"home", [&] { headless::PressKey(VK_HOME); }, {LBN_SELCHANGE}, 0},
        {"up at the top", [&] { headless::PressKey(VK_UP); }, {}, 0},
        {"a typed letter", [&] { headless::TypeText(u"c"); }, {LBN_SELCHANGE}, 2},
        {"the same letter again finds the next", [&] { headless::TypeText(u"C"); }, {LBN_SELCHANGE}, 3},
        {"and goes round", [&] { headless::TypeText(u"c"); }, {LBN_SELCHANGE}, 2},
        {"a letter no item starts with", [&] { headless::TypeText(u"q"); }, {}, 2},
        {"page down", [&] { headless::PressKey(VK_NEXT); }, {LBN_SELCHANGE}, 4},
        {"a drag over the items ends where it is lifted",
         [&] { headless::AdvanceTime(1s); headless::Drag(ItemCentre(list, 0), ItemCentre(list, 3), 3); },
         {LBN_SELCHANGE},
         3},
    };
    notes.clear();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.description);
        step.act();
        EXPECT_EQ(TakeNotes(), step.told);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), step.selected);
    }

    // This list has the same id, so its notes and those of the first one mix. The tap takes the
    // focus from the first list, which gives LBN_KILLFOCUS, and then LBN_SETFOCUS comes from this
    // one; the selection moves to 1 and back to 0 without a note.
    HWND quiet = MakeList(0, RECT{320, 20, 460, 300});
    Add(quiet, u"one");
    Add(quiet, u"two");
    TapItem(quiet, 1);
    headless::PressKey(VK_UP);
    EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(TakeNotes({LBN_SELCHANGE, LBN_DBLCLK, LBN_SETFOCUS, LBN_KILLFOCUS}), (std::vector<WORD>{LBN_KILLFOCUS, LBN_SETFOCUS}))
        << "without LBS_NOTIFY only the focus moving over is told";
}

TEST_F(ListBoxTest, TwoQuickTapsOnOneItemAreADoubleTap)
{
    HWND list = MakeList(LBS_NOTIFY);
    for (const char16_t* text : {u"one", u"two", u"three"})
        Add(list, text);
    struct Case {
        const char* description;
        int first;
        int second;
        std::chrono::milliseconds between;
        std::vector<WORD> told;
        // The contents are replaced between the taps, as a list that shows a folder tapped does.
        bool refilled = false;
    };
    // The 400 and 700 ms rows lie on either side of the double-tap time. In the refilled row the
    // second tap hits the same place, but the list was emptied between, so it counts as a first
    // tap on a new item and changes the selection again.
    const Case cases[] = {
        {"quick, same item", 1, 1, 0ms, {LBN_SELCHANGE, LBN_DBLCLK}},
        {"within the double-tap time", 2, 2, 400ms, {LBN_SELCHANGE, LBN_DBLCLK}},
        {"too slow", 0, 0, 700ms, {LBN_SELCHANGE}},
        {"quick, different items", 1, 2, 0ms, {LBN_SELCHANGE, LBN_SELCHANGE}},
        {"quick, same row of new contents", 1, 1, 0ms, {LBN_SELCHANGE, LBN_SELCHANGE}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Two seconds keep the taps of one row from pairing with those of the row before. Clearing
        // the selection makes the first tap a change; on an item already selected it would tell
        // nothing.
        headless::AdvanceTime(2s);
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        notes.clear();
        TapItem(list, c.first);
        if (c.between > 0ms)
            headless::AdvanceTime(c.between);
        if (c.refilled) {
            SendMessage(list, LB_RESETCONTENT, 0, 0);
            for (const char16_t* text : {u"one", u"two", u"three"})
                Add(list, text);
        }
        TapItem(list, c.second);
        EXPECT_EQ(TakeNotes(), c.told);
    }
    // A third quick tap starts a new count.
    headless::AdvanceTime(2s);
    // Taps one and two make the double tap. If the third counted with the second, there would be
    // two LBN_DBLCLK notes instead of one.
    TapItem(list, 0);
    TapItem(list, 0);
    TapItem(list, 0);
    EXPECT_EQ(TakeNotes({LBN_DBLCLK}), (std::vector<WORD>{LBN_DBLCLK}));
}

TEST_F(ListBoxTest, FocusChangesAreToldAndShown)
{
    HWND list = MakeList(0);
    Add(list, u"one");
    HWND other = MakeList(0, RECT{320, 20, 460, 300});
    // Neither list has LBS_NOTIFY, yet focus notes come. The first call gives LBN_SETFOCUS from
    // list; the second gives LBN_KILLFOCUS from list and LBN_SETFOCUS from other, mixed into one
    // sequence by the shared id.
    SetFocus(list);
    SetFocus(other);
    headless::PumpUntilIdle();
    EXPECT_EQ(TakeNotes({LBN_SETFOCUS, LBN_KILLFOCUS}), (std::vector<WORD>{LBN_SETFOCUS, LBN_KILLFOCUS, LBN_SETFOCUS}));
    EXPECT_EQ(SendMessage(list, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(ListBoxTest, ScrollsToKeepTheSelectionInViewAndByItsBar)
{
    HWND list = MakeList(WS_VSCROLL | LBS_NOTIFY);
    for (int i = 0; i < 50; ++i)
        Add(list, (u"item " + Utf8ToUtf16(std::to_string(i))).c_str());
    headless::PumpUntilIdle();
    int height = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    RECT client{};
    GetClientRect(list, &client);
    // Whole rows that fit the client area. The checks below are written in terms of page, so they
    // hold for whatever row height the font gives.
    int page = client.bottom / height;
    ASSERT_GT(page, 3);

    // The bar counts items: its range ends at the last index, 49 for 50 items, and its page is the
    // rows in view.
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 49);
    EXPECT_EQ(static_cast<int>(info.nPage), page);

    SetFocus(list);
    headless::PressKey(VK_END);
    // The highest top index is the count less a page: with 10 rows in view it would be 40, showing
    // items 40 to 49.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 50 - page) << "the last item at the bottom";
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 50 - page);
    headless::PressKey(VK_HOME);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);

    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 10, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 10);
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 49, 0), LB_OKAY);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 50 - page) << "never scrolled past a full last page";
    EXPECT_EQ(SendMessage(list, LB_SETTOPINDEX, 50, 0), LB_ERR);

    // A tap on the bar's track below the thumb pages down.
    SendMessage(list, LB_SETTOPINDEX, 0, 0);
    RECT window{};
    GetWindowRect(list, &window);
    // Halfway across the bar and 4 pixels above its lower arrow button. The list is at the top, so
    // the thumb is above this point.
    headless::Tap(window.right - GetSystemMetrics(SM_CXVSCROLL) / 2, window.bottom - GetSystemMetrics(SM_CYVSCROLL) - 4);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), page);

    // The item rectangles and hit testing agree after scrolling.
    RECT second{};
    ASSERT_EQ(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(page + 1), reinterpret_cast<LPARAM>(&second)), LB_OKAY);
    EXPECT_EQ(second.bottom - second.top, height);
    // The answer packs the index in the low word and 0 or 1 in the high word, 1 for a point
    // outside the rows.
    LRESULT hit = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(second.left + 5), static_cast<WORD>(second.top + 2)));
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(hit)), page + 1);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(hit)), 0);
    hit = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, static_cast<WORD>(client.bottom + 10)));
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(hit)), 1) << "outside the rows";
    TapItem(list, page + 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), page + 1);

    SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 50 - page);
    SendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 49 - page);

    // Deleting items brings a scrolled list back to a full page.
    for (int i = 0; i < 10; ++i)
        SendMessage(list, LB_DELETESTRING, 0, 0);
    // 40 items are left. The old top of 49 - page would leave blank rows at the bottom, so it is
    // pulled back to 40 - page.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 40 - page);
}

TEST_F(ListBoxTest, HeightIsAWholeNumberOfRowsUnlessToldOtherwise)
{
    // Both lists ask for 101 pixels. The first is cut to whole rows, losing less than one row:
    // with rows of 20 it would be 100, which is over 101 - 20 = 81. The second keeps the 101.
    HWND integral = MakeList(0, RECT{20, 20, 200, 20 + 101});
    HWND free = MakeList(LBS_NOINTEGRALHEIGHT, RECT{220, 20, 400, 20 + 101});
    int height = static_cast<int>(SendMessage(integral, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 10);
    RECT r{};
    GetClientRect(integral, &r);
    EXPECT_EQ(r.bottom % height, 0);
    EXPECT_GT(r.bottom, 101 - height);
    GetClientRect(free, &r);
    EXPECT_EQ(r.bottom, 101);

    // Heights of 0 and 256 are refused, while 30 is taken. The value goes in the low word of
    // lParam.
    EXPECT_EQ(SendMessage(integral, LB_SETITEMHEIGHT, 0, MAKELPARAM(30, 0)), LB_OKAY);
    EXPECT_EQ(SendMessage(integral, LB_GETITEMHEIGHT, 0, 0), 30);
    EXPECT_EQ(SendMessage(integral, LB_SETITEMHEIGHT, 0, MAKELPARAM(256, 0)), LB_ERR);
    EXPECT_EQ(SendMessage(integral, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SetRedrawFalseBatchesAddsIntoOneRepaint)
{
    HWND list = MakeList(WS_VSCROLL | LBS_SORT | LBS_NOINTEGRALHEIGHT);
    RECT client{};
    GetClientRect(list, &client);
    int paints = 0;
    int scrollUpdates = 0;
    // The list's window procedure is replaced by one that counts WM_PAINT and passes the message
    // on. A window procedure can't capture, so the old procedure and the counter reach it through
    // statics.
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(list, GWLP_WNDPROC));
    static WNDPROC forward;
    static int* paintCount;
    forward = original;
    paintCount = &paints;
    SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_PAINT)
            ++*paintCount;
        return CallWindowProc(forward, hwnd, message, wParam, lParam);
    }));

    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < 300; ++i) {
        Add(list, (u"nick" + Utf8ToUtf16(std::to_string(i))).c_str());
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
        if (GetScrollInfo(list, SB_VERT, &info) && info.nMax > 0)
            ++scrollUpdates;
    }
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(list, &update, FALSE)) << "nothing to paint while redraw is off";
    headless::PumpUntilIdle();
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(scrollUpdates, 0) << "the bar waits too";
    // Samples 100 pixels along the middle of the first row and counts those in the text colour:
    // zero while it is blank, more once a nick is drawn there.
    int rowY = client.top + static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0)) / 2;
    auto inkOnRow = [&] {
        POINT p{0, rowY};
        ClientToScreen(list, &p);
        int inked = 0;
        for (int x = p.x; x < p.x + 100; ++x)
            inked += gdi::ColorRefFromPixel(headless::Screen().At(x, p.y)) == GetSysColor(COLOR_WINDOWTEXT);
        return inked;
    };
    EXPECT_EQ(inkOnRow(), 0) << "the first row is still blank on the screen";

    // Turning redraw on marks the list for painting once. The client area is measured again below,
    // as the bar may have changed it since the first measurement.
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    ASSERT_TRUE(GetUpdateRect(list, &update, FALSE));
    RECT now{};
    GetClientRect(list, &now);
    EXPECT_EQ(Corners(update), Corners(now)) << "all of it, once";
    headless::PumpUntilIdle();
    EXPECT_EQ(paints, 1);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 299);
    EXPECT_GT(inkOnRow(), 0);
    // paintCount points to a local of this test, and the list lives on until TearDown destroys the
    // parent, so the old procedure goes back first.
    SetWindowLongPtr(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
}

TEST_F(ListBoxTest, AnItemAddedOutOfViewPaintsNothing)
{
    HWND list = MakeList(WS_VSCROLL | LBS_SORT | LBS_NOINTEGRALHEIGHT);
    // Names run from m1000 to m1099. With four digits each they sort in number order, so an item's
    // index is its number less 1000.
    for (int i = 0; i < 100; ++i) {
        std::u16string name = Utf8ToUtf16(std::to_string(1000 + i));
        name.insert(name.begin(), u'm');
        Add(list, name.c_str());
    }
    headless::PumpUntilIdle();
    RECT update{};
    Add(list, u"zz below the page");
    EXPECT_FALSE(GetUpdateRect(list, &update, FALSE)) << "the rows in view did not change";
    // m1003 is at 3, and the longer m1003a comes right behind it at 4. Rows 0 to 3 stay as they
    // were, so the area to paint starts at four row heights.
    EXPECT_EQ(Add(list, u"m1003a"), 4);
    ASSERT_TRUE(GetUpdateRect(list, &update, FALSE));
    EXPECT_EQ(update.top, 4 * SendMessage(list, LB_GETITEMHEIGHT, 0, 0)) << "from the new row down only";
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 101);
}

TEST_F(ListBoxTest, RowsFollowTheFontAndADeletedFontIsNotUsed)
{
    HWND list = MakeList(LBS_NOINTEGRALHEIGHT);
    Add(list, u"text");
    EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), 0) << "the system font until one is given";
    int small = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    HFONT big = CreateFont(-60, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    EXPECT_EQ(SendMessage(list, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(big));
    EXPECT_GT(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), small + 20);
    // The list still holds the handle when the font is deleted. The repaint after that has to
    // manage without it.
    DeleteObject(big);
    InvalidateRect(list, nullptr, TRUE);
    EXPECT_TRUE(headless::PumpUntilIdle()) << "paints with the dialog font instead";
}

// An owner that draws the rows itself: asked for the height once, then for each row in view.
struct OwnerDraw {
    int measured = 0;
    std::vector<UINT> drawn;
    std::vector<UINT_PTR> data;
    // Holds the itemID of the row drawn as selected, despite its name. 0 also means that none was,
    // so the test selects row 1.
    UINT selectedState = 0;
};

TEST_F(ListBoxTest, OwnerDrawnRowsAreMeasuredOnceAndDrawnByTheParent)
{
    OwnerDraw owner;
    // Replaces the fixture's hook, so no notes are kept here. It is set before the list is made
    // because WM_MEASUREITEM comes during creation.
    log.hook = [&](HWND, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            ++owner.measured;
            EXPECT_EQ(measure->CtlType, ODT_LISTBOX);
            measure->itemHeight = 40;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            owner.drawn.push_back(draw->itemID);
            owner.data.push_back(draw->itemData);
            if (draw->itemState & ODS_SELECTED)
                owner.selectedState = draw->itemID;
            FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
            return TRUE;
        }
        return std::nullopt;
    };
    // 100 pixels with rows of 40 show two rows whole and half of a third, so three of the four
    // items are drawn.
    HWND list = MakeList(LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, RECT{20, 20, 300, 120});
    EXPECT_EQ(owner.measured, 1);
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 40);
    // Without LBS_HASSTRINGS the lParam of LB_ADDSTRING is kept as the item's data, not read as
    // text.
    for (LPARAM data : {11, 22, 33, 44})
        SendMessage(list, LB_ADDSTRING, 0, data);
    SendMessage(list, LB_SETCURSEL, 1, 0);
    owner.drawn.clear();
    owner.data.clear();
    InvalidateRect(list, nullptr, TRUE);
    headless::PumpUntilIdle();
    EXPECT_EQ(owner.drawn, (std::vector<UINT>{0, 1, 2})) << "the rows in view, the last one in part";
    EXPECT_EQ(owner.data, (std::vector<UINT_PTR>{11, 22, 33}));
    EXPECT_EQ(owner.selectedState, 1u);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 3, 0), 44);
    EXPECT_EQ(owner.measured, 1);
}

// The list goes on using the brush after the hook returns it, so it must not be deleted there. One
// brush is made at first use and serves both resolutions.
HBRUSH NickBrush()
{
    static HBRUSH brush = CreateSolidBrush(RGB(0, 0, 64));
    return brush;
}

// The screenshots: a list box with items and a selection, focused, scrolled, disabled and coloured
// by its parent, at both resolutions.
class ListBoxLookTest : public ::testing::TestWithParam<int> {};

TEST_P(ListBoxLookTest, LooksLikeAListAtEachResolution)
{
    int dpi = GetParam();
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1))};
    HWND coloured = nullptr;
    // coloured is null until its list is made, and the hook reads it by reference, so the other
    // lists keep the system colours.
    log.hook = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLORLISTBOX && reinterpret_cast<HWND>(lParam) == coloured) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
            SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 64));
            return reinterpret_cast<LRESULT>(NickBrush());
        }
        return std::nullopt;
    };
    HWND parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    // Makes a list from a place in unscaled units, so the layout follows the resolution, and fills
    // it with 13 nicks.
    auto make = [&](int x, int y, DWORD style) {
        HWND list = CreateWindowEx(0, WC_LISTBOX, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | style,
                                   s(x), s(y), s(112), s(95), parent, nullptr, nullptr, nullptr);
        for (const char16_t* nick : {u"@operator", u"+voiced", u"alice", u"Bob", u"carol", u"dave", u"eve",
                                     u"frank", u"grace", u"heidi", u"ivan", u"judy", u"mallory"})
            Add(list, nick);
        return list;
    };
    HWND plain = make(4, 4, 0);
    HWND focused = make(122, 4, 0);
    SendMessage(focused, LB_SETCURSEL, 2, 0);
    SetFocus(focused);
    HWND scrolled = make(4, 104, 0);
    // Item 9 is selected before the top is set to 7: selecting can scroll the list, so the other
    // order could lose the position. Top index 7 of 13 holds as long as at most 6 rows fit.
    SendMessage(scrolled, LB_SETCURSEL, 9, 0);
    SendMessage(scrolled, LB_SETTOPINDEX, 7, 0);
    HWND disabled = make(122, 104, 0);
    SendMessage(disabled, LB_SETCURSEL, 1, 0);
    EnableWindow(disabled, FALSE);
    coloured = make(4, 204, LBS_SORT);
    SendMessage(coloured, LB_SETCURSEL, 0, 0);
    HWND empty = CreateWindowEx(0, WC_LISTBOX, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, s(122), s(204), s(112), s(60),
                                parent, nullptr, nullptr, nullptr);
    headless::PumpUntilIdle();

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("listbox_" + std::to_string(dpi) + "dpi.png")).string()));

    auto colour = [](HWND list, int x, int y) {
        POINT p{x, y};
        ClientToScreen(list, &p);
        return gdi::ColorRefFromPixel(headless::Screen().At(p.x, p.y));
    };
    // A point 3 pixels in from the row's right edge lies clear of the short nick, so it shows the
    // row's background.
    RECT row{};
    SendMessage(focused, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
    EXPECT_EQ(colour(focused, row.right - 3, row.top + 3), GetSysColor(COLOR_HIGHLIGHT)) << "the selection";
    EXPECT_EQ(colour(plain, 0, 20), GetSysColor(COLOR_WINDOWFRAME)) << "the border";
    RECT client{};
    // plain, disabled and coloured have the same size and style of frame, so one client rectangle
    // gives the sample points for the three.
    GetClientRect(plain, &client);
    EXPECT_EQ(colour(plain, client.right - 3, client.bottom - 3), GetSysColor(COLOR_WINDOW)) << "the background";
    EXPECT_EQ(colour(disabled, client.right - 3, client.bottom - 3), GetSysColor(COLOR_BTNFACE)) << "greyed";
    EXPECT_EQ(colour(coloured, client.right - 3, client.bottom - 3), RGB(0, 0, 64)) << "the parent's colours";
    EXPECT_EQ(SendMessage(scrolled, LB_GETTOPINDEX, 0, 0), 7);
    DestroyWindow(empty);
    DestroyWindow(parent);
    headless::Stop();
}

// Runs the test twice; the resolution also goes into the screenshot's name, so the two images
// don't overwrite each other.
INSTANTIATE_TEST_SUITE_P(Resolutions, ListBoxLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
