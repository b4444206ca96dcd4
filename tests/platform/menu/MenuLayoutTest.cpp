// Where pop-up menus go on the screen, and where their items lie.

#include "platform/user/menu/MenuLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace win;
using namespace win::menu;

struct Rect {
    LONG left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
Rect Of(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Rect;
// without it a failure would print raw bytes instead of the four edges.
void PrintTo(const Rect& r, std::ostream* os) { *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}"; }

TEST(MenuPlacement, AlignsToThePointAndStaysOnTheScreen)
{
    const RECT screen{0, 0, 480, 640};
    const SIZE size{100, 200};
    struct Row {
        const char* description;
        POINT at;
        UINT flags;
        Rect expected;
    } rows[] = {
        {"top left at the point", {50, 60}, TPM_LEFTALIGN | TPM_TOPALIGN, {50, 60, 150, 260}},
        {"bottom aligned: above the point", {50, 600}, TPM_BOTTOMALIGN, {50, 400, 150, 600}},
        {"right aligned: left of the point", {300, 60}, TPM_RIGHTALIGN, {200, 60, 300, 260}},
        {"centred", {300, 300}, TPM_CENTERALIGN | TPM_VCENTERALIGN, {250, 200, 350, 400}},
        {"past the right edge moves left", {450, 60}, 0, {380, 60, 480, 260}},
        {"past the bottom moves up", {50, 600}, 0, {50, 440, 150, 640}},
        {"bottom aligned near the top moves down", {50, 100}, TPM_BOTTOMALIGN, {50, 0, 150, 200}},
        {"right aligned at the left edge moves right", {30, 60}, TPM_RIGHTALIGN, {0, 60, 100, 260}},
    };
    // Alignment is applied first and the result is then moved onto the screen. At x 450 the right
    // edge would be 550, past 480, so left becomes 380; bottom aligned at y 100 the top would be
    // -100, so it becomes 0.
    for (const Row& row : rows)
        EXPECT_EQ(Of(PlacePopup(size, row.at, row.flags, screen)), row.expected) << row.description;

    // Fitting the bottom to 640 would put the top at -260; the top edge wins, so the first items
    // stay reachable.
    EXPECT_EQ(Of(PlacePopup(SIZE{100, 900}, POINT{10, 10}, 0, screen)).top, 0) << "taller than the screen starts at its top";
}

TEST(MenuPlacement, SubMenusOpenBesideTheirItem)
{
    const RECT screen{0, 0, 480, 640};
    const RECT parent{100, 300, 250, 500};
    const RECT item{100, 340, 250, 380};
    EXPECT_EQ(Of(PlaceSubMenu(SIZE{120, 100}, item, parent, screen)), (Rect{250, 340, 370, 440})) << "to the right";
    // To the right it would end at 250 + 300 = 550, to the left it would start at 100 - 300 =
    // -200. The right-hand place is moved back by 70, to 180, and covers part of the parent.
    EXPECT_EQ(Of(PlaceSubMenu(SIZE{300, 100}, item, parent, screen)), (Rect{180, 340, 480, 440}))
        << "no room on either side: moved to fit";
    const RECT rightParent{330, 300, 480, 500};
    const RECT rightItem{330, 450, 480, 490};
    // The right side would end at 600, so it goes to 330 - 120 = 210; the bottom would be 750, so
    // the top becomes 640 - 300 = 340.
    EXPECT_EQ(Of(PlaceSubMenu(SIZE{120, 300}, rightItem, rightParent, screen)), (Rect{210, 340, 330, 640}))
        << "to the left at the right edge, moved up at the bottom";
}

TEST(MenuLayout, ItemsStackWithSeparatorsThinAndWidthFromTheWidestText)
{
    MenuRecord menu;
    menu.items = {MenuItem{MFT_STRING, 0, 1, nullptr, 0, u"&Short"}, MenuItem{MFT_SEPARATOR, 0, 0, nullptr, 0, u""},
                  MenuItem{MFT_STRING, MFS_GRAYED | MFS_CHECKED, 2, nullptr, 0, u"A &longer one"}};
    MenuMetrics metrics{1, 4, 7, 18, 18, 10};
    // Each character counts as 10 wide, so the longest text without its marker is 120. Text rows
    // are 16 + 2 * 4 = 24 high and the separator 7, inside a frame of 1: the rows start at 1, 25
    // and 32, and the height is 56 + 1 = 57.
    PopupLayout layout = LayoutPopup(menu, metrics, 16, [](std::u16string_view text) { return static_cast<int>(text.size()) * 10; });
    ASSERT_EQ(layout.items.size(), 3u);
    EXPECT_EQ(layout.items[0].text, u"Short");
    EXPECT_EQ(layout.items[0].mnemonic, u'S');
    EXPECT_EQ(Of(layout.items[0].rect), (Rect{1, 1, 157, 25}));
    EXPECT_EQ(Of(layout.items[1].rect), (Rect{1, 25, 157, 32}));
    EXPECT_EQ(Of(layout.items[2].rect), (Rect{1, 32, 157, 56}));
    EXPECT_TRUE(layout.items[2].grayed && layout.items[2].checked);
    EXPECT_FALSE(layout.items[2].Choosable());
    EXPECT_EQ(layout.size.cx, 2 + 18 + 120 + 18);
    EXPECT_EQ(layout.size.cy, 57);
    EXPECT_EQ(layout.ItemAt(POINT{50, 40}), 2);
    EXPECT_EQ(layout.ItemAt(POINT{50, 0}), -1) << "the frame";
}

TEST(MenuText, MnemonicMarkersAreRemovedAndFound)
{
    struct Row {
        std::u16string_view text;
        std::u16string_view shown;
        char16_t mnemonic;
    } rows[] = {
        {u"&Connect", u"Connect", u'C'}, {u"Dis&connect", u"Disconnect", u'c'}, {u"Fish && Chips", u"Fish & Chips", 0},
        {u"&& then &x", u"& then x", u'x'}, {u"trailing&", u"trailing", 0}, {u"plain", u"plain", 0},
    };
    // A doubled marker shows one ampersand and names no mnemonic, so in "&& then &x" the search
    // goes on to the x. A marker with nothing after it is dropped.
    for (const Row& row : rows) {
        EXPECT_EQ(DisplayText(row.text), row.shown) << std::string(row.text.begin(), row.text.end());
        EXPECT_EQ(Mnemonic(row.text), row.mnemonic) << std::string(row.text.begin(), row.text.end());
    }
}

TEST(MenuScale, LengthsScaleWithTheResolutionRounded)
{
    EXPECT_EQ(ScaleForDpi(26, 96), 26);
    EXPECT_EQ(ScaleForDpi(26, 192), 52);
    EXPECT_EQ(ScaleForDpi(5, 131), 7); // (655 + 48) / 96
    EXPECT_EQ(ScaleForDpi(1, 120), 1);
}

} // namespace
