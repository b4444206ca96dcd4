// The task bar, the input panel, full-screen dialogs and the input panel across activations.

#include "tests/platform/shell/ShellTestSupport.h"

namespace shell_test {
namespace {

using namespace win;

// At 192 dots per inch: task bar and menu bar 52 pixels, the input panel 160.
constexpr LONG TaskBar = 52;
// 588, the first row of the menu bar's strip.
constexpr LONG MenuBarTop = 640 - 52;
// 588 - 160 = 428. The panel covers rows 428 to 588 and leaves the strip below it free.
constexpr LONG SipTop = MenuBarTop - 160;

TEST_F(ShellTest, FullScreenHidesTheTaskBarAndTheVisibleDesktopGrows)
{
    HWND taskBar = FindWindow(u"HHTaskBar", nullptr);
    ASSERT_TRUE(IsWindowVisible(taskBar));
    EXPECT_EQ(Of(RectOf(taskBar)), (Rect{0, 0, 480, TaskBar}));
    EXPECT_EQ(Of(VisibleDesktop()), (Rect{0, TaskBar, 480, 640}));

    // The task bar's 52 rows are handed to the desktop, whose top moves from 52 to 0; showing it
    // again takes them back.
    ASSERT_TRUE(SHFullScreen(app, SHFS_HIDETASKBAR));
    EXPECT_FALSE(IsWindowVisible(taskBar));
    EXPECT_EQ(Of(VisibleDesktop()), (Rect{0, 0, 480, 640}));

    ASSERT_TRUE(SHFullScreen(app, SHFS_SHOWTASKBAR));
    EXPECT_TRUE(IsWindowVisible(taskBar));
    EXPECT_EQ(Of(VisibleDesktop()), (Rect{0, TaskBar, 480, 640}));

    // Hiding is asked for while the bar is visible, so a call that wrongly took effect would be
    // noticed.
    EXPECT_FALSE(SHFullScreen(reinterpret_cast<HWND>(0x1234), SHFS_HIDETASKBAR));
    EXPECT_TRUE(IsWindowVisible(taskBar)) << "a call for no window changes nothing";
    EXPECT_TRUE(log.settingChanges.empty()) << "the program lays itself out; nobody is told";
}

TEST_F(ShellTest, TheInputPanelTellsEveryWindowAndTakesTheBottomOfTheDesktop)
{
    // Made without WS_VISIBLE, this second window shows that the broadcast reaches hidden windows
    // too; it brings the expected message count to two.
    HWND other = Make(u"Other", 0, 0, 0, 10, 10);
    HWND panel = FindWindow(u"SipWndClass", nullptr);
    SIPINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
    EXPECT_FALSE(IsWindowVisible(panel));

    ASSERT_TRUE(SipShowIM(SIPF_ON));
    ASSERT_TRUE(SipGetInfo(&info));
    EXPECT_EQ(info.fdwFlags & SIPF_ON, SIPF_ON);
    // The desktop ends where the panel starts, at 428, so the strip from 588 to 640 belongs to
    // neither rectangle while the panel is up.
    EXPECT_EQ(Of(info.rcVisibleDesktop), (Rect{0, TaskBar, 480, SipTop}));
    EXPECT_EQ(Of(info.rcSipRect), (Rect{0, SipTop, 480, MenuBarTop})) << "above the menu bar";
    EXPECT_TRUE(IsWindowVisible(panel));
    EXPECT_EQ(Of(RectOf(panel)), Of(info.rcSipRect));
    // Both windows of the program heard of it, hidden or not, once per change.
    EXPECT_EQ(log.settingChanges, (std::vector<WPARAM>{SPI_SETSIPINFO, SPI_SETSIPINFO}));
    (void)other;

    // Emptying the log lets the repeated call be judged alone.
    log.settingChanges.clear();
    ASSERT_TRUE(SipShowIM(SIPF_ON));
    EXPECT_TRUE(log.settingChanges.empty()) << "no change, no message";

    ASSERT_TRUE(SipShowIM(SIPF_OFF));
    EXPECT_EQ(log.settingChanges.size(), 2u);
    // With the panel down the desktop reaches 640 again, menu bar strip included.
    EXPECT_EQ(Of(VisibleDesktop()), (Rect{0, TaskBar, 480, 640}));
    EXPECT_FALSE(IsWindowVisible(panel));

    // A size that does not match the structure is refused, as is 7, which is neither SIPF_ON nor
    // SIPF_OFF.
    info.cbSize = 4;
    EXPECT_FALSE(SipGetInfo(&info));
    EXPECT_FALSE(SipShowIM(7));
}

TEST_F(ShellTest, TappingTheInputPanelTypesIntoTheFocusWindow)
{
    std::u16string typed;
    // Returning nullopt passes a message on to its usual handling; only characters are collected
    // and kept here.
    log.hook = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_CHAR)
            return std::nullopt;
        typed += static_cast<char16_t>(wParam);
        return 0;
    };
    // Focus comes first, because the panel's characters go to whichever window holds it.
    SetFocus(app);
    SipShowIM(SIPF_ON);
    headless::PumpUntilIdle();
    RECT panel = RectOf(FindWindow(u"SipWndClass", nullptr));
    // The second row starts with "q"; keys are a tenth of the width wide.
    LONG rowHeight = (panel.bottom - panel.top) / 5;
    // Five rows in 160 pixels are 32 high each, so the middle of the second is 32 + 16 = 48 down.
    // Keys are 48 wide, which puts 24 in the middle of the first.
    headless::Tap(panel.left + 24, panel.top + rowHeight + rowHeight / 2);
    EXPECT_EQ(typed, u"q");
    EXPECT_EQ(GetFocus(), app) << "the panel never takes the focus";
}

// A dialog as a program makes one: SHInitDialog when it starts, the shell's handlers for
// activation and setting changes.
class DialogTest : public ShellTest {
protected:
    // The hook goes in before the window is made, but dialog is still null during creation, so
    // creation messages pass it by.
    void SetUp() override
    {
        ShellTest::SetUp();
        log.hook = [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != dialog)
                return std::nullopt;
            if (message == WM_ACTIVATE)
                SHHandleWMActivate(hwnd, wParam, lParam, &activateInfo, 0);
            else if (message == WM_SETTINGCHANGE)
                SHHandleWMSettingChange(hwnd, wParam, lParam, &activateInfo);
            else if (message == WM_COMMAND)
                dialogCommands.push_back(LOWORD(wParam));
            else
                return std::nullopt;
            return 0;
        };
        dialog = Make(u"Options", 0, 100, 100, 200, 200);
        // The activation handler refuses a size it does not know, so this is filled in before a
        // test shows the dialog.
        activateInfo.cbSize = 12;
    }

    HWND dialog = nullptr;
    // Both handlers share this record: the setting change notes whether the panel is up, and a
    // later activation reads it to restore that state.
    SHACTIVATEINFO activateInfo{};
    std::vector<UINT> dialogCommands;
};

TEST_F(DialogTest, AFullScreenDialogFillsTheDesktopAboveTheMenuBarAndFollowsTheInputPanel)
{
    // The panel is raised first so that SHIDIF_SIPDOWN has something to lower.
    SipShowIM(SIPF_ON);
    SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN};
    ASSERT_TRUE(SHInitDialog(&init));
    EXPECT_EQ(Of(VisibleDesktop()).bottom, 640) << "the input panel went down";
    EXPECT_EQ(Of(RectOf(dialog)), (Rect{0, TaskBar, 480, MenuBarTop}));

    ShowWindow(dialog, SW_SHOW);
    // The change reaches the dialog as WM_SETTINGCHANGE, and the shell's handler moves its bottom
    // edge from 588 to 428, then back when the panel goes down.
    SipShowIM(SIPF_ON);
    EXPECT_EQ(Of(RectOf(dialog)), (Rect{0, TaskBar, 480, SipTop})) << "the panel must not cover the dialog";
    SipShowIM(SIPF_OFF);
    EXPECT_EQ(Of(RectOf(dialog)), (Rect{0, TaskBar, 480, MenuBarTop}));

    // With a zero mask the flags field is not marked as filled in, so the call has nothing to act
    // on and fails.
    SHINITDLGINFO noMask{0, dialog, SHIDIF_SIPDOWN};
    EXPECT_FALSE(SHInitDialog(&noMask));
}

TEST_F(DialogTest, TheDoneButtonInTheTaskBarSendsOk)
{
    SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    ASSERT_TRUE(SHInitDialog(&init));
    ShowWindow(dialog, SW_SHOW);
    headless::PumpUntilIdle();
    ASSERT_EQ(GetForegroundWindow(), dialog);
    // Time passes before each tap so that the task bar can catch up with the new foreground
    // window.
    headless::AdvanceTime(std::chrono::milliseconds(1000));
    headless::Tap(470, TaskBar / 2);
    EXPECT_EQ(dialogCommands, std::vector<UINT>{IDOK});

    // A window without the button: the same tap does nothing.
    dialogCommands.clear();
    SetForegroundWindow(app);
    headless::AdvanceTime(std::chrono::milliseconds(1000));
    headless::Tap(470, TaskBar / 2);
    EXPECT_TRUE(dialogCommands.empty());
    // The program's main window must not receive a stray command from that tap either.
    EXPECT_TRUE(log.commands.empty());
}

TEST_F(DialogTest, EachWindowGetsBackTheInputPanelItLeftWith)
{
    // Showing the dialog activates it, which runs SHHandleWMActivate through the hook.
    ShowWindow(dialog, SW_SHOW);
    ASSERT_EQ(GetActiveWindow(), dialog);
    EXPECT_FALSE(activateInfo.fSipUp) << "first activation: the panel goes down";
    SipShowIM(SIPF_ON);
    EXPECT_TRUE(activateInfo.fSipUp) << "the setting change was recorded for the active window";

    // The panel is lowered while app is active, so the dialog's record must keep its "up". Coming
    // back to the dialog then has to raise the panel from that record alone.
    SetForegroundWindow(app);
    SipShowIM(SIPF_OFF);
    SetForegroundWindow(dialog);
    SIPINFO info{};
    info.cbSize = sizeof info;
    SipGetInfo(&info);
    EXPECT_EQ(info.fdwFlags & SIPF_ON, SIPF_ON) << "the dialog left with the panel up";

    // Neither handler accepts a bad record: a wrong size fails the first, a null pointer the
    // second.
    SHACTIVATEINFO wrongSize{};
    wrongSize.cbSize = 5;
    EXPECT_FALSE(SHHandleWMActivate(dialog, WA_ACTIVE, 0, &wrongSize, 0));
    EXPECT_FALSE(SHHandleWMSettingChange(dialog, SPI_SETSIPINFO, 0, nullptr));
}

} // namespace
} // namespace shell_test
