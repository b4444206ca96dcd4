// The Channels dialog on the headless screen, driven by taps, holds and keys, over a real session
// whose writer records the lines sent and whose replies come through a real reader: the channel
// list as LIST replies fill it (minimum, topic filtering, codes stripped), joins from either list,
// the favourites' names, keys and auto-join, the context menus, OK against Cancel for the caller's
// settings, the input panel, and screenshots of both pages.

#include "src/dialogs/ChannelsDlg.h"

#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/irc/Writer.h"
#include "src/net/Sender.h"
#include "src/resources/ResourceIds.h"
#include "src/resources/Resources.h"
#include "src/settings/Options.h"
#include "tests/platform/menu/MenuDriver.h"
#include "tests/support/SentLines.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/user/Screen.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace win;

// SetUp registers a window class under this name and TearDown unregisters it again, so each test
// can register it afresh.
constexpr const char16_t* OwnerClass = u"ChannelsDlgOwner";
constexpr LONG TaskBarBottom = 52;
// 640 is the screen height SetUp asks for, so this edge lies at 588. The owner window, and the
// dialog while no input panel is up, end here.
constexpr LONG MenuBarTop = 640 - 52;
// 588 less the 160 of the input panel gives 428, the bottom edge the dialog must take while the
// panel is shown.
constexpr LONG SipTop = MenuBarTop - 160;

// The server's end of the writer: every line the client sends, without its CR LF.
using quillon::testing::SentLines;

using Row = std::array<std::u16string, 3>;

// What a context menu offered when it opened.
struct MenuSeen {
    // Both sets hold command ids filled in by Look. Tests compare them whole, so an item greyed or
    // checked unexpectedly fails a test as surely as a missing one.
    std::set<UINT> grayed;
    std::set<UINT> checked;
};

RECT ScreenRectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// The result is in the coordinates of the rectangle given: a screen rectangle gives a point to tap
// at once, a client rectangle one that still needs ClientToScreen.
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The buffer starts zeroed, so a window without text gives an empty string. Text beyond 599
// characters is cut to leave room for the terminating null.
std::u16string TextOf(HWND hwnd)
{
    char16_t text[600] = {};
    GetWindowText(hwnd, text, 600);
    return text;
}

// GetDlgItem looks among direct children alone. The lists and buttons are children of a page, and
// the page a child of the dialog, so the helpers below need two lookups.
HWND Page(HWND dialog, int page) { return GetDlgItem(dialog, page); }
HWND FavouritesList(HWND dialog) { return GetDlgItem(Page(dialog, IDC_FAVOURITES_PAGE), IDC_FAVOURITES); }
HWND ChannelList(HWND dialog) { return GetDlgItem(Page(dialog, IDC_CHANNEL_LIST_PAGE), IDC_CHANNEL_LIST); }
HWND ListControl(HWND dialog, int id) { return GetDlgItem(Page(dialog, IDC_CHANNEL_LIST_PAGE), id); }
HWND FavouritesControl(HWND dialog, int id) { return GetDlgItem(Page(dialog, IDC_FAVOURITES_PAGE), id); }

// The row travels in the message's first parameter and the column in the item's iSubItem. The
// control copies the text into the buffer lent to it here, cut at 599 characters.
std::u16string CellText(HWND list, int row, int column)
{
    char16_t text[600] = {};
    LVITEM item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 600;
    SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

int RowCount(HWND list) { return static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); }

// Rows come in the order the control shows them, so comparing the result also checks the sorting.
std::vector<Row> Rows(HWND list)
{
    std::vector<Row> rows;
    for (int i = 0; i < RowCount(list); ++i)
        rows.push_back(Row{CellText(list, i, 0), CellText(list, i, 1), CellText(list, i, 2)});
    return rows;
}

std::vector<std::u16string> Labels(HWND list)
{
    std::vector<std::u16string> labels;
    for (int i = 0; i < RowCount(list); ++i)
        labels.push_back(CellText(list, i, 0));
    return labels;
}

// The match is exact, letter case included, on the first column. The first matching row wins, and
// -1 means there is none.
int FindRow(HWND list, std::u16string_view label)
{
    for (int i = 0; i < RowCount(list); ++i) {
        if (CellText(list, i, 0) == label)
            return i;
    }
    return -1;
}

// The middle of a row's label on the screen.
POINT RowPoint(HWND list, std::u16string_view label)
{
    int row = FindRow(list, label);
    // This records a failure but does not stop: the function returns a value, so a fatal assertion
    // cannot be used here, and the code goes on with row -1.
    EXPECT_GE(row, 0) << "no row labelled " << std::string(label.begin(), label.end());
    RECT r{};
    // The message reads which part of the row is wanted from the left field before it overwrites
    // the rectangle, so this must be set first.
    r.left = LVIR_LABEL;
    SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    POINT at = Centre(r);
    // The control answers in its own client coordinates while taps are given in screen
    // coordinates.
    ClientToScreen(list, &at);
    return at;
}

// A point of the list below its last row.
POINT BelowRows(HWND list)
{
    RECT client{};
    GetClientRect(list, &client);
    // Eight pixels above the bottom edge is below the rows as long as the list is short, as it is
    // wherever this is used. A list filled to the bottom would have a row here.
    POINT at{client.right / 3, client.bottom - 8};
    ClientToScreen(list, &at);
    return at;
}

// A plain tap replaces the selection, while one with Control held adds the row to it. Either way
// the tapped row gets the focus, which several of the dialog's commands go by. Control is released
// at once so that later taps are plain again.
void TapRow(HWND list, std::u16string_view label, bool adding = false)
{
    POINT at = RowPoint(list, label);
    if (adding)
        headless::Key(VK_CONTROL, true);
    headless::Tap(at.x, at.y);
    if (adding)
        headless::Key(VK_CONTROL, false);
}

// The tap lands on whatever is at that point of the screen, so the control's page must be the one
// showing. Tests switch with TapTab first.
void TapControl(HWND control)
{
    POINT at = Centre(ScreenRectOf(control));
    headless::Tap(at.x, at.y);
}

// Index 0 is the favourites page, which shows when the dialog opens, and 1 the channel list. The
// assertion leaves just this helper when it fails, and the calling test carries on.
void TapTab(HWND dialog, int index)
{
    HWND tabs = GetDlgItem(dialog, IDC_CHANNELS_TABS);
    RECT r{};
    ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    POINT at = Centre(r);
    ClientToScreen(tabs, &at);
    headless::Tap(at.x, at.y);
}

bool Selected(HWND list, std::u16string_view label)
{
    // The mask leaves the selected bit alone in the answer, so a row that merely has the focus
    // does not count.
    return SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(FindRow(list, label)), LVIS_SELECTED) != 0;
}

// Records what the open menu offers, then acts in it.
menu_test::Step Look(MenuSeen& seen, menu_test::Step then)
{
    // The set of findings is held by reference and must outlive the hold that opens the menu. The
    // following step is copied, since the parameter is gone by the time the menu opens.
    return [&seen, then](HWND popup) {
        HMENU menu = menu_test::driver->open;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            UINT id = GetMenuItemID(menu, i);
            UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
            // GetMenuItemID gives 0 for a separator and -1 for an item that opens a submenu.
            // Neither is a command, so they stay out of the sets.
            if (id == 0 || id == static_cast<UINT>(-1))
                continue;
            if (state & MF_GRAYED)
                seen.grayed.insert(id);
            if (state & MF_CHECKED)
                seen.checked.insert(id);
        }
        // This comes last because the step may choose a command or dismiss the menu, after which
        // there is nothing left to inspect.
        then(popup);
    };
}

// The names come in stored order, which is the order of adding and not the sorted order of the
// list control. Tests that compare the two sort first.
std::vector<std::u16string> FavouriteNames(const Options& options)
{
    std::vector<std::u16string> names;
    for (std::size_t i = 0; i < options.favourites.Count(); ++i)
        names.push_back(options.favourites.GetEntry(i)->Name);
    return names;
}

// Each test gets its own chain: a line given to the reader notifies the session, the dialog
// follows the session as a sink, and what the session sends goes through the writer into the
// recorded lines. Tests run the dialog with Run and act on it from inside the modal loop.
class ChannelsDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 192 dots per inch is twice 96, so a measure of 40 pixels at 96 comes out as 80 on this
        // screen.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        shell::Start();
        InitCommonControls();
        RegisterResources();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        // Windows accepts a system colour's index plus one in place of a brush. The added one
        // keeps index 0 from looking like no brush at all.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
        windowClass.lpszClassName = OwnerClass;
        RegisterClass(&windowClass);
        owner = CreateWindowEx(0, OwnerClass, u"Quillon", WS_VISIBLE, 0, TaskBarBottom, 480, MenuBarTop - TaskBarBottom,
                               nullptr, nullptr, nullptr, nullptr);
        // When this fails the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(owner);
        reader.SetNotifySink(&session);
        writer.SetTransport(&sent);
        session.SetWriter(&writer);
        headless::PumpUntilIdle();
    }

    void TearDown() override
    {
        // The hook set by RunDialog refers to that function's locals, so none may stay installed
        // beyond a test.
        SetModalDialogHookForTesting(nullptr);
        menu_test::ReleaseMenus(menus);
        DestroyWindow(owner);
        shell::Stop();
        // A class cannot be unregistered while a window of it exists, so the owner is destroyed
        // before this.
        UnregisterClass(OwnerClass, nullptr);
        headless::Stop();
    }

    // The line is given without its CR LF. Pumping afterwards lets posted messages be handled, so
    // the caller can check the dialog straight away.
    void Receive(const std::u16string& line)
    {
        reader.OnLineRead(line);
        headless::PumpUntilIdle();
    }
    void Connect()
    {
        reader.OnConnect(0, u"irc.test");
        Receive(u":irc.test 001 me :Welcome to the test network me");
        // Whatever was sent while connecting is dropped, so TakeSent later returns just what the
        // test itself caused.
        sent.lines.clear();
    }
    // A whole reply to LIST: start, the entries, end.
    void ReceiveList(const std::vector<std::u16string>& entries)
    {
        // The start line is what makes the session take the entries here, as no LIST was
        // requested. An entry that comes with neither a request nor a start is dropped, as
        // RowsAreTheEntriesTheSessionKept shows.
        Receive(u":irc.test 321 me Channel :Users  Name");
        for (const std::u16string& entry : entries) {
            std::u16string line(u":irc.test 322 me ");
            line.append(entry);
            Receive(line);
        }
        Receive(u":irc.test 323 me :End of /LIST");
    }
    // Taking the lines also empties the record, so each call returns what was sent since the one
    // before.
    std::vector<std::string> TakeSent() { return std::exchange(sent.lines, {}); }

    // Runs the dialog over `copy`, with `act` as the person; the act must end it.
    INT_PTR Run(Options& copy, const std::function<void(HWND)>& act)
    {
        ChannelsDlg dialog(session, copy);
        return RunDialog(dialog, act);
    }
    INT_PTR RunDialog(ChannelsDlg& dialog, const std::function<void(HWND)>& act)
    {
        // Guards against the hook being called more than once: the act runs on the first call
        // alone. Checked again after DoModal, it also catches a dialog that never called the hook.
        bool ran = false;
        SetModalDialogHookForTesting([&](HWND window) {
            if (std::exchange(ran, true))
                return;
            act(window);
            // A fatal assertion inside an act returns from the act early and leaves the dialog
            // open. Ending it here with -2, a result no test expects, lets DoModal return instead
            // of waiting for input that will not come.
            if (IsWindow(window) && IsWindowVisible(window)) {
                ADD_FAILURE() << "the dialog was left open";
                EndDialog(window, -2);
            }
        });
        INT_PTR result = dialog.DoModal(owner);
        SetModalDialogHookForTesting(nullptr);
        EXPECT_TRUE(ran);
        return result;
    }

    // The shell's Done button in the task bar.
    static void TapDone()
    {
        headless::AdvanceTime(std::chrono::milliseconds(1000));
        // Ten pixels from the right edge of the 480 wide screen and halfway down the task bar, at
        // y 26.
        headless::Tap(470, TaskBarBottom / 2);
    }

    // Holds on a point with the menu steps that follow.
    void HoldAt(HWND dialog, POINT at, std::vector<menu_test::Step> steps)
    {
        // The script has to be in place before the hold, because the hold opens the menu and the
        // steps run while it is open.
        menu_test::DriveMenusOf(menus, dialog, std::move(steps));
        headless::Hold(at.x, at.y);
        headless::PumpUntilIdle();
        EXPECT_FALSE(menus.script.leftOpen) << "the menu outlived its script";
    }
    void Choose(HWND dialog, POINT at, UINT command) { HoldAt(dialog, at, {menu_test::Choose(command)}); }

    // Types into a control that has the focus: "\x1b" stands for the Escape key.
    static void Type(std::u16string_view text)
    {
        // Escape is recognised when it is the whole text. Enter and Backspace are passed on as the
        // characters \r and \b within the typed text.
        if (text == u"\x1b")
            headless::PressKey(VK_ESCAPE);
        else
            headless::TypeText(text);
    }

    HWND owner = nullptr;
    // Members are destroyed in reverse order, so each goes before the one it points to: the reader
    // before the session, the session before the writer, the writer before the recorded lines.
    SentLines sent;
    Writer writer;
    Session session;
    Reader reader;
    menu_test::MenuDriver menus;
};

// Joining at run time also lets a literal be cut after a hex escape, which takes in every hex
// digit that follows: \x03 directly before 4 would be read as \x034, the single character '4'.
std::u16string Line(std::u16string_view a, std::u16string_view b) { return std::u16string(a).append(b); }

// The standard library's to_wstring yields wchar_t and not char16_t. Decimal digits are ASCII, so
// widening them one by one is exact.
std::u16string Number(std::size_t n)
{
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Replies arrive one at a time while the dialog is open, and the row count is checked after each,
// so a wrongly shown or hidden entry is caught at its own case. Four of the seven entries pass.
TEST_F(ChannelsDlgTest, ListRepliesFillTheListFilteredAndStripped)
{
    struct Entry {
        const char* what;
        std::u16string line;
        // No value means that the entry must not appear at all.
        std::optional<Row> row;
    };
    // \x03 is followed by digits in these lines: the literals are cut there so the digits stay text.
    const Entry entries[] = {
        {"codes come out of the topic", Line(u"#quillon 12 :\x02Quillon\x02 \x03", u"4,1on\x03 the go"),
         Row{u"#quillon", u"12", u"Quillon on the go"}},
        {"a topic that is only modes is empty", u"#modes 7 :[+nt]", Row{u"#modes", u"7", u""}},
        {"modes followed by a word stay", u"#chat 9 :[+nt] hello", Row{u"#chat", u"9", u"[+nt] hello"}},
        {"below the minimum", u"#two 2 :quiet", std::nullopt},
        {"at the minimum", u"#three 3 :cosy", Row{u"#three", u"3", u"cosy"}},
        {"the hidden channel", u"* 40 :secret", std::nullopt},
        {"a count that is not a number reads as 0", u"#odd lots :strange", std::nullopt},
    };
    Connect();
    Options copy;
    copy.ChannelListMinUsers = 3;
    INT_PTR result = Run(copy, [&](HWND dialog) {
        HWND list = ChannelList(dialog);
        HWND getList = ListControl(dialog, IDC_GET_LIST);
        HWND count = ListControl(dialog, IDC_CHANNEL_COUNT);
        TapTab(dialog, 1);
        // A failure here leaves the act and not the test function. RunDialog then ends the dialog
        // that is still open.
        ASSERT_TRUE(IsWindowVisible(list));
        EXPECT_TRUE(IsWindowEnabled(getList)) << "connected";
        EXPECT_EQ(TextOf(ListControl(dialog, IDC_MIN_USERS)), u"3");

        TapControl(getList);
        EXPECT_EQ(TakeSent(), std::vector<std::string>{"LIST"});
        Receive(u":irc.test 321 me Channel :Users  Name");
        EXPECT_FALSE(IsWindowEnabled(getList)) << "from the list start on";
        std::vector<Row> expected;
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.what);
            Receive(Line(u":irc.test 322 me ", entry.line));
            if (entry.row)
                expected.push_back(*entry.row);
            // The minimum of 3 is inclusive: #two with 2 users adds nothing, #three with 3 adds a
            // row. The count beside the list must follow the rows and not the replies received.
            EXPECT_EQ(RowCount(list), static_cast<int>(expected.size()));
            EXPECT_EQ(TextOf(count), Number(expected.size())) << "shown rows only";
        }
        // Rows compare by their first column first, so this is order by name: #chat, #modes,
        // #quillon, #three. The replies came in another order, which shows that the list sorts for
        // itself.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Rows(list), expected) << "sorted by name";
        EXPECT_FALSE(IsWindowEnabled(getList));
        Receive(u":irc.test 323 me :End of /LIST");
        EXPECT_TRUE(IsWindowEnabled(getList));

        // A server that starts its reply without a list start: the old rows go with the request.
        TapControl(getList);
        EXPECT_EQ(TakeSent(), std::vector<std::string>{"LIST"});
        // No reply has come yet, so the request alone must have emptied the rows, the count and
        // the session's stored list.
        EXPECT_EQ(RowCount(list), 0);
        EXPECT_EQ(TextOf(count), u"0");
        EXPECT_TRUE(session.ChannelList().empty());
        Receive(u":irc.test 322 me #only 5 :alone");
        EXPECT_FALSE(IsWindowEnabled(getList)) << "from the first entry on";
        Receive(u":irc.test 323 me :End of /LIST");
        EXPECT_EQ(Labels(list), std::vector<std::u16string>{u"#only"});
        EXPECT_TRUE(IsWindowEnabled(getList));

        // Our own LIST going out, shown to the sinks like any event, changes nothing.
        session.List();
        EXPECT_EQ(Labels(list), std::vector<std::u16string>{u"#only"});
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ChannelsDlgTest, RowsAreTheEntriesTheSessionKept)
{
    Connect();
    // The first number is the one this test runs into: of the four entries sent, two are kept.
    session.SetChannelListLimits(2, 1000);
    Options copy;
    INT_PTR result = Run(copy, [&](HWND dialog) {
        HWND list = ChannelList(dialog);
        HWND getList = ListControl(dialog, IDC_GET_LIST);
        TapTab(dialog, 1);
        // Fifty users is no reason to hide it, since entries with ten are shown further down. It
        // stays out because no list was requested.
        Receive(u":irc.test 322 me #stray 50 :nobody asked");
        EXPECT_EQ(RowCount(list), 0) << "an entry nobody asked for";
        EXPECT_TRUE(IsWindowEnabled(getList)) << "and no list is arriving";

        TapControl(getList);
        for (std::u16string_view entry : {u"#one 10 :a", u"#two 10 :b", u"#three 10 :c", u"#four 10 :d"})
            Receive(Line(u":irc.test 322 me ", entry));
        EXPECT_EQ(Labels(list), (std::vector<std::u16string>{u"#one", u"#two"})) << "cut at the limit";
        EXPECT_EQ(TextOf(ListControl(dialog, IDC_CHANNEL_COUNT)), u"2");
        // Entries turned away at the limit do not end the reply. The button waits for the 323
        // line.
        EXPECT_FALSE(IsWindowEnabled(getList)) << "until the list end";
        Receive(u":irc.test 323 me :End of /LIST");
        EXPECT_TRUE(IsWindowEnabled(getList));

        // A second request: the old rows go with it and the new list fills in.
        TapControl(getList);
        // The limit counts afresh for each request. If the two entries kept before still counted,
        // #again would be refused.
        Receive(u":irc.test 322 me #again 10 :e");
        EXPECT_EQ(Labels(list), std::vector<std::u16string>{u"#again"});
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(ChannelsDlgTest, ReopeningShowsTheStoredListWithTheMinimumThenInForce)
{
    Connect();
    {
        // A dialog not yet running is a sink already, but acts only once its window exists.
        Options unused;
        ChannelsDlg notRunning(session, unused);
        // All five entries are stored, even those too small to be shown, which is why the first
        // case below can list them with a minimum of 0.
        ReceiveList({u"#big 40 :Big", u"#mid 6 :[+nt]", u"#small 3 :Small", u"#tiny 1 :Tiny", u"#none x :?"});
    }
    // Closing the connection leaves the stored list in place, so it can still be shown, but Get
    // List must be disabled.
    reader.OnClose();
    headless::PumpUntilIdle();
    ASSERT_FALSE(session.IsConnected());

    // The labels are those shown on opening with the given minimum, and the stored number is what
    // the copy holds after Done. No typed value means that the box is left alone.
    struct Case {
        const char* what;
        std::int32_t minimum;
        std::optional<std::u16string> typed;
        std::vector<std::u16string> labels;
        std::int32_t stored;
    };
    // With a minimum of 7, #mid at 6 users drops out and #big at 40 stays. 4294967295 is the
    // largest unsigned 32-bit number and is stored as 2147483647, the largest signed one.
    // 99999999999 does not fit in 32 bits at all and is stored as 0.
    const Case cases[] = {
        {"every channel", 0, std::nullopt, {u"#big", u"#mid", u"#none", u"#small", u"#tiny"}, 0},
        {"the default minimum", 3, std::nullopt, {u"#big", u"#mid", u"#small"}, 3},
        {"a higher one, then a new one typed", 7, u"12", {u"#big"}, 12},
        {"an emptied box reads as 0", 3, u"", {u"#big", u"#mid", u"#small"}, 0},
        {"more than a setting holds", 3, u"99999999999", {u"#big", u"#mid", u"#small"}, 0},
        {"the largest a setting holds", 3, u"4294967295", {u"#big", u"#mid", u"#small"}, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options copy;
        copy.ChannelListMinUsers = c.minimum;
        INT_PTR result = Run(copy, [&](HWND dialog) {
            HWND list = ChannelList(dialog);
            EXPECT_EQ(Labels(list), c.labels);
            EXPECT_EQ(TextOf(ListControl(dialog, IDC_CHANNEL_COUNT)), Number(c.labels.size()));
            EXPECT_FALSE(IsWindowEnabled(ListControl(dialog, IDC_GET_LIST))) << "not connected";
            if (c.typed) {
                TapTab(dialog, 1);
                HWND minimum = ListControl(dialog, IDC_MIN_USERS);
                TapControl(minimum);
                // Everything is selected and cleared before typing, or the new digits would join
                // the old ones, 7 and 12 making 712 or 127. Clearing is also what empties the box
                // in the case that types nothing.
                SendMessage(minimum, EM_SETSEL, 0, -1);
                SendMessage(minimum, WM_CLEAR, 0, 0);
                headless::TypeText(*c.typed);
            }
            TapDone();
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(copy.ChannelListMinUsers, c.stored);
    }
}

// The reply is stored before the dialog opens, and the join goes through the context menu with two
// rows selected. It must send one JOIN for each, look up the key among the favourites, store the
// minimum and end the dialog.
TEST_F(ChannelsDlgTest, JoinNowFromTheListJoinsTheSelectedWithTheirFavouriteKeysAndEndsWithOk)
{
    Connect();
    ReceiveList({u"#open 10 :Open to all", u"#secret 4 :Keyed", u"#other 8 :Not chosen"});
    Options copy;
    copy.ChannelListMinUsers = 3;
    copy.favourites.AddFavourite(u"#secret", u"hunter2", false);
    MenuSeen seen;
    INT_PTR result = Run(copy, [&](HWND dialog) {
        HWND list = ChannelList(dialog);
        TapTab(dialog, 1);
        TapRow(list, u"#open");
        TapRow(list, u"#secret", true);
        ASSERT_TRUE(Selected(list, u"#open") && Selected(list, u"#secret") && !Selected(list, u"#other"));
        // Typed but not confirmed: the join ends the dialog as OK does.
        HWND minimum = ListControl(dialog, IDC_MIN_USERS);
        // Messages change the box without moving the focus or the selection away from the list,
        // which the join depends on.
        SendMessage(minimum, EM_SETSEL, 0, -1);
        SendMessage(minimum, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"5"));
        HoldAt(dialog, RowPoint(list, u"#secret"), {Look(seen, menu_test::Choose(ID_CHANNELLIST_JOIN))});
    });
    EXPECT_EQ(result, IDOK);
    // Without a key the channel is the last parameter and takes the colon, with one the key does.
    // #secret has 4 users, fewer than the 5 just typed, and is joined all the same.
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"JOIN :#open", "JOIN #secret :hunter2"}));
    EXPECT_TRUE(seen.grayed.empty());
    EXPECT_EQ(seen.checked, std::set<UINT>{ID_CHANNELLIST_FAVOURITE}) << "a favourite without auto-join";
    EXPECT_EQ(copy.ChannelListMinUsers, 5);
}

TEST_F(ChannelsDlgTest, MenusGreyWhatCannotBeDoneThere)
{
    // Connect is not called in this test, so both join commands must be grey in every case, while
    // the list can still be received.
    ReceiveList({u"#auto 10 :", u"#plain 10 :"});
    Options copy;
    copy.favourites.AddFavourite(u"#auto", u"", true);
    // Each case opens one menu, records it and dismisses it, all within a single run of the
    // dialog. A hold below the rows must find no channel there even though an earlier case held
    // one.
    struct Hold {
        const char* what;
        int tab;
        std::optional<std::u16string> row; // none: below the rows
        std::set<UINT> grayed;
        std::set<UINT> checked;
    };
    const Hold holds[] = {
        {"a favourite, not connected", 0, u"#auto", {ID_FAVOURITE_JOIN}, {ID_FAVOURITE_AUTOJOIN}},
        {"no favourite", 0, std::nullopt,
         {ID_FAVOURITE_JOIN, ID_FAVOURITE_DELETE, ID_FAVOURITE_RENAME, ID_FAVOURITE_AUTOJOIN}, {}},
        {"a listed favourite, not connected", 1, u"#auto", {ID_CHANNELLIST_JOIN},
         {ID_CHANNELLIST_FAVOURITE, ID_CHANNELLIST_AUTOJOIN}},
        {"a listed channel", 1, u"#plain", {ID_CHANNELLIST_JOIN}, {}},
        {"no channel", 1, std::nullopt, {ID_CHANNELLIST_JOIN, ID_CHANNELLIST_FAVOURITE, ID_CHANNELLIST_AUTOJOIN}, {}},
    };
    INT_PTR result = Run(copy, [&](HWND dialog) {
        for (const Hold& hold : holds) {
            SCOPED_TRACE(hold.what);
            TapTab(dialog, hold.tab);
            HWND list = hold.tab == 0 ? FavouritesList(dialog) : ChannelList(dialog);
            MenuSeen seen;
            HoldAt(dialog, hold.row ? RowPoint(list, *hold.row) : BelowRows(list), {Look(seen, menu_test::Dismiss())});
            EXPECT_EQ(seen.grayed, hold.grayed);
            EXPECT_EQ(seen.checked, hold.checked);
        }
        // What is always there: a new favourite, and clearing the list.
        Choose(dialog, BelowRows(ChannelList(dialog)), ID_CHANNELLIST_CLEAR);
        // Clearing reaches the session's stored list as well as the rows, so reopening the dialog
        // would not bring them back.
        EXPECT_EQ(RowCount(ChannelList(dialog)), 0);
        EXPECT_EQ(TextOf(ListControl(dialog, IDC_CHANNEL_COUNT)), u"0");
        EXPECT_TRUE(session.ChannelList().empty());
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// Every case edits a label in place and then ends with Done. The rows are checked before Done and
// the copy after it, so a refused or cancelled name must leave no trace in either.
TEST_F(ChannelsDlgTest, FavouriteNamesAreTypedInTheList)
{
    enum class Start { New, RenameBeta };
    struct Case {
        const char* what;
        Start start;
        std::u16string typed;
        std::vector<std::u16string> names; // in the list's order, then in the copy's
    };
    // A name already taken is refused, but a favourite may take its own name in other letters, as
    // #beta becoming #Beta. In the empty case Backspace clears the label and Enter confirms it,
    // and the new row goes away.
    const Case cases[] = {
        {"a new one", Start::New, u"#gamma\r", {u"#alpha", u"#beta", u"#gamma"}},
        {"a new one cancelled", Start::New, u"\x1b", {u"#alpha", u"#beta"}},
        {"a new one named as another", Start::New, u"#alpha\r", {u"#alpha", u"#beta"}},
        {"a new one left empty", Start::New, u"\b\r", {u"#alpha", u"#beta"}},
        {"a rename", Start::RenameBeta, u"#delta\r", {u"#alpha", u"#delta"}},
        {"a rename to another's name", Start::RenameBeta, u"#alpha\r", {u"#alpha", u"#beta"}},
        {"a rename to the same name in other letters", Start::RenameBeta, u"#Beta\r", {u"#alpha", u"#Beta"}},
        {"a rename cancelled", Start::RenameBeta, u"\x1b", {u"#alpha", u"#beta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options copy;
        // #beta is added before #alpha so that stored and shown order differ. The different keys
        // and flags tell the two apart after a rename.
        copy.favourites.AddFavourite(u"#beta", u"k2", true);
        copy.favourites.AddFavourite(u"#alpha", u"k1", false);
        INT_PTR result = Run(copy, [&](HWND dialog) {
            HWND list = FavouritesList(dialog);
            ASSERT_EQ(Labels(list), (std::vector<std::u16string>{u"#alpha", u"#beta"})) << "sorted";
            if (c.start == Start::New) {
                Choose(dialog, BelowRows(list), ID_FAVOURITE_NEW);
                // The new favourite's row is there as soon as the command runs, making two rows
                // three, before any name is typed.
                ASSERT_EQ(RowCount(list), 3);
            } else {
                TapRow(list, u"#beta");
                Choose(dialog, RowPoint(list, u"#beta"), ID_FAVOURITE_RENAME);
            }
            // The message returns the edit window, or null when no label is being edited. Typing
            // would otherwise go to the list.
            ASSERT_TRUE(SendMessage(list, LVM_GETEDITCONTROL, 0, 0)) << "the label is being edited";
            Type(c.typed);
            EXPECT_EQ(Labels(list), c.names);
            TapDone();
        });
        EXPECT_EQ(result, IDOK);
        std::vector<std::u16string> names = FavouriteNames(copy);
        // The list sorts without regard to case, so the copy's names are sorted the same way. A
        // plain comparison would put #Beta before #alpha, since capital letters have lower codes.
        std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [](char16_t x, char16_t y) { return std::towlower(x) < std::towlower(y); });
        });
        EXPECT_EQ(names, c.names);
        // A renamed favourite keeps its key and flag; a new one has neither.
        for (std::size_t i = 0; i < copy.favourites.Count(); ++i) {
            const FavouriteChannel& favourite = *copy.favourites.GetEntry(i);
            // Any name other than #alpha and #gamma belongs to the second favourite: #beta itself,
            // #delta or #Beta. It must still have key k2 and auto-join on.
            bool wasBeta = favourite.Name != u"#alpha" && favourite.Name != u"#gamma";
            EXPECT_EQ(favourite.Key, favourite.Name == u"#alpha" ? u"k1" : wasBeta ? u"k2" : u"");
            EXPECT_EQ(favourite.AutoJoinOnConnect, wasBeta);
        }
    }
}

TEST_F(ChannelsDlgTest, KeysAutoJoinAndDeleteActOnTheSelectedFavourites)
{
    Options copy;
    copy.favourites.AddFavourite(u"#alpha", u"k1", false);
    copy.favourites.AddFavourite(u"#beta", u"", true);
    copy.favourites.AddFavourite(u"#gamma", u"", false);
    copy.favourites.AddFavourite(u"#delta", u"old", false);
    INT_PTR result = Run(copy, [&](HWND dialog) {
        HWND list = FavouritesList(dialog);
        HWND key = FavouritesControl(dialog, IDC_FAVOURITE_KEY);
        // A key is shown as one asterisk per character: k1 gives two, old gives three, no key
        // gives an empty cell.
        EXPECT_EQ(Rows(list), (std::vector<Row>{{u"#alpha", u"No", u"**"},
                                                {u"#beta", u"Yes", u""},
                                                {u"#delta", u"No", u"***"},
                                                {u"#gamma", u"No", u""}}));
        TapRow(list, u"#alpha");
        EXPECT_EQ(TextOf(key), u"k1") << "the focused row's key";
        TapRow(list, u"#gamma");
        EXPECT_EQ(TextOf(key), u"");

        // A key for two favourites at once.
        TapRow(list, u"#beta", true);
        // #beta was tapped last and has no key, so the box is empty and what is typed is the whole
        // key. Tapping the box takes the focus from the list but leaves both rows selected.
        TapControl(key);
        headless::TypeText(u"s3cret");
        TapControl(FavouritesControl(dialog, IDC_FAVOURITE_SET_KEY));
        EXPECT_EQ(CellText(list, FindRow(list, u"#beta"), 2), u"******");
        EXPECT_EQ(CellText(list, FindRow(list, u"#gamma"), 2), u"******");

        // The focused row (#beta, on) decides: both go off.
        Choose(dialog, RowPoint(list, u"#beta"), ID_FAVOURITE_AUTOJOIN);
        EXPECT_EQ(CellText(list, FindRow(list, u"#beta"), 1), u"No");
        EXPECT_EQ(CellText(list, FindRow(list, u"#gamma"), 1), u"No");
        // And now (#gamma, off): both go on.
        Choose(dialog, RowPoint(list, u"#gamma"), ID_FAVOURITE_AUTOJOIN);
        EXPECT_EQ(CellText(list, FindRow(list, u"#beta"), 1), u"Yes");
        EXPECT_EQ(CellText(list, FindRow(list, u"#gamma"), 1), u"Yes");

        // A plain tap first drops #beta and #gamma from the selection, so the delete takes #alpha
        // and #delta alone.
        TapRow(list, u"#alpha");
        TapRow(list, u"#delta", true);
        Choose(dialog, RowPoint(list, u"#delta"), ID_FAVOURITE_DELETE);
        EXPECT_EQ(Labels(list), (std::vector<std::u16string>{u"#beta", u"#gamma"}));
        TapDone();
    });
    EXPECT_EQ(result, IDOK);
    // This is fatal on a mismatch because the loop below reads entries 0 and 1 without checking
    // that they exist.
    ASSERT_EQ(FavouriteNames(copy), (std::vector<std::u16string>{u"#beta", u"#gamma"}));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copy.favourites.GetEntry(i)->Key, u"s3cret");
        EXPECT_TRUE(copy.favourites.GetEntry(i)->AutoJoinOnConnect);
    }
}

// The main window's part: a copy of its settings, assigned back only when the dialog says OK.
TEST_F(ChannelsDlgTest, TheCallersSettingsChangeOnlyWhenTheDialogEndsWithOk)
{
    // The two endings while typing leave the label open for editing when the dialog ends: Done
    // must take the name over, cancelling must drop it.
    enum class End { Cancel, JoinNow, Done, DoneWhileTyping, CancelWhileTyping };
    struct Case {
        const char* what;
        End end;
        INT_PTR result;
        std::vector<std::u16string> favourites;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"cancelled", End::Cancel, IDCANCEL, {u"#kept"}, {}},
        {"joined now", End::JoinNow, IDOK, {u"#kept", u"#new"}, {"JOIN :#new"}},
        {"done", End::Done, IDOK, {u"#kept", u"#new"}, {}},
        {"done with the name still being typed", End::DoneWhileTyping, IDOK, {u"#kept", u"#new"}, {}},
        {"cancelled with the name still being typed", End::CancelWhileTyping, IDCANCEL, {u"#kept"}, {}},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options settings;
        settings.favourites.AddFavourite(u"#kept", u"", false);
        Options copy(settings);
        INT_PTR result = Run(copy, [&](HWND dialog) {
            HWND list = FavouritesList(dialog);
            Choose(dialog, BelowRows(list), ID_FAVOURITE_NEW);
            headless::TypeText(u"#new");
            // Enter ends the label edit. Without it the edit is still open when the switch below
            // ends the dialog.
            if (c.end != End::DoneWhileTyping && c.end != End::CancelWhileTyping)
                headless::TypeText(u"\r");
            switch (c.end) {
            // The edit is over by now, so Escape reaches the dialog and cancels it.
            case End::Cancel: headless::PressKey(VK_ESCAPE); break;
            case End::JoinNow:
                TapRow(list, u"#new");
                Choose(dialog, RowPoint(list, u"#new"), ID_FAVOURITE_JOIN);
                break;
            case End::Done:
            case End::DoneWhileTyping: TapDone(); break;
            // Escape would be taken by the open label edit and cancel just that, so the cancel
            // command is sent to the dialog itself.
            case End::CancelWhileTyping: SendMessage(dialog, WM_COMMAND, IDCANCEL, 0); break;
            }
        });
        EXPECT_EQ(result, c.result);
        // Stands in for the caller, which takes the copy over on OK and otherwise keeps its own
        // settings.
        if (result == IDOK)
            settings = copy;
        EXPECT_EQ(FavouriteNames(settings), c.favourites);
        // Taking the lines here also clears them for the next case, as all cases share one
        // session.
        EXPECT_EQ(TakeSent(), c.sent);
    }
}

// Each command looks at the focused channel to choose between on and off, then applies that to the
// selection. Since the hold falls on a selected row, it moves the focus there and keeps the
// selection.
TEST_F(ChannelsDlgTest, TheFocusedListedChannelDecidesWhatTheFavouriteCommandsDo)
{
    ReceiveList({u"#a 10 :", u"#b 10 :", u"#c 10 :", u"#d 10 :"});
    Options copy;
    copy.favourites.AddFavourite(u"#a", u"ka", false);
    copy.favourites.AddFavourite(u"#d", u"", false);
    INT_PTR result = Run(copy, [&](HWND dialog) {
        HWND list = ChannelList(dialog);
        HWND favourites = FavouritesList(dialog);
        TapTab(dialog, 1);
        // #a a favourite and focused, #b and #c not: #a stops being one, the others stay as they are.
        TapRow(list, u"#b");
        TapRow(list, u"#c", true);
        TapRow(list, u"#a", true);
        Choose(dialog, RowPoint(list, u"#a"), ID_CHANNELLIST_FAVOURITE);
        // The commands change the copy while the dialog is still running, so it can be checked
        // here without waiting for Done.
        EXPECT_EQ(FavouriteNames(copy), std::vector<std::u16string>{u"#d"});
        EXPECT_EQ(Labels(favourites), std::vector<std::u16string>{u"#d"}) << "no row keeps a deleted favourite";

        // #b focused and not a favourite: the selected become favourites, #d already is one.
        TapRow(list, u"#d");
        TapRow(list, u"#b", true);
        Choose(dialog, RowPoint(list, u"#b"), ID_CHANNELLIST_FAVOURITE);
        // #d keeps its place and is not added a second time, and #b goes to the end.
        EXPECT_EQ(FavouriteNames(copy), (std::vector<std::u16string>{u"#d", u"#b"}));

        // Auto-join with #c focused and not a favourite: it becomes one, joined automatically, and
        // the selected favourites are switched on.
        TapRow(list, u"#c");
        TapRow(list, u"#d", true);
        Choose(dialog, RowPoint(list, u"#c"), ID_CHANNELLIST_AUTOJOIN);
        // And with #d focused and now on: the selected favourites go off, #a is not made one.
        TapRow(list, u"#a", true);
        ASSERT_TRUE(Selected(list, u"#a") && Selected(list, u"#c") && Selected(list, u"#d"));
        Choose(dialog, RowPoint(list, u"#d"), ID_CHANNELLIST_AUTOJOIN);

        TapTab(dialog, 0);
        ASSERT_TRUE(IsWindowVisible(favourites));
        // All three must be off. Had the first auto-join command failed to switch #d on, the
        // second would have found it off and switched it on, and Yes would show here. #b was in
        // neither selection and keeps its No.
        EXPECT_EQ(Rows(favourites), (std::vector<Row>{{u"#b", u"No", u""}, {u"#c", u"No", u""}, {u"#d", u"No", u""}}));
        TapDone();
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(ChannelsDlgTest, TheTabsStayAboveTheMenuBarAsTheInputPanelComesAndGoes)
{
    Options copy;
    INT_PTR result = Run(copy, [&](HWND dialog) {
        // Measured anew on every call, since the dialog is resized between the checks.
        auto bottom = [&] { return ScreenRectOf(dialog).bottom; };
        HWND tabs = GetDlgItem(dialog, IDC_CHANNELS_TABS);
        EXPECT_EQ(ScreenRectOf(dialog).top, TaskBarBottom);
        EXPECT_EQ(bottom(), MenuBarTop);
        SipShowIM(SIPF_ON);
        // The dialog adapts through messages, which have to be handled before the new size can be
        // measured.
        headless::PumpUntilIdle();
        EXPECT_EQ(bottom(), SipTop);
        EXPECT_EQ(ScreenRectOf(tabs).bottom, SipTop) << "the tab control follows";
        SipShowIM(SIPF_OFF);
        headless::PumpUntilIdle();
        EXPECT_EQ(bottom(), MenuBarTop);
        EXPECT_EQ(ScreenRectOf(tabs).bottom, MenuBarTop);

        // The tabs can still be tapped, and each page's list fills its page with even margins.
        TapTab(dialog, 1);
        EXPECT_TRUE(IsWindowVisible(ChannelList(dialog)));
        EXPECT_FALSE(IsWindowVisible(FavouritesList(dialog)));
        // The favourites page is hidden by now, but a hidden window still has a rectangle. The
        // left margin is the measure that the right and bottom ones must equal.
        for (HWND list : {ChannelList(dialog), FavouritesList(dialog)}) {
            RECT page = ScreenRectOf(GetParent(list));
            RECT r = ScreenRectOf(list);
            EXPECT_EQ(page.right - r.right, r.left - page.left);
            EXPECT_EQ(page.bottom - r.bottom, r.left - page.left);
        }
        TapDone();
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(ChannelsDlgTest, BothPagesAsTheyLook)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    // This also creates missing parent directories, and is no error when the directory is already
    // there.
    std::filesystem::create_directories(artifacts);
    Connect();
    // The #python topic is cut after \x03 because the escape would otherwise take in 12f as well,
    // f being a hex digit too. #lounge with 2 users falls below the minimum of 3, so 11 of the 12
    // entries are shown.
    ReceiveList({
        u"#debian 1523 :Debian GNU/Linux support | Paste at paste.debian.net",
        Line(u"#python 1198 :\x02Python\x02 help | Read the FAQ \x03", u"12first"),
        u"#rust 604 :[+nt] The Rust programming language",
        u"#archlinux 872 :Arch Linux support",
        u"#irssi 221 :irssi, the client",
        u"#quillon 17 :IRC on small screens",
        u"#c++ 431 :Standard C++ only",
        u"#lounge 2 :Too small to list",
        u"#ubuntu 1390 :[+Cnt]",
        u"#git 655 :Git help",
        u"#kernelnewbies 118 :Learning the Linux kernel",
        u"#sqlite 96 :SQLite",
    });
    Options copy;
    copy.ChannelListMinUsers = 3;
    copy.favourites.AddFavourite(u"#quillon", u"", true);
    copy.favourites.AddFavourite(u"#debian", u"", false);
    copy.favourites.AddFavourite(u"#secret-lab", u"opensesame", true);
    copy.favourites.AddFavourite(u"#irssi", u"", false);
    INT_PTR result = Run(copy, [&](HWND dialog) {
        HWND favourites = FavouritesList(dialog);
        HWND list = ChannelList(dialog);
        // The columns share the room a vertical scroll bar leaves, whether or not one shows.
        for (HWND view : {favourites, list}) {
            RECT client{};
            GetClientRect(view, &client);
            int widths[3];
            for (int i = 0; i < 3; ++i)
                widths[i] = static_cast<int>(SendMessage(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
            int room = widths[0] + widths[1] + widths[2];
            // The second column has a fixed width, the first takes 60 per cent rounded down, and
            // the third gets the rest. A room of 440 would be split into 264, 80 and 96.
            EXPECT_EQ(widths[0], room * 60 / 100);
            EXPECT_EQ(widths[1], 80) << "40 pixels at 96 dots per inch";
            EXPECT_LE(room, client.right);
            // Together with the check above, this keeps the columns inside the list without
            // leaving a gap as wide as two scroll bars.
            EXPECT_GT(room, client.right - 2 * GetSystemMetrics(SM_CXVSCROLL));
        }
        TapRow(favourites, u"#secret-lab");
        headless::PumpUntilIdle();
        // The pictures are written for a person to look at. Nothing here compares them with
        // earlier ones.
        headless::SaveScreenshot((artifacts / "channels_favourites.png").string());

        TapTab(dialog, 1);
        TapRow(list, u"#python");
        headless::PumpUntilIdle();
        EXPECT_EQ(TextOf(ListControl(dialog, IDC_CHANNEL_COUNT)), u"11");
        headless::SaveScreenshot((artifacts / "channels_list.png").string());
        TapDone();
    });
    EXPECT_EQ(result, IDOK);
}

} // namespace
} // namespace quillon
