// The single-line edit control: its text model on its own, then the window by messages, by the
// person's keys and stylus through the headless backend, the clipboard, scrolling and the look.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Clipboard.h"
#include "platform/user/TestClock.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/EditText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;
using controls::EditText;
using Motion = EditText::Motion;

// A smiling face: one character, two units.
constexpr char16_t Smile[] = u"\U0001F600";

// The model ----------------------------------------------------------------------------------

struct ModelCase {
    // Streamed after each check, so a failed row names itself in the output.
    const char* description;
    std::u16string text;
    // The starting selection, handed to Select in this order. An anchor above the caret means a
    // selection made backwards, as 3, 1 in the row where backspace takes the selection. Positions
    // count UTF-16 units, so Smile takes up two.
    int anchor, caret;
    // Runs the edit under test and hands back its outcome; the loop checks both the cut and the
    // changed flag of it.
    std::function<EditText::Outcome(EditText&)> act;
    std::u16string expectedText;
    int expectedAnchor, expectedCaret;
    // Defaults to false, so a row names it just where the limit must turn something away.
    bool expectedCut = false;
};

// Feeds the text one unit at a time, the way WM_CHAR delivers it, so a pair arrives as two
// separate Type calls. The outcomes are merged: the result says whether any unit changed the text
// and whether any was cut.
EditText::Outcome Types(EditText& t, std::u16string_view units)
{
    EditText::Outcome all;
    for (char16_t unit : units) {
        EditText::Outcome one = t.Type(unit);
        // Merged with OR so that one unit's result does not wipe out another's. For "a3" under the
        // digit rule the 'a' reports no change and the '3' does, and the run as a whole counts as
        // changed.
        all.changed |= one.changed;
        all.cut |= one.cut;
    }
    return all;
}

TEST(EditTextModel, EditsTextAndSelectionByTheRules)
{
    // Wraps an act so that the limit is set just before it. The loop has already put in the text
    // and the selection by then, so the limit bears on the act alone. The act is captured by value
    // because the closure is stored in the table and called later.
    auto limited = [](int limit, auto act) {
        return [limit, act](EditText& t) {
            t.SetLimit(limit);
            return act(t);
        };
    };
    // The same wrapping for the typing rules. The rows fill Rules by position: first digits alone,
    // then lower case, then upper case, so {false, true} asks for lower case.
    auto ruled = [](EditText::Rules rules, auto act) {
        return [rules, act](EditText& t) {
            t.SetRules(rules);
            return act(t);
        };
    };
    // The string is copied into the closure, since the act runs in the loop, long after the
    // argument of the table row is gone.
    auto paste = [](std::u16string text) { return [text](EditText& t) { return t.Paste(text); }; };
    auto type = [](std::u16string text) { return [text](EditText& t) { return Types(t, text); }; };
    // Moving reports nothing of its own, so an empty outcome is returned; the loop then demands
    // that the text stayed as it was.
    auto move = [](Motion motion, bool extend) {
        return [motion, extend](EditText& t) {
            t.Move(motion, extend);
            return EditText::Outcome{};
        };
    };
    auto select = [](int start, int end) {
        return [start, end](EditText& t) {
            t.Select(start, end);
            return EditText::Outcome{};
        };
    };
    auto backspace = [](EditText& t) { return t.DeleteBackward(); };
    auto del = [](EditText& t) { return t.DeleteForward(); };
    const std::u16string pair = Smile;
    // The limit rows count units. With "ab" and a limit of 3 there is room for one: pasting "c"
    // and a pair puts in the "c", and the pair, needing two, is dropped whole. A selection gives
    // its room back first: "abc" fully selected under a limit of 3 has 3 - 3 + 1 = 1 unit after
    // typing "x".
    const ModelCase cases[] = {
        {"typing goes in at the caret", u"ac", 1, 1, type(u"b"), u"abc", 2, 2},
        {"typing replaces the selection", u"hello", 1, 4, type(u"ipp"), u"hippo", 4, 4},
        {"control characters are not typed", u"ab", 2, 2, type(u"\t\r\x1b\x7f"), u"ab", 2, 2},
        {"a letter is refused where only digits go", u"12", 2, 2, ruled({true}, type(u"a3")), u"123", 3, 3},
        {"the program's text is not held to digits", u"1", 1, 1,
         ruled({true}, [](EditText& t) { return t.Replace(u"x", EditText::Source::Program, EditText::Undoable::Yes); }),
         u"1x", 2, 2},
        {"a paste with a letter is refused where only digits go", u"1", 1, 1, ruled({true}, paste(u"2a")), u"1", 1, 1},
        {"lower case", u"", 0, 0, ruled({false, true}, type(u"AbÇΣ")), u"abçσ", 4, 4},
        {"upper case", u"", 0, 0, ruled({false, false, true}, paste(u"aBçσ")), u"ABÇΣ", 4, 4},
        {"the limit refuses typing", u"abc", 3, 3, limited(3, type(u"d")), u"abc", 3, 3, true},
        {"typing over a selection fits within the limit", u"abc", 0, 3, limited(3, type(u"x")), u"x", 1, 1},
        {"the limit cuts a paste", u"ab", 2, 2, limited(4, paste(u"cdef")), u"abcd", 4, 4, true},
        {"the limit never splits a pair", u"ab", 2, 2, limited(3, paste(u"c" + pair)), u"abc", 3, 3, true},
        {"a typed pair goes in whole or not at all", u"ab", 2, 2, limited(3, type(pair)), u"ab", 2, 2, true},
        {"a paste ends at its first line break", u"", 0, 0, paste(u"one\r\ntwo"), u"one", 3, 3},
        {"a paste of a lone line break does nothing", u"x", 0, 1, paste(u"\nrest"), u"x", 0, 1},
        {"backspace takes a pair whole", u"a" + pair, 3, 3, backspace, u"a", 1, 1},
        {"delete takes a pair whole", pair + u"b", 0, 0, del, u"b", 0, 0},
        {"backspace takes the selection", u"abcd", 3, 1, backspace, u"ad", 1, 1},
        {"backspace at the start does nothing", u"ab", 0, 0, backspace, u"ab", 0, 0},
        {"right steps over a pair", pair + u"b", 0, 0, move(Motion::CharRight, false), pair + u"b", 2, 2},
        {"left steps back over a pair", pair + u"b", 2, 2, move(Motion::CharLeft, false), pair + u"b", 0, 0},
        {"left collapses a selection to its start", u"abcd", 1, 3, move(Motion::CharLeft, false), u"abcd", 1, 1},
        {"right collapses a selection to its end", u"abcd", 3, 1, move(Motion::CharRight, false), u"abcd", 3, 3},
        {"shift extends from the anchor", u"abcd", 1, 2, move(Motion::End, true), u"abcd", 1, 4},
        {"word right goes to the next word's start", u"one two  three", 1, 1, move(Motion::WordRight, false),
         u"one two  three", 4, 4},
        {"word left goes to the word's start", u"one two  three", 9, 9, move(Motion::WordLeft, false),
         u"one two  three", 4, 4},
        {"select 0..-1 selects everything", u"abc", 1, 1, select(0, -1), u"abc", 0, 3},
        {"select -1 removes the selection and keeps the caret", u"abc", 0, 2, select(-1, 0), u"abc", 2, 2},
        {"select backwards keeps the caret at the end given", u"abcdef", 0, 0, select(5, 2), u"abcdef", 5, 2},
        {"select beyond the text stops at its end", u"abc", 0, 0, select(10, 20), u"abc", 3, 3},
        {"select inside a pair keeps it whole", u"a" + pair, 0, 0, select(0, 2), u"a" + pair, 0, 1},
    };
    for (const ModelCase& c : cases) {
        // A fresh model for each row, so a limit or a rule set by one act cannot reach the next.
        EditText t;
        t.SetText(c.text);
        // Must follow SetText: positions beyond the text are pulled back to its end, so selecting
        // first would lose them.
        t.Select(c.anchor, c.caret);
        EditText::Outcome outcome = c.act(t);
        EXPECT_EQ(Utf16ToUtf8(t.Text()), Utf16ToUtf8(c.expectedText)) << c.description;
        EXPECT_EQ(t.Anchor(), c.expectedAnchor) << c.description;
        EXPECT_EQ(t.Caret(), c.expectedCaret) << c.description;
        EXPECT_EQ(outcome.cut, c.expectedCut) << c.description;
        // Worked out from the text instead of being listed in the row. A row whose edit happened
        // to give back its starting text would therefore have to report no change.
        EXPECT_EQ(outcome.changed, t.Text() != c.text) << c.description;
    }
}

TEST(EditTextModel, SelectsTheWordOrTheBlanksAroundAPosition)
{
    // In "hello  world" the first word covers 0 to 5, the two blanks 5 to 7 and the second word 7
    // to 12. Position 7 lies on a border and goes with the word that starts there; 12 is the end
    // of the text, with nothing after it, and takes the word before.
    struct Case {
        int at;
        int start, end;
    } cases[] = {{0, 0, 5}, {2, 0, 5}, {6, 5, 7}, {7, 7, 12}, {12, 7, 12}};
    // One model serves every case, because each call replaces the selection left by the one
    // before.
    EditText t;
    t.SetText(u"hello  world");
    for (const Case& c : cases) {
        t.SelectWordAt(c.at);
        EXPECT_EQ(t.SelectionStart(), c.start) << "at " << c.at;
        EXPECT_EQ(t.SelectionEnd(), c.end) << "at " << c.at;
    }
}

TEST(EditTextModel, UndoesOneChangeAndUndoingAgainRedoesIt)
{
    EditText t;
    t.SetText(u"chat");
    EXPECT_FALSE(t.CanUndo()) << "setting the text leaves nothing to undo";
    // SetText leaves the caret elsewhere than the end, so it is moved first; 4 is then the
    // position the undo must bring back.
    t.Move(Motion::End, false);
    // Three separate Type calls, which have to merge into a single undo step.
    Types(t, u"ter");
    ASSERT_TRUE(t.CanUndo());
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.Text(), u"chat") << "a run of typing is one change";
    EXPECT_EQ(t.Caret(), 4);
    // There is one stored change and undoing swaps it with the current state, so a second Undo
    // goes forward again and does not reach further back.
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.Text(), u"chatter") << "undoing the undo redoes";
    EXPECT_EQ(t.Caret(), 7);

    // Two backspaces take "chatter" to "chatt", the text that the next undo must stop at.
    t.DeleteBackward();
    t.DeleteBackward();
    // The move separates the deletions from the typing that follows. Without it, nothing here
    // would show that a caret move closes the run.
    t.Move(Motion::Home, false);
    Types(t, u"x");
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.Text(), u"chatt") << "moving the caret ends a run: only the x goes";

    t.Move(Motion::End, false);
    // The undo of the "x" has just left a change that could be redone, so CanUndo turning false
    // shows that this call throws the stored change away and does not merely skip recording its
    // own.
    t.Replace(u"!", EditText::Source::Program, EditText::Undoable::No);
    EXPECT_EQ(t.Text(), u"chatt!");
    EXPECT_FALSE(t.CanUndo()) << "a change that cannot be undone empties the undo";
    EXPECT_FALSE(t.Undo());
    EXPECT_EQ(t.Text(), u"chatt!");
}

TEST(EditTextModel, RefusesWhatDoesNotFitTheWidth)
{
    EditText t;
    // Stands in for the measuring of a real box: at most five units fit, whatever their shape.
    t.SetFits([](std::u16string_view candidate) { return candidate.size() <= 5; });
    EXPECT_TRUE(Types(t, u"abcd").changed);
    // Four units are in and five fit, so the paste is shortened to its "e" and reports both a
    // change and a cut.
    EditText::Outcome outcome = t.Paste(u"efgh");
    EXPECT_EQ(t.Text(), u"abcde") << "the part that fits goes in";
    EXPECT_TRUE(outcome.cut);
    EXPECT_TRUE(Types(t, u"z").cut);
    EXPECT_EQ(t.Text(), u"abcde");
    // Needs checking at the full width, where a test applied to deletions too strictly would leave
    // the person stuck.
    EXPECT_TRUE(t.DeleteBackward().changed) << "taking away always fits";
}

// The window ----------------------------------------------------------------------------------

constexpr const char16_t* Parent = u"EditParent";
// MakeEdit gives this id to each edit it creates, so the notifications of two edits in one test
// land in the same list and cannot be told apart by it.
constexpr int EditId = 21;

// Asks for the length first and adds one unit for the terminator, which GetWindowText writes but
// does not count. The string is then shrunk to the count returned, so an empty edit gives an empty
// string.
std::u16string TextOf(HWND edit)
{
    std::u16string text(static_cast<std::size_t>(GetWindowTextLength(edit)) + 1, u'\0');
    int copied = GetWindowText(edit, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

// Reads the selection in both ways EM_GETSEL offers, through the two pointers and packed into the
// result, and checks that they agree. The packed form has 16 bits for each end, which is ample for
// the short texts used here. The ends come in ascending order, so the direction of a selection is
// not visible through this helper.
std::pair<int, int> SelectionOf(HWND edit)
{
    // A value that no test here expects, so an end that the control failed to write shows up as a
    // wrong number and not as a plausible 0.
    DWORD start = 99, end = 99;
    LRESULT packed = SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(packed)), start);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(packed)), end);
    return {static_cast<int>(start), static_cast<int>(end)};
}

// Passes -1 through unchanged in meaning: as the start it becomes all ones in WPARAM, as the end
// it stays negative in LPARAM. The tests rely on 0, -1 to select the whole text.
void SetSel(HWND edit, int start, int end)
{
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(start)), end);
}

// The undoable flag travels in wParam. It is on by default, which the WM_UNDO row needs: it
// replaces the text through this helper and then expects it back.
LRESULT ReplaceSel(HWND edit, const char16_t* text, bool undoable = true)
{
    return SendMessage(edit, EM_REPLACESEL, undoable ? TRUE : FALSE, reinterpret_cast<LPARAM>(text));
}

// Client position of a character, by EM_POSFROMCHAR.
POINT PosOf(HWND edit, int index)
{
    // The cast to short brings back the sign. A character scrolled out on the left has a negative
    // x: the word 0xFFEC has to read as -20, not as 65516, or the scrolling checks would see it
    // far to the right.
    auto packed = static_cast<std::uintptr_t>(SendMessage(edit, EM_POSFROMCHAR, static_cast<WPARAM>(index), 0));
    return POINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))};
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves this helper alone, and
// the calling test goes on.
void PutOnClipboard(const std::u16string& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Has to come between opening and setting: it drops the old contents and makes the opener the
    // clipboard's owner.
    EmptyClipboard();
    // The size is in bytes and covers the terminator, since readers of CF_UNICODETEXT find the end
    // of the text by it.
    HANDLE block = LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(char16_t));
    std::memcpy(LocalLock(block), text.c_str(), (text.size() + 1) * sizeof(char16_t));
    // From here on the block belongs to the clipboard, so it is not freed in this helper.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

// Gives back marker strings in place of an error, so a failed comparison shows whether the
// clipboard could not be opened or held no text.
std::u16string ClipboardText()
{
    if (!OpenClipboard(nullptr))
        return u"<busy>";
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    // The handle still belongs to the clipboard, so the text is copied out before closing and the
    // block is not freed. The copy stops at the first null unit.
    std::u16string text = block ? std::u16string(static_cast<const char16_t*>(LocalLock(block))) : u"<none>";
    CloseClipboard();
    return text;
}

// A parent on the device screen that records its edit's notifications.
class EditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the screen, so that the pixel rectangles written in the tests mean the same on
        // every machine. The parent created below covers it completely.
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        // Registers the control classes; without it MakeEdit could not create a WC_EDIT window.
        ASSERT_TRUE(InitCommonControls());
        parent =
            CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        // Notes the notification code, the high word of wParam, and returns nullopt so that the
        // hook itself answers nothing. A test that puts in its own hook replaces this one, and
        // notes then stays empty.
        log.hook = [this](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_COMMAND && LOWORD(wParam) == EditId)
                notes.push_back(HIWORD(wParam));
            return std::nullopt;
        };
    }
    void TearDown() override
    {
        // Destroys the child edits along with the parent, which is why most tests leave theirs
        // standing. It comes before Stop because the windows live on the headless screen.
        DestroyWindow(parent);
        headless::Stop();
    }

    // Creates an edit in the parent and hands it back settled: shown, painted and with no notes
    // pending. The clearing also drops notes from edits made earlier, so a test that cares about
    // those must take them before making another.
    HWND MakeEdit(DWORD style, const char16_t* text = u"", RECT at = RECT{20, 20, 440, 84})
    {
        HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top,
                                   at.right - at.left, at.bottom - at.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(EditId)), nullptr, nullptr);
        // Lets the messages of creation and first painting run out, so that they do not mix with
        // what the test does next.
        headless::PumpUntilIdle();
        notes.clear();
        return edit;
    }

    // The screen point of a character's left edge, halfway down the line.
    POINT ScreenPosOf(HWND edit, int index)
    {
        // PosOf answers in client coordinates, while Tap and Drag work on the screen, hence the
        // conversion at the end. The vertical step moves the point from the top of the line into
        // it.
        POINT p = PosOf(edit, index);
        p.y += controls::ScaleToScreen(6);
        ClientToScreen(edit, &p);
        return p;
    }

    // Swapping leaves the member empty, so each call returns just what came in since the last one.
    std::vector<WORD> TakeNotes()
    {
        std::vector<WORD> taken;
        taken.swap(notes);
        return taken;
    }

    MessageLog log;
    // Built with the fixture, so the window class exists by the time SetUp creates the parent. A
    // system colour stands for a class brush as its index plus one; the one keeps index 0 from
    // looking like no brush.
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1))};
    HWND parent = nullptr;
    std::vector<WORD> notes;
};

TEST_F(EditTest, TellsTheParentOfEveryChangeAndOnlyOfChanges)
{
    struct Case {
        const char* description;
        DWORD style;
        const char16_t* initial;
        std::function<void(HWND)> act;
        std::vector<WORD> notes;
        std::u16string text;
        std::pair<int, int> selection;
    };
    // The order counts as well as the content: the vectors are compared element by element, so
    // EN_UPDATE must come before EN_CHANGE.
    const std::vector<WORD> changed{EN_UPDATE, EN_CHANGE};
    // A new edit has its caret at 0, which is why typing 'c' into "ab" gives "cab". The undo row
    // expects two pairs of notes, one for the replacement and one for its undoing. In the row with
    // a limit of 5, "abc" leaves room for two units, so "defg" gives "abcde", and EN_MAXTEXT
    // follows the change.
    const Case cases[] = {
        {"WM_SETTEXT changes and puts the caret at the start", 0, u"old",
         [](HWND e) { SetWindowText(e, u"new text"); }, changed, u"new text", {0, 0}},
        {"EM_REPLACESEL replaces the selection", 0, u"hello world",
         [](HWND e) {
             SetSel(e, 6, -1);
             ReplaceSel(e, u"there");
         },
         changed, u"hello there", {11, 11}},
        {"EM_SETSEL alone changes nothing", 0, u"abc", [](HWND e) { SetSel(e, 0, -1); }, {}, u"abc", {0, 3}},
        {"a typed character", 0, u"ab", [](HWND e) { SendMessage(e, WM_CHAR, u'c', 0); }, changed, u"cab", {1, 1}},
        {"a read-only edit takes no typing", ES_READONLY, u"ab", [](HWND e) { SendMessage(e, WM_CHAR, u'c', 0); }, {},
         u"ab", {0, 0}},
        {"a read-only edit still takes the program's text", ES_READONLY, u"ab", [](HWND e) { ReplaceSel(e, u"x"); },
         changed, u"xab", {1, 1}},
        {"a digit-only edit refuses a letter", ES_NUMBER, u"1", [](HWND e) { SendMessage(e, WM_CHAR, u'x', 0); }, {},
         u"1", {0, 0}},
        {"WM_CLEAR removes the selection", 0, u"abcd",
         [](HWND e) {
             SetSel(e, 1, 3);
             SendMessage(e, WM_CLEAR, 0, 0);
         },
         changed, u"ad", {1, 1}},
        {"WM_CLEAR without a selection does nothing", 0, u"abcd", [](HWND e) { SendMessage(e, WM_CLEAR, 0, 0); }, {},
         u"abcd", {0, 0}},
        {"WM_UNDO puts the text back", 0, u"abc",
         [](HWND e) {
             SetSel(e, 0, -1);
             ReplaceSel(e, u"z");
             SendMessage(e, WM_UNDO, 0, 0);
         },
         {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}, u"abc", {0, 3}},
        {"the limit cuts and says so", 0, u"abc",
         [](HWND e) {
             SendMessage(e, EM_LIMITTEXT, 5, 0);
             SetSel(e, 3, 3);
             ReplaceSel(e, u"defg");
         },
         {EN_UPDATE, EN_CHANGE, EN_MAXTEXT}, u"abcde", {5, 5}},
        {"at the limit only EN_MAXTEXT comes", 0, u"abc",
         [](HWND e) {
             SendMessage(e, EM_LIMITTEXT, 3, 0);
             SendMessage(e, WM_CHAR, u'd', 0);
         },
         {EN_MAXTEXT}, u"abc", {0, 0}},
    };
    for (const Case& c : cases) {
        HWND edit = MakeEdit(c.style, c.initial);
        c.act(edit);
        // Taken before the text and the selection are read, so the list holds what the act alone
        // caused.
        EXPECT_EQ(TakeNotes(), c.notes) << c.description;
        EXPECT_EQ(Utf16ToUtf8(TextOf(edit)), Utf16ToUtf8(c.text)) << c.description;
        EXPECT_EQ(SelectionOf(edit), c.selection) << c.description;
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, AnswersTheQuestionsOfProgramsAndDialogs)
{
    HWND edit = MakeEdit(ES_PASSWORD, u"secret");
    EXPECT_EQ(SendMessage(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    // The limit of an edit that was given none.
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 30000);
    EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SendMessage(edit, EM_SETPASSWORDCHAR, u'#', 0);
    EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), u'#');
    // Zero means that no font was set; it is not a failure. Once WM_SETFONT has been sent, the
    // same handle must come back.
    EXPECT_EQ(SendMessage(edit, WM_GETFONT, 0, 0), 0) << "no font given: the system's";
    HFONT font = controls::DialogFont();
    SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(edit, WM_GETFONT, 0, 0)), font);

    // Room for three characters and the terminator. The count returned leaves the terminator out,
    // so a buffer of 4 gives 3.
    char16_t small[4];
    EXPECT_EQ(SendMessage(edit, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_EQ(std::u16string(small), u"sec") << "cut to the buffer, with its end";
    EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 6);
    // EM_GETLINE takes the size of the buffer from its first unit, here 5. It adds no terminator,
    // so the string below is built with an explicit length.
    char16_t line[8] = {5};
    EXPECT_EQ(SendMessage(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line)), 5);
    EXPECT_EQ(std::u16string(line, 5), u"secre");
    SetSel(edit, 1, 3);
    // With -1 the message counts the characters outside the selection on the lines it touches: six
    // in "secret" less the two between 1 and 3 leaves 4.
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 4);
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
    // Creating the edit with text and moving the selection do not count as modifying it; the typed
    // 'x' afterwards does.
    EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    SendMessage(edit, WM_CHAR, u'x', 0);
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0)) << "the person changed it";
    EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
    // Emptying the buffer forgets the typed 'x', so the undo below has nothing to work on and must
    // say so.
    SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessage(edit, EM_UNDO, 0, 0));
}

TEST_F(EditTest, GoesThroughTheClipboardButNeverWithAPassword)
{
    HWND from = MakeEdit(0, u"nick!user@host", RECT{20, 20, 440, 84});
    HWND to = MakeEdit(0, u"<>", RECT{20, 100, 440, 164});
    // Units 5 to 9 of "nick!user@host" are "user", in the middle of the text, so copying the whole
    // text would be noticed.
    SetSel(from, 5, 9);
    SendMessage(from, WM_COPY, 0, 0);
    EXPECT_EQ(Utf16ToUtf8(ClipboardText()), "user");
    // Puts the caret between the two brackets. The four pasted units move it from 1 to 5.
    SetSel(to, 1, 1);
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(to), u"<user>");
    EXPECT_EQ(SelectionOf(to), std::make_pair(5, 5));

    SetSel(from, 0, 5);
    SendMessage(from, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), u"nick!");
    EXPECT_EQ(TextOf(from), u"user@host");
    SendMessage(from, WM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(from), u"nick!user@host") << "a cut is undone";

    PutOnClipboard(u"first line\r\nsecond line");
    SetSel(to, 0, -1);
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(to), u"first line") << "a pasted line break ends the paste";

    HWND password = MakeEdit(ES_PASSWORD, u"hunter2", RECT{20, 180, 440, 244});
    // A marker: if copy or cut let the password out, this text would be gone from the clipboard.
    PutOnClipboard(u"unchanged");
    // Starts the list afresh, so the check for emptiness below covers just the selecting, the copy
    // and the cut.
    TakeNotes();
    SetSel(password, 0, -1);
    SendMessage(password, WM_COPY, 0, 0);
    SendMessage(password, WM_CUT, 0, 0);
    EXPECT_EQ(ClipboardText(), u"unchanged");
    EXPECT_EQ(TextOf(password), u"hunter2") << "a refused cut takes nothing away";
    EXPECT_TRUE(TakeNotes().empty());
    SendMessage(password, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(password), u"unchanged") << "pasting into a password is fine";

    HWND readOnly = MakeEdit(ES_READONLY, u"topic", RECT{20, 260, 440, 324});
    SetSel(readOnly, 0, -1);
    // The cut is tried before the copy because the clipboard still holds the marker; copying first
    // would overwrite it and hide a cut that went through.
    SendMessage(readOnly, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(readOnly), u"topic");
    EXPECT_EQ(ClipboardText(), u"unchanged") << "a read-only edit does not cut";
    SendMessage(readOnly, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(), u"topic") << "but copies";
}

TEST_F(EditTest, TheKeysTypeMoveSelectAndEdit)
{
    HWND edit = MakeEdit(ES_AUTOHSCROLL);
    // Keys from the backend go to the window with the focus, so nothing would be typed without
    // this.
    SetFocus(edit);
    headless::TypeText(u"hello big world");
    EXPECT_EQ(TextOf(edit), u"hello big world");
    EXPECT_EQ(SelectionOf(edit), std::make_pair(15, 15));

    // Ctrl and Shift are held until released by a second call. The first step goes from 15 to 10,
    // the start of "world"; the second, with Shift, leaves the anchor at 10 and takes the caret to
    // 6. A modifier left down would change the meaning of the keys that follow.
    headless::Key(VK_CONTROL, true);
    headless::PressKey(VK_LEFT);
    headless::Key(VK_SHIFT, true);
    headless::PressKey(VK_LEFT);
    headless::Key(VK_SHIFT, false);
    headless::Key(VK_CONTROL, false);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(6, 10)) << "ctrl+left to 'world', then with shift over 'big '";

    headless::PressKey(VK_BACK);
    EXPECT_EQ(TextOf(edit), u"hello world");
    headless::PressKey(VK_HOME);
    headless::Key(VK_SHIFT, true);
    // Five steps with Shift from the start cover exactly "hello".
    for (int i = 0; i < 5; ++i)
        headless::PressKey(VK_RIGHT);
    headless::Key(VK_SHIFT, false);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 5));

    headless::Key(VK_CONTROL, true);
    // Cutting "hello" leaves " world" with its leading blank. End goes behind it and the paste
    // appends, giving the eleven units of " worldhello".
    headless::PressKey('X');
    headless::PressKey(VK_END);
    headless::PressKey('V');
    headless::Key(VK_CONTROL, false);
    EXPECT_EQ(TextOf(edit), u" worldhello");
    headless::PressKey(VK_HOME);
    headless::PressKey(VK_DELETE);
    EXPECT_EQ(TextOf(edit), u"worldhello");
    headless::Key(VK_CONTROL, true);
    headless::PressKey('Z');
    EXPECT_EQ(TextOf(edit), u" worldhello") << "ctrl+z undoes the delete";
    headless::PressKey('A');
    headless::Key(VK_CONTROL, false);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 11));

    // A pair typed unit by unit, then taken back by one backspace.
    headless::PressKey(VK_END);
    headless::TypeText(Smile);
    EXPECT_EQ(TextOf(edit), std::u16string(u" worldhello") + Smile);
    // One step goes from 13 to 11, over both units of the pair. Stopping at 12 would put the caret
    // inside a character.
    headless::PressKey(VK_LEFT);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(11, 11));
    headless::PressKey(VK_END);
    headless::PressKey(VK_BACK);
    EXPECT_EQ(TextOf(edit), u" worldhello");
}

TEST_F(EditTest, TheStylusPlacesTheCaretDragsASelectionAndDoubleTapsAWord)
{
    HWND edit = MakeEdit(ES_AUTOHSCROLL, u"join #quillon now");
    HWND other = MakeEdit(0, u"", RECT{20, 100, 440, 164});
    // The focus starts in the other edit, so that the tap below has to move it. The notes this
    // causes are thrown away.
    SetFocus(other);
    headless::PumpUntilIdle();
    TakeNotes();

    POINT at = ScreenPosOf(edit, 5);
    // One pixel into the '#' is nearer to the gap before it than to the one after, so the caret
    // must land at 5.
    headless::Tap(at.x + 1, at.y);
    EXPECT_EQ(GetFocus(), edit) << "a tap focuses the edit";
    EXPECT_EQ(SelectionOf(edit), std::make_pair(5, 5)) << "and places the caret at the nearest gap";
    EXPECT_EQ(TakeNotes(), (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}))
        << "the other edit lost the focus; the dialog manager selects all on focus, not the edit";

    // "#quillon" has eight characters and starts at 5, so its end is 13. The drag runs from right
    // to left, yet the selection is reported as 5, 13.
    POINT from = ScreenPosOf(edit, 13);
    POINT to = ScreenPosOf(edit, 5);
    headless::Drag(from, to, 6);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(5, 13)) << "dragged backwards over '#quillon'";
    EXPECT_EQ(GetCapture(), nullptr) << "the capture ends with the drag";

    // Puts time between the drag and the taps, so the first tap is not taken as the second half of
    // an earlier one. No time is advanced between the two taps, which makes them a double tap.
    headless::AdvanceTime(1s);
    POINT inWord = ScreenPosOf(edit, 2);
    headless::Tap(inWord.x, inWord.y);
    headless::Tap(inWord.x, inWord.y);
    EXPECT_EQ(SelectionOf(edit), std::make_pair(0, 4)) << "a double tap selects 'join'";
    EXPECT_TRUE(TakeNotes().empty()) << "selecting changes nothing";
}

TEST_F(EditTest, ScrollsToKeepTheCaretInViewOrRefusesWhatDoesNotFit)
{
    // A box 200 pixels wide, far too narrow for the 53 characters typed into it.
    HWND scrolling = MakeEdit(ES_AUTOHSCROLL, u"", RECT{20, 20, 220, 84});
    RECT area{};
    SendMessage(scrolling, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    SetFocus(scrolling);
    const std::u16string longText = u"a rather long line that cannot fit in so narrow a box";
    headless::TypeText(longText);
    EXPECT_EQ(TextOf(scrolling), longText);
    // The right edge itself counts as outside, so a caret placed exactly on it would not be
    // visible to this check.
    auto inView = [&](int index) {
        POINT p = PosOf(scrolling, index);
        return p.x >= area.left && p.x < area.right;
    };
    EXPECT_TRUE(inView(static_cast<int>(longText.size()))) << "the caret at the end is in view";
    EXPECT_LT(PosOf(scrolling, 0).x, area.left) << "the start scrolled out";
    headless::PressKey(VK_HOME);
    EXPECT_EQ(PosOf(scrolling, 0).x, area.left) << "home scrolls back";
    EXPECT_FALSE(inView(static_cast<int>(longText.size())));
    // Position 40 is the gap after "so", which is out of view while the text is scrolled back to
    // its start.
    SetSel(scrolling, 40, 40);
    EXPECT_TRUE(inView(40)) << "EM_SETSEL brings the caret into view";
    SetWindowText(scrolling, u"short");
    EXPECT_EQ(PosOf(scrolling, 0).x, area.left) << "new text starts unscrolled";

    HWND fixed = MakeEdit(0, u"", RECT{20, 100, 220, 164});
    SetFocus(fixed);
    headless::TypeText(longText);
    // How much fits depends on the widths of the font, so no exact length is expected, just
    // something between nothing and the whole.
    std::u16string kept = TextOf(fixed);
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), longText.size()) << "without ES_AUTOHSCROLL the box's width is the limit";
    // What stays must be an unbroken beginning of the text: a narrow letter slipping in after a
    // wider one was refused would fail here.
    EXPECT_EQ(kept, longText.substr(0, kept.size()));
    // MakeEdit cleared the notes when it made this edit, so EN_MAXTEXT does not stem from the
    // scrolling one.
    EXPECT_NE(std::find(notes.begin(), notes.end(), EN_MAXTEXT), notes.end());
    SendMessage(fixed, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_LE(PosOf(fixed, static_cast<int>(kept.size())).x, area.right);
}

// Pixels: the caret blinks only while focused, the selection shows only while focused.
TEST_F(EditTest, TheCaretBlinksWhileFocusedAndTheSelectionHidesWithoutIt)
{
    HWND edit = MakeEdit(0, u"abc");
    HWND other = MakeEdit(ES_NOHIDESEL, u"xyz", RECT{20, 100, 440, 164});
    // Takes the point by value, so the conversion to screen coordinates leaves the caller's point
    // as it was and it can be used again.
    auto screenColour = [](HWND window, POINT client) {
        ClientToScreen(window, &client);
        return gdi::ColorRefFromPixel(headless::Screen().At(client.x, client.y));
    };
    // Looks behind the last letter of "abc", where nothing but the caret is drawn, so the pixel is
    // either text colour or background.
    auto caretPixel = [&] {
        POINT p = PosOf(edit, 3);
        p.y += controls::ScaleToScreen(5);
        return screenColour(edit, p);
    };
    SetFocus(edit);
    SetSel(edit, 3, 3);
    headless::PumpUntilIdle();
    EXPECT_EQ(caretPixel(), GetSysColor(COLOR_WINDOWTEXT)) << "the caret shows at once";
    // The checks fall 600 ms and then 1130 ms after the caret was shown. For a change every 530 ms
    // these lie 70 ms after the first and the second change, clear of the moments of switching.
    headless::AdvanceTime(600ms);
    EXPECT_EQ(caretPixel(), GetSysColor(COLOR_WINDOW)) << "then blinks off";
    headless::AdvanceTime(530ms);
    EXPECT_EQ(caretPixel(), GetSysColor(COLOR_WINDOWTEXT)) << "and on again";
    headless::AdvanceTime(10s);
    EXPECT_EQ(caretPixel(), GetSysColor(COLOR_WINDOWTEXT)) << "after ten seconds without input it rests, shown";
    // One look at a shown caret could have hit the shown half of a blink by chance. A further 530
    // ms would turn a blinking caret off, so still seeing it proves the rest.
    headless::AdvanceTime(530ms);
    EXPECT_EQ(caretPixel(), GetSysColor(COLOR_WINDOWTEXT)) << "and blinks no more";
    // The two keys count as input and bring the caret back to 3, where caretPixel looks.
    SendMessage(edit, WM_KEYDOWN, VK_LEFT, 0);
    SendMessage(edit, WM_KEYDOWN, VK_END, 0);
    headless::PumpUntilIdle();
    headless::AdvanceTime(600ms);
    EXPECT_EQ(caretPixel(), GetSysColor(COLOR_WINDOW)) << "input starts the blinking again";

    SetSel(edit, 0, 2);
    SetSel(other, 0, 2);
    headless::PumpUntilIdle();
    // One pixel in from the corner of the first character, to meet the background of the selection
    // and not the strokes of the letter.
    POINT inSelection = PosOf(edit, 0);
    inSelection.x += 1;
    inSelection.y += 1;
    EXPECT_EQ(screenColour(edit, inSelection), GetSysColor(COLOR_HIGHLIGHT));
    POINT inOther = PosOf(other, 0);
    inOther.x += 1;
    inOther.y += 1;
    EXPECT_EQ(screenColour(other, inOther), GetSysColor(COLOR_HIGHLIGHT)) << "ES_NOHIDESEL shows it unfocused";
    SetFocus(other);
    headless::PumpUntilIdle();
    EXPECT_EQ(screenColour(edit, inSelection), GetSysColor(COLOR_WINDOW)) << "hidden without the focus";

    // With the focus on the parent neither edit has a caret to blink, so no timer may be left
    // pending.
    SetFocus(parent);
    headless::PumpUntilIdle();
    EXPECT_FALSE(user::NextTimerDue().has_value()) << "no edit wakes up while none is focused";
}

// Created on first use and kept, because the edit paints with the returned brush after the hook
// has returned. A new brush for each question would pile up handles.
HBRUSH TopicBrush()
{
    static HBRUSH brush = CreateSolidBrush(RGB(0, 0, 64));
    return brush;
}

TEST_F(EditTest, AsksTheParentForColoursByWhetherItCanBeEdited)
{
    std::vector<UINT> asked;
    // Takes the place of the hook from SetUp, so notes are not gathered in this test. It answers
    // both colour messages alike and records which one came.
    log.hook = [&](HWND, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC) {
            asked.push_back(message);
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
            return reinterpret_cast<LRESULT>(TopicBrush());
        }
        return std::nullopt;
    };
    struct Case {
        const char* description;
        DWORD style;
        bool enabled;
        UINT message;
    } cases[] = {
        {"editable", 0, true, WM_CTLCOLOREDIT},
        {"read-only", ES_READONLY, true, WM_CTLCOLORSTATIC},
        {"disabled", 0, false, WM_CTLCOLORSTATIC},
    };
    for (const Case& c : cases) {
        HWND edit = MakeEdit(c.style, u"x");
        EnableWindow(edit, c.enabled ? TRUE : FALSE);
        // Forgets the questions asked while the edit was created and enabled or disabled, so what
        // follows comes from the repaint in the final state.
        asked.clear();
        InvalidateRect(edit, nullptr, TRUE);
        headless::PumpUntilIdle();
        // Has to be an assertion that stops the test: back() on an empty vector is undefined.
        ASSERT_FALSE(asked.empty()) << c.description;
        EXPECT_EQ(asked.back(), c.message) << c.description;
        RECT area{};
        SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
        // Near the lower right corner, away from the "x" at the left, so the pixel shows the brush
        // the parent returned.
        POINT p{area.right - 2, area.bottom - 2};
        ClientToScreen(edit, &p);
        EXPECT_EQ(gdi::ColorRefFromPixel(headless::Screen().At(p.x, p.y)), RGB(0, 0, 64)) << c.description;
        DestroyWindow(edit);
    }
}

TEST_F(EditTest, SurvivesAParentThatDestroysItOnChange)
{
    HWND edit = MakeEdit(0, u"");
    // The window goes at EN_UPDATE, the first of the two notes, while the edit is still in the
    // middle of handling the character. It must not touch its own state after that. The handle to
    // destroy comes in lParam, as WM_COMMAND from a control carries it.
    log.hook = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_COMMAND && HIWORD(wParam) == EN_UPDATE)
            DestroyWindow(reinterpret_cast<HWND>(lParam));
        return std::nullopt;
    };
    SendMessage(edit, WM_CHAR, u'a', 0);
    EXPECT_FALSE(IsWindow(edit));
}

// The screenshots ------------------------------------------------------------------------------

class EditLookTest : public ::testing::TestWithParam<int> {};

TEST_P(EditLookTest, LooksLikeAnEditAtEachResolution)
{
    int dpi = GetParam();
    // This suite does not use the EditTest fixture, so it repeats the set-up with the resolution
    // taken from the parameter.
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_BTNFACE + 1))};
    HWND parent =
        CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    // Sizes in the layout are given unscaled and pass through here, so the picture is arranged
    // alike at each resolution.
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    int row = 0;
    auto make = [&](DWORD style, const char16_t* text) {
        DWORD full = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style;
        // Rows lie 26 units apart and are 21 high, which leaves a gap of 5. The first starts at 8,
        // the second at 34. The counter advances with each call, so the order of the make calls is
        // the order on the screen.
        int y = s(8 + 26 * row++);
        HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, WC_EDIT, text, full, s(8), y, s(150), s(21), parent, nullptr,
                                   nullptr, nullptr);
        SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DialogFont()), FALSE);
        return edit;
    };
    make(0, u"");
    make(0, u"irc.example.net");
    HWND selected = make(ES_NOHIDESEL, u"#quillon");
    // Selects "quillon" without the '#'. The edit does not have the focus, so the selection shows
    // in the picture thanks to ES_NOHIDESEL.
    SetSel(selected, 1, 8);
    make(WS_DISABLED, u"disabled");
    make(ES_READONLY, u"read-only text");
    make(ES_PASSWORD, u"hunter2");
    HWND scrolled = make(0, u"a line far too long to fit inside this narrow box");
    // 49 is the length of the text; the caret at its end makes the edit scroll, so the picture
    // shows the tail of the line.
    SetSel(scrolled, 49, 49);
    make(ES_CENTER, u"centred");
    HWND focused = make(0, u"typing here");
    SetFocus(focused);
    SetSel(focused, 6, 6);
    headless::PumpUntilIdle();

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    // The resolution is part of the name, as in edit_192dpi.png, so the runs do not overwrite each
    // other. The picture is saved for looking at and is not compared with another one.
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("edit_" + std::to_string(dpi) + "dpi.png")).string()));

    // The text is not clipped vertically: the line fits inside the frame.
    RECT area{};
    SendMessage(focused, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    TEXTMETRIC metrics{};
    HDC dc = GetDC(focused);
    // The metrics are those of the font selected into the DC, so the dialog font has to go in
    // first for the height to match what the edit draws with.
    SelectObject(dc, controls::DialogFont());
    GetTextMetrics(dc, &metrics);
    ReleaseDC(focused, dc);
    EXPECT_GE(area.bottom - area.top, metrics.tmHeight);
    DestroyWindow(parent);
    headless::Stop();
}

// Each value becomes one run of the test and arrives there through GetParam.
INSTANTIATE_TEST_SUITE_P(Resolutions, EditLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
