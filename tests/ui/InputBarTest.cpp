// The input bar in the main window's menu bar: where it sits, Enter, the arrow keys, the history,
// and what the menu bar passes on to the main window.

#include "tests/ui/TabsInputFixture.h"

#include "platform/shell/Sip.h"
#include "platform/user/controls/ComboBox.h"
#include "platform/user/controls/Edit.h"

namespace quillon::tabs_test {
namespace {

using namespace win;

// Drives the input line through the headless platform as a user would, with a tap for the focus
// and then typed text and key presses, and reads the outcome back from three places: the text and
// caret of the edit control, the combo box's item list, which serves as the history, and the
// records the host keeps of sent lines, tab switches and passed-on messages. Most tests tap the
// line first, because keys go to the window with the focus. The last test builds its own window
// and menu bar, so that an input bar can end before the controls it was attached to.
class InputBarTest : public TabsInputTest {
protected:
    HWND Edit() { return theHost.input.GetEdit(); }
    HWND Combo() { return theHost.input.GetComboBox(); }
    // Taps the centre of the edit control instead of calling SetFocus, so the tap itself must give
    // the focus. A failed ASSERT leaves just this helper; the calling test runs on with the
    // failure recorded.
    void FocusInput()
    {
        POINT at = Centre(ScreenRectOf(Edit()));
        headless::Tap(at.x, at.y);
        ASSERT_EQ(GetFocus(), Edit());
    }
    // Lists the combo box items from index 0 up, which is oldest first.
    std::vector<std::u16string> History()
    {
        std::vector<std::u16string> items;
        auto count = static_cast<int>(SendMessage(Combo(), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT takes no buffer size, so the array must hold the longest item and its
            // terminator. The line is limited to 255 characters, well below 600.
            char16_t text[600] = {};
            SendMessage(Combo(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.emplace_back(text);
        }
        return items;
    }
    DWORD Caret()
    {
        DWORD start = 0, end = 0;
        SendMessage(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // With nothing selected, start and end are equal and either one is the caret.
        return end;
    }
};

TEST_F(InputBarTest, SitsInTheMenuBarAfterTheFirstButtonAndTakesTheFocus)
{
    theHost.Open(u"Status", WindowKind::Status);
    ASSERT_TRUE(Combo());
    ASSERT_TRUE(Edit());
    EXPECT_EQ(GetParent(Combo()), theHost.menuBar);
    EXPECT_EQ(GetDlgCtrlID(Combo()), IDC_INPUT);
    RECT irc{}, gap{}, send{};
    SendMessage(theHost.menuBar, TB_GETRECT, ID_MENUBAR_IRC, reinterpret_cast<LPARAM>(&irc));
    // TB_GETITEMRECT takes a position in the bar, while TB_GETRECT on the lines around it takes a
    // command identifier.
    SendMessage(theHost.menuBar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&gap));
    SendMessage(theHost.menuBar, TB_GETRECT, ID_SEND, reinterpret_cast<LPARAM>(&send));
    RECT box = ScreenRectOf(Combo());
    RECT bar = ScreenRectOf(theHost.menuBar);
    // Two thirds of 480 pixels are 320.
    EXPECT_EQ(box.right - box.left, 320) << "two thirds of the screen";
    // The toolbar reports its rectangles relative to itself, so the bar's screen position is taken
    // off first.
    EXPECT_EQ(box.left - bar.left, irc.right);
    EXPECT_EQ(send.left, gap.right) << "the send button follows the input line";
    // An odd remainder cannot be split evenly above and below, hence the tolerance of one pixel.
    EXPECT_LE(std::abs((box.top - bar.top) - (bar.bottom - box.bottom)), 1) << "centred in the bar";
    EXPECT_EQ(GetWindowLong(theHost.menuBar, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW), 0);
    EXPECT_EQ(SendMessage(Edit(), EM_GETLIMITTEXT, 0, 0), 255);

    FocusInput();
    headless::TypeText(u"hello there");
    headless::PumpUntilIdle();
    SaveArtifact("input_bar.png");
}

TEST_F(InputBarTest, EnterSendsTheLineOnceWithoutABreak)
{
    FocusInput();
    // The carriage return stands for the Enter key.
    headless::TypeText(u"hello\r");
    EXPECT_EQ(theHost.sent, std::vector<std::u16string>{u"hello"});
    EXPECT_EQ(TextOf(Combo()), u"") << "the main window cleared the line";
    headless::TypeText(u"x");
    EXPECT_EQ(TextOf(Combo()), u"x") << "no line break was left behind";
}

TEST_F(InputBarTest, LeftAndRightSwitchTabsOnlyOnAnEmptyLine)
{
    theHost.Open(u"Status", WindowKind::Status);
    theHost.Open(u"#one", WindowKind::Channel);
    theHost.Open(u"#two", WindowKind::Channel);
    FocusInput();
    headless::PressKey(VK_RIGHT);
    headless::PressKey(VK_RIGHT);
    headless::PressKey(VK_RIGHT);
    // Each press asks for a switch, even the third one, which has no tab left to move to: the
    // selection goes 0, 1, 2, 2.
    EXPECT_EQ(theHost.switches, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(theHost.strip.GetSelected(), 2) << "no wrapping past the last tab";
    headless::PressKey(VK_LEFT);
    EXPECT_EQ(theHost.strip.GetSelected(), 1) << "left selects the previous tab";

    theHost.switches.clear();
    headless::TypeText(u"abc");
    headless::PressKey(VK_LEFT);
    headless::PressKey(VK_LEFT);
    EXPECT_TRUE(theHost.switches.empty());
    EXPECT_EQ(theHost.strip.GetSelected(), 1);
    // The caret stood at 3 after "abc"; two presses to the left take it to 1.
    EXPECT_EQ(Caret(), 1u) << "with text the keys move the caret";
    headless::PressKey(VK_RIGHT);
    EXPECT_EQ(Caret(), 2u);
    EXPECT_EQ(GetFocus(), Edit());
}

TEST_F(InputBarTest, TheHistoryKeepsEachLineOnceNewestLast)
{
    // Reading the line through GetInput must not add an entry when the line is empty.
    EXPECT_EQ(theHost.GetInput(), u"");
    EXPECT_TRUE(History().empty()) << "an empty line is not recorded";

    FocusInput();
    headless::PressKey(VK_UP);
    EXPECT_EQ(TextOf(Combo()), u"") << "Up with no history does nothing";
    headless::TypeText(u"first\r");
    headless::TypeText(u"second\r");
    headless::TypeText(u"first\r");
    // Sending "first" again moves it to the end instead of adding a third item.
    EXPECT_EQ(History(), (std::vector<std::u16string>{u"second", u"first"}));

    headless::PressKey(VK_UP);
    EXPECT_EQ(TextOf(Combo()), u"first") << "Up recalls the newest line";
    headless::PressKey(VK_UP);
    EXPECT_EQ(TextOf(Combo()), u"second") << "then the combo box walks back";
    headless::TypeText(u"\r");
    EXPECT_EQ(theHost.sent.back(), u"second");
    // A recalled line that is sent again also moves to the end, so the order is now reversed.
    EXPECT_EQ(History(), (std::vector<std::u16string>{u"first", u"second"}));
    headless::PressKey(VK_UP);
    // The walk had stopped at index 0. Going on from there would give "first"; starting afresh
    // gives index 1, "second".
    EXPECT_EQ(TextOf(Combo()), u"second") << "after sending, Up starts again from the newest";
}

TEST_F(InputBarTest, InsertInputReplacesTheSelection)
{
    FocusInput();
    headless::TypeText(u"say hi");
    // Characters 4 and 5 are the "hi" of "say hi"; the end position 6 is excluded.
    SendMessage(Edit(), EM_SETSEL, 4, 6);
    theHost.InsertInput(u"hello");
    EXPECT_EQ(theHost.GetInput(), u"say hello");
}

TEST_F(InputBarTest, TheMenuBarPassesCloseAndHelpOnAndFocusesTheLine)
{
    SendMessage(theHost.menuBar, WM_CLOSE, 0, 0);
    SendMessage(theHost.menuBar, WM_HELP, 0, 0);
    EXPECT_TRUE(theHost.passedOn.empty()) << "posted, not sent";
    headless::PumpUntilIdle();
    EXPECT_EQ(theHost.passedOn, (std::vector<UINT>{WM_CLOSE, WM_HELP}));
    // The default handling of WM_CLOSE destroys a window, so the bar has to keep the message from
    // getting there.
    EXPECT_TRUE(IsWindow(theHost.menuBar));

    // The panel state the bar heard of comes back when the bar is activated.
    SipShowIM(SIPF_ON);
    // Lets the change of the panel state reach the bar before the bar is activated.
    headless::PumpUntilIdle();
    SIPINFO info{};
    info.cbSize = sizeof info;
    // Clears the focus, so that finding it in the line afterwards proves the activation put it
    // there.
    SetFocus(nullptr);
    SendMessage(theHost.menuBar, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(GetFocus(), Edit()) << "activating the bar puts the focus into the line";
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_TRUE(info.fdwFlags & SIPF_ON);
}

TEST_F(InputBarTest, ABarOutlivingItsInputBarGetsItsProceduresBack)
{
    // A second window with its own menu bar and an input bar that goes first.
    HWND other = CreateWindowEx(0, HostClass, u"Other", WS_VISIBLE, 0, 52, 480, 536, nullptr, nullptr, nullptr, nullptr);
    // The null before the last field is hwndMB, which SHCreateMenuBar fills with the new bar's
    // handle.
    SHMENUBARINFO info{sizeof(SHMENUBARINFO), other, 0, IDR_MAIN_MENUBAR, nullptr, IDB_MENUBAR, 1, nullptr, 0};
    ASSERT_TRUE(SHCreateMenuBar(&info));
    HWND edit = nullptr;
    {
        // The inner block ends the input bar's life while the menu bar and the edit control live
        // on. The edit handle is copied out for use after that.
        InputBar input;
        ASSERT_EQ(input.Create(info.hwndMB, other, DefaultActionCommand), 0);
        edit = input.GetEdit();
        ASSERT_TRUE(edit);
    }
    // Without its input bar the line is a plain one: Enter reaches no main window, and nothing
    // touches the input bar that is gone.
    SetFocus(edit);
    headless::TypeText(u"typed\r");
    EXPECT_TRUE(theHost.sent.empty());
    EXPECT_EQ(TextOf(edit), u"typed");
    // A window procedure left behind in the bar would run here on a destroyed object.
    SendMessage(info.hwndMB, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    DestroyWindow(other);
    headless::PumpUntilIdle();
}

} // namespace
} // namespace quillon::tabs_test
