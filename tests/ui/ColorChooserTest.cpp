// The red/green/blue dialog: what it opens with, the palette and the old colour loaded into the
// boxes, the preview following the boxes, typed values above the range, and OK against Escape.

#include "tests/ui/TabsInputFixture.h"

#include "src/ui/ColorChoosers.h"
#include "src/ui/text/TextAttributes.h"

#include "platform/user/controls/Edit.h"

namespace quillon::tabs_test {
namespace {

using namespace win;

// Each test drives the modal dialog through Run, whose hook receives the dialog's window. Checks
// inside the hook see the dialog while it is up; checks on the returned bool and on `color` come
// after it has closed.
class ColorChooserTest : public TabsInputTest {
protected:
    // Runs the dialog on `color` with `act` as the person; returns what it returned.
    bool Run(COLORREF& color, std::function<void(HWND)> act)
    {
        // The hook has to be set first, because ChooseRgbColor returns only when the dialog ends.
        // Every `act` here therefore ends it itself, with IDOK or Escape.
        SetModalDialogHookForTesting([act](HWND dialog) { act(dialog); });
        bool result = ChooseRgbColor(theHost.hwnd, color);
        // Cleared so that a later dialog cannot run an `act` whose captured references are gone.
        SetModalDialogHookForTesting(nullptr);
        return result;
    }
    static std::vector<std::u16string> Boxes(HWND dialog)
    {
        return {TextOf(GetDlgItem(dialog, IDC_COLOR_RED)), TextOf(GetDlgItem(dialog, IDC_COLOR_GREEN)),
                TextOf(GetDlgItem(dialog, IDC_COLOR_BLUE))};
    }
    // The colour in the middle of a control on the presented screen.
    static gdi::Pixel Shown(HWND dialog, int id)
    {
        // Pending paints must reach the screen first, or the pixel could predate the last change.
        headless::PumpUntilIdle();
        POINT at = Centre(ScreenRectOf(GetDlgItem(dialog, id)));
        return headless::Screen().At(at.x, at.y);
    }
    static void TypeInto(HWND dialog, int id, std::u16string_view text)
    {
        TapControl(dialog, id);
        // 0 to -1 selects the whole text, so typing replaces the old value instead of adding to
        // it.
        SendDlgItemMessage(dialog, id, EM_SETSEL, 0, -1);
        headless::TypeText(text);
    }
};

TEST_F(ColorChooserTest, OpensOnTheColourAndFollowsTheBoxes)
{
    COLORREF color = RGB(10, 20, 30);
    bool result = Run(color, [](HWND dialog) {
        EXPECT_EQ(Boxes(dialog), (std::vector<std::u16string>{u"10", u"20", u"30"}));
        EXPECT_EQ(Shown(dialog, IDC_COLOR_NEW), gdi::PixelFromColorRef(RGB(10, 20, 30)));
        EXPECT_EQ(Shown(dialog, IDC_COLOR_OLD), gdi::PixelFromColorRef(RGB(10, 20, 30)));
        // Palette cells have consecutive ids, so the offset from IDC_COLOR_PALETTE is the index in
        // IrcPalette.
        for (int i : {4, 12}) {
            EXPECT_EQ(Shown(dialog, IDC_COLOR_PALETTE + i), gdi::PixelFromColorRef(IrcPalette[static_cast<std::size_t>(i)]));
        }

        TapControl(dialog, IDC_COLOR_PALETTE + 7);
        EXPECT_EQ(Boxes(dialog), (std::vector<std::u16string>{u"255", u"127", u"0"})) << "orange";
        EXPECT_EQ(Shown(dialog, IDC_COLOR_NEW), gdi::PixelFromColorRef(IrcPalette[7]));
        EXPECT_EQ(Shown(dialog, IDC_COLOR_OLD), gdi::PixelFromColorRef(RGB(10, 20, 30)));
        SaveArtifact("rgb_color_chooser.png");

        TapControl(dialog, IDC_COLOR_OLD);
        EXPECT_EQ(Boxes(dialog), (std::vector<std::u16string>{u"10", u"20", u"30"}));

        // Only green is retyped, so red 10 and blue 30 must survive both in the preview and in the
        // result.
        TypeInto(dialog, IDC_COLOR_GREEN, u"200");
        EXPECT_EQ(Shown(dialog, IDC_COLOR_NEW), gdi::PixelFromColorRef(RGB(10, 200, 30))) << "a typed value repaints";
        SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(color, RGB(10, 200, 30));
}

TEST_F(ColorChooserTest, TypedValuesAboveTheRangeCountAsItsTop)
{
    struct Row {
        const char* what;
        std::u16string typed;
        BYTE expected;
    };
    // 300 is 0x12C, whose low byte is 0x2C, or 44. Getting 255 instead shows that the value is
    // limited before it is narrowed to a BYTE; 256 would likewise wrap to 0.
    const Row rows[] = {
        {"in range", u"77", 77},
        {"just above", u"256", 255},
        {"far above, whose low bits are 44", u"300", 255},
        {"more digits than any number", u"99999999999999", 255},
        {"empty", u"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        COLORREF color = RGB(1, 2, 3);
        EXPECT_TRUE(Run(color, [&](HWND dialog) {
            TypeInto(dialog, IDC_COLOR_BLUE, row.typed);
            // Typing an empty string sends no characters, so the old 3 would stay. WM_CLEAR
            // deletes the selection TypeInto made.
            if (row.typed.empty())
                SendDlgItemMessage(dialog, IDC_COLOR_BLUE, WM_CLEAR, 0, 0);
            EXPECT_EQ(Shown(dialog, IDC_COLOR_NEW), gdi::PixelFromColorRef(RGB(1, 2, row.expected)));
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
        }));
        EXPECT_EQ(color, RGB(1, 2, row.expected));
    }
}

TEST_F(ColorChooserTest, EscapeLeavesTheColourAlone)
{
    COLORREF color = RGB(1, 2, 3);
    EXPECT_FALSE(Run(color, [](HWND dialog) {
        // The palette entry is loaded before Escape, so an unchanged `color` shows that edits do
        // not reach the caller's variable as they are made.
        TapControl(dialog, IDC_COLOR_PALETTE + 4);
        headless::PressKey(VK_ESCAPE);
    }));
    EXPECT_EQ(color, RGB(1, 2, 3));
}

} // namespace
} // namespace quillon::tabs_test
