// The menu bar: its buttons and their layout, room for a control, what taps and holds tell its
// window, the drop-down menu above a button, and the bar following its window.

#include "tests/platform/shell/ShellTestSupport.h"

#include "platform/backend/Screenshot.h"
#include "platform/user/menu/MenuResource.h"

#include <filesystem>

namespace shell_test {
namespace {

using namespace win;
using namespace menu_test;

// Builds a three-button menu bar from registered resources and drives it with toolbar messages and
// taps on the headless screen. The fixture registers the menu, the bar template and the images
// before SHCreateMenuBar looks them up by number, then keeps the new window in bar_. Tests ask the
// bar for a button's rectangle, turn it into a screen point and tap there. What the bar tells its
// window is read back from the log that the base fixture provides.
constexpr int BarResource = 7001;
constexpr int FileButton = 7010, GoButton = 7011, ImageButton = 7012;
constexpr UINT NewCommand = 7101, OpenCommand = 7102;
// 588: the bar takes the bottom 52 rows of the 640-row screen.
constexpr LONG BarTop = 640 - 52;
constexpr gdi::Pixel ImageInk = 0x00C000;

// Composes the current screen and writes it as a PNG for people to look at; no check compares
// against the file.
void SaveArtifact(const char* name)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    gdi::Surface shot;
    screen::Compose(shot);
    screen::SavePng(shot, (artifacts / name).string());
}

class MenuBarTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        RegisterMenuResource(BarResource, {MenuPopup(u"File", {MenuCommand(u"&New", NewCommand), MenuCommand(u"&Open", OpenCommand)})});
        MenuBarTemplate bar;
        bar.menu = BarResource;
        // The last field picks a popup of the menu registered above: File takes number 0, and
        // NOMENU leaves the others as plain buttons. The image button uses cell 1 and starts with
        // state 0, that is, disabled.
        bar.buttons = {
            MenuBarButtonTemplate{FileButton, I_IMAGENONE, TBSTATE_ENABLED, TBSTYLE_DROPDOWN, u"File", 0},
            MenuBarButtonTemplate{GoButton, I_IMAGENONE, TBSTATE_ENABLED, TBSTYLE_BUTTON, u"Go", NOMENU},
            MenuBarButtonTemplate{ImageButton, 1, 0, TBSTYLE_BUTTON, u"", NOMENU},
        };
        RegisterMenuBarResource(BarResource, bar);
        // Two cells: the second a filled square on a transparent edge.
        gdi::Surface images(32, 16, 0xFF00FF);
        // The second cell covers columns 16 to 31, so this square lies at 4 to 12 inside it, with
        // a 4-pixel magenta edge all round.
        images.Fill(RECT{20, 4, 28, 12}, ImageInk);
        RegisterMenuBarImages(BarResource, images);
        SHMENUBARINFO info{sizeof(SHMENUBARINFO), app, 0, BarResource, nullptr, BarResource, 2, nullptr, 0};
        ASSERT_TRUE(SHCreateMenuBar(&info));
        bar_ = info.hwndMB;
        headless::PumpUntilIdle();
    }

    // TB_GETRECT looks a button up by its command, not its position, and answers in the bar's own
    // coordinates. An unknown command records a failure and yields an empty rectangle.
    RECT Button(int command)
    {
        RECT r{};
        EXPECT_TRUE(SendMessage(bar_, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&r)));
        return r;
    }
    // Only y needs shifting, as the bar starts at screen column 0. A button from 0 to 52 gets y =
    // 588 + 26 = 614.
    POINT OnScreen(const RECT& r) { return POINT{(r.left + r.right) / 2, BarTop + (r.top + r.bottom) / 2}; }
    void TapButton(int command)
    {
        POINT at = OnScreen(Button(command));
        headless::Tap(at.x, at.y);
    }

    HWND bar_ = nullptr;
};

TEST_F(MenuBarTest, LaysOutItsButtonsAndMakesRoomForAControl)
{
    EXPECT_EQ(SHFindMenuBar(app), bar_);
    // The search is by owner window, so the bar does not count as having a bar itself.
    EXPECT_EQ(SHFindMenuBar(bar_), nullptr);
    EXPECT_TRUE(IsWindowVisible(bar_));
    EXPECT_EQ(Of(RectOf(bar_)), (Rect{0, BarTop, 480, 640}));
    ASSERT_EQ(SendMessage(bar_, TB_BUTTONCOUNT, 0, 0), 3);
    RECT file = Button(FileButton), go = Button(GoButton), image = Button(ImageButton);
    EXPECT_EQ(file.left, 0);
    EXPECT_EQ(file.bottom - file.top, 52);
    EXPECT_EQ(go.left, file.right);
    EXPECT_EQ(image.left, go.right);
    EXPECT_EQ(image.right - image.left, 48) << "an image button is square-ish, whatever its text";

    // A control goes into the bar over a gap of its width, as an input line does.
    TBBUTTON gap{};
    // For a separator iBitmap is its width in pixels, not an image number.
    gap.iBitmap = 240;
    gap.fsStyle = TBSTYLE_SEP;
    ASSERT_TRUE(SendMessage(bar_, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&gap)));
    RECT room{};
    // The gap has no command of its own, so it is looked up by position with TB_GETITEMRECT;
    // Button() would not do here.
    ASSERT_TRUE(SendMessage(bar_, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&room)));
    EXPECT_EQ(Of(room), (Rect{file.right, 0, file.right + 240, 52}));
    EXPECT_EQ(Button(GoButton).left, file.right + 240) << "the buttons after the gap move over";
    // A height of 36 placed 8 down leaves 8 below as well, centring the control in the 52-pixel
    // bar.
    HWND control = Make(u"Input", WS_CHILD | WS_VISIBLE, room.left, room.top + 8, 240, 36, bar_, 100);
    EXPECT_EQ(GetParent(control), bar_);

    EXPECT_EQ(SendMessage(bar_, TB_GETSTATE, ImageButton, 0), 0);
    EXPECT_TRUE(SendMessage(bar_, TB_SETSTATE, ImageButton, TBSTATE_ENABLED));
    EXPECT_EQ(SendMessage(bar_, TB_GETSTATE, ImageButton, 0), TBSTATE_ENABLED);
    EXPECT_FALSE(SendMessage(bar_, TB_SETSTATE, 9999, TBSTATE_ENABLED));
    // An unknown command gives -1, which keeps it apart from a disabled button's 0.
    EXPECT_EQ(SendMessage(bar_, TB_GETSTATE, 9999, 0), -1);
    TBBUTTONINFO info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE | TBIF_IMAGE;
    // The message returns the button's position: Go was at 1 until the gap went in before it.
    EXPECT_EQ(SendMessage(bar_, TB_GETBUTTONINFO, GoButton, reinterpret_cast<LPARAM>(&info)), 2);
    EXPECT_EQ(info.fsStyle, TBSTYLE_BUTTON);

    // The image button was enabled above, and pending painting has to finish before pixels are
    // read.
    headless::PumpUntilIdle();
    SaveArtifact("menu_bar.png");
    const gdi::Surface& shot = headless::Screen();
    POINT centre = OnScreen(Button(ImageButton));
    // The samples fit a cell drawn at double size: it reaches 16 pixels either side of the centre
    // and its square 8, so +4 hits the ink and -12 the transparent edge.
    EXPECT_EQ(shot.At(centre.x + 4, centre.y), ImageInk) << "the enabled image in its own colours";
    EXPECT_EQ(shot.At(centre.x - 12, centre.y), gdi::PixelFromColorRef(GetSysColor(COLOR_BTNFACE))) << "magenta is transparent";
}

TEST_F(MenuBarTest, TapsAndHoldsOnButtonsTellTheWindow)
{
    TapButton(GoButton);
    EXPECT_EQ(log.commands, std::vector<UINT>{GoButton});

    log.commands.clear();
    // The fixture makes a new bar for each test, so this button is disabled again here.
    TapButton(ImageButton);
    EXPECT_TRUE(log.commands.empty()) << "a disabled button";

    POINT go = OnScreen(Button(GoButton));
    headless::Hold(go.x, go.y);
    EXPECT_TRUE(log.commands.empty()) << "a hold is no tap";
    EXPECT_EQ(log.notices, (std::vector<Notice>{{TBN_CUSTHELP, 0, GoButton}}));
    // Equality with the enabled bit alone shows that no pressed bit stayed set.
    EXPECT_EQ(SendMessage(bar_, TB_GETSTATE, GoButton, 0), TBSTATE_ENABLED) << "not left pressed";
}

TEST_F(MenuBarTest, AMenuButtonDropsItsMenuAboveIt)
{
    RECT file = Button(FileButton), shown{};
    // The step runs while the popup is open, the only time its rectangle can be read and its
    // picture taken. It then taps item 1, Open, which closes the menu.
    log.script.steps = {[&](HWND popup) {
        GetWindowRect(popup, &shown);
        SaveArtifact("shell_menu_open.png");
        TapItem(1)(popup);
    }};
    TapButton(FileButton);
    EXPECT_FALSE(log.script.leftOpen);
    EXPECT_EQ(shown.left, file.left);
    EXPECT_EQ(shown.bottom, BarTop) << "bottom-aligned on the bar";
    ASSERT_FALSE(log.notices.empty());
    EXPECT_EQ(log.notices.front(), (Notice{TBN_DROPDOWN, 0, FileButton}));
    EXPECT_EQ(log.initialized.size(), 1u);
    // The menu announced to the window must be the very handle the bar hands out for that button,
    // so changes a program makes to it show up in the drop-down.
    EXPECT_EQ(log.initialized.front(), reinterpret_cast<HMENU>(SendMessage(bar_, SHCMBM_GETSUBMENU, 0, FileButton)));
    EXPECT_EQ(log.commands, std::vector<UINT>{OpenCommand});
}

TEST_F(MenuBarTest, TheBarFollowsItsWindow)
{
    ShowWindow(app, SW_HIDE);
    // The bar is checked only after the clock has run on, here and below, so the test does not
    // require it to follow within the same call.
    headless::AdvanceTime(std::chrono::milliseconds(1000));
    EXPECT_FALSE(IsWindowVisible(bar_));
    ShowWindow(app, SW_SHOW);
    headless::AdvanceTime(std::chrono::milliseconds(1000));
    EXPECT_TRUE(IsWindowVisible(bar_));
    DestroyWindow(app);
    headless::AdvanceTime(std::chrono::milliseconds(1000));
    EXPECT_FALSE(IsWindow(bar_));
}

TEST_F(MenuBarTest, TheInputPanelButtonSitsAtTheRightEnd)
{
    // Column 470 is near the right edge of the 480-pixel screen, and 26 is half the bar's height.
    headless::Tap(470, BarTop + 26);
    SIPINFO info{};
    info.cbSize = sizeof info;
    SipGetInfo(&info);
    EXPECT_EQ(info.fdwFlags & SIPF_ON, SIPF_ON);
    headless::Tap(470, BarTop + 26);
    SipGetInfo(&info);
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);

    SHFullScreen(app, SHFS_HIDESIPBUTTON);
    // The panel is down at this point, so a button that still reacted would raise it and fail the
    // check.
    headless::Tap(470, BarTop + 26);
    SipGetInfo(&info);
    EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u) << "hidden: the tap does nothing";
}

TEST_F(MenuBarTest, EmptyBarsAndMissingResources)
{
    // A second top-level window, so its bar is found separately from the one the fixture made for
    // app.
    HWND dialog = Make(u"Dialog", WS_VISIBLE, 0, 52, 480, 536);
    SHMENUBARINFO empty{sizeof(SHMENUBARINFO), dialog, SHCMBF_EMPTYBAR, 0, nullptr, 0, 0, nullptr, 0};
    ASSERT_TRUE(SHCreateMenuBar(&empty));
    EXPECT_EQ(SendMessage(empty.hwndMB, TB_BUTTONCOUNT, 0, 0), 0);
    EXPECT_EQ(SHFindMenuBar(dialog), empty.hwndMB);

    // No bar is registered under 4242 here, and the failed call must leave hwndMB null.
    SHMENUBARINFO missing{sizeof(SHMENUBARINFO), dialog, 0, 4242, nullptr, 0, 0, nullptr, 0};
    EXPECT_FALSE(SHCreateMenuBar(&missing));
    EXPECT_EQ(missing.hwndMB, nullptr);
    // An empty bar needs no resource, so the null window is the only reason left to fail.
    SHMENUBARINFO noWindow{sizeof(SHMENUBARINFO), nullptr, SHCMBF_EMPTYBAR, 0, nullptr, 0, 0, nullptr, 0};
    EXPECT_FALSE(SHCreateMenuBar(&noWindow));
}

} // namespace
} // namespace shell_test
