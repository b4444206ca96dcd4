// The file dialogs as a person uses them: real files, the real dialog on the headless screen, taps
// and keys, and message boxes answered with the stylus.

#include "tests/platform/filedialog/FolderFixture.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Thread.h"
#include "platform/shell/Shell.h"
#include "platform/shell/filedialog/FileDialog.h"
#include "platform/shell/filedialog/FileDialogWindow.h"
#include "platform/user/Input.h"
#include "platform/user/Window.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace filedialog_test {
namespace {

using namespace win;
using namespace std::string_literals;
using filedialog::cmb1;
using filedialog::edt1;
using filedialog::lst1;
using filedialog::psh1;
using filedialog::stc1;

// The buffer gets one character more than the text for the closing null, and the result is then
// cut to the count GetWindowText returns: "a.txt" needs 6 characters and ends up 5 long. Without
// the cut, comparisons with plain literals would fail on the trailing null.
std::u16string TextOf(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    std::u16string text(static_cast<std::size_t>(std::max(length, 0)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), length + 1)));
    return text;
}

// The point is in screen coordinates, the ones headless::Tap is given throughout these tests. A
// window from (100, 20) to (180, 60) gives (140, 40).
POINT CentreOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void TapControl(HWND dialog, int id)
{
    // ASSERT_NE leaves just this helper when the control is missing: the test is marked as failed,
    // but the step that called it goes on with its next line.
    HWND control = GetDlgItem(dialog, id);
    ASSERT_NE(control, nullptr) << "control " << id;
    POINT p = CentreOf(control);
    headless::Tap(p.x, p.y);
}

// Reads the list box itself, item by item in display order, so callers check the sorting and the
// filtering together with the names.
std::vector<std::u16string> ListTexts(HWND dialog)
{
    HWND list = GetDlgItem(dialog, lst1);
    std::vector<std::u16string> texts;
    auto count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXTLEN does not count the closing null that LB_GETTEXT writes, hence the extra
        // character; the length LB_GETTEXT returns then trims it off.
        std::u16string text(static_cast<std::size_t>(SendMessage(list, LB_GETTEXTLEN, i, 0)) + 1, u'\0');
        text.resize(static_cast<std::size_t>(SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        texts.push_back(text);
    }
    return texts;
}

// The middle of a listed item on the screen; (-1, -1) when it is not listed.
POINT ListItemPoint(HWND dialog, const std::u16string& shown)
{
    HWND list = GetDlgItem(dialog, lst1);
    // A start index of -1 searches from the first item, and the exact form keeps a longer name
    // that merely begins with the same text from matching.
    LRESULT index = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(shown.c_str()));
    if (index < 0)
        return POINT{-1, -1};
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    // LB_GETITEMRECT answers in the list's client coordinates, while a tap needs a point on the
    // screen.
    ClientToScreen(list, &p);
    return p;
}

// Looks the item up anew at each call, because opening a folder or changing the filter refills the
// list and moves the rows. The -1 that ListItemPoint gives for an unlisted name is caught before a
// tap is made there.
void TapListItem(HWND dialog, const std::u16string& shown)
{
    POINT p = ListItemPoint(dialog, shown);
    ASSERT_GE(p.x, 0) << Utf16ToUtf8(shown) << " is listed";
    headless::Tap(p.x, p.y);
}

// Screen coordinates again, so the rectangles of different controls can be compared with one
// another and with the dialog's own window rectangle.
RECT RectOf(HWND dialog, int id)
{
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    return r;
}

// Every control inside the dialog, none over another, rows in their order from top to bottom.
void ExpectLaidOut(HWND dialog)
{
    RECT client{};
    GetWindowRect(dialog, &client);
    const int ids[] = {stc1, psh1, lst1, filedialog::stc3, edt1, filedialog::stc2, cmb1, IDOK, IDCANCEL};
    for (int id : ids) {
        RECT r = RectOf(dialog, id);
        RECT inside{};
        // A control lies inside when cutting it to the dialog changes nothing. One reaching from x
        // = 400 to 500 on a dialog 480 wide would be cut to 480, and EqualRect would tell the
        // difference.
        EXPECT_TRUE(IntersectRect(&inside, &r, &client) && EqualRect(&inside, &r)) << "control " << id << " inside";
        EXPECT_GT(r.bottom - r.top, 0) << "control " << id;
        for (int other : ids) {
            RECT o = RectOf(dialog, other), overlap{};
            // A control is not compared with itself. Rectangles that merely share an edge have an
            // empty intersection, so controls may touch.
            EXPECT_TRUE(other == id || !IntersectRect(&overlap, &r, &o)) << id << " over " << other;
        }
    }
    // The bottom of a RECT is the first line below it, so an equal bottom and top means two rows
    // that touch without overlapping.
    EXPECT_LE(RectOf(dialog, psh1).bottom, RectOf(dialog, lst1).top);
    EXPECT_LE(RectOf(dialog, lst1).bottom, RectOf(dialog, edt1).top);
    EXPECT_LE(RectOf(dialog, edt1).bottom, RectOf(dialog, cmb1).top);
    EXPECT_LE(RectOf(dialog, cmb1).bottom, RectOf(dialog, IDOK).top);
}

// The folder's label shows the path, or as much of its end as fits after an ellipsis and a "/".
bool ShowsFolder(const std::u16string& label, const std::u16string& path)
{
    if (label == path)
        return true;
    // Drops the one-character ellipsis and keeps the "/": a label of "…/docs" for
    // "/tmp/files/docs" leaves "/docs", which the path must end with. An empty label is cut at 0,
    // since substr(1) on an empty view throws.
    std::u16string_view tail = std::u16string_view(label).substr(label.empty() ? 0 : 1);
    // The size check turns down an ellipsis put before the whole path, where nothing was left out.
    return label.starts_with(u"\u2026/") && path.ends_with(tail) && path.size() > tail.size();
}

// Replaces the name field's text the way a person does: tap into it, select all, type.
void TypeName(HWND dialog, std::u16string_view name)
{
    TapControl(dialog, edt1);
    // With everything selected, from 0 to the end (-1), the first character typed replaces the old
    // text instead of being inserted into it.
    SendDlgItemMessage(dialog, edt1, EM_SETSEL, 0, -1);
    headless::TypeText(name);
}

// The list a combo box dropped down: a visible top-level list box.
HWND DroppedList()
{
    HWND found = nullptr;
    // The enumeration covers this thread's top-level windows and not child controls, so the
    // dialog's own file list cannot be mistaken for the dropped one.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND hwnd, LPARAM param) -> BOOL {
            std::array<char16_t, 32> name{};
            GetClassName(hwnd, name.data(), static_cast<int>(name.size()));
            // A list that exists but is hidden is passed over, so a combo box that did not drop
            // down leaves the result null.
            if (IsWindowVisible(hwnd) && EqualsNoCase(name.data(), WC_LISTBOX)) {
                *reinterpret_cast<HWND*>(param) = hwnd;
                // Returning FALSE ends the enumeration, so the first match is the one kept.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Keeps a picture of the screen for a person to look at. The test checks that it could be saved,
// not what it shows. The folder is created when needed, and an existing one is no error.
void SaveArtifact(const std::string& name)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / name).string()));
}

// The dialog calls do not return until the dialog closes, so a test first fills `steps` and then
// makes the call. The modal dialog hook brings each dialog to OnModal, which runs the next step on
// it. A message box raised by a step's own tap is handled inside that step, before the tap
// returns.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
        headless::Start();
        shell::Start();
        InitCommonControls();
        // The names are chosen to tell rules apart: folders and files of mixed case for the order,
        // a hidden file that the text filter would otherwise match, and a picture for the second
        // filter.
        files.Make({"docs/", "Music/", "a.txt", "B.txt", "c.png", ".secret.txt", "docs/inner.txt", "docs/x.png"});
        SetModalDialogHookForTesting([this](HWND dialog) { OnModal(dialog); });
        ofn.lStructSize = sizeof ofn;
        // The record merely points at the fixture's members, which live as long as the test. A
        // test that wants another starting name writes it into `file` before the call.
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = static_cast<DWORD>(file.size());
        ofn.lpstrFilter = filter.c_str();
        // Filter numbers start at 1 here: 1 is "Text Files" and 2 is "Pictures".
        ofn.nFilterIndex = 1;
        ofn.lpstrInitialDir = root.c_str();
        // The current directory belongs to the whole process, so by default a chosen file must not
        // change it for later tests.
        ofn.Flags = OFN_NOCHANGEDIR;
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it has to go before the fixture does.
        SetModalDialogHookForTesting(nullptr);
        // Catches a dialog that should have come and did not; the opposite case, one dialog too
        // many, is caught in OnModal.
        EXPECT_EQ(next, steps.size()) << "every scripted dialog came";
        shell::Stop();
        headless::Stop();
    }

    // Each modal dialog or message box, as it comes, is handled by the next step.
    void OnModal(HWND dialog)
    {
        if (next >= steps.size()) {
            ADD_FAILURE() << "an unexpected dialog: " << Utf16ToUtf8(TextOf(dialog));
            // Cancelling lets the waiting dialog call return, so a surprise ends in a failed test
            // and not in a hang.
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        // The index moves on before the step runs. When step 0 raises a message box, `next` is
        // already 1 and the box gets steps[1]; moving it afterwards would run step 0 again on the
        // box.
        steps[next++](dialog);
        // A step that leaves its dialog up would leave the test waiting for ever.
        if (IsWindowVisible(dialog)) {
            ADD_FAILURE() << "step " << next << " left its dialog open";
            PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    }

    // Read in SetUp, so a derived fixture can still change it in its constructor.
    int dpi = 192;
    FolderFixture files;
    // Must stay below `files`: members are initialised in the order of declaration, and this one
    // asks `files` for its path.
    std::u16string root = files.Path();
    // The s suffix keeps the nulls inside the literal; built from a plain pointer the string would
    // end after "Text Files". The last written null and the string's own terminator together make
    // the double null that closes the filter list.
    std::u16string filter = u"Text Files\0*.txt\0Pictures\0*.png;*.gif\0All Files\0*.*\0"s;
    std::array<char16_t, 512> file{};
    OPENFILENAME ofn{};
    std::vector<std::function<void(HWND)>> steps;
    // Index of the step for the next dialog, and so also the number of steps begun so far.
    std::size_t next = 0;
};

TEST_F(FileDialogTest, ATappedFileIsReturnedWithItsWholePath)
{
    std::array<char16_t, 64> title{};
    ofn.lpstrFileTitle = title.data();
    ofn.nMaxFileTitle = static_cast<DWORD>(title.size());
    ofn.Flags |= OFN_FILEMUSTEXIST;
    steps = {[&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog), u"Open");
        RECT r{};
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.right - r.left, 480) << "full screen";
        // The order ignores case: by character code "B.txt" would come before "a.txt" and
        // "[Music]" before "[docs]".
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"[docs]", u"[Music]", u"a.txt", u"B.txt"}))
            << "folders first, hidden files left out, the first filter applied";
        EXPECT_PRED2(ShowsFolder, TextOf(GetDlgItem(dialog, stc1)), root);
        ExpectLaidOut(dialog);
        TapListItem(dialog, u"B.txt");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, edt1)), u"B.txt");
        TapControl(dialog, filedialog::chx1);
        SaveArtifact("filedialog-open-192dpi.png");
        TapControl(dialog, IDOK);
    }};
    ASSERT_TRUE(GetOpenFileName(&ofn));
    std::u16string chosen = root + u"/B.txt";
    EXPECT_EQ(std::u16string(file.data()), chosen);
    // The offset counts from 0 to the first character of the name: the root fills 0 to size - 1,
    // the "/" stands at size, and "B" at size + 1.
    EXPECT_EQ(ofn.nFileOffset, root.size() + 1);
    // "txt" is the last three characters, so the extension's offset points just past the dot.
    EXPECT_EQ(ofn.nFileExtension, chosen.size() - 3);
    EXPECT_EQ(std::u16string(title.data()), u"B.txt");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_TRUE(ofn.Flags & OFN_READONLY) << "the read-only box was ticked";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, ATappedFolderOpensAndUpGoesBack)
{
    steps = {[&](HWND dialog) {
        TapListItem(dialog, u"[docs]");
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"inner.txt"}));
        EXPECT_PRED2(ShowsFolder, TextOf(GetDlgItem(dialog, stc1)), root + u"/docs");
        TapControl(dialog, psh1);
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"[docs]", u"[Music]", u"a.txt", u"B.txt"}));

        // With the keys: down to the folder, Enter opens it; a file and Enter chooses it.
        TapListItem(dialog, u"a.txt");
        // The tap on a.txt left the keyboard with the list, and Home moves the selection to its
        // first row, [docs].
        headless::PressKey(VK_HOME);
        EXPECT_EQ(ListTexts(dialog).size(), 4u) << "a key only selects the folder";
        headless::PressKey(VK_RETURN);
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"inner.txt"}));
        TapListItem(dialog, u"inner.txt");
        headless::PressKey(VK_RETURN);
    }};
    // Without OFN_NOCHANGEDIR the chosen file's folder becomes the current directory.
    ofn.Flags &= ~OFN_NOCHANGEDIR;
    // Put back at the end, because the fixture's folder is removed after the test and the process
    // would be left in a directory that no longer exists.
    std::filesystem::path before = std::filesystem::current_path();
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::u16string(file.data()), root + u"/docs/inner.txt");
    EXPECT_EQ(std::filesystem::current_path(), files.Root() + "/docs");
    std::filesystem::current_path(before);
}

// The second tap of a double tap on a folder lands on the folder's own list, freshly shown: it
// must neither choose nor select the file that now sits under the stylus.
TEST_F(FileDialogTest, ADoubleTapOnAFolderOnlyOpensIt)
{
    // Two files in Music put two.txt on the second row of that folder's list, the row [Music] has
    // in the root's list.
    files.Make({"Music/one.txt", "Music/two.txt"});
    ofn.Flags |= OFN_FILEMUSTEXIST;
    steps = {[&](HWND dialog) {
        TapListItem(dialog, u"a.txt");
        ASSERT_EQ(TextOf(GetDlgItem(dialog, edt1)), u"a.txt");
        // [Music] is the second row, as two.txt will be in the folder's own list.
        POINT music = ListItemPoint(dialog, u"[Music]");
        headless::Tap(music.x, music.y);
        // Makes sure the premise holds: the second tap really does land on a file and not on empty
        // space.
        ASSERT_EQ(ListItemPoint(dialog, u"two.txt").y, music.y);
        // The same point with no time passed on the headless clock in between, so the two taps are
        // close enough to make a double tap.
        headless::Tap(music.x, music.y);
        EXPECT_TRUE(IsWindowVisible(dialog)) << "nothing was chosen";
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"one.txt", u"two.txt"}));
        EXPECT_EQ(SendDlgItemMessage(dialog, lst1, LB_GETCURSEL, 0, 0), LB_ERR) << "nothing selected";
        EXPECT_EQ(TextOf(GetDlgItem(dialog, edt1)), u"") << "the name taken from the other folder is gone";

        // Later taps choose as ever: a tap names the file, OK sends it.
        headless::AdvanceTime(std::chrono::seconds(1));
        TapListItem(dialog, u"one.txt");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, edt1)), u"one.txt");
        EXPECT_TRUE(IsWindowVisible(dialog));
        TapControl(dialog, IDOK);
    }};
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::u16string(file.data()), root + u"/Music/one.txt");
}

// A double tap on a file names it and leaves the dialog up; only OK (the button or Enter) sends
// it, and a Save dialog asks about replacing only then.
TEST_F(FileDialogTest, ADoubleTapOnAFileOnlyNamesItAndOkSendsIt)
{
    struct Case {
        const char* what;
        bool save;
        int okKey; // 0: the OK button is tapped
        std::u16string file;
    };
    const Case cases[] = {
        {"open, the OK button", false, 0, u"B.txt"},
        {"save over a file, Enter", true, VK_RETURN, u"a.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves its chosen path here, and the buffer also carries the initial name
        // into the next dialog.
        file.fill(u'\0');
        ofn.Flags = OFN_NOCHANGEDIR | (c.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
        // Both cases run on one fixture, so the script has to start again from its first step.
        next = 0;
        steps = {[&](HWND dialog) {
            // Puts a different name in the field first, so the later check shows that the tap on
            // the list replaced it.
            TypeName(dialog, u"typed");
            TapListItem(dialog, c.file);
            TapListItem(dialog, c.file);
            EXPECT_TRUE(IsWindowVisible(dialog)) << "the double tap sent nothing";
            EXPECT_EQ(next, 1u) << "no question before OK";
            EXPECT_EQ(TextOf(GetDlgItem(dialog, edt1)), c.file);
            LRESULT selected = SendDlgItemMessage(dialog, lst1, LB_GETCURSEL, 0, 0);
            // Compares positions, not texts: the selected row must be the one where the file is
            // listed.
            EXPECT_EQ(selected, SendDlgItemMessage(dialog, lst1, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                   reinterpret_cast<LPARAM>(c.file.c_str())));
            if (c.okKey)
                headless::PressKey(c.okKey);
            else
                TapControl(dialog, IDOK);
        }};
        // The question about replacing comes when OK is sent, so its step runs inside the first
        // one; the check above that `next` is still 1 shows that it did not come sooner.
        if (c.save)
            steps.push_back([](HWND box) { TapControl(box, IDYES); });
        ASSERT_TRUE(c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn));
        EXPECT_EQ(std::u16string(file.data()), root + u"/" + c.file);
        // Checked here for each case, since TearDown sees just the script of the last one.
        EXPECT_EQ(next, steps.size());
        // The next dialog's taps must not make a double tap with this one's.
        headless::AdvanceTime(std::chrono::seconds(1));
    }
}

TEST_F(FileDialogTest, AMissingFileIsRefusedAndTheDialogStaysOpen)
{
    ofn.Flags |= OFN_FILEMUSTEXIST;
    // The words of the box come from the model (its table has them); here: a box, and only OK.
    steps = {
        [&](HWND dialog) {
            TypeName(dialog, u"missing.txt");
            headless::PressKey(VK_RETURN);
            EXPECT_TRUE(IsWindowVisible(dialog)) << "still open after the refusal";
            // A name with a folder in it is taken relative to the folder on show, so the file is
            // found without opening docs first.
            TypeName(dialog, u"docs/inner.txt");
            headless::PressKey(VK_RETURN);
        },
        [&](HWND box) {
            EXPECT_EQ(TextOf(box), u"Open");
            EXPECT_EQ(GetDlgItem(box, IDNO), nullptr);
            TapControl(box, IDOK);
        },
    };
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::u16string(file.data()), root + u"/docs/inner.txt");
}

TEST_F(FileDialogTest, ReplacingAFileIsAskedNoKeepsTheDialogYesChoosesIt)
{
    // A whole path as the initial name: its folder is where the dialog starts.
    std::u16string initial = root + u"/a";
    // The copy brings no closing null; the text ends properly because the rest of the array is
    // still zero.
    std::copy(initial.begin(), initial.end(), file.begin());
    ofn.lpstrInitialDir = nullptr;
    // The name "a" has no extension, so "txt" is added. That makes it a.txt, which exists, and
    // this is what brings up the question about replacing.
    ofn.lpstrDefExt = u"txt";
    ofn.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    int asked = 0;
    steps = {
        [&](HWND dialog) {
            EXPECT_EQ(TextOf(dialog), u"Save As");
            EXPECT_EQ(TextOf(GetDlgItem(dialog, edt1)), u"a");
            SaveArtifact("filedialog-save-192dpi.png");
            // The first OK raises the box that steps[1] answers with No; the second OK raises
            // another, which steps[2] answers with Yes.
            TapControl(dialog, IDOK);
            EXPECT_TRUE(IsWindowVisible(dialog)) << "No keeps the dialog";
            TapControl(dialog, IDOK);
        },
        [&](HWND box) {
            ++asked;
            EXPECT_EQ(TextOf(box), u"Save As");
            TapControl(box, IDNO);
        },
        [&](HWND box) {
            ++asked;
            TapControl(box, IDYES);
        },
    };
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(std::u16string(file.data()), root + u"/a.txt");
}

// Runs the same setup at half the usual resolution in dots per inch. The constructor is the right
// place for the change, as it runs before SetUp hands the value to the screen.
class FileDialogAt96Dpi : public FileDialogTest {
protected:
    FileDialogAt96Dpi() { dpi = 96; }
};

TEST_F(FileDialogAt96Dpi, FitsTheSmallerScreen)
{
    ofn.Flags |= OFN_HIDEREADONLY;
    steps = {[&](HWND dialog) {
        EXPECT_EQ(GetDlgItem(dialog, filedialog::chx1), nullptr) << "no read-only box asked";
        ExpectLaidOut(dialog);
        SaveArtifact("filedialog-open-96dpi.png");
        headless::PressKey(VK_ESCAPE);
    }};
    // Escape counts as cancelling: the call returns FALSE, and the extended error stays 0 because
    // nothing went wrong.
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialogTest, CancelReturnsFalseWithNoErrorAndLeavesTheBuffer)
{
    std::u16string initial = u"keep.txt";
    std::copy(initial.begin(), initial.end(), file.begin());
    steps = {[&](HWND dialog) { TapControl(dialog, IDCANCEL); }};
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // The buffer went in as the initial name and must come back untouched, so a caller can go on
    // using the name it had.
    EXPECT_EQ(std::u16string(file.data()), u"keep.txt");
}

TEST_F(FileDialogTest, AnotherFilterShowsOtherFilesAndIsWrittenBack)
{
    steps = {[&](HWND dialog) {
        TapControl(dialog, cmb1);
        ASSERT_TRUE(SendDlgItemMessage(dialog, cmb1, CB_GETDROPPEDSTATE, 0, 0));
        HWND dropped = DroppedList();
        // A failed ASSERT leaves the step with the dialog still up; OnModal then cancels it, so
        // the test ends.
        ASSERT_NE(dropped, nullptr);
        RECT item{};
        // List items count from 0, so item 1 is "Pictures", which is reported below as filter
        // index 2.
        SendMessage(dropped, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
        POINT p{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(dropped, &p);
        headless::Tap(p.x, p.y);
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"[docs]", u"[Music]", u"c.png"}));
        TapListItem(dialog, u"c.png");
        TapControl(dialog, IDOK);
    }};
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::u16string(file.data()), root + u"/c.png");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, ATypedPatternListsWhatMatches)
{
    steps = {[&](HWND dialog) {
        // A name with a wildcard is not a file to return: Enter makes it the list's filter, and
        // the dialog stays open.
        TypeName(dialog, u"*.png");
        headless::PressKey(VK_RETURN);
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"[docs]", u"[Music]", u"c.png"}));
        // The name of a folder opens that folder. Of the two files in docs the pattern leaves just
        // x.png.
        TypeName(dialog, u"docs");
        headless::PressKey(VK_RETURN);
        EXPECT_EQ(ListTexts(dialog), (std::vector<std::u16string>{u"x.png"})) << "the pattern holds in other folders";
        TapControl(dialog, IDCANCEL);
    }};
    EXPECT_FALSE(GetOpenFileName(&ofn));
}

TEST_F(FileDialogTest, ErrorsAreToldThroughTheExtendedError)
{
    // The chosen path does not fit: the first character tells the length needed.
    ofn.nMaxFile = 8;
    steps = {[&](HWND dialog) {
        TapListItem(dialog, u"a.txt");
        TapControl(dialog, IDOK);
    }};
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The needed length is the root, the 6 characters of "/a.txt" and the closing null, hence
    // root.size() + 7.
    EXPECT_EQ(static_cast<std::size_t>(file[0]), root.size() + 7);

    // No dialog is shown for a record of the wrong size.
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    // The one step has been used up by now, so a dialog shown here would be reported by OnModal as
    // unexpected.
    ofn.lStructSize = sizeof ofn - 4;
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

} // namespace
} // namespace filedialog_test
