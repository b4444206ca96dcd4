// Menus and items: building, editing, queries by command and by position, resources.

#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuResource.h"

#include "platform/base/LastError.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace win;

// Holds at most 63 characters and the terminator. The buffer is zeroed, so a lookup that writes
// nothing reads as empty text.
std::u16string TextOf(HMENU menu, UINT item, UINT flags)
{
    char16_t buffer[64] = {};
    GetMenuString(menu, item, buffer, 64, flags);
    return buffer;
}

// "&File" -> [New 1, separator, popup "&Recent" -> [One 11, Two 12], Exit 2]
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu = CreatePopupMenu();
        recent = CreatePopupMenu();
        AppendMenu(recent, MF_STRING, 11, u"One");
        AppendMenu(recent, MF_STRING | MF_CHECKED, 12, u"Two");
        AppendMenu(menu, MF_STRING, 1, u"&New");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
        AppendMenu(menu, MF_STRING | MF_GRAYED, 2, u"E&xit");
    }
    // Destroying a menu also destroys the sub-menus still attached to it, so `recent` needs no
    // call of its own here.
    void TearDown() override { DestroyMenu(menu); }

    HMENU menu = nullptr;
    HMENU recent = nullptr;
};

TEST_F(MenuTest, QueriesByPositionAndByCommand)
{
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 1u);
    // An id of 0 marks a separator, while all bits set stands both for a pop-up item and for a
    // position past the end.
    EXPECT_EQ(GetMenuItemID(menu, 1), 0u) << "a separator";
    EXPECT_EQ(GetMenuItemID(menu, 2), 0xFFFFFFFFu) << "a pop-up item";
    EXPECT_EQ(GetMenuItemID(menu, 9), 0xFFFFFFFFu);
    EXPECT_EQ(GetSubMenu(menu, 2), recent);
    EXPECT_EQ(GetSubMenu(menu, 0), nullptr);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_SEPARATOR);
    // The same number 2 means different items: by position it is "Recent", and by command, on the
    // next line, it is "Exit".
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION), MF_POPUP | (2u << 8)) << "the sub-menu's count in the high byte";
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND), MF_GRAYED);
    // By command the search reaches into sub-menus.
    EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(TextOf(menu, 11, MF_BYCOMMAND), u"One");
    EXPECT_EQ(GetMenuState(menu, 99, MF_BYCOMMAND), 0xFFFFFFFFu);
}

TEST_F(MenuTest, CheckAndEnableReturnThePreviousState)
{
    // The result is the state before the call, so each line proves what the one before it did.
    // Command 12 lies in `recent` and is still reached through `menu`.
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 1, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 12, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 99, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND), MF_ENABLED);
    // A pop-up item is grayed by position.
    EXPECT_EQ(EnableMenuItem(menu, 2, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, MF_GRAYED);
    // EnableMenuItem returns a signed BOOL, so a missing item shows as -1 here, where
    // CheckMenuItem gives 0xFFFFFFFF.
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_BYCOMMAND | MF_GRAYED), -1);
}

TEST_F(MenuTest, InsertModifyAndRemove)
{
    EXPECT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION | MF_STRING, 5, u"First"));
    // By command, the new item goes in front of the item named, here Exit. After the three
    // insertions the order is 5, 1, separator, Recent, 6, 2, 7; a position past the end appends.
    EXPECT_TRUE(InsertMenu(menu, 2, MF_BYCOMMAND | MF_STRING, 6, u"Before exit"));
    EXPECT_TRUE(InsertMenu(menu, 1000, MF_BYPOSITION | MF_STRING, 7, u"Past the end"));
    EXPECT_EQ(GetMenuItemID(menu, 0), 5u);
    EXPECT_EQ(GetMenuItemID(menu, 4), 6u);
    EXPECT_EQ(GetMenuItemID(menu, 5), 2u);
    EXPECT_EQ(GetMenuItemID(menu, 6), 7u);

    // Replaces the whole item including its id, so command 1 is gone afterwards and the lookups
    // below use 8.
    EXPECT_TRUE(ModifyMenu(menu, 1, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 8, u"Renewed"));
    EXPECT_EQ(TextOf(menu, 8, MF_BYCOMMAND), u"Renewed");
    EXPECT_EQ(GetMenuState(menu, 8, MF_BYCOMMAND), MF_CHECKED);

    // RemoveMenu keeps the sub-menu for use elsewhere; DeleteMenu destroys it.
    EXPECT_TRUE(RemoveMenu(menu, 3, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(recent));
    EXPECT_TRUE(InsertMenu(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"Moved"));
    EXPECT_EQ(GetSubMenu(menu, 0), recent);
    // `recent` dies here while no longer attached to `menu`, so TearDown does not meet it again.
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(recent));
    EXPECT_FALSE(RemoveMenu(menu, 99, MF_BYCOMMAND));
}

TEST_F(MenuTest, ItemInfoReadsAndWritesTheFieldsOfTheMask)
{
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    // Only the text is named in the mask, so the item's id and state must survive the write; the
    // read below checks both.
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<char16_t*>(u"Dis&connect");
    ASSERT_TRUE(SetMenuItemInfo(menu, 1, FALSE, &info));

    char16_t buffer[6] = {};
    MENUITEMINFO read{};
    read.cbSize = sizeof read;
    read.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_SUBMENU;
    read.dwTypeData = buffer;
    // The size counts the terminator: 6 leaves room for the five characters "Dis&c". The marker is
    // part of the stored text and counts as one of them.
    read.cch = 6;
    ASSERT_TRUE(GetMenuItemInfo(menu, 0, TRUE, &read));
    EXPECT_EQ(std::u16string(buffer), u"Dis&c") << "cut to the buffer";
    EXPECT_EQ(read.wID, 1u);
    EXPECT_EQ(read.fState, MFS_ENABLED);
    EXPECT_EQ(read.fType, MFT_STRING);
    EXPECT_EQ(read.hSubMenu, nullptr);

    read.dwTypeData = nullptr;
    read.fMask = MIIM_STRING;
    ASSERT_TRUE(GetMenuItemInfo(menu, 1, FALSE, &read));
    // The length of "Dis&connect" with its marker and without a terminator, so a caller has to add
    // one before allocating a buffer.
    EXPECT_EQ(read.cch, 11u) << "a null buffer asks for the length";

    MENUITEMINFO bad = info;
    // A structure size that does not match is refused, even though the other fields are the ones
    // that worked above.
    bad.cbSize = 4;
    EXPECT_FALSE(SetMenuItemInfo(menu, 1, FALSE, &bad));
    EXPECT_FALSE(GetMenuItemInfo(menu, 99, FALSE, &read));
}

// A stale handle has to fail in every call tried here, and must not reach the menu created after
// it. It is refused as a sub-menu too, so no live menu can come to hold a dead one.
TEST(MenuHandles, DestroyedHandlesAreNeverReused)
{
    HMENU first = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(first));
    EXPECT_FALSE(DestroyMenu(first));
    EXPECT_FALSE(IsMenu(first));
    HMENU second = CreatePopupMenu();
    EXPECT_NE(first, second);
    EXPECT_EQ(GetMenuItemCount(first), -1);
    EXPECT_FALSE(AppendMenu(first, MF_STRING, 1, u"x"));
    EXPECT_FALSE(AppendMenu(second, MF_POPUP, reinterpret_cast<UINT_PTR>(first), u"stale sub-menu"));
    DestroyMenu(second);
}

// Both the search by command and the destruction follow sub-menus, so a menu that is its own
// sub-menu would send them round without end unless they stop at menus already visited or limit
// their depth.
TEST(MenuHandles, AMenuHoldingItselfDoesNotLoopForever)
{
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"Me"));
    EXPECT_EQ(GetMenuState(menu, 42, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_TRUE(DestroyMenu(menu));
}

TEST(MenuResources, LoadMenuMakesAFreshMenuFromTheTemplate)
{
    RegisterMenuResource(9001, {MenuPopup(u"&Tools", {
                                    MenuCommand(u"&Run", 100),
                                    MenuSeparator(),
                                    MenuPopup(u"&More", {MenuCommand(u"Deep", 101, MF_CHECKED)}),
                                    MenuCommand(u"Off", 102, MF_GRAYED),
                                })});
    HMENU first = LoadMenu(nullptr, MAKEINTRESOURCE(9001));
    HMENU second = LoadMenu(GetModuleHandle(nullptr), MAKEINTRESOURCE(9001));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The template's top level holds a single pop-up, so the commands begin one level down.
    // Command 101 lies two levels below `first` and is still found by command.
    HMENU tools = GetSubMenu(first, 0);
    EXPECT_EQ(TextOf(first, 0, MF_BYPOSITION), u"&Tools");
    EXPECT_EQ(GetMenuItemCount(tools), 4);
    EXPECT_EQ(GetMenuState(tools, 1, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(GetMenuState(first, 101, MF_BYCOMMAND), MF_CHECKED);
    EXPECT_EQ(GetMenuState(first, 102, MF_BYCOMMAND), MF_GRAYED);
    // Each load is a menu of its own: changing one leaves the other alone.
    CheckMenuItem(first, 100, MF_BYCOMMAND | MF_CHECKED);
    EXPECT_EQ(GetMenuState(second, 100, MF_BYCOMMAND), MF_ENABLED);
    DestroyMenu(first);
    DestroyMenu(second);

    // Cleared so that the error read below can only come from the failed load.
    SetLastError(0);
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(9002)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadMenu(nullptr, u"ByName"), nullptr);
}

} // namespace
