// The edit menu on the input line and on an edit control it is attached to: which items it offers,
// what its commands do to the text, and the colour numbers chosen through the palette picker.

#include "tests/ui/TabsInputFixture.h"

#include "src/ui/ColorChoosers.h"
#include "src/ui/EditMenu.h"

#include "tests/platform/menu/MenuScript.h"

#include "platform/user/controls/Edit.h"

#include <map>

namespace quillon::tabs_test {
namespace {

using namespace win;

// Positions in the "Edit" pop-up and in its "Color" sub-menu.
constexpr int ColorMenu = 0, UndoItem = 2, CutItem = 4, PasteItem = 6, DeleteItem = 7, ClearItem = 10;
constexpr int BoldItem = 0, UnderlineItem = 1, InverseItem = 2, NormalItem = 3, ChooseItem = 5, RemoveAllItem = 7;

struct Offered {
    bool color, undo, cut, copy, remove;
    bool operator==(const Offered&) const = default;
};
void PrintTo(const Offered& o, std::ostream* os)
{
    *os << "{color " << o.color << " undo " << o.undo << " cut " << o.cut << " copy " << o.copy << " delete " << o.remove << "}";
}

// What the menu's owner (the edit control) is told while the menu runs: the scripted person acts
// on each WM_ENTERIDLE, and each showing of the "Edit" pop-up records which items are enabled.
struct MenuWatch {
    menu_test::MenuScript script;
    std::vector<Offered> offered;
    std::map<HWND, WNDPROC> previous;
};
MenuWatch* watch = nullptr;

bool Enabled(HMENU menu, UINT item, UINT by) { return !(GetMenuState(menu, item, by) & MF_GRAYED); }

LRESULT WatchedEdit(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ENTERIDLE) {
        watch->script.OnEnterIdle(lParam);
        return 0;
    }
    if (message == WM_INITMENUPOPUP) {
        auto menu = reinterpret_cast<HMENU>(wParam);
        if (GetMenuState(menu, ID_EDIT_CUT, MF_BYCOMMAND) != static_cast<UINT>(-1))
            watch->offered.push_back(Offered{Enabled(menu, 0, MF_BYPOSITION), Enabled(menu, ID_EDIT_UNDO, MF_BYCOMMAND),
                                             Enabled(menu, ID_EDIT_CUT, MF_BYCOMMAND),
                                             Enabled(menu, ID_EDIT_COPY, MF_BYCOMMAND),
                                             Enabled(menu, ID_EDIT_DELETE, MF_BYCOMMAND)});
    }
    return CallWindowProc(watch->previous.at(hwnd), hwnd, message, wParam, lParam);
}

class EditMenuTest : public TabsInputTest {
protected:
    void SetUp() override
    {
        TabsInputTest::SetUp();
        watch = &menuWatch;
        Watch(theHost.input.GetEdit());
        // The line has the focus, as it has whenever the person is typing.
        POINT at = Centre(ScreenRectOf(theHost.input.GetEdit()));
        headless::Tap(at.x, at.y);
    }
    void TearDown() override
    {
        for (auto [edit, previous] : menuWatch.previous) {
            if (IsWindow(edit))
                SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        }
        watch = nullptr;
        TabsInputTest::TearDown();
    }
    void Watch(HWND edit)
    {
        menuWatch.previous[edit] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedEdit)));
    }
    // The line holds `text` with [start, end) selected.
    void Prepare(HWND edit, std::u16string_view text, DWORD start, DWORD end)
    {
        SetWindowText(edit, std::u16string(text).c_str());
        SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
        SendMessage(edit, EM_SETSEL, start, static_cast<LPARAM>(end));
    }
    // Holds the stylus on the control and runs the steps in the menu that opens.
    void HoldWith(HWND edit, std::vector<menu_test::Step> steps)
    {
        menuWatch.script.steps.assign(steps.begin(), steps.end());
        menuWatch.script.leftOpen = false;
        // Near the left end, so the "Color" sub-menu opens beside the menu and not under the stylus.
        RECT box = ScreenRectOf(edit);
        headless::Hold(box.left + 12, (box.top + box.bottom) / 2);
        EXPECT_FALSE(menuWatch.script.leftOpen) << "the menu outlived its script";
    }
    void Choose(HWND edit, std::vector<int> path)
    {
        std::vector<menu_test::Step> steps;
        for (int item : path)
            steps.push_back(menu_test::TapItem(item));
        HoldWith(edit, steps);
    }
    // Each palette picker that opens gets the next tap (a colour index, or -1 for Cancel).
    void AnswerPickers(std::vector<int> answers)
    {
        pickers = 0;
        SetModalDialogHookForTesting([this, answers](HWND dialog) {
            titles.push_back(TextOf(dialog));
            int answer = pickers < static_cast<int>(answers.size()) ? answers[static_cast<std::size_t>(pickers)] : -1;
            ++pickers;
            TapControl(dialog, answer < 0 ? IDCANCEL : IDC_COLOR_PALETTE + answer);
        });
    }

    MenuWatch menuWatch;
    int pickers = 0;
    std::vector<std::u16string> titles;
};

TEST_F(EditMenuTest, CommandsChangeTheLineAsTheyShould)
{
    struct Row {
        const char* what;
        std::u16string text;
        DWORD start, end;
        std::vector<int> path;
        std::u16string expected;
    };
    const Row rows[] = {
        {"Bold wraps the selected word", u"say word", 4, 8, {ColorMenu, BoldItem}, u"say \x02word\x02"},
        {"Underline wraps it", u"say word", 4, 8, {ColorMenu, UnderlineItem}, u"say \x1Fword\x1F"},
        {"Inverse wraps it", u"say word", 4, 8, {ColorMenu, InverseItem}, u"say \x16word\x16"},
        {"Normal only goes before it", u"say word", 4, 8, {ColorMenu, NormalItem}, u"say \x0Fword"},
        {"Bold without a selection goes in at the caret", u"say word", 4, 4, {ColorMenu, BoldItem}, u"say \x02word"},
        {"Remove All leaves the plain text", u"\x02" u"bold\x02 \x03" u"12,4blue\x03", 2, 2, {ColorMenu, RemoveAllItem},
         u"bold blue"},
        {"Delete removes the selection", u"say word", 3, 8, {DeleteItem}, u"say"},
        {"Clear empties the line", u"say word", 1, 1, {ClearItem}, u""},
    };
    HWND edit = theHost.input.GetEdit();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Prepare(edit, row.text, row.start, row.end);
        Choose(edit, row.path);
        EXPECT_EQ(TextOf(edit), row.expected);
    }

    // Clear is an edit that can be undone.
    Prepare(edit, u"keep me", 0, 0);
    Choose(edit, {ClearItem});
    Choose(edit, {UndoItem});
    EXPECT_EQ(TextOf(edit), u"keep me");

    // Cut and paste go through the clipboard.
    Prepare(edit, u"move this", 5, 9);
    Choose(edit, {CutItem});
    SendMessage(edit, EM_SETSEL, 0, 0);
    Choose(edit, {PasteItem});
    EXPECT_EQ(TextOf(edit), u"thismove ");
}

TEST_F(EditMenuTest, ChooseInsertsTheTextAndBackColourNumbers)
{
    struct Row {
        const char* what;
        std::vector<int> answers;
        std::u16string expected;
        std::vector<std::u16string> asked;
    };
    const Row rows[] = {
        {"both colours", {4, 1}, u"say \x03" u"4,1word\x03", {u"Text Color", u"Back Color"}},
        {"two-digit numbers", {12, 15}, u"say \x03" u"12,15word\x03", {u"Text Color", u"Back Color"}},
        {"no back colour", {0, -1}, u"say \x03" u"0word\x03", {u"Text Color", u"Back Color"}},
        {"no text colour skips the back colour", {-1}, u"say \x03word\x03", {u"Text Color"}},
    };
    HWND edit = theHost.input.GetEdit();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        titles.clear();
        AnswerPickers(row.answers);
        Prepare(edit, u"say word", 4, 8);
        Choose(edit, {ColorMenu, ChooseItem});
        EXPECT_EQ(TextOf(edit), row.expected);
        EXPECT_EQ(titles, row.asked);
        EXPECT_EQ(GetFocus(), edit) << "the focus is back in the line";
    }
    // The caret ends after the last number, ready for more of the same.
    DWORD start = 0, end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 5u);
}

TEST_F(EditMenuTest, GraysWhatCannotApply)
{
    HWND edit = theHost.input.GetEdit();
    auto dismiss = menu_test::Keys({VK_ESCAPE});
    auto lookThenDismiss = [dismiss](HWND popup) {
        SaveArtifact("edit_menu.png");
        dismiss(popup);
    };

    Prepare(edit, u"say word", 2, 2);
    HoldWith(edit, {lookThenDismiss});
    Prepare(edit, u"say word", 4, 8);
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"thing"));
    SendMessage(edit, EM_SETSEL, 0, 3);
    HoldWith(edit, {dismiss});
    EXPECT_EQ(menuWatch.offered, (std::vector<Offered>{{true, false, false, false, false}, {true, true, true, true, true}}));
    EXPECT_EQ(TextOf(edit), u"say thing") << "dismissing the menu changes nothing";

    // An edit control with the menu attached, colours not allowed; the menu goes when it does.
    HWND other = CreateWindowEx(0, WC_EDIT, u"text", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 300, 60, theHost.hwnd,
                                nullptr, nullptr, nullptr);
    ASSERT_TRUE(AttachEditMenu(other, false));
    EXPECT_FALSE(AttachEditMenu(other, false)) << "attached once only";
    Watch(other);
    menuWatch.offered.clear();
    HoldWith(other, {menu_test::TapItem(ColorMenu), dismiss});
    EXPECT_EQ(menuWatch.offered, (std::vector<Offered>{{false, false, false, false, false}}));
    POINT at = Centre(ScreenRectOf(other));
    headless::Tap(at.x, at.y);
    EXPECT_EQ(GetFocus(), other) << "a plain tap still reaches the control";
    DestroyWindow(other);
}

TEST_F(EditMenuTest, ThePickerStaysOnTheScreen)
{
    struct Row {
        const char* what;
        POINT corner;
    };
    const Row rows[] = {
        {"near the right edge it moves left", {470, 580}},
        {"below the screen it moves up", {10, 900}},
        {"near the top it hangs down from the top", {-20, 10}},
        {"where it fits it sits just above the point", {40, 400}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RECT frame{};
        SetModalDialogHookForTesting([&](HWND dialog) {
            frame = ScreenRectOf(dialog);
            // The first row: at the foot of the screen the menu bar lies over the second.
            TapControl(dialog, IDC_COLOR_PALETTE + 5);
        });
        int index = -1;
        EXPECT_TRUE(ChooseIrcColor(theHost.hwnd, index, row.corner, u"Text Color"));
        EXPECT_EQ(index, 5);
        int width = frame.right - frame.left, height = frame.bottom - frame.top;
        EXPECT_GE(frame.left, 0);
        EXPECT_GE(frame.top, 0);
        EXPECT_LE(frame.right, 480);
        EXPECT_LE(frame.bottom, 640);
        EXPECT_EQ(frame.left, std::clamp<LONG>(row.corner.x, 0, 480 - width));
        if (row.corner.y >= height && row.corner.y <= 640) {
            EXPECT_EQ(frame.bottom, row.corner.y);
        }
    }
}

TEST_F(EditMenuTest, ThePickerEndsWithoutAColourWhenItLosesActivation)
{
    SetModalDialogHookForTesting([&](HWND dialog) {
        SaveArtifact("irc_color_picker.png");
        // Another window comes to the front.
        SetActiveWindow(theHost.hwnd);
        EXPECT_FALSE(IsWindowVisible(dialog));
    });
    int index = 7;
    EXPECT_FALSE(ChooseIrcColor(theHost.hwnd, index, POINT{20, 588}, u"Text Color"));
    EXPECT_EQ(index, 7) << "the index is left alone";
}

} // namespace
} // namespace quillon::tabs_test
