// The tab strip in a small main window: adding and removing tabs, what a selection shows and tells
// the windows, scrolling with the arrows, a hold on a tab, and the tab colours on the screen.

#include "tests/ui/TabsInputFixture.h"

namespace quillon::tabs_test {
namespace {

using namespace win;

// Taps and holds on the strip through the headless stylus and checks three effects: which tab is
// selected, which window is visible, and what the windows and the parent were told. The fixture's
// activationLog collects the activation messages in order, so a test clears it just before the
// step it looks at. Positions for taps come from the strip's own tab rectangles or from its edges,
// where the arrows appear. The colour test reads the painted screen, so it pumps messages before
// looking.
class TabStripTest : public TabsInputTest {
protected:
    // Channel tabs named "#channel-a" and on.
    void OpenMany(int count)
    {
        // Each call starts again at "a", so two calls give tabs with equal titles. The letters end
        // at 26.
        for (int i = 0; i < count; ++i)
            theHost.Open(u"#channel-" + std::u16string(1, static_cast<char16_t>(u'a' + i)), WindowKind::Channel);
        headless::PumpUntilIdle();
    }
    // The index is the order of opening, not the place in the strip. The two part once a tab is
    // removed, and the index must be below the number of windows opened.
    HWND WindowOf(int index) { return theHost.windows[static_cast<std::size_t>(index)]->GetHwnd(); }
    int StripWidth()
    {
        RECT client{};
        GetClientRect(theHost.strip.GetHwnd(), &client);
        // A client rectangle starts at 0, so its right edge is the width.
        return client.right;
    }
    // Aims four pixels inside the right edge, where the arrow is drawn when tabs overflow.
    void TapRightArrow()
    {
        POINT at = StripPoint(StripWidth() - 4);
        headless::Tap(at.x, at.y);
    }
    void TapLeftArrow()
    {
        POINT at = StripPoint(4);
        headless::Tap(at.x, at.y);
    }
};

TEST_F(TabStripTest, AddingATabKeepsTheSelectionAndTheShownWindow)
{
    theHost.Open(u"Status", WindowKind::Status);
    EXPECT_EQ(theHost.strip.GetSelected(), 0);
    EXPECT_TRUE(IsWindowVisible(WindowOf(0)));
    // The first tab is selected as it is added, and its window hears so once.
    EXPECT_EQ(activationLog, (std::vector<Activation>{{WindowOf(0), WA_ACTIVE}}));

    activationLog.clear();
    theHost.Open(u"#quillon", WindowKind::Channel);
    EXPECT_EQ(theHost.strip.GetSelected(), 0);
    EXPECT_TRUE(IsWindowVisible(WindowOf(0)));
    EXPECT_FALSE(IsWindowVisible(WindowOf(1))) << "a new tab does not switch to its window";
    EXPECT_EQ(activationLog, (std::vector<Activation>{{WindowOf(0), WA_ACTIVE}}))
        << "the shown window hears it is still the active one";
}

TEST_F(TabStripTest, TappingATabShowsItsWindowAndDeactivatesTheOther)
{
    OpenMany(3);
    activationLog.clear();
    TapTab(2);
    EXPECT_EQ(theHost.strip.GetSelected(), 2);
    EXPECT_FALSE(IsWindowVisible(WindowOf(0)));
    EXPECT_TRUE(IsWindowVisible(WindowOf(2)));
    // The old window is told before the new one, so two windows are not active at once.
    EXPECT_EQ(activationLog, (std::vector<Activation>{{WindowOf(0), WA_INACTIVE}, {WindowOf(2), WA_ACTIVE}}));
    EXPECT_TRUE(theHost.tabHolds.empty()) << "a tap is no hold";
    EXPECT_NE(GetFocus(), theHost.strip.GetHwnd()) << "the strip never takes the focus";

    activationLog.clear();
    TapTab(2);
    EXPECT_TRUE(activationLog.empty()) << "tapping the selected tab changes nothing";
}

TEST_F(TabStripTest, HoldingATabSelectsItAndAsksTheParentForItsMenu)
{
    OpenMany(2);
    std::optional<RECT> tab = theHost.strip.GetTabRect(1);
    ASSERT_TRUE(tab);
    // The middle of the tab keeps the hold clear of its neighbours.
    POINT at = StripPoint((tab->left + tab->right) / 2);
    headless::Hold(at.x, at.y);
    EXPECT_EQ(theHost.strip.GetSelected(), 1);
    EXPECT_EQ(theHost.tabHolds, std::vector<UINT_PTR>{IDC_TABSTRIP});
}

TEST_F(TabStripTest, RemovingTabsMovesTheSelectionBackOnlyWhenItFellOffTheEnd)
{
    OpenMany(3);
    TapTab(2);
    activationLog.clear();
    // Fetched before the removal, to name the window in the checks that follow.
    HWND last = WindowOf(2);
    EXPECT_TRUE(theHost.strip.RemoveTab(2));
    // Index 2 no longer exists, so the selection falls back to 1.
    EXPECT_EQ(theHost.strip.GetSelected(), 1);
    EXPECT_TRUE(IsWindowVisible(WindowOf(1))) << "the tab before the removed last one is shown";
    EXPECT_FALSE(IsWindowVisible(last));
    EXPECT_EQ(activationLog, (std::vector<Activation>{{last, WA_INACTIVE}, {WindowOf(1), WA_ACTIVE}}));

    EXPECT_TRUE(theHost.strip.RemoveTab(0));
    // One tab is left, so the selected index 1 falls off the end and becomes 0. The tab is still
    // that of window 1.
    EXPECT_EQ(theHost.strip.GetSelected(), 0) << "the selected index now names the tab after the removed one";
    EXPECT_EQ(theHost.strip.GetTabOwner(0), theHost.windows[1].get());
    EXPECT_TRUE(theHost.strip.RemoveTab(0));
    // With no tab left there is no selection, rather than an index of 0 or -1.
    EXPECT_EQ(theHost.strip.GetSelected(), std::nullopt);
}

TEST_F(TabStripTest, IndexesOutOfRangeChangeNothing)
{
    OpenMany(2);
    // One below the range, one just past the two tabs, and one far outside.
    for (int index : {-1, 2, 100}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(theHost.strip.RemoveTab(index));
        EXPECT_FALSE(theHost.strip.SetTabText(index, u"x", true));
        EXPECT_FALSE(theHost.strip.SetTabColor(index, RGB(255, 0, 0), true));
        EXPECT_EQ(theHost.strip.GetTabOwner(index), nullptr);
    }
    EXPECT_EQ(theHost.strip.GetTabCount(), 2);
    EXPECT_EQ(theHost.strip.FindTab(nullptr), -1);
}

TEST_F(TabStripTest, ArrowsAppearWhenTabsOverflowAndScrollOneTabAtATime)
{
    OpenMany(2);
    EXPECT_FALSE(theHost.strip.HasRightArrow());
    EXPECT_FALSE(theHost.strip.HasLeftArrow());
    // Eight more make ten tabs, too many for the strip's width.
    OpenMany(8);
    ASSERT_TRUE(theHost.strip.HasRightArrow());
    EXPECT_FALSE(theHost.strip.HasLeftArrow());

    TapRightArrow();
    EXPECT_EQ(theHost.strip.GetFirstVisible(), 1);
    EXPECT_TRUE(theHost.strip.HasLeftArrow());
    EXPECT_EQ(theHost.strip.GetSelected(), 0) << "scrolling selects nothing";
    EXPECT_EQ(GetCapture(), nullptr) << "the lift lets the stylus go";
    // Taps until the rest of the tabs fits; the arrow has to go at some point for the loop to end.
    while (theHost.strip.HasRightArrow())
        TapRightArrow();
    int last = theHost.strip.GetTabCount() - 1;
    std::optional<RECT> lastTab = theHost.strip.GetTabRect(last);
    ASSERT_TRUE(lastTab);
    EXPECT_LE(lastTab->right, StripWidth()) << "the arrow goes once the rest fits";

    // A last tab wider than the strip keeps the arrow, which then scrolls no further than it.
    theHost.SetWindowTabTitle(*theHost.windows.back(), std::u16string(80, u'W'));
    ASSERT_TRUE(theHost.strip.HasRightArrow());
    // Three taps more than the last index, so the strip is pushed past its end and must stop at
    // the last tab.
    for (int i = 0; i < last + 3; ++i)
        TapRightArrow();
    EXPECT_EQ(theHost.strip.GetFirstVisible(), last);
    EXPECT_TRUE(theHost.strip.HasRightArrow());
    theHost.SetWindowTabTitle(*theHost.windows.back(), u"#short");

    // Removing tabs while scrolled to the end keeps a tab in view.
    for (int i = 0; i < 3; ++i)
        theHost.strip.RemoveTab(theHost.strip.GetTabCount() - 1);
    // Three tabs went from the end, so the old first visible index is out of range and must come
    // back to the last one.
    EXPECT_EQ(theHost.strip.GetFirstVisible(), theHost.strip.GetTabCount() - 1);
    // An empty result would mean the tab is out of view.
    EXPECT_TRUE(theHost.strip.GetTabRect(theHost.strip.GetTabCount() - 1));

    while (theHost.strip.HasLeftArrow())
        TapLeftArrow();
    EXPECT_EQ(theHost.strip.GetFirstVisible(), 0);
    EXPECT_TRUE(theHost.strip.HasRightArrow());
}

TEST_F(TabStripTest, TabsShowTheirActivityColoursAndTheArrowsShow)
{
    // Short titles, so that the four levels show side by side after one scroll.
    for (char16_t name = u'a'; name <= u'k'; ++name)
        theHost.Open(u"#" + std::u16string(1, name), WindowKind::Channel);
    // Tab 0 gets level 3 as well, but it is scrolled out of view below, so its colour must not
    // turn up in tab 1.
    theHost.SetWindowTabColor(*theHost.windows[0], 3);
    for (int level = 0; level < 4; ++level)
        theHost.SetWindowTabColor(*theHost.windows[static_cast<std::size_t>(level + 1)], level);
    // Scrolls tab 0 away, so that tabs 1 to 4 come into view together.
    TapRightArrow();
    TapTab(2);
    // The strip has to be painted before the screen is read.
    headless::PumpUntilIdle();
    SaveArtifact("tab_strip.png");

    ASSERT_TRUE(theHost.strip.HasLeftArrow());
    ASSERT_TRUE(theHost.strip.HasRightArrow());
    const gdi::Surface& screen = headless::Screen();
    RECT strip = ScreenRectOf(theHost.strip.GetHwnd());
    // Counts exact matches in screen coordinates, right and bottom excluded.
    auto countColour = [&](const RECT& r, COLORREF colour) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += screen.At(x, y) == gdi::PixelFromColorRef(colour);
        return count;
    };
    auto onScreen = [&](int index) {
        std::optional<RECT> tab = theHost.strip.GetTabRect(index);
        EXPECT_TRUE(tab);
        // Moves the tab's rectangle to the screen and trims two pixels at each side and four at
        // the top, so the tab's edges and the line on top are not counted.
        return RECT{strip.left + tab->left + 2, strip.top + 4, strip.left + tab->right - 2, strip.bottom};
    };
    // Tab 0 is scrolled away; tabs 1 to 4 carry the levels 0 to 3.
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        EXPECT_GT(countColour(onScreen(level + 1), g_options.TabColors[static_cast<std::size_t>(level)]), 10);
    }
    EXPECT_EQ(g_options.TabColors[3], RGB(0, 255, 0)) << "the fourth colour is green by default";
    EXPECT_EQ(countColour(onScreen(1), g_options.TabColors[3]), 0) << "a tab shows its own colour only";
    // Three pixels down lies between the line on top and the area the text colours are counted in.
    EXPECT_EQ(screen.At(Centre(onScreen(2)).x, strip.top + 3), gdi::PixelFromColorRef(GetSysColor(COLOR_WINDOW)))
        << "the selected tab stands out in the window colour";
    // Tab 3 is not selected, so it shows the button face colour.
    EXPECT_EQ(screen.At(onScreen(3).right - 1, strip.top + 3), gdi::PixelFromColorRef(GetSysColor(COLOR_BTNFACE)));
    EXPECT_EQ(screen.At(Centre(onScreen(1)).x, strip.top), gdi::PixelFromColorRef(RGB(0, 0, 0))) << "the line on top";
}

TEST_F(TabStripTest, TheStripIsOneLineOfItsFontHighAndTitlesResizeTabs)
{
    OpenMany(2);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, UIFont());
    RECT line{};
    // DT_CALCRECT draws nothing and grows the rectangle to the text. Just the height is used here,
    // so the wording does not matter.
    DrawText(dc, u"oishii!", -1, &line, DT_CALCRECT | DT_SINGLELINE);
    RECT word{};
    DrawText(dc, u"#a-much-longer-name", -1, &word, DT_CALCRECT | DT_SINGLELINE);
    // The font must be out of the screen's context before that is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // 7 * 192 / 96 = 14.
    EXPECT_EQ(theHost.strip.GetHeight(), line.bottom + 14) << "7 pixels at 96 dots per inch are 14 here";

    theHost.SetWindowTabTitle(*theHost.windows[0], u"#a-much-longer-name");
    std::optional<RECT> first = theHost.strip.GetTabRect(0);
    std::optional<RECT> second = theHost.strip.GetTabRect(1);
    ASSERT_TRUE(first && second);
    // The tab is its text and 28 pixels more, which is 14 at 96 dots per inch.
    EXPECT_EQ(first->right - first->left, word.right + 28);
    EXPECT_EQ(second->left, first->right) << "the next tab moves over";
}

} // namespace
} // namespace quillon::tabs_test
