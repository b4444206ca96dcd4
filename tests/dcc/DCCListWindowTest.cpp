// The DCC list window on the headless screen, hosted over a real tab strip, with a recording handler
// whose registry holds small sessions of settable state and progress; and the progress column's text.

#include "src/dcc/DCCListWindow.h"
#include "src/dcc/DCCSession.h"
#include "src/dcc/DCCWindowClasses.h"
#include "src/dcc/TransferProgressText.h"
#include "tests/dcc/RecordingDCCHost.h"
#include "tests/platform/menu/MenuDriver.h"
#include "tests/ui/TabsInputFixture.h"

#include "platform/base/Utf16.h"
#include "platform/user/TestClock.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/ListView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quillon::dcc_list_test {

using namespace std::chrono_literals;
using tabs_test::TapControl;

// Unsigned 32-bit, so the products below are worked out in 32 bits: 4095 * MiB still fits, while
// 4096 * MiB would wrap to 0.
constexpr std::uint32_t MiB = 1024 * 1024;

// Declared ahead because the two classes need each other: a session keeps a reference to its host,
// and the host constructs sessions. The session methods that call the host are therefore defined
// after ListHost.
class ListHost;

// A session of either kind whose state and progress the test sets; it reports its state changes
// and its closing to the handler as the real sessions do.
class FakeSession : public DCCSession {
public:
    FakeSession(ListHost& host, int type, std::u16string description, int state)
        : host(host), type(type), description(std::move(description)), state(state)
    {
    }

    int GetType() const override { return type; }
    int GetState() const override { return state; }
    bool IsIncoming() const override { return true; }
    void Accept() override;
    void Close() override;
    std::u16string GetNick() const override { return u"peer"; }
    std::u16string GetAddress() const override { return u"127.0.0.1"; }
    std::uint16_t GetRemotePort() const override { return 5000; }
    std::uint16_t GetLocalPort() const override { return 0; }
    std::u16string GetDescription() const override { return description; }
    // A chat has no progress: it returns false and leaves out untouched, which the list is
    // expected to show as an empty cell.
    bool GetProgress(DCCProgress& out) const override
    {
        if (type != DCCTypeSend)
            return false;
        out = progress;
        return true;
    }

    // Sets the state and notifies the host. Assigning the fields directly changes the session
    // silently, which the progress test relies on.
    void SetState(int value);

    // The host's registry holds the session, so the reference stays good for the session's whole
    // life.
    ListHost& host;
    int type;
    std::u16string description;
    int state;
    DCCProgress progress;
};

// The handler's part in the list window's life: it makes and destroys the list window and keeps it
// in step with the registry, as the real handler does.
class ListHost : public dcc_test::RecordingDCCHost {
public:
    // Puts the session in the registry first and then gives an open list its row. With no list
    // open nothing more is needed, as a list created later takes its rows from the registry. The
    // returned reference is good until the session is removed or the registry is cleared.
    FakeSession& Register(int type, std::u16string description, int state)
    {
        FakeSession& session = Add(std::make_unique<FakeSession>(*this, type, std::move(description), state));
        if (list)
            list->AddSession(session);
        return session;
    }

    // Asking for the state the list is already in does nothing, so tests may call this without
    // checking first. When hiding, the pointer is not cleared here: OnListWindowDestroyed does it
    // while the window is being destroyed.
    void ShowList(bool show) override
    {
        if (show && !list) {
            list = new DCCListWindow;
            // The services and the handler are handed over before Create, so they are in place
            // while the window is being built.
            list->SetMainWindow(mainWindow);
            list->SetDCCHandler(this);
            // A failed Create leaves list null again, so IsListShown answers false and a later
            // ShowList(true) makes a fresh attempt.
            if (win::FAILED(list->Create())) {
                delete list;
                list = nullptr;
            }
        } else if (!show && list) {
            // The window deletes itself and tells OnListWindowDestroyed.
            win::DestroyWindow(list->GetHwnd());
        }
    }
    bool IsListShown() const override { return list != nullptr; }
    void OnListWindowDestroyed() override { list = nullptr; }

    // The order matters: the description is recorded and the row taken out while the session is
    // still alive, and the base class removes it from the registry last. That call also comes
    // after the loop, so the container does not change while it is being walked. A session that is
    // not registered leaves no record and touches no row.
    void RemoveSession(DCCSession* session) override
    {
        for (const auto& registered : sessions) {
            if (registered.get() != session)
                continue;
            // The downcast holds because the sessions in these tests are added through Register,
            // which makes nothing but FakeSession objects.
            removed.push_back(static_cast<FakeSession*>(session)->description);
            if (list)
                list->RemoveSession(*session);
            break;
        }
        RecordingDCCHost::RemoveSession(session);
    }
    // The list may be absent, as sessions go on changing state while it is hidden; the base class
    // hears of the change either way.
    void UpdateSession(DCCSession& session) override
    {
        RecordingDCCHost::UpdateSession(session);
        if (list)
            list->UpdateSession(session);
    }

    // The descriptions in registry order, to be compared with the rows of the list.
    std::vector<std::u16string> Registered() const
    {
        std::vector<std::u16string> descriptions;
        for (const auto& session : sessions)
            descriptions.push_back(session->GetDescription());
        return descriptions;
    }

    // Must be set before the list is first shown, since ShowList passes it on to the window; the
    // fixture does so in SetUp.
    MainWindowServices* mainWindow = nullptr;
    // Null while there is no list window. The window deletes itself when destroyed, so apart from
    // a failed Create nothing here may delete it.
    DCCListWindow* list = nullptr;
    // These three logs keep descriptions and not pointers, because a closed or removed session no
    // longer exists when the test compares them. Closing also removes, so a closed session appears
    // in both closed and removed, while one that is cleared away appears in removed alone.
    std::vector<std::u16string> accepted;
    std::vector<std::u16string> closed;
    std::vector<std::u16string> removed;
};

void FakeSession::Accept()
{
    // Recorded before the state changes; SetState then passes through the host to the list, whose
    // row turns to "Connecting".
    host.accepted.push_back(description);
    SetState(DCCStateConnecting);
}

void FakeSession::Close()
{
    // Must come before the removal, and nothing may touch a member after it, because this object
    // is gone by then.
    host.closed.push_back(description);
    // Destroys this session.
    host.RemoveSession(this);
}

void FakeSession::SetState(int value)
{
    // Stored before the host is told, so that a list reading the state back during the update
    // finds the new value.
    state = value;
    host.UpdateSession(*this);
}

// Converts to narrow strings, which gtest prints legibly when a comparison fails.
std::vector<std::string> Utf8(const std::vector<std::u16string>& texts)
{
    std::vector<std::string> out;
    for (const std::u16string& text : texts)
        out.push_back(win::Utf16ToUtf8(text));
    return out;
}

// Counts the WM_TIMER messages a window receives.
int timerMessages = 0;
// The procedure that CountTimers replaced. It has to be valid as long as CountTimers is installed,
// since every message is forwarded to it.
win::WNDPROC listProcedure = nullptr;
// Stands in front of the window's own procedure. Timer messages are counted and still passed on,
// so the refresh they drive takes place as usual.
win::LRESULT CountTimers(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (message == win::WM_TIMER)
        ++timerMessages;
    return win::CallWindowProc(listProcedure, hwnd, message, wParam, lParam);
}

// Gives each test a tab strip with a Status tab in front and a handler with no list yet. A list
// opened from there starts out hidden behind Status, and a test that needs it in view calls Show
// on it.
class DCCListWindowTest : public tabs_test::TabsInputTest {
protected:
    void SetUp() override
    {
        TabsInputTest::SetUp();
        // The classes have to exist before any list window is created; 0 means success.
        ASSERT_EQ(RegisterDCCWindowClasses(), 0);
        status = &theHost.Open(u"Status", WindowKind::Status);
        Show(*status);
        handler.mainWindow = &theHost;
    }

    void TearDown() override
    {
        menu_test::ReleaseMenus(menus);
        // The list goes before its window classes are unregistered, because Windows refuses to
        // unregister a class that still has windows. The strip is still there at this point, as
        // the base fixture is torn down last. If the test has already closed the list, this does
        // nothing.
        handler.ShowList(false);
        EXPECT_EQ(handler.list, nullptr);
        UnregisterDCCWindowClasses();
        TabsInputTest::TearDown();
    }

    // Opens the list window and lays it out over the strip as the main window does.
    DCCListWindow& OpenList()
    {
        handler.ShowList(true);
        EXPECT_NE(handler.list, nullptr);
        win::RECT client{};
        win::GetClientRect(theHost.hwnd, &client);
        // The list gets the client area less the height of the strip, so the tabs stay uncovered
        // and can be tapped.
        win::MoveWindow(handler.list->GetHwnd(), 0, 0, client.right, client.bottom - theHost.strip.GetHeight(),
                        win::TRUE);
        win::headless::PumpUntilIdle();
        return *handler.list;
    }

    // A tap on the window's tab.
    void Show(TabOwner& window)
    {
        // A negative index means the window has no tab. The assertion then leaves this helper but
        // not the calling test, which runs on with the failure recorded.
        int index = theHost.strip.FindTab(&window);
        ASSERT_GE(index, 0);
        TapTab(index);
        win::headless::PumpUntilIdle();
    }

    // Looked up on each call, because hiding and reopening the list makes a new control. Needs an
    // open list.
    win::HWND List() const { return win::GetDlgItem(handler.list->GetDialog(), IDC_DCC_LIST); }

    // Reads the text of one column, row by row from the top, out of the control itself, so the
    // tests compare what the user would see and not what the sessions hold.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        int count = static_cast<int>(win::SendMessage(List(), win::LVM_GETITEMCOUNT, 0, 0));
        for (int item = 0; item < count; ++item) {
            // Cleared for each row, so a row without text yields an empty string and not the text
            // of the row before. Texts longer than 255 characters would be cut.
            char16_t text[256] = {};
            win::LVITEM record{};
            record.iSubItem = column;
            record.pszText = text;
            record.cchTextMax = 256;
            win::SendMessage(List(), win::LVM_GETITEMTEXT, static_cast<win::WPARAM>(item),
                             reinterpret_cast<win::LPARAM>(&record));
            texts.push_back(win::Utf16ToUtf8(text));
        }
        return texts;
    }

    // Makes the given rows the whole selection; an empty vector leaves nothing selected.
    void Select(const std::vector<int>& items)
    {
        win::LVITEM none{};
        none.stateMask = win::LVIS_SELECTED;
        // Item -1 addresses all rows at once. With the selected bit in the mask and a state of 0,
        // whatever was selected before is cleared.
        win::SendMessage(List(), win::LVM_SETITEMSTATE, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(&none));
        for (int item : items) {
            win::LVITEM selected{};
            selected.state = win::LVIS_SELECTED;
            selected.stateMask = win::LVIS_SELECTED;
            win::SendMessage(List(), win::LVM_SETITEMSTATE, static_cast<win::WPARAM>(item),
                             reinterpret_cast<win::LPARAM>(&selected));
        }
    }

    // The middle of a row of the list, on the screen.
    win::POINT RowOnScreen(int item) const
    {
        win::RECT row{};
        // The message takes its request in the same structure it fills: left names the wanted part
        // on the way in and holds a coordinate on the way out.
        row.left = win::LVIR_BOUNDS;
        win::SendMessage(List(), win::LVM_GETITEMRECT, static_cast<win::WPARAM>(item), reinterpret_cast<win::LPARAM>(&row));
        // A little in from the left edge and halfway down, in the list's client coordinates; the
        // simulated finger needs screen coordinates, hence the conversion that follows.
        win::POINT at{row.left + 20, (row.top + row.bottom) / 2};
        win::ClientToScreen(List(), &at);
        return at;
    }

    // The activity level the tab's text shows, read from its pixels: the level whose colour it has,
    // 0 when it has none of the others.
    int TabLevel(const TabOwner& window)
    {
        // Lets pending painting finish, since the level is read from the screen as drawn.
        win::headless::PumpUntilIdle();
        std::optional<win::RECT> tab = theHost.strip.GetTabRect(theHost.strip.FindTab(&window));
        if (!tab) {
            ADD_FAILURE() << "the tab is not in view";
            // No level is -1, so the caller's comparison fails as well.
            return -1;
        }
        win::RECT strip = tabs_test::ScreenRectOf(theHost.strip.GetHwnd());
        const win::gdi::Surface& screen = win::headless::Screen();
        // Levels are tried from 1 upwards and the first match wins, so two levels sharing a colour
        // would be reported as the lower one.
        for (int level = 1; level < 4; ++level) {
            auto colour = win::gdi::PixelFromColorRef(g_options.TabColors[static_cast<std::size_t>(level)]);
            int count = 0;
            // The tab's rectangle is relative to the strip, so the strip's screen position is
            // added. The top 4 rows and 2 columns at either side are left out to keep clear of the
            // tab's edges.
            for (int y = strip.top + 4; y < strip.bottom; ++y)
                for (int x = strip.left + tab->left + 2; x < strip.left + tab->right - 2; ++x)
                    count += screen.At(x, y) == colour;
            // A handful of matching pixels is not taken for text: 10 or fewer do not count.
            if (count > 10)
                return level;
        }
        return 0;
    }

    ListHost handler;
    tabs_test::Conversation* status = nullptr;
    menu_test::MenuDriver menus;
};

TEST_F(DCCListWindowTest, OpeningTheListShowsEverySessionInRegistryOrderWithItsState)
{
    // The last two values, 8 and -1, lie outside the named states on either side and must read
    // "Unknown".
    const struct {
        int state;
        const char* name;
    } states[] = {
        {DCCStateError, "Error"},     {DCCStateRequest, "Request"},     {DCCStateWaiting, "Waiting"},
        {DCCStateConnecting, "Connecting"}, {DCCStateConnected, "Connected"}, {DCCStateComplete, "Complete"},
        {DCCStateClosed, "Closed"},   {DCCStateTimedOut, "Timed out"},  {8, "Unknown"},
        {-1, "Unknown"},
    };
    std::vector<std::string> descriptions;
    std::vector<std::string> names;
    for (const auto& row : states) {
        // Appends a letter counted from the number of rows so far, giving "CHAT usera" to "CHAT
        // userj". All ten differ, so a wrong order shows.
        std::u16string description = u"CHAT user" + std::u16string(1, static_cast<char16_t>(u'a' + descriptions.size()));
        handler.Register(DCCTypeChat, description, row.state);
        descriptions.push_back(win::Utf16ToUtf8(description));
        names.push_back(row.name);
    }
    // Opened after the sessions are registered, so the rows have to come from the registry and not
    // from AddSession.
    DCCListWindow& list = OpenList();

    EXPECT_EQ(Column(0), descriptions);
    EXPECT_EQ(Column(1), names);
    std::vector<std::string> titles;
    for (int column = 0; column < 3; ++column) {
        char16_t text[64] = {};
        win::LVCOLUMN record{};
        record.mask = win::LVCF_TEXT;
        record.pszText = text;
        record.cchTextMax = 64;
        win::SendMessage(List(), win::LVM_GETCOLUMN, static_cast<win::WPARAM>(column), reinterpret_cast<win::LPARAM>(&record));
        titles.push_back(win::Utf16ToUtf8(text));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Connection", "State", "Progress"}));
    EXPECT_EQ(win::SendMessage(List(), win::LVM_GETCOLUMNWIDTH, 0, 0), win::controls::ScaleToScreen(145));
    EXPECT_EQ(win::SendMessage(List(), win::LVM_GETCOLUMNWIDTH, 1, 0), win::controls::ScaleToScreen(70));
    EXPECT_LE(win::SendMessage(List(), win::LVM_GETCOLUMNWIDTH, 2, 0), win::GetSystemMetrics(win::SM_CXSCREEN))
        << "the progress column fits the screen";

    int tab = theHost.strip.FindTab(&list);
    ASSERT_GE(tab, 0);
    EXPECT_EQ(list.GetText(), u"DCC");
    EXPECT_EQ(list.GetKind(), WindowKind::DccChat);
}

// The tab is expected at level 2 for a new session, at 1 for a changed or removed one, and back at
// 0 once the list is shown. A weaker event does not lower a stronger level.
TEST_F(DCCListWindowTest, ANewSessionTurnsTheHiddenTabRedUntilTheListIsShown)
{
    DCCListWindow& list = OpenList();
    EXPECT_EQ(TabLevel(list), 0);

    FakeSession& offer = handler.Register(DCCTypeSend, u"SEND a.txt From bob", DCCStateRequest);
    EXPECT_EQ(TabLevel(list), 2);
    offer.SetState(DCCStateConnecting);
    EXPECT_EQ(TabLevel(list), 2) << "a later change does not lower it";

    Show(list);
    EXPECT_TRUE(list.IsActive());
    EXPECT_EQ(TabLevel(list), 0);
    ASSERT_NE(theHost.tabMenu, nullptr);
    EXPECT_EQ(win::GetMenuItemID(win::GetSubMenu(theHost.tabMenu, 0), 0), ID_DCC_HIDELIST);
    EXPECT_EQ(theHost.target, u"");
    handler.Register(DCCTypeChat, u"CHAT carol", DCCStateWaiting);
    offer.SetState(DCCStateConnected);
    EXPECT_EQ(TabLevel(list), 0) << "the shown list stays as it is";

    Show(*status);
    EXPECT_FALSE(list.IsActive());
    // The level was 0 after the list had been in view, so a mere change of state shows here as 1.
    // The new session that follows raises it to 2.
    offer.SetState(DCCStateComplete);
    EXPECT_EQ(TabLevel(list), 1);
    handler.Register(DCCTypeChat, u"CHAT dave", DCCStateRequest);
    EXPECT_EQ(TabLevel(list), 2);

    // Showing the list and leaving it again resets the level to 0; otherwise the 2 from the last
    // offer would hide the effect of the removal.
    Show(list);
    Show(*status);
    // Destroys the session, so offer must not be used after this.
    handler.RemoveSession(&offer);
    EXPECT_EQ(TabLevel(list), 1) << "a removed session";
    EXPECT_EQ(Column(0), (std::vector<std::string>{"CHAT carol", "CHAT dave"}));
}

TEST_F(DCCListWindowTest, CommandsActOnTheSelectedOrFinishedRowsAndSkipNone)
{
    const std::vector<std::u16string> sessions = {
        u"CHAT alice",          u"SEND a.txt From bob",   u"SEND b.txt To carol", u"SEND c.txt From dave",
        u"SEND d.txt To erin", u"SEND e.txt From frank", u"CHAT gina",           u"SEND f.txt To hal",
        u"SEND g.txt From ian",
    };
    // Runs parallel to sessions: entry i is the state of session i. The cases below name rows by
    // the same index.
    const int states[] = {DCCStateRequest,   DCCStateRequest,  DCCStateWaiting, DCCStateConnecting,
                          DCCStateConnected, DCCStateComplete, DCCStateError,   DCCStateClosed,
                          DCCStateTimedOut};
    auto names = [&](std::vector<int> items) {
        std::vector<std::string> out;
        for (int item : items)
            out.push_back(win::Utf16ToUtf8(sessions[static_cast<std::size_t>(item)]));
        return out;
    };
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        std::vector<int> selected;
        int button;         // a button of the window, or 0
        win::UINT menuItem; // else an item of the list's menu, chosen by holding the first selected row
        std::vector<int> closed;
        std::vector<int> removed;
        std::vector<int> accepted;
    };
    // Rows 3 and 4 are neighbours on purpose: once row 3 is gone, row 4 becomes row 3, and a loop
    // stepping on by live row number would miss it. Clear takes rows 5 to 8, which are complete,
    // failed, closed or timed out, and removes them without closing them. Accept passes over rows
    // 2 and 4, since neither is in the request state.
    const Case cases[] = {
        {"Close closes the selected sessions, neighbours included", {3, 4, 6}, IDC_DCC_CLOSE, 0, {3, 4, 6}, {3, 4, 6}, {}},
        {"Close from the menu acts on every selected row", {0, 5}, 0, ID_DCCLIST_CLOSE, {0, 5}, {0, 5}, {}},
        {"Close All", {}, IDC_DCC_CLOSEALL, 0, all, all, {}},
        {"Close All from the menu", {2}, 0, ID_DCCLIST_CLOSEALL, all, all, {}},
        {"Clear removes the finished sessions only", {0}, IDC_DCC_CLEAR, 0, {}, {5, 6, 7, 8}, {}},
        {"Clear from the menu", {1}, 0, ID_DCCLIST_CLEAR, {}, {5, 6, 7, 8}, {}},
        {"Accept accepts the selected offers only", {0, 1, 2, 4}, IDC_DCC_ACCEPT, 0, {}, {}, {0, 1}},
        {"Accept from the menu on a session that is no offer", {3}, 0, ID_DCCLIST_ACCEPT, {}, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The list goes first, so that no row is left referring to a session destroyed by the
        // clear that follows. That clear bypasses RemoveSession and so records nothing.
        handler.ShowList(false);
        handler.sessions.clear();
        handler.closed.clear();
        handler.removed.clear();
        handler.accepted.clear();
        // Sessions 0 and 6 are the two whose descriptions begin with CHAT; the others are
        // transfers.
        for (std::size_t i = 0; i < sessions.size(); ++i)
            handler.Register(i == 0 || i == 6 ? DCCTypeChat : DCCTypeSend, sessions[i], states[i]);
        DCCListWindow& list = OpenList();
        Show(list);
        Select(test.selected);

        if (test.button) {
            TapControl(list.GetDialog(), test.button);
        } else {
            // The answer is scripted before the hold, because the hold is what brings the menu up.
            menu_test::DriveMenusOf(menus, list.GetHwnd(), {menu_test::Choose(test.menuItem)});
            // A menu case needs at least one selected row to hold; at() throws if there is none.
            // Holding a selected row must keep the others selected, as the case with rows 0 and 5
            // shows.
            win::POINT at = RowOnScreen(test.selected.at(0));
            win::headless::Hold(at.x, at.y);
            EXPECT_FALSE(menus.script.leftOpen);
            // Exactly one menu must have appeared; this also makes the call to back() below valid.
            ASSERT_EQ(menus.offered.size(), 1u);
            EXPECT_EQ(menus.offered.back().commands,
                      (std::vector<win::UINT>{ID_DCCLIST_ACCEPT, ID_DCCLIST_CLOSE, ID_DCCLIST_CLOSEALL, ID_DCCLIST_CLEAR}));
            // Emptied so that the next case again counts from none.
            menus.offered.clear();
        }
        win::headless::PumpUntilIdle();

        EXPECT_EQ(Utf8(handler.closed), names(test.closed));
        EXPECT_EQ(Utf8(handler.removed), names(test.removed));
        EXPECT_EQ(Utf8(handler.accepted), names(test.accepted));
        // The rows that should be left are all those not expected to be removed. Closed sessions
        // need no separate handling, as they are listed as removed too.
        std::vector<int> kept;
        for (int item : all) {
            if (std::find(test.removed.begin(), test.removed.end(), item) == test.removed.end())
                kept.push_back(item);
        }
        EXPECT_EQ(Column(0), names(kept));
        EXPECT_EQ(Utf8(handler.Registered()), names(kept)) << "the rows and the registry agree";
        // The accept cases remove nothing, so a session's index is still its row number.
        for (int item : test.accepted)
            EXPECT_EQ(Column(1).at(static_cast<std::size_t>(item)), "Connecting");
    }
}

TEST_F(DCCListWindowTest, ChatAndSendOfferToTheNameTypedAndNeedOne)
{
    DCCListWindow& list = OpenList();
    Show(list);
    win::HWND dialog = list.GetDialog();
    // The name field has not been filled yet, so neither button may make an offer; the same must
    // hold for a name of blanks.
    TapControl(dialog, IDC_DCC_CHAT);
    TapControl(dialog, IDC_DCC_SEND);
    win::SetDlgItemText(dialog, IDC_DCC_USER, u"   ");
    TapControl(dialog, IDC_DCC_CHAT);
    TapControl(dialog, IDC_DCC_SEND);
    EXPECT_TRUE(handler.chatOffers.empty());
    EXPECT_TRUE(handler.sendOffers.empty());

    // Emptied first, so that the typed text does not join the blanks. The tap then puts the focus
    // in the field for the typing.
    win::SetDlgItemText(dialog, IDC_DCC_USER, u"");
    TapControl(dialog, IDC_DCC_USER);
    win::headless::TypeText(u" bob");
    TapControl(dialog, IDC_DCC_CHAT);
    // The leading blank that was typed is trimmed from the name. The field keeps its text after
    // the chat offer, so Send below uses the same name.
    EXPECT_EQ(Utf8(handler.chatOffers), (std::vector<std::string>{"bob"}));
    EXPECT_TRUE(handler.sendOffers.empty());
    TapControl(dialog, IDC_DCC_SEND);
    EXPECT_EQ(Utf8(handler.sendOffers), (std::vector<std::string>{"bob"}));
}

TEST_F(DCCListWindowTest, HideDccListFromTheTabMenuRemovesTheTabAndTheSessionsGoOn)
{
    handler.Register(DCCTypeSend, u"SEND a.txt From bob", DCCStateConnected);
    handler.Register(DCCTypeChat, u"CHAT carol", DCCStateRequest);
    DCCListWindow& list = OpenList();
    Show(list);
    int tabs = theHost.strip.GetTabCount();
    win::RECT strip = tabs_test::ScreenRectOf(theHost.strip.GetHwnd());
    win::POINT at{strip.left + 40, strip.top};

    menu_test::DriveMenusOf(menus, list.GetHwnd(), {menu_test::Dismiss()});
    list.DoMenu(at);
    // Fatal on failure, because the steps below go on using list.
    ASSERT_EQ(handler.list, &list) << "a dismissed menu changes nothing";

    // The handle is saved because choosing the item destroys the window and its object; list
    // dangles after the second DoMenu.
    win::HWND window = list.GetHwnd();
    menu_test::DriveMenusOf(menus, window, {menu_test::Choose(ID_DCC_HIDELIST)});
    list.DoMenu(at);
    EXPECT_EQ(handler.list, nullptr);
    EXPECT_FALSE(win::IsWindow(window));
    EXPECT_EQ(theHost.strip.GetTabCount(), tabs - 1);
    EXPECT_TRUE(handler.closed.empty());
    EXPECT_EQ(handler.sessions.size(), 2u);

    // A new window, filled from the sessions that stayed registered.
    OpenList();
    EXPECT_EQ(Column(0), (std::vector<std::string>{"SEND a.txt From bob", "CHAT carol"}));
}

TEST_F(DCCListWindowTest, TheProgressColumnFollowsARunningTransferWhileShownAndKeepsItsEnd)
{
    FakeSession& transfer = handler.Register(DCCTypeSend, u"SEND big.iso From bob", DCCStateConnected);
    // 42 MiB of 100 MiB in 4000 ms gives 42% and 10.5 MB/s.
    transfer.progress = {42 * MiB, 100 * MiB, 0, 4000};
    handler.Register(DCCTypeChat, u"CHAT carol", DCCStateConnected);
    // Has a size but is still an offer, so its progress cell must stay empty.
    handler.Register(DCCTypeSend, u"SEND small.txt From dave", DCCStateRequest).progress = {0, 1000, 0, 0};
    DCCListWindow& list = OpenList();
    Show(list);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"42% 10.5 MB/s", "", ""}));

    // Puts CountTimers in front of the list window and keeps the procedure it replaces; the last
    // line of the test puts that back.
    listProcedure = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(list.GetHwnd(), win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&CountTimers)));
    // Starts the count afresh, moves the test clock on by the span and returns how many timer
    // messages arrived meanwhile.
    auto timersIn = [&](std::chrono::milliseconds span) {
        timerMessages = 0;
        win::headless::AdvanceTime(span);
        return timerMessages;
    };

    // The session reports no change of state while its bytes flow: the list reads them itself.
    transfer.description = u"SEND renamed.iso From bob";
    // Assigned without SetState, so only the list's own timer can pick it up: 84 MiB in 8000 ms is
    // again 10.5 MB/s, now at 84%. The description changed just before must not reach the first
    // column.
    transfer.progress = {84 * MiB, 100 * MiB, 0, 8000};
    int ticks = timersIn(2000ms);
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 4) << "at most twice a second";
    EXPECT_EQ(Column(2).at(0), "84% 10.5 MB/s");

    Show(*status);
    EXPECT_EQ(timersIn(2000ms), 0) << "no refresh while the list is hidden";
    transfer.progress = {100 * MiB, 100 * MiB, 0, 10000};
    // The transfer ends while the list is hidden. When it is shown again no timer may start,
    // although the chat is still connected: a chat is not a running transfer.
    transfer.SetState(DCCStateComplete);
    Show(list);
    EXPECT_EQ(timersIn(2000ms), 0) << "no refresh once no transfer runs";

    EXPECT_EQ(Column(0).at(0), "SEND big.iso From bob") << "the first column keeps its text";
    EXPECT_EQ(Column(1).at(0), "Complete");
    // A finished transfer shows its size and its average rate: 100 MiB in 10000 ms is 10.0 MB/s.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"100.0 MB, 10.0 MB/s", "", ""}));
    win::SetWindowLongPtr(list.GetHwnd(), win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(listProcedure));
}

// Saves two pictures of a list with mixed states, then checks the layout by measuring: equal
// margins, and a progress column that can be scrolled fully into view.
TEST_F(DCCListWindowTest, Screenshot)
{
    FakeSession& running = handler.Register(DCCTypeSend, u"SEND holiday-photos.zip From bob", DCCStateConnected);
    running.progress = {88 * MiB, 210 * MiB, 0, 7800};
    handler.Register(DCCTypeSend, u"SEND report.pdf To carol", DCCStateComplete).progress = {2 * MiB, 2 * MiB, 0, 400};
    handler.Register(DCCTypeChat, u"CHAT dave", DCCStateConnected);
    handler.Register(DCCTypeSend, u"SEND song.ogg From erin", DCCStateRequest);
    handler.Register(DCCTypeSend, u"SEND notes.txt To frank", DCCStateWaiting);
    handler.Register(DCCTypeChat, u"CHAT gina", DCCStateClosed);
    handler.Register(DCCTypeSend, u"SEND slides.pdf From hank", DCCStateTimedOut).progress = {3 * MiB, 8 * MiB, 0, 9000};
    DCCListWindow& list = OpenList();
    Show(list);
    Select({0});
    win::SetDlgItemText(list.GetDialog(), IDC_DCC_USER, u"bob");
    win::headless::PumpUntilIdle();
    tabs_test::SaveArtifact("dcc_list.png");

    // The list ends as far from the right and the bottom as it is from the left.
    win::RECT dialog = tabs_test::ScreenRectOf(list.GetDialog());
    win::RECT at = tabs_test::ScreenRectOf(List());
    int margin = at.left - dialog.left;
    EXPECT_GT(margin, 0);
    EXPECT_EQ(dialog.right - at.right, margin);
    EXPECT_EQ(dialog.bottom - at.bottom, margin);
    EXPECT_EQ(tabs_test::ScreenRectOf(list.GetHwnd()).right, tabs_test::ScreenRectOf(theHost.hwnd).right);

    // Scrolled sideways, the progress column comes into view whole.
    win::SendMessage(List(), win::LVM_SCROLL, 1000, 0);
    win::headless::PumpUntilIdle();
    tabs_test::SaveArtifact("dcc_list_progress.png");
    win::RECT progress{};
    // On the way in, top carries the column number and left the wanted part; the call replaces
    // both with coordinates. Row 0 is the one asked about.
    progress.top = 2;
    progress.left = win::LVIR_BOUNDS;
    ASSERT_TRUE(win::SendMessage(List(), win::LVM_GETSUBITEMRECT, 0, reinterpret_cast<win::LPARAM>(&progress)));
    win::RECT inside{};
    win::GetClientRect(List(), &inside);
    EXPECT_GE(progress.left, inside.left);
    EXPECT_LE(progress.right, inside.right);
}

// A running transfer shows its share and, once time has passed, its rate. An ended one shows the
// bytes it moved and their rate, led by the share if it stopped short, and nothing at all if this
// connection moved no data.
TEST(TransferProgressTextTest, ShowsShareAndRateWhileRunningAndWhatMovedOnceEnded)
{
    // With a resume at 2 MiB, 3 of 4 MiB is 75%, but just 1 MiB came in that second, hence 1.0
    // MB/s. Units change at 1000 and not at 1024: 999 bytes stay in B, while 1000 bytes are 0.98
    // KB and read "1.0 KB". An empty file counts as 100%, and an elapsed time of 0 leaves the rate
    // out, so neither case divides by zero.
    const struct {
        const char* description;
        DCCProgress progress; // position, size, startPosition, elapsedMs
        bool running;
        const char* expected;
    } cases[] = {
        {"just connected", {0, 1000, 0, 0}, true, "0%"},
        {"kilobytes a second", {512 * 1024, 1024 * 1024, 0, 2000}, true, "50% 256.0 KB/s"},
        {"the share counts the resumed part, the rate only this connection's bytes", {3 * MiB, 4 * MiB, 2 * MiB, 1000}, true,
         "75% 1.0 MB/s"},
        {"the share rounds down", {999, 1000, 0, 1000}, true, "99% 999 B/s"},
        {"an empty file", {0, 0, 0, 0}, true, "100%"},
        {"complete", {200 * MiB, 200 * MiB, 0, 2103}, false, "200.0 MB, 95.1 MB/s"},
        {"ended part-way shows how far", {84 * MiB, 200 * MiB, 0, 8842}, false, "42% 84.0 MB, 9.5 MB/s"},
        {"ended without data", {0, 1000, 0, 0}, false, ""},
        {"ended after a resume without new data", {500, 1000, 500, 300}, false, ""},
        {"ended at once", {1000, 1000, 0, 0}, false, "1.0 KB"},
        {"a unit below 1000 of it", {1023 * 1024, 1023 * 1024, 0, 1000}, false, "1.0 MB, 1.0 MB/s"},
        {"the largest file", {0xFFFFFFFF, 0xFFFFFFFF, 0, 4000}, false, "4.0 GB, 1.0 GB/s"},
    };
    // A mismatch does not stop the loop; the description tells which case failed.
    for (const auto& test : cases) {
        EXPECT_EQ(win::Utf16ToUtf8(TransferProgressText(test.progress, test.running)), test.expected) << test.description;
    }
}

} // namespace quillon::dcc_list_test
