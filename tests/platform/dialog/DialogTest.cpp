// The dialog manager on the headless screen: templates mapped to pixels, modal dialogs driven by
// keys over a disabled owner, the ways a modal loop ends, child pages in the Tab order, and the
// item helpers.

#include "tests/platform/dialog/DialogFixture.h"
#include "tests/platform/dialog/SampleDialog.h"

#include "platform/base/LastError.h"

#include <atomic>
#include <climits>
#include <thread>

namespace dialog_test {
namespace {

using namespace win;

// Left to Right are consecutive because CheckRadioButton works on a range of identifiers. Apply
// has to stay 50, the number RecordingProc ends the dialog on.
enum : int { NameEdit = 10, Left = 20, Centre = 21, Right = 22, Logging = 30, Apply = 50 };

// An edit, a group of three automatic radio buttons, a check box, OK (the default), Cancel and
// Apply.
DialogTemplate FormTemplate()
{
    DialogTemplate form;
    // No WS_VISIBLE here: a modal dialog is shown by its loop, and a test that creates the form
    // without one adds the style when it needs it on screen.
    form.style = WS_POPUP | DS_MODALFRAME | DS_SETFONT;
    form.cx = 150;
    form.cy = 120;
    form.caption = u"Form";
    form.fontName = u"Tahoma";
    form.pointSize = 8;
    const DWORD tab = WS_VISIBLE | WS_TABSTOP;
    // The order of the items is the Tab order. WS_GROUP on Left opens the radio group and on
    // Logging closes it, so arrows stay among the three. Apply lacks WS_TABSTOP, so Tab passes
    // over it while a tap or DM_SETDEFID still reaches it.
    form.items = {
        Item(WC_EDIT, NameEdit, u"", {4, 4, 100, 12}, tab | WS_GROUP | WS_BORDER | ES_AUTOHSCROLL),
        Item(WC_BUTTON, Left, u"Left", {4, 20, 40, 10}, tab | WS_GROUP | BS_AUTORADIOBUTTON),
        Item(WC_BUTTON, Centre, u"Centre", {48, 20, 40, 10}, WS_VISIBLE | BS_AUTORADIOBUTTON),
        Item(WC_BUTTON, Right, u"Right", {92, 20, 40, 10}, WS_VISIBLE | BS_AUTORADIOBUTTON),
        Item(WC_BUTTON, Logging, u"Log", {4, 34, 60, 10}, tab | WS_GROUP | BS_AUTOCHECKBOX),
        Item(WC_BUTTON, IDOK, u"OK", {4, 100, 40, 14}, tab | WS_GROUP | BS_DEFPUSHBUTTON),
        Item(WC_BUTTON, IDCANCEL, u"Cancel", {48, 100, 40, 14}, tab | BS_PUSHBUTTON),
        Item(WC_BUTTON, Apply, u"Apply", {92, 100, 40, 14}, WS_VISIBLE | BS_PUSHBUTTON),
    };
    return form;
}

int FocusId() { return GetDlgCtrlID(GetFocus()); }

// The type is a number in the low bits of the style, not a set of flags, so it is masked out
// before being compared.
DWORD ButtonType(HWND dialog, int id) { return static_cast<DWORD>(GetWindowLong(GetDlgItem(dialog, id), GWL_STYLE)) & BS_TYPEMASK; }

using DialogTest = DialogFixture;

// Declines every message, leaving the page wholly to the default dialog handling.
INT_PTR PageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST_F(DialogTest, TemplateUnitsBecomePixelsOfTheDialogFontAtEachResolution)
{
    // Without DS_SETFONT the dialog uses the platform's dialog font, so its units must agree with
    // GetDialogBaseUnits. The copy below differs only in bringing its own 16 point font.
    DialogTemplate probe;
    probe.style = WS_POPUP;
    probe.cx = 100;
    probe.cy = 50;
    probe.items = {Item(WC_STATIC, 1, u"x", {10, 20, 40, 12}, WS_VISIBLE)};
    DialogTemplate large = probe;
    large.style |= DS_SETFONT;
    large.fontName = u"Tahoma";
    large.pointSize = 16;

    int widthAt96 = 0;
    for (int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
        // The low word is the width of four horizontal units in pixels, the high word the height
        // of eight vertical units.
        LONG units = GetDialogBaseUnits();
        int cx = LOWORD(static_cast<DWORD>(units));
        int cy = HIWORD(static_cast<DWORD>(units));
        ASSERT_GT(cx, 0);
        ASSERT_GT(cy, 0);

        HWND dialog = CreateDialogIndirectParam(nullptr, &probe, owner, RecordingProc, 0);
        ASSERT_NE(dialog, nullptr);
        RECT client{};
        GetClientRect(dialog, &client);
        // Adding half the divisor rounds to the nearest pixel. With a base width of 7, ten units
        // are 17.5 pixels, and (70 + 2) / 4 gives 18.
        EXPECT_EQ(client.right, (100 * cx + 2) / 4);
        EXPECT_EQ(client.bottom, (50 * cy + 4) / 8);
        RECT item{};
        GetWindowRect(GetDlgItem(dialog, 1), &item);
        // Treats the rectangle as two points, taking both corners from screen to client
        // coordinates in one call.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&item), 2);
        // Position and size are each mapped, as the dialog manager does; MapDialogRect maps each edge.
        EXPECT_EQ(item.left, (10 * cx + 2) / 4);
        EXPECT_EQ(item.top, (20 * cy + 4) / 8);
        EXPECT_EQ(item.right - item.left, (40 * cx + 2) / 4);
        EXPECT_EQ(item.bottom - item.top, (12 * cy + 4) / 8);
        // The same item given by its edges, 10 to 50 and 20 to 32. Rounding edges may differ from
        // rounding sizes: with a base height of 13 the edges fall at 33 and 52, 19 apart, while
        // twelve units alone round to 20. So the bottom edge is checked against its own formula
        // and not against the item.
        RECT mapped{10, 20, 50, 32};
        ASSERT_TRUE(MapDialogRect(dialog, &mapped));
        EXPECT_EQ(mapped.left, item.left);
        EXPECT_EQ(mapped.right, (50 * cx + 2) / 4);
        EXPECT_EQ(mapped.bottom, (32 * cy + 4) / 8);
        // Every control is given the dialog's font, which is the platform's dialog font here.
        auto font = SendMessage(dialog, WM_GETFONT, 0, 0);
        EXPECT_EQ(font, reinterpret_cast<LRESULT>(controls::DialogFont()));
        EXPECT_EQ(SendDlgItemMessage(dialog, 1, WM_GETFONT, 0, 0), font);
        DestroyWindow(dialog);

        // A template's own font gives its own units, and goes with the dialog after its controls.
        HWND big = CreateDialogIndirectParam(nullptr, &large, owner, RecordingProc, 0);
        ASSERT_NE(big, nullptr);
        auto bigFont = reinterpret_cast<HFONT>(SendMessage(big, WM_GETFONT, 0, 0));
        EXPECT_NE(bigFont, controls::DialogFont());
        EXPECT_EQ(SendDlgItemMessage(big, 1, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(bigFont));
        RECT bigItem{10, 20, 50, 32};
        MapDialogRect(big, &bigItem);
        // Both rectangles are 40 units wide, so the ratio compares the two fonts' units. The
        // bounds are loose because glyph widths do not grow exactly in step with the point size.
        double bigRatio = double(bigItem.right - bigItem.left) / (mapped.right - mapped.left);
        EXPECT_GT(bigRatio, 1.7) << "16 points against 8";
        EXPECT_LT(bigRatio, 2.3) << "16 points against 8";
        DestroyWindow(big);
        // GetObjectType answers 0 for a handle that no longer names an object, which is how the
        // deletion shows.
        EXPECT_EQ(GetObjectType(bigFont), 0u) << "the dialog's own font is deleted with it";

        // The loop has to visit 96 first: that pass stores the width which the pass at 192 divides
        // by.
        if (dpi == 96)
            widthAt96 = mapped.right - mapped.left;
        else
        {
            double ratio = double(mapped.right - mapped.left) / widthAt96;
            EXPECT_GT(ratio, 1.7) << "about twice the pixels at twice the resolution";
            EXPECT_LT(ratio, 2.3) << "about twice the pixels at twice the resolution";
        }
    }
}

TEST_F(DialogTest, KeysMoveThroughTheTabOrderAndTheRadioGroup)
{
    struct Step {
        const char* what;
        UINT key;
        bool shift;
        int focus;
    };
    // Each step starts from the focus the previous one left, so the rows cannot be reordered or
    // dropped singly. The last one returns to Right and not to Left because the Up key had checked
    // Right earlier.
    const Step steps[] = {
        {"Tab into the radio group", VK_TAB, false, Left},
        {"Down within the group", VK_DOWN, false, Centre},
        {"Right within the group", VK_RIGHT, false, Right},
        {"Down wraps to the group's start", VK_DOWN, false, Left},
        {"Up wraps to the group's end", VK_UP, false, Right},
        {"Tab leaves the group", VK_TAB, false, Logging},
        {"Tab to the default button", VK_TAB, false, IDOK},
        {"Tab skips a control without WS_TABSTOP", VK_TAB, false, IDCANCEL},
        {"Tab wraps to the first control", VK_TAB, false, NameEdit},
        {"Shift+Tab wraps back", VK_TAB, true, IDCANCEL},
        {"Shift+Tab", VK_TAB, true, IDOK},
        {"Shift+Tab", VK_TAB, true, Logging},
        {"Shift+Tab returns to the group's checked button", VK_TAB, true, Right},
    };
    DialogTemplate form = FormTemplate();
    INT_PTR result = RunModal(form, [&](HWND dialog) {
        ASSERT_EQ(FocusId(), NameEdit) << "WM_INITDIALOG answered TRUE: the first tab stop";
        // Typing leaves the caret behind the c with nothing selected, so the selection of 0 to 3
        // found later must come from tabbing back in.
        headless::TypeText(u"abc");
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            PressWithShift(step.key, step.shift);
            EXPECT_EQ(FocusId(), step.focus);
            if (step.focus == NameEdit) {
                DWORD start = 0;
                DWORD end = 0;
                SendDlgItemMessage(dialog, NameEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                   reinterpret_cast<LPARAM>(&end));
                EXPECT_EQ(start, 0u);
                EXPECT_EQ(end, 3u) << "Tab into an edit selects its text";
                // The default look went to Cancel while that had the focus; on an edit it returns
                // to the dialog's real default button.
                EXPECT_EQ(ButtonType(dialog, IDOK), BS_DEFPUSHBUTTON);
            }
            if (step.focus == IDCANCEL) {
                EXPECT_EQ(ButtonType(dialog, IDCANCEL), BS_DEFPUSHBUTTON) << "the focused push button looks default";
                EXPECT_EQ(ButtonType(dialog, IDOK), BS_PUSHBUTTON);
            }
        }
        EXPECT_EQ(IsDlgButtonChecked(dialog, Right), BST_CHECKED) << "arrows choose the automatic radio button";
        EXPECT_EQ(IsDlgButtonChecked(dialog, Left), BST_UNCHECKED);
        EXPECT_EQ(GetDlgItemTextOf(dialog, NameEdit), u"abc") << "no key reached the edit as text";
        // The script has to end the dialog itself, as RunModal does not return before that.
        headless::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, EnterEscapeAndCloseEndTheDialogWithTheRightButton)
{
    // Each action runs as the modal script, so it must leave the dialog ended by the button whose
    // identifier the row expects.
    struct Row {
        const char* what;
        std::function<void(HWND)> act;
        INT_PTR expected;
    };
    const Row rows[] = {
        {"Enter in an edit chooses the default button", [](HWND) { headless::PressKey(VK_RETURN); }, IDOK},
        {"Escape cancels", [](HWND) { headless::PressKey(VK_ESCAPE); }, IDCANCEL},
        {"Enter on a focused push button chooses it",
         [](HWND) {
             // Focus starts in the edit, the first tab stop, so one Shift+Tab wraps to Cancel, the
             // last one. Enter then has to choose Cancel although OK is the template's default.
             PressWithShift(VK_TAB, true);
             headless::PressKey(VK_RETURN);
         },
         IDCANCEL},
        {"Enter follows DM_SETDEFID",
         [](HWND dialog) {
             // Changing the default moves the button style along with it: Apply gains the look and
             // OK loses it.
             SendMessage(dialog, DM_SETDEFID, Apply, 0);
             EXPECT_EQ(ButtonType(dialog, Apply), BS_DEFPUSHBUTTON);
             EXPECT_EQ(ButtonType(dialog, IDOK), BS_PUSHBUTTON);
             headless::PressKey(VK_RETURN);
         },
         Apply},
        {"Enter with the default button disabled only beeps",
         [](HWND dialog) {
             EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
             // The counter is compared with its value just before the key, so beeps from earlier
             // rows or tests do not matter.
             int beeps = MessageBeepCountForTesting();
             headless::PressKey(VK_RETURN);
             EXPECT_EQ(MessageBeepCountForTesting(), beeps + 1);
             EXPECT_TRUE(IsWindowVisible(dialog));
             // The refused Enter left the dialog running, so Escape is needed to finish the row.
             headless::PressKey(VK_ESCAPE);
         },
         IDCANCEL},
        {"WM_CLOSE is Cancel", [](HWND dialog) { SendMessage(dialog, WM_CLOSE, 0, 0); }, IDCANCEL},
        {"a tap on a button", [](HWND dialog) { TapControl(dialog, Apply); }, Apply},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DialogTemplate form = FormTemplate();
        EXPECT_EQ(RunModal(form, row.act), row.expected);
    }
}

TEST_F(DialogTest, TheOwnerIsDisabledWhileTheDialogRunsAndActiveAfter)
{
    DialogTemplate form = FormTemplate();
    // Starts with the opposite of what is expected, so the check fails if the script never runs.
    bool ownerEnabledDuring = true;
    HWND activeDuring = nullptr;
    HWND shown = nullptr;
    INT_PTR result = RunModal(form, [&](HWND dialog) {
        shown = dialog;
        ownerEnabledDuring = IsWindowEnabled(owner);
        activeDuring = GetActiveWindow();
        // The disabled owner takes no taps: this one must not reach it.
        headless::Tap(470, 630);
        // Nine is no button's identifier, so the result proves that EndDialog's value is passed
        // through unchanged.
        EndDialog(dialog, 9);
    });
    EXPECT_EQ(result, 9);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_EQ(activeDuring, shown);
    EXPECT_EQ(log.ownerPresses, 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_FALSE(IsWindow(shown));
}

TEST_F(DialogTest, EndDialogFromInitDialogNeverShowsIt)
{
    DialogTemplate form = FormTemplate();
    // Set after the fixture's SetUp, which resets the log. RecordingProc calls it on
    // WM_INITDIALOG, before the modal loop would show the dialog.
    log.onInit = [](HWND dialog) { EndDialog(dialog, 77); };
    bool hookCalled = false;
    EXPECT_EQ(RunModal(form, [&](HWND) { hookCalled = true; }), 77);
    // The hook belongs to a dialog that is up, so ending during initialisation skips it along with
    // the showing.
    EXPECT_FALSE(hookCalled);
    EXPECT_EQ(std::count(log.messages.begin(), log.messages.end(), WM_SHOWWINDOW), 0);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The window must be destroyed too, not merely left hidden.
    EXPECT_EQ(FindWindow(WC_DIALOG, nullptr), nullptr);
}

TEST_F(DialogTest, AWorkersSendMessageIsAnsweredWhileTheDialogIsUp)
{
    DialogTemplate form = FormTemplate();
    // Written by the worker and read by the test's thread, hence atomic.
    std::atomic<LRESULT> answer{0};
    std::thread worker;
    INT_PTR result = RunModal(form, [&](HWND dialog) {
        // Installed before the worker starts, so the callback is in place when the message
        // arrives. It runs on the owner's thread and answers 42 only while the dialog is visible.
        log.onOwnerApp = [dialog](WPARAM) { return IsWindowVisible(dialog) ? LRESULT{42} : LRESULT{-1}; };
        worker = std::thread([&, dialog] {
            // A message sent to another thread's window blocks the sender until that thread
            // handles it. Only the modal loop can do so here, and the worker posts the closing
            // command after it has its answer.
            answer = SendMessage(owner, WM_APP, 0, 0);
            PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        // The hook returns; the modal loop serves the worker's message and then its command.
    });
    // The dialog ends through the worker's last call, so the thread is about to finish and the
    // join cannot wait on the loop.
    worker.join();
    EXPECT_EQ(answer.load(), 42) << "answered inside the modal loop, with the dialog up";
    EXPECT_EQ(result, IDOK);
}

TEST_F(DialogTest, QuitEndsTheDialogAndIsPassedOnToTheProgramsLoop)
{
    DialogTemplate form = FormTemplate();
    HWND shown = nullptr;
    INT_PTR result = RunModal(form, [&](HWND dialog) {
        shown = dialog;
        // The modal loop takes the quit message out of the queue, ends the dialog with 0 and has
        // to post it again; otherwise the pump below would never see code 3.
        PostQuitMessage(3);
    });
    EXPECT_EQ(result, 0) << "no EndDialog was called";
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_TRUE(IsWindowEnabled(owner));
    headless::PumpUntilIdle();
    EXPECT_EQ(headless::QuitCode(), 3);
}

TEST_F(DialogTest, AMessageBoxOverAModalDialogGivesItBackItsFocus)
{
    DialogTemplate form = FormTemplate();
    int answer = 0;
    INT_PTR result = RunModal(form, [&](HWND dialog) {
        // This script runs twice, the second time nested inside its own MessageBox call. A box has
        // no control numbered Logging, which tells the two turns apart.
        if (!GetDlgItem(dialog, Logging)) {
            // The box's turn: the same hook runs for every modal loop.
            EXPECT_FALSE(IsWindowEnabled(GetWindow(dialog, GW_OWNER)));
            // Answers the box with No, which lets the outer turn continue after MessageBox.
            headless::PressKey(VK_ESCAPE);
            return;
        }
        SetFocus(GetDlgItem(dialog, Logging));
        answer = MessageBox(dialog, u"Really?", u"Form", MB_YESNO);
        EXPECT_TRUE(IsWindowEnabled(dialog));
        EXPECT_EQ(GetActiveWindow(), dialog);
        EXPECT_EQ(FocusId(), Logging) << "the focus comes back where it was";
        EXPECT_FALSE(IsWindowEnabled(owner)) << "the form still holds its owner";
        // The focus is on a check box, which does not claim Enter, so the default button OK ends
        // the form.
        headless::PressKey(VK_RETURN);
    });
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// A page made in WM_INITDIALOG: Tab goes through its controls as through the dialog's own.
TEST_F(DialogTest, TabGoesThroughAChildPage)
{
    enum : int { Outer = 60, First = 61, Second = 62, PageId = 63 };
    DialogTemplate outer;
    outer.style = WS_POPUP;
    outer.cx = 150;
    outer.cy = 120;
    outer.items = {Item(WC_BUTTON, Outer, u"Outer", {4, 4, 50, 14}, WS_VISIBLE | WS_TABSTOP),
                   Item(WC_BUTTON, IDOK, u"OK", {60, 4, 50, 14}, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON)};
    DialogTemplate page;
    // DS_CONTROL makes the page part of the dialog around it: it gets WS_EX_CONTROLPARENT, checked
    // below, and Tab enters it instead of passing it by.
    page.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    page.y = 24;
    page.cx = 150;
    page.cy = 60;
    page.items = {Item(WC_EDIT, First, u"one", {4, 4, 60, 12}, WS_VISIBLE | WS_TABSTOP | WS_BORDER),
                  Item(WC_EDIT, Second, u"two", {4, 20, 60, 12}, WS_VISIBLE | WS_TABSTOP | WS_BORDER)};
    HWND pageWindow = nullptr;
    // The page is created once the outer dialog has its own controls, so it comes last among the
    // children and its edits follow OK in the Tab order.
    log.onInit = [&](HWND dialog) {
        pageWindow = CreateDialogIndirectParam(nullptr, &page, dialog, PageProc, 0);
        SetWindowLongPtr(pageWindow, GWLP_ID, PageId);
    };
    std::vector<int> order;
    HWND activeDuring = nullptr;
    INT_PTR result = RunModal(outer, [&](HWND dialog) {
        activeDuring = GetActiveWindow();
        EXPECT_EQ(activeDuring, dialog) << "the page takes no activation of its own";
        EXPECT_TRUE(GetWindowLong(pageWindow, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_CONTROLPARENT));
        order.push_back(FocusId());
        // Four Tabs go to OK, First, Second and round to Outer again. The Shift+Tab after them
        // wraps from Outer back into the page, to its last control.
        for (int i = 0; i < 4; ++i) {
            headless::PressKey(VK_TAB);
            order.push_back(FocusId());
        }
        PressWithShift(VK_TAB, true);
        order.push_back(FocusId());
        // Enter inside the page still chooses the outer dialog's default button.
        headless::PressKey(VK_RETURN);
    });
    EXPECT_EQ(order, (std::vector<int>{Outer, IDOK, First, Second, Outer, Second}));
    EXPECT_EQ(result, IDOK);
}

TEST_F(DialogTest, FocusComesBackToTheLastFocusedControlOnActivation)
{
    DialogTemplate form = FormTemplate();
    // No modal loop will show this dialog, so the template has to ask for it; the test needs a
    // visible window to activate.
    form.style |= WS_VISIBLE;
    HWND dialog = CreateDialogIndirectParam(nullptr, &form, owner, RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    headless::PumpUntilIdle();
    EXPECT_EQ(FocusId(), NameEdit);
    SetFocus(GetDlgItem(dialog, Logging));
    // Activating the owner moves the focus away, and the dialog has to remember Logging at that
    // moment to restore it later. Falling back to the first tab stop would give NameEdit.
    SetActiveWindow(owner);
    EXPECT_EQ(GetFocus(), owner);
    SetActiveWindow(dialog);
    EXPECT_EQ(FocusId(), Logging);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, GetDlgItemIntReadsOnlyWholeNumbersThatFit)
{
    struct Row {
        const char16_t* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    };
    // Blanks and tabs before the number and blanks after it are allowed, other characters are not.
    // The limits are tried from both sides: 4294967295 fits unsigned and one more does not,
    // -2147483648 fits signed and one less does not. Every failure reads as 0 with the flag FALSE,
    // so only the flag tells it from a real zero.
    const Row rows[] = {
        {u"123", FALSE, 123, TRUE},
        {u"  42  ", FALSE, 42, TRUE},
        {u"\t7", TRUE, 7, TRUE},
        {u"-5", TRUE, static_cast<UINT>(-5), TRUE},
        {u"+5", TRUE, 5, TRUE},
        {u"-5", FALSE, 0, FALSE},
        {u"", FALSE, 0, FALSE},
        {u"   ", TRUE, 0, FALSE},
        {u"-", TRUE, 0, FALSE},
        {u"12a", FALSE, 0, FALSE},
        {u"1 2", FALSE, 0, FALSE},
        {u"0x10", FALSE, 0, FALSE},
        {u"4294967295", FALSE, UINT_MAX, TRUE},
        {u"4294967296", FALSE, 0, FALSE},
        {u"99999999999999999999999", FALSE, 0, FALSE},
        {u"2147483647", TRUE, INT_MAX, TRUE},
        {u"2147483648", TRUE, 0, FALSE},
        {u"-2147483648", TRUE, static_cast<UINT>(INT_MIN), TRUE},
        {u"-2147483649", TRUE, 0, FALSE},
    };
    DialogTemplate form = FormTemplate();
    HWND dialog = CreateDialogIndirectParam(nullptr, &form, owner, RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(row.text)) + (row.isSigned ? " signed" : " unsigned"));
        ASSERT_TRUE(SetDlgItemText(dialog, NameEdit, row.text));
        // Neither TRUE nor FALSE, so the check passes only if the call writes the flag.
        BOOL translated = -1;
        EXPECT_EQ(GetDlgItemInt(dialog, NameEdit, &translated, row.isSigned), row.value);
        EXPECT_EQ(translated, row.translated);
    }
    ASSERT_TRUE(SetDlgItemInt(dialog, NameEdit, static_cast<UINT>(-17), TRUE));
    EXPECT_EQ(GetDlgItemTextOf(dialog, NameEdit), u"-17");
    // The same bits read as unsigned: 4294967296 - 17 = 4294967279.
    ASSERT_TRUE(SetDlgItemInt(dialog, NameEdit, static_cast<UINT>(-17), FALSE));
    EXPECT_EQ(GetDlgItemTextOf(dialog, NameEdit), u"4294967279");
    BOOL translated = TRUE;
    EXPECT_EQ(GetDlgItemInt(dialog, 999, &translated, TRUE), 0u);
    EXPECT_FALSE(translated) << "no such control";
    DestroyWindow(dialog);
}

TEST_F(DialogTest, CheckRadioButtonChecksOneAndClearsTheRange)
{
    DialogTemplate form = FormTemplate();
    HWND dialog = CreateDialogIndirectParam(nullptr, &form, owner, RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(CheckRadioButton(dialog, Left, Right, Left));
    // Left was checked by the call before, so this one has to clear it as well as check Right.
    ASSERT_TRUE(CheckRadioButton(dialog, Left, Right, Right));
    EXPECT_EQ(IsDlgButtonChecked(dialog, Left), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, Centre), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, Right), BST_CHECKED);
    // Logging is 30 and the range is 20 to 22, so the call is refused and Right stays the checked
    // one.
    EXPECT_FALSE(CheckRadioButton(dialog, Left, Right, Logging)) << "outside the range";
    ASSERT_TRUE(CheckDlgButton(dialog, Logging, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, Logging), BST_CHECKED);
    EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
    // Read straight after the failing lookup, before another call can replace the error.
    EXPECT_EQ(GetLastError(), ERROR_CONTROL_ID_NOT_FOUND);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, TemplatesAreFoundAsResourcesByNumber)
{
    DialogTemplate first = FormTemplate();
    first.caption = u"First";
    RegisterDialogResource(4001, first);
    HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(4001), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // A name made of # and decimal digits means the same resource as the number itself.
    EXPECT_EQ(FindResource(nullptr, u"#4001", RT_DIALOG), found);
    auto* loaded = static_cast<const DialogTemplate*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->caption, u"First");

    DialogTemplate second = first;
    second.caption = u"Second";
    // Registering a number again replaces what later lookups find, but must not change or free the
    // template that the loaded pointer refers to.
    RegisterDialogResource(4001, second);
    EXPECT_EQ(loaded->caption, u"First") << "a template found earlier stays valid";
    auto* replaced = static_cast<const DialogTemplate*>(
        LockResource(LoadResource(nullptr, FindResource(nullptr, MAKEINTRESOURCE(4001), RT_DIALOG))));
    EXPECT_EQ(replaced->caption, u"Second");

    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(4002), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // The number exists but not under this type, and the error tells an unknown type from an
    // unknown name.
    EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(4001), MAKEINTRESOURCE(4)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);

    // Set directly since RunModal takes a template and not a resource number. It ends the dialog
    // with 5, so the -1 for the unregistered 4002 shows that no dialog was run for it.
    SetModalDialogHookForTesting([](HWND dialog) {
        EXPECT_EQ(GetWindowTextOf(dialog), u"Second");
        EndDialog(dialog, 5);
    });
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(4001), owner, RecordingProc, 0), 5);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(4002), owner, RecordingProc, 0), -1);
}

// The sample dialog at both resolutions: every control inside the dialog and the dialog on the
// screen, and a picture of it for a person to look at.
TEST_F(DialogTest, SampleDialogFitsTheScreenAtBothResolutions)
{
    struct Screen {
        int width;
        int height;
        int dpi;
    };
    // Twice the pixels at twice the resolution, so both screens have the same physical size and
    // the layout has the same room.
    for (Screen screen : {Screen{240, 320, 96}, Screen{480, 640, 192}}) {
        SCOPED_TRACE(screen.dpi);
        // SetUp has already started a screen, so it is stopped before one of another size is
        // started, which also makes a new owner.
        StopScreen();
        StartScreen(screen.width, screen.height, screen.dpi);
        DialogTemplate sample = sample_dialog::Template();
        int controls = 0;
        SetModalDialogHookForTesting([&](HWND dialog) {
            RECT frame{};
            GetWindowRect(dialog, &frame);
            EXPECT_GE(frame.left, 0);
            EXPECT_GE(frame.top, 0);
            EXPECT_LE(frame.right, screen.width);
            EXPECT_LE(frame.bottom, screen.height);
            // Walks the dialog's direct children, so the count can be compared with the template's
            // items at the end.
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                ++controls;
                RECT rect{};
                GetWindowRect(child, &rect);
                EXPECT_GE(rect.left, frame.left) << GetDlgCtrlID(child);
                EXPECT_LE(rect.right, frame.right) << GetDlgCtrlID(child);
                EXPECT_LE(rect.bottom, frame.bottom) << GetDlgCtrlID(child);
            }
            // Lets pending painting finish, or the picture could show a half-drawn dialog.
            headless::PumpUntilIdle();
            headless::SaveScreenshot(ArtifactPath("sample_dialog_" + std::to_string(screen.dpi) + ".png"));
            headless::PressKey(VK_ESCAPE);
        });
        EXPECT_EQ(DialogBoxIndirectParam(nullptr, &sample, owner, sample_dialog::Proc, 0), IDCANCEL);
        // Every template item must have become exactly one window. The count would stay 0 if the
        // hook had not run, so this also guards the checks inside it.
        EXPECT_EQ(controls, static_cast<int>(sample.items.size()));
    }
}

} // namespace
} // namespace dialog_test
