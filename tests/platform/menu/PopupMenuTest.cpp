// Pop-up menus on the headless screen: where they open, choosing by stylus and by keyboard,
// dismissal, grayed items, sub-menus, and what the owner is told.

#include "tests/platform/menu/MenuScript.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

using namespace win;

using namespace menu_test;

// What the owner window was told during a test, together with the script that answers its idle
// messages. `onInit` runs before the pop-up is laid out, so it may still change the items.
struct OwnerLog {
    std::vector<HMENU> initialized;
    std::vector<UINT> commands;
    MenuScript script;
    std::function<void(HMENU)> onInit;
    int presses = 0;
};
// The window procedure has no parameter for the fixture and reaches the running test's log through
// this pointer. It must be set for as long as the window can receive messages.
OwnerLog* owner = nullptr;

LRESULT OwnerProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITMENUPOPUP:
        owner->initialized.push_back(reinterpret_cast<HMENU>(wParam));
        if (owner->onInit)
            owner->onInit(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_ENTERIDLE:
        // lParam carries the window of the pop-up that is waiting, which becomes the step's
        // `popup`. Once a sub-menu is open, that is the sub-menu's window.
        owner->script.OnEnterIdle(lParam);
        return 0;
    case WM_COMMAND:
        owner->commands.push_back(LOWORD(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // Counts the press and the release alike, so a tap that leaks through to the owner adds 2
        // and even half a tap is noticed.
        ++owner->presses;
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// No command is 0, because 0 is what TPM_RETURNCMD gives when nothing was chosen. `Added` is not
// in the menu SetUp builds.
enum Command : UINT { Open = 1, Disabled = 3, Exit = 4, One = 11, Two = 12, Added = 7 };

// [0] &Open, [1] separator, [2] &Recent -> {One, Two (checked)}, [3] &Disabled (grayed), [4] E&xit
class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        // Set before the window is created, since OwnerProcedure dereferences it without a check.
        owner = &log;
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = OwnerProcedure;
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
        windowClass.lpszClassName = u"MenuOwner";
        RegisterClass(&windowClass);
        window = CreateWindowEx(0, u"MenuOwner", u"Owner", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        menu = CreatePopupMenu();
        recent = CreatePopupMenu();
        AppendMenu(recent, MF_STRING, One, u"One");
        AppendMenu(recent, MF_STRING | MF_CHECKED, Two, u"Two");
        AppendMenu(menu, MF_STRING, Open, u"&Open");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
        AppendMenu(menu, MF_STRING | MF_GRAYED, Disabled, u"&Disabled");
        AppendMenu(menu, MF_STRING, Exit, u"E&xit");
        // Drains the messages left from creating the window, so that none of them mix with those
        // of the test.
        headless::PumpUntilIdle();
    }
    void TearDown() override
    {
        DestroyMenu(menu);
        DestroyWindow(window);
        UnregisterClass(u"MenuOwner", nullptr);
        headless::Stop();
        // Cleared last: destroying the window still sends messages to OwnerProcedure.
        owner = nullptr;
    }

    // TrackPopupMenuEx does not return until the menu is closed; the script runs inside it, one
    // step each time the menu waits. A script therefore has to close the menu with its last step:
    // closing earlier leaves steps over, and not closing sets `leftOpen`.
    BOOL Track(UINT flags, POINT at, std::deque<Step> script)
    {
        log.script = MenuScript{std::move(script), false};
        BOOL result = TrackPopupMenuEx(menu, flags, at.x, at.y, window, nullptr);
        // A chosen command is posted, not sent, so it reaches the log only when the queue is
        // pumped.
        headless::PumpUntilIdle();
        EXPECT_FALSE(log.script.leftOpen) << "the menu was still open when the script ran out";
        EXPECT_TRUE(log.script.steps.empty()) << "the menu closed before the script was done";
        // "#32768" is the system's window class for menus. Finding none gives null, for which
        // IsWindow is false.
        EXPECT_FALSE(IsWindow(FindWindow(u"#32768", nullptr))) << "a menu window outlived the menu";
        return result;
    }

    OwnerLog log;
    HWND window = nullptr;
    HMENU menu = nullptr;
    HMENU recent = nullptr;
};

TEST_F(PopupMenuTest, OpensBottomAlignedAtThePointAndReturnsTheTappedCommand)
{
    RECT shown{};
    BOOL chosen = Track(TPM_RETURNCMD | TPM_BOTTOMALIGN, POINT{100, 500},
                        {[&](HWND popup) {
                             // Read before the tap, because the choice closes this window.
                             GetWindowRect(popup, &shown);
                             TapItem(4)(popup);
                         }});
    EXPECT_EQ(chosen, static_cast<BOOL>(Exit));
    EXPECT_EQ(shown.left, 100);
    EXPECT_EQ(shown.bottom, 500);
    EXPECT_GT(shown.bottom - shown.top, 5 * menu::MenuLineHeight()) << "five items and their padding";
    EXPECT_EQ(log.initialized, std::vector<HMENU>{menu});
    EXPECT_TRUE(log.commands.empty()) << "TPM_RETURNCMD returns the command instead of sending it";
}

TEST_F(PopupMenuTest, WithoutReturnCmdTheChoiceIsPostedAsACommand)
{
    // Without TPM_RETURNCMD the result only tells whether something was chosen; which command it
    // was arrives as WM_COMMAND.
    EXPECT_EQ(Track(0, POINT{10, 10}, {TapItem(0)}), TRUE);
    EXPECT_EQ(log.commands, std::vector<UINT>{Open});

    log.commands.clear();
    EXPECT_EQ(Track(0, POINT{10, 10}, {TapAt(POINT{400, 600})}), FALSE);
    EXPECT_TRUE(log.commands.empty());
}

TEST_F(PopupMenuTest, ATapOutsideDismissesAndReachesNoWindow)
{
    EXPECT_EQ(Track(TPM_RETURNCMD, POINT{10, 10}, {TapAt(POINT{400, 600})}), 0);
    // The owner covers the whole 480 by 640 screen, so it lies under the tap, and the menu has to
    // swallow both the press and the release.
    EXPECT_EQ(log.presses, 0) << "the owner under the tap got it";
}

TEST_F(PopupMenuTest, GrayedItemsAndSeparatorsCannotBeChosen)
{
    bool stillOpen = false;
    // Each step runs only if the menu is waiting again, so reaching the third one already shows
    // that the taps on the grayed item and the separator closed nothing. The last tap is there to
    // end the menu.
    BOOL chosen = Track(TPM_RETURNCMD, POINT{10, 10},
                        {TapItem(3), TapItem(1), [&](HWND popup) {
                             stillOpen = IsWindowVisible(popup) != FALSE;
                             TapAt(POINT{470, 630})(popup);
                         }});
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(stillOpen);
}

TEST_F(PopupMenuTest, TheKeyboardMovesChoosesAndCloses)
{
    struct Row {
        const char* description;
        std::vector<UINT> keys;
        BOOL expected;
    } rows[] = {
        {"down selects the first item", {VK_DOWN, VK_RETURN}, Open},
        {"up from nothing wraps to the last", {VK_UP, VK_RETURN}, Exit},
        {"separators are skipped; right opens the sub-menu", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, Two},
        {"enter on a sub-menu item opens it too", {VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, One},
        {"left closes the sub-menu, escape the menu", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE}, 0},
        {"enter on a grayed item does nothing", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN, VK_ESCAPE}, 0},
        {"escape in a sub-menu closes only it", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_UP, VK_RETURN}, Open},
    };
    // From Open, a second down skips the separator and lands on Recent. Opening the sub-menu
    // selects its first item, so return gives One and a further down gives Two. A third down in
    // the main menu stops on the grayed item: it can be selected but not chosen.
    for (const Row& row : rows) {
        // Injected keys name no window, so the owner is brought to the front before each run.
        SetForegroundWindow(window);
        EXPECT_EQ(Track(TPM_RETURNCMD, POINT{10, 10}, {Keys(row.keys)}), row.expected) << row.description;
    }
}

TEST_F(PopupMenuTest, AMnemonicLetterChoosesItsItem)
{
    SetForegroundWindow(window);
    // The capital X matches the lower-case x marked in "E&xit", so the letter's case does not
    // matter.
    EXPECT_EQ(Track(TPM_RETURNCMD, POINT{10, 10}, {[](HWND) { screen::InjectText(u"X"); }}), static_cast<BOOL>(Exit));
}

TEST_F(PopupMenuTest, ASubMenuOpensBesideItsItemAfterItsOwnInit)
{
    RECT parent{}, item{}, sub{};
    BOOL chosen = Track(TPM_RETURNCMD, POINT{10, 100},
                        {[&](HWND popup) {
                             GetWindowRect(popup, &parent);
                             menu::ItemRectOnScreen(popup, 2, item);
                             TapItem(2)(popup);
                         },
                         [&](HWND popup) {
                             // This step gets the sub-menu's own window, so the parent's edges and
                             // the item's place had to be saved in the step before.
                             GetWindowRect(popup, &sub);
                             TapItem(0)(popup);
                         }});
    EXPECT_EQ(chosen, static_cast<BOOL>(One));
    EXPECT_EQ(sub.left, parent.right);
    EXPECT_EQ(sub.top, item.top);
    // Each menu is announced once, and the sub-menu only after its parent, when it is about to
    // open.
    EXPECT_EQ(log.initialized, (std::vector<HMENU>{menu, recent}));
}

// On a screen too narrow to put the sub-menu beside its parent it opens over it, right under the
// stylus that opened it; lifting that stylus must not choose what appeared beneath it.
TEST_F(PopupMenuTest, TheLiftOfTheTapThatOpensASubMenuOverItsParentChoosesNothing)
{
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{160, 640, 192});
    RECT item{}, sub{};
    BOOL chosen = Track(TPM_RETURNCMD, POINT{0, 100},
                        {[&](HWND popup) {
                             menu::ItemRectOnScreen(popup, 2, item);
                             TapItem(2)(popup);
                         },
                         [&](HWND popup) {
                             GetWindowRect(popup, &sub);
                             // If the lift had chosen an item, the menu would have closed before
                             // this step, and Track would report the step as left over.
                             TapItem(1)(popup);
                         }});
    // The same centre that TapItem computes for its tap, rebuilt from the saved rectangle now that
    // the menu is gone.
    POINT tapped{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    EXPECT_TRUE(PtInRect(&sub, tapped)) << "the sub-menu opened over the tapped item";
    EXPECT_EQ(chosen, static_cast<BOOL>(Two));
}

TEST_F(PopupMenuTest, TheOwnerMayChangeTheMenuWhenItIsInitialized)
{
    log.onInit = [&](HMENU opened) {
        // Acts only on the outer menu, and only while `Added` is not yet its first item, so a
        // repeated announcement does not insert it twice.
        if (opened == menu && GetMenuItemID(menu, 0) != Added)
            InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, Added, u"Added");
    };
    EXPECT_EQ(Track(TPM_RETURNCMD, POINT{10, 10}, {TapItem(0)}), static_cast<BOOL>(Added));
}

// Pixels, where pixels are the point: the highlight of the open sub-menu's item, the check mark,
// the frame. The picture is kept as a test artifact.
TEST_F(PopupMenuTest, DrawsItsItemsInTheMenuColours)
{
    gdi::Surface shot;
    HWND root = nullptr;
    RECT rootRect{}, recentRow{}, openRow{}, sub{};
    CheckMenuItem(menu, Open, MF_BYCOMMAND | MF_CHECKED);
    Track(TPM_RETURNCMD, POINT{40, 80},
          {[&](HWND popup) {
               // Kept because the next step receives the sub-menu's window, while the rows to
               // sample belong to this one.
               root = popup;
               TapItem(2)(popup);
           },
           [&](HWND popup) {
               GetWindowRect(root, &rootRect);
               menu::ItemRectOnScreen(root, 2, recentRow);
               menu::ItemRectOnScreen(root, 0, openRow);
               GetWindowRect(popup, &sub);
               // The picture has to be taken while both menus are open, since the highlight on
               // Recent lasts only as long as its sub-menu; EndMenu then closes them without
               // choosing anything.
               screen::Compose(shot);
               EndMenu();
           }});
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    screen::SavePng(shot, (artifacts / "popup_menu.png").string());

    auto colour = [&](LONG x, LONG y) { return gdi::ColorRefFromPixel(shot.At(x, y)); };
    // Sampled near the row's right end and top edge, clear of the text, so the pixel shows the
    // background alone.
    EXPECT_EQ(colour(recentRow.right - 2, recentRow.top + 1), GetSysColor(COLOR_HIGHLIGHT)) << "the open item";
    EXPECT_EQ(colour(openRow.right - 2, openRow.top + 1), GetSysColor(COLOR_MENU)) << "an item not selected";
    EXPECT_EQ(colour(rootRect.left, rootRect.top), GetSysColor(COLOR_WINDOWFRAME)) << "the frame";
    EXPECT_EQ(colour(sub.left + 2, sub.bottom - 3), GetSysColor(COLOR_MENU)) << "the sub-menu's background";
    // Counts pixels in the text colour within the strip at the left of the Open row, which was
    // checked above. A minimum count proves that a mark was drawn without fixing its exact shape.
    int inked = 0;
    for (LONG y = openRow.top; y < openRow.bottom; ++y) {
        for (LONG x = openRow.left; x < openRow.left + menu::Scale(18); ++x)
            inked += colour(x, y) == GetSysColor(COLOR_MENUTEXT);
    }
    EXPECT_GT(inked, 20) << "the check mark of the checked item";
}

} // namespace
