// The program's menus and menu bar as the windows will load them.

#include "src/resources/ResourceIds.h"
#include "src/resources/Resources.h"

#include "platform/backend/Screenshot.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/user/Window.h"
#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuResource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using namespace quillon;
using namespace win;

// The buffer starts zeroed, so an item without text gives an empty string. Texts longer than 63
// characters are cut.
std::u16string ItemText(HMENU menu, int position)
{
    char16_t text[64] = {};
    GetMenuString(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return text;
}

// Every command of a menu and its sub-menus; a command that comes twice is reported.
void CollectCommands(HMENU menu, std::set<UINT>& seen, int resource)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // Sub-menus are tested for first, since an item that opens one has no command of its own.
        // The set is handed down the recursion, so a command repeated in two different sub-menus
        // is found too.
        if (HMENU sub = GetSubMenu(menu, i)) {
            CollectCommands(sub, seen, resource);
        } else if (!(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)) {
            UINT id = GetMenuItemID(menu, i);
            // insert reports false in second when the id was already in the set.
            EXPECT_TRUE(seen.insert(id).second) << "menu " << resource << ": command " << id << " twice";
        }
    }
}

class ResourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterResources(); }
};

TEST_F(ResourcesTest, EveryMenuLoadsWithItsPopUpFirstAndNoCommandTwice)
{
    // The popup text is compared as stored, with the ampersand of its access key where there is
    // one.
    struct Row {
        int id;
        std::u16string_view popup;
    } rows[] = {
        {IDM_MAIN, u"IRC"},        {IDM_STATUS, u"&Status"},  {IDM_CHANNEL, u"Channel"},
        {IDM_QUERY, u"&Query"},    {IDM_EDIT, u"Edit"},       {IDM_JOIN_CHANNEL, u"Channel"},
        {IDM_CHANNEL_USER, u"Channel User"}, {IDM_DCC_LIST_TAB, u"DCC"}, {IDM_URL, u"Url"},
        {IDM_DCC_CHAT, u"DCC Chat"}, {IDM_DCC_LIST, u"DCC List"},
        {IDM_FAVOURITE_CHANNEL, u"Favourite Channel"}, {IDM_CHANNEL_LIST, u"Channel List"},
    };
    for (const Row& row : rows) {
        HMENU menu = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(static_cast<WORD>(row.id)));
        ASSERT_NE(menu, nullptr) << row.id;
        EXPECT_EQ(ItemText(menu, 0), row.popup) << row.id;
        // A new set for each menu: two menus may offer the same command, but one menu may not
        // offer it twice.
        std::set<UINT> seen;
        CollectCommands(menu, seen, row.id);
        DestroyMenu(menu);
    }
}

// What the main window and the edit menu rely on when they adjust the menus before showing them.
TEST_F(ResourcesTest, TheItemsAdjustedByPositionAreWhereTheCodeLooks)
{
    HMENU main = LoadMenu(nullptr, MAKEINTRESOURCE(IDM_MAIN));
    HMENU irc = GetSubMenu(main, 0);
    EXPECT_EQ(GetMenuItemID(irc, 0), ID_IRC_SERVER_PLACEHOLDER);
    // The state is compared as a whole, so a check mark or any other flag besides the grey one
    // fails here as well.
    EXPECT_EQ(GetMenuState(irc, 0, MF_BYPOSITION), MF_GRAYED);
    // A search by command goes down into the sub-menus, so the top menu's handle is enough.
    // MF_ENABLED is 0 while a missing command gives -1, so this also proves that the command
    // exists.
    EXPECT_EQ(GetMenuState(main, ID_IRC_CONNECT, MF_BYCOMMAND), MF_ENABLED);
    EXPECT_EQ(GetMenuState(main, ID_VIEW_FULLSCREEN, MF_BYCOMMAND), MF_ENABLED) << "in the View sub-menu";
    DestroyMenu(main);

    HMENU edit = LoadMenu(nullptr, MAKEINTRESOURCE(IDM_EDIT));
    // The inner call takes the edit menu's pop-up and the outer one the first item inside it. The
    // result is null if that item is a plain command.
    HMENU color = GetSubMenu(GetSubMenu(edit, 0), 0);
    ASSERT_NE(color, nullptr) << "the Color sub-menu is at position 0";
    EXPECT_EQ(GetMenuState(color, ID_COLOR_CHOOSE, MF_BYCOMMAND), MF_ENABLED);
    DestroyMenu(edit);
}

// The main window's bar with the input line in it, as the main window will lay it out: the menu
// button, the line two thirds of the screen wide, the send button, and the input panel's button.
TEST_F(ResourcesTest, TheMainMenuBarHoldsItsButtonsAndTheInputLine)
{
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
    headless::Start();
    shell::Start();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    // A window class takes a system colour as its index plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = u"MainStandIn";
    RegisterClass(&windowClass);
    // The window spans 52 to 52 + 536 = 588 of the 640 rows, which leaves 52 free at the top and
    // 52 at the bottom for the bar.
    HWND main = CreateWindowEx(0, u"MainStandIn", u"Quillon", WS_VISIBLE, 0, 52, 480, 536, nullptr, nullptr, nullptr, nullptr);

    SHMENUBARINFO info{sizeof(SHMENUBARINFO), main, 0, IDR_MAIN_MENUBAR, GetModuleHandle(nullptr), IDB_MENUBAR, 1, nullptr, 0};
    ASSERT_TRUE(SHCreateMenuBar(&info));
    // SHCreateMenuBar hands the bar's window back through the info structure, so this is read only
    // after the call has succeeded.
    HWND bar = info.hwndMB;
    EXPECT_EQ(SendMessage(bar, TB_GETSTATE, ID_SEND, 0), 0) << "the send button starts disabled";
    SendMessage(bar, TB_SETSTATE, ID_SEND, TBSTATE_ENABLED);
    // The answer is the handle of the menu that the button drops down, so zero means there is
    // none.
    EXPECT_NE(SendMessage(bar, SHCMBM_GETSUBMENU, 0, ID_MENUBAR_IRC), 0) << "IRC drops the IRC menu down";

    const int lineWidth = 480 - 480 / 3;
    TBBUTTON gap{};
    // For a separator this field is the width in pixels, not an image index: 480 - 160 = 320 here.
    gap.iBitmap = lineWidth;
    gap.fsStyle = TBSTYLE_SEP;
    // The gap goes in behind the first button and pushes the later ones to the right, so the
    // rectangles are asked for only afterwards.
    SendMessage(bar, TB_INSERTBUTTON, 1, reinterpret_cast<LPARAM>(&gap));
    RECT line{}, send{};
    // This message takes a position, which suits the gap as it was given no command id. TB_GETRECT
    // below takes a command id instead.
    SendMessage(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&line));
    SendMessage(bar, TB_GETRECT, ID_SEND, reinterpret_cast<LPARAM>(&send));
    // The line's window is a child of the bar and lies over the gap, 8 pixels in from its top and
    // bottom, hence the 16 less in height.
    CreateWindowEx(0, u"MainStandIn", u"", WS_CHILD | WS_VISIBLE, line.left, line.top + 8, lineWidth, line.bottom - line.top - 16,
                   bar, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(100)), nullptr, nullptr);
    // The rightmost 48 pixels belong to the input panel's button, so the send button must end at
    // 432 or before.
    EXPECT_LE(send.right, 480 - 48) << "the send button clears the input panel's button";
    headless::AdvanceTime(std::chrono::milliseconds(1000));

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    headless::SaveScreenshot((artifacts / "main_menu_bar.png").string());

    shell::Stop();
    // The main window must be gone before its class can be unregistered.
    DestroyWindow(main);
    UnregisterClass(u"MainStandIn", nullptr);
    headless::Stop();
}

} // namespace
