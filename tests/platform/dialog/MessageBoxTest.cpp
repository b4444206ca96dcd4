// Message boxes answered by stylus and by keys, their layout on the screen, and how they look.

#include "tests/platform/dialog/DialogFixture.h"

namespace dialog_test {
namespace {

using MessageBoxTest = DialogFixture;

// Shows a box whose script runs once it is up; returns its answer and the box's window.
int ShowBox(UINT type, std::function<void(HWND)> script, const char16_t* text = u"Disconnect from the server?",
            HWND owner = nullptr)
{
    // MessageBox does not return until the box is answered, so the script that answers it has to
    // be installed before the call.
    SetModalDialogHookForTesting(std::move(script));
    int answer = MessageBox(owner, text, u"Quillon", type);
    // Scripts may hold references to a test's locals, so the hook must not stay installed after
    // the box it was meant for.
    SetModalDialogHookForTesting(nullptr);
    return answer;
}

// Each row opens one box over the fixture's owner, lets its act answer it, and compares what
// MessageBox returned.
TEST_F(MessageBoxTest, AnsweredEachWayByStylusAndByKeys)
{
    struct Row {
        const char* what;
        UINT type;
        std::function<void(HWND)> act;
        int expected;
    };
    // Both helpers return a closure holding its own copy of the id or keys, because the script
    // runs long after the helper's parameters are gone.
    auto tap = [](int id) { return [id](HWND box) { TapControl(box, id); }; };
    auto press = [](std::vector<UINT> keys) {
        return [keys](HWND) {
            for (UINT key : keys)
                headless::PressKey(key);
        };
    };
    // A box with only OK answers IDOK even to Escape, and Yes/No, which has no Cancel, answers
    // IDNO. Where a Cancel button exists, Escape gives IDCANCEL.
    const Row rows[] = {
        {"OK by Enter", MB_OK, press({VK_RETURN}), IDOK},
        {"OK by Escape", MB_OK, press({VK_ESCAPE}), IDOK},
        {"OK by tap", MB_OK | MB_ICONINFORMATION, tap(IDOK), IDOK},
        {"OK/Cancel: Cancel by tap", MB_OKCANCEL, tap(IDCANCEL), IDCANCEL},
        {"OK/Cancel: Escape cancels", MB_OKCANCEL, press({VK_ESCAPE}), IDCANCEL},
        {"OK/Cancel: Tab then Enter chooses Cancel", MB_OKCANCEL, press({VK_TAB, VK_RETURN}), IDCANCEL},
        {"Yes/No: Yes by Enter", MB_YESNO | MB_ICONQUESTION, press({VK_RETURN}), IDYES},
        {"Yes/No: No by tap", MB_YESNO, tap(IDNO), IDNO},
        {"Yes/No: Escape answers No", MB_YESNO, press({VK_ESCAPE}), IDNO},
        {"Yes/No: second button as default", MB_YESNO | MB_DEFBUTTON2, press({VK_RETURN}), IDNO},
        {"Yes/No: the letter N answers No", MB_YESNO, [](HWND) { headless::TypeText(u"n"); }, IDNO},
        {"Yes/No/Cancel: Y in capitals answers Yes", MB_YESNOCANCEL, [](HWND) { headless::TypeText(u"Y"); }, IDYES},
        {"Yes/No/Cancel: Yes by tap", MB_YESNOCANCEL, tap(IDYES), IDYES},
        {"Yes/No/Cancel: Escape cancels", MB_YESNOCANCEL | MB_ICONEXCLAMATION, press({VK_ESCAPE}), IDCANCEL},
        {"Yes/No/Cancel: third button as default", MB_YESNOCANCEL | MB_DEFBUTTON3, press({VK_RETURN}), IDCANCEL},
        {"Retry/Cancel: Retry by Enter", MB_RETRYCANCEL | MB_ICONERROR, press({VK_RETURN}), IDRETRY},
        {"Retry/Cancel: Shift+Tab wraps to Cancel",
         MB_RETRYCANCEL,
         [](HWND) {
             // Focus starts on Retry, the first button, so stepping backwards wraps to the last
             // one, Cancel, and Enter then presses the focused button.
             PressWithShift(VK_TAB, true);
             headless::PressKey(VK_RETURN);
         },
         IDCANCEL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ShowBox(row.type, row.act, u"Disconnect from the server?", owner), row.expected);
        // A modal box disables its owner while it is up; an owner left disabled would take no more
        // input.
        EXPECT_TRUE(IsWindowEnabled(owner));
        // The null title matches any caption, so a leftover dialog of any kind fails the row.
        EXPECT_EQ(FindWindow(WC_DIALOG, nullptr), nullptr) << "the box is gone";
    }
}

TEST_F(MessageBoxTest, CentredAboveEverythingWithItsCaptionAndABeep)
{
    // The count is read first so that the later check covers just the two boxes shown here.
    int beeps = MessageBeepCountForTesting();
    RECT shortBox{};
    RECT longBox{};
    // Makes a script that stores the box's rectangle and closes it with EndDialog, so no tap or
    // key is needed. The RECT must outlive the ShowBox call.
    auto measure = [](RECT* into) {
        return [into](HWND box) {
            GetWindowRect(box, into);
            EXPECT_TRUE(GetWindowLong(box, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST));
            EXPECT_EQ(GetWindowTextOf(box), u"Quillon");
            EndDialog(box, IDOK);
        };
    };
    ShowBox(MB_OK | MB_ICONINFORMATION, [&](HWND box) {
        EXPECT_EQ(GetMessageBoxText(box), u"Saved.");
        EXPECT_EQ(GetMessageBoxText(owner), u"") << "no message box";
        measure(&shortBox)(box);
    }, u"Saved.", owner);
    std::u16string longText;
    for (int i = 0; i < 8; ++i)
        longText += u"The connection to the server was lost. ";
    ShowBox(MB_OK | MB_ICONINFORMATION, measure(&longBox), longText.c_str(), owner);
    EXPECT_EQ(MessageBeepCountForTesting(), beeps + 2);
    for (const RECT& box : {shortBox, longBox}) {
        EXPECT_GE(box.left, 0);
        EXPECT_LE(box.right, 480);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.bottom, 640);
        // Equal margins make the two edges add up to the screen width: 20 and 460 give 480. The
        // tolerance of 1 allows for an odd width, such as 19 and 460, which gives 479.
        EXPECT_NEAR(box.left + box.right, 480, 1) << "centred across";
        EXPECT_NEAR(box.top + box.bottom, 640, 1) << "centred down";
    }
    EXPECT_GT(longBox.bottom - longBox.top, 2 * (shortBox.bottom - shortBox.top)) << "long text wraps onto lines";
    EXPECT_EQ(longBox.right - longBox.left, shortBox.right - shortBox.left) << "as wide as the screen allows";
}

// A path wider than the box is broken over lines, so its end is seen rather than cut at the edge.
TEST_F(MessageBoxTest, AWordWiderThanTheBoxIsBrokenOverLines)
{
    // Returns the height of a whole box. Callers subtract two such heights, so that the parts
    // common to both boxes cancel out.
    auto heightOf = [&](const std::u16string& text) {
        RECT box{};
        ShowBox(MB_OK, [&](HWND shown) {
            GetWindowRect(shown, &box);
            EndDialog(shown, IDOK);
        }, text.c_str(), owner);
        return box.bottom - box.top;
    };
    const std::u16string path = u"/home/someone/.config/quillon/registry.db.damaged-20270104-011500";
    const int oneLine = heightOf(u"Moved to x.");
    // The path is joined to itself without a space, giving one unbroken run that wrapping at
    // spaces cannot split.
    const int withPath = heightOf(u"Moved to " + path + path + u".");
    // One extra line break adds one line, so the difference is the line height, whatever the font.
    const int lineHeight = heightOf(u"Moved to x.\nx.") - oneLine;
    // With a line height of zero the next check would pass without any wrapping, so the test stops
    // here.
    ASSERT_GT(lineHeight, 0);
    // Three lines more than the one-line box makes four. With heights of 100 for one line and 120
    // for two, the path box must reach at least 160.
    EXPECT_GE(withPath - oneLine, 3 * lineHeight) << "the two paths take at least four lines in all";
}

TEST_F(MessageBoxTest, AnswersWithoutAnOwner)
{
    EXPECT_EQ(ShowBox(MB_YESNO,
                      [](HWND box) {
                          EXPECT_EQ(GetMessageBoxText(box), u"Disconnect from the server?");
                          EXPECT_EQ(GetMessageBoxText(GetDlgItem(box, IDYES)), u"") << "a button is no box";
                          TapControl(box, IDYES);
                      }),
              IDYES);
}

// Pictures of each kind at both resolutions, for a person to look at; the icon's colour is checked.
TEST_F(MessageBoxTest, Screenshots)
{
    struct Kind {
        const char* name;
        UINT type;
        // Zero marks a kind without an icon, for which the colour check is skipped.
        gdi::Pixel iconColour;
    };
    const Kind kinds[] = {
        {"information", MB_OK | MB_ICONINFORMATION, gdi::PixelFromColorRef(RGB(0x1F, 0x5F, 0xC8))},
        {"exclamation", MB_YESNOCANCEL | MB_ICONEXCLAMATION, gdi::PixelFromColorRef(RGB(0xF5, 0xC2, 0x11))},
        {"question", MB_YESNO | MB_ICONQUESTION, gdi::PixelFromColorRef(RGB(0x1F, 0x5F, 0xC8))},
        {"error", MB_RETRYCANCEL | MB_ICONERROR, gdi::PixelFromColorRef(RGB(0xD0, 0x21, 0x21))},
        {"plain", MB_OKCANCEL, 0},
    };
    struct Screen {
        int width;
        int height;
        int dpi;
    };
    // The second screen doubles both the size and the dpi of the first, so the layout has the same
    // room in scaled units.
    for (Screen screen : {Screen{240, 320, 96}, Screen{480, 640, 192}}) {
        StopScreen();
        StartScreen(screen.width, screen.height, screen.dpi);
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(screen.dpi));
            ShowBox(kind.type, [&](HWND box) {
                // Pending painting has to finish before the picture is taken and pixels are read.
                headless::PumpUntilIdle();
                headless::SaveScreenshot(
                    ArtifactPath("message_box_" + std::string(kind.name) + "_" + std::to_string(screen.dpi) + ".png"));
                if (kind.iconColour) {
                    // The icon sits at the left of the body, below the title bar.
                    RECT rect{};
                    GetWindowRect(box, &rect);
                    int size = controls::ScaleToScreen(32);
                    // The icon's centre, taking a left margin of 10 and an icon 32 wide before
                    // scaling. Unscaled, that is 10 + 16 = 26 from the box's left edge.
                    int x = rect.left + controls::ScaleToScreen(10) + size / 2;
                    int y = rect.top + size / 2;
                    int found = 0;
                    // Walks down one column a quarter of the way into the icon, 18 from the box's
                    // edge when unscaled, and counts the rows that match exactly. The mask leaves
                    // out the top byte, so only the 24 colour bits are compared.
                    for (int dy = 0; dy < rect.bottom - rect.top; ++dy)
                        found += (headless::Screen().At(x - size / 4, y + dy) & 0xFFFFFF) == (kind.iconColour & 0xFFFFFF);
                    // For a size of 32 at least 9 matching rows are needed, so a few stray pixels
                    // do not pass.
                    EXPECT_GT(found, size / 4) << "the icon's colour is on the screen";
                }
                // Escape closes every kind in the table, whichever buttons it has; the answer is
                // not checked here.
                headless::PressKey(VK_ESCAPE);
            }, u"The connection to irc.example.net was lost. Do you want to connect again?", owner);
        }
    }
}

} // namespace
} // namespace dialog_test
