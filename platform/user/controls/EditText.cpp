// The text, selection and undo of a single-line edit control.

#include "platform/user/controls/EditText.h"

#include "platform/base/Utf16.h"

#include <algorithm>
#include <utility>

namespace win::controls {

namespace {

// Carries out the edits of a one-line text field on a UTF-16 string held together with an anchor
// and a caret. Typing, pasting, replacing and deleting all come down to one start-to-end
// replacement in ReplaceRange, which shapes the new text, cuts it to the limit and the width,
// saves the undo state and leaves the caret after the insertion. Caret movement goes through
// Collapse, which also ends the current undo run and drops a waiting high surrogate. Positions
// from callers pass through Boundary, so they land inside the text and not between the halves of a
// pair.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x3000; }

// Upper-casing has no table of its own: a character is upper-cased when some capital folds to it.
char16_t ToUpper(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - (u'a' - u'A'));
    if (c < 0x80)
        return c;
    // The folded ranges lie below U+0530; everything else has no case here.
    if (c < 0x0530) {
        for (char16_t capital = 0xC0; capital < 0x0530; ++capital) {
            // Skipping c itself lets the scan go on to a capital that lies above its small letter,
            // as U+0178 lies above U+00FF.
            if (capital != c && FoldCase(capital) == c)
                return capital;
        }
    }
    return c;
}

} // namespace

std::u16string_view EditText::Selected() const
{
    return std::u16string_view(text_).substr(static_cast<std::size_t>(SelectionStart()),
                                             static_cast<std::size_t>(SelectionEnd() - SelectionStart()));
}

int EditText::Boundary(int position) const
{
    position = std::clamp(position, 0, Length());
    // Only a low half that directly follows a high half moves the position back. An unpaired
    // surrogate counts as a character of its own, so the caret can stand on either side of it.
    if (position > 0 && position < Length() && IsLowSurrogate(text_[static_cast<std::size_t>(position)])
        && IsHighSurrogate(text_[static_cast<std::size_t>(position - 1)]))
        return position - 1;
    return position;
}

int EditText::NextCharacter(int position) const
{
    position = Boundary(position);
    if (position >= Length())
        return Length();
    bool pair = IsHighSurrogate(text_[static_cast<std::size_t>(position)]) && position + 1 < Length()
                && IsLowSurrogate(text_[static_cast<std::size_t>(position + 1)]);
    return position + (pair ? 2 : 1);
}

int EditText::PreviousCharacter(int position) const
{
    position = Boundary(position);
    // The unit before the position may be the low half of a pair, so Boundary steps back once
    // more. With one letter and then a pair (length 3), position 3 gives Boundary(2), which is 1.
    return position <= 0 ? 0 : Boundary(position - 1);
}

int EditText::NextWord(int position) const
{
    auto at = [&](int p) { return text_[static_cast<std::size_t>(p)]; };
    int p = Boundary(position);
    // Skips the rest of the current word and then the blanks after it, so the result is the start
    // of the next word or the end of the text. In "ab  cd", position 0 runs to 2 and then to 4.
    while (p < Length() && !IsBlank(at(p)))
        ++p;
    while (p < Length() && IsBlank(at(p)))
        ++p;
    return Boundary(p);
}

int EditText::PreviousWord(int position) const
{
    auto at = [&](int p) { return text_[static_cast<std::size_t>(p)]; };
    int p = Boundary(position);
    // The mirror image of NextWord: blanks first, then the word before them. In "ab  cd", position
    // 6 gives 4, and position 4 gives 0.
    while (p > 0 && IsBlank(at(p - 1)))
        --p;
    while (p > 0 && !IsBlank(at(p - 1)))
        --p;
    return p;
}

std::u16string EditText::Shape(std::u16string_view text) const
{
    std::u16string shaped(text);
    // Lower case wins when both case rules are set. The mapping is unit for unit, so the length
    // that ReplaceRange measures against the limit is the same before and after.
    if (rules_.lowerCase) {
        for (char16_t& c : shaped)
            c = FoldCase(c);
    } else if (rules_.upperCase) {
        for (char16_t& c : shaped)
            c = ToUpper(c);
    }
    return shaped;
}

void EditText::SetText(std::u16string_view text)
{
    text_ = Shape(text);
    anchor_ = caret_ = 0;
    pendingHigh_ = 0;
    EmptyUndo();
}

void EditText::Remember(Run run)
{
    // An edit continues a run only when it is of the same kind and starts where the last one left
    // the caret. Typing "abc" into an empty text saves the empty text at "a" and keeps it for "b"
    // and "c", so one Undo removes all three.
    bool continuing = run != Run::None && run == run_ && caret_ == runCaret_ && !HasSelection();
    if (continuing && canUndo_)
        return;
    // The copy is taken from the live members, so this has to run before ReplaceRange changes the
    // text.
    undoText_ = text_;
    undoAnchor_ = anchor_;
    undoCaret_ = caret_;
    canUndo_ = true;
}

EditText::Outcome EditText::ReplaceRange(int start, int end, std::u16string_view text, Undoable undoable, Run run)
{
    Outcome outcome;
    std::u16string insert = Shape(text);
    // What stays of the old text counts against the limit. With 10 units, a range of 3 to 5 and a
    // limit of 12, 8 are kept and there is room for 4; a text already over the limit leaves room
    // for 0.
    auto kept = static_cast<std::size_t>(Length() - (end - start));
    std::size_t room = limit_ > static_cast<int>(kept) ? static_cast<std::size_t>(limit_) - kept : 0;
    auto cutTo = [&](std::size_t units) {
        insert.resize(units);
        // A cut may fall inside a pair. The high half left at the end is dropped too, so the
        // insertion can end up one unit shorter than asked.
        if (!insert.empty() && IsHighSurrogate(insert.back()))
            insert.pop_back();
        outcome.cut = true;
    };
    if (insert.size() > room)
        cutTo(room);

    auto candidate = [&](std::size_t units) {
        std::u16string result = text_;
        result.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert, 0, units);
        return result;
    };
    // Only insertions are measured: taking text away is always allowed, even from a text the
    // program set wider than the control.
    if (fits_ && !insert.empty() && !fits_(candidate(insert.size()))) {
        // The longest leading part that fits; the extent only grows with more text.
        std::size_t fitting = 0;
        std::size_t low = 1;
        std::size_t high = insert.size();
        // Binary search over the length. If 3 of 5 units fit, 3 is tried and accepted, then 4 is
        // refused, which makes high 3 and ends the loop with fitting at 3. If not even one unit
        // fits, fitting stays 0.
        while (low <= high) {
            std::size_t middle = low + (high - low) / 2;
            if (fits_(candidate(middle))) {
                fitting = middle;
                low = middle + 1;
            } else {
                high = middle - 1;
            }
        }
        cutTo(fitting);
    }

    // Nothing goes in and nothing comes out, so the undo state and the run stay as they were. The
    // outcome can still report a cut.
    if (insert.empty() && start == end)
        return outcome;
    if (undoable == Undoable::Yes)
        Remember(run);
    else
        EmptyUndo();
    text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), insert);
    anchor_ = caret_ = start + static_cast<int>(insert.size());
    // Set after Remember, which compares the new edit with the previous run and its caret.
    run_ = run;
    runCaret_ = caret_;
    outcome.changed = true;
    return outcome;
}

EditText::Outcome EditText::Type(char16_t unit)
{
    char16_t typed[2] = {unit, 0};
    std::size_t count = 1;
    if (IsHighSurrogate(unit)) {
        pendingHigh_ = unit;
        return {};
    }
    if (IsLowSurrogate(unit)) {
        if (!pendingHigh_)
            return {};
        // Taking the high half also clears it, so a second low half on its own is ignored.
        typed[0] = std::exchange(pendingHigh_, 0);
        typed[1] = unit;
        count = 2;
    } else {
        // Any other unit abandons a waiting high half. Control characters such as Backspace (0x08)
        // also arrive as typed units and are not text.
        pendingHigh_ = 0;
        if (unit < 0x20 || unit == 0x7F)
            return {};
    }
    if (rules_.digitsOnly && !IsDigit(typed[0]))
        return {};
    return ReplaceRange(SelectionStart(), SelectionEnd(), std::u16string_view(typed, count), Undoable::Yes,
                        Run::Typing);
}

EditText::Outcome EditText::Replace(std::u16string_view text, Source source, Undoable undoable)
{
    // A single character that is not a digit refuses the whole text, and the selection stays as it
    // is.
    if (source == Source::Person && rules_.digitsOnly && !std::all_of(text.begin(), text.end(), IsDigit))
        return {};
    return ReplaceRange(SelectionStart(), SelectionEnd(), text, undoable, Run::None);
}

EditText::Outcome EditText::Paste(std::u16string_view text)
{
    // "12\n34" pastes as "12". Text that begins with a line break becomes empty and leaves the
    // selection alone.
    std::size_t lineBreak = text.find_first_of(u"\r\n");
    if (lineBreak != std::u16string_view::npos)
        text = text.substr(0, lineBreak);
    if (text.empty())
        return {};
    return Replace(text, Source::Person, Undoable::Yes);
}

EditText::Outcome EditText::DeleteBackward()
{
    if (HasSelection())
        return DeleteSelection();
    if (caret_ == 0)
        return {};
    return ReplaceRange(PreviousCharacter(caret_), caret_, {}, Undoable::Yes, Run::Deleting);
}

EditText::Outcome EditText::DeleteForward()
{
    if (HasSelection())
        return DeleteSelection();
    if (caret_ >= Length())
        return {};
    return ReplaceRange(caret_, NextCharacter(caret_), {}, Undoable::Yes, Run::Deleting);
}

EditText::Outcome EditText::DeleteSelection()
{
    if (!HasSelection())
        return {};
    return ReplaceRange(SelectionStart(), SelectionEnd(), {}, Undoable::Yes, Run::None);
}

void EditText::Collapse(int position)
{
    anchor_ = caret_ = Boundary(position);
    run_ = Run::None;
    pendingHigh_ = 0;
}

void EditText::Move(Motion motion, bool extend)
{
    // Only the character motions collapse a selection to its edge without stepping further. The
    // word motions, Home and End start from the caret and drop the selection in PlaceCaret.
    if (!extend && HasSelection() && (motion == Motion::CharLeft || motion == Motion::CharRight)) {
        Collapse(motion == Motion::CharLeft ? SelectionStart() : SelectionEnd());
        return;
    }
    int target = caret_;
    switch (motion) {
    case Motion::CharLeft: target = PreviousCharacter(caret_); break;
    case Motion::CharRight: target = NextCharacter(caret_); break;
    case Motion::WordLeft: target = PreviousWord(caret_); break;
    case Motion::WordRight: target = NextWord(caret_); break;
    case Motion::Home: target = 0; break;
    case Motion::End: target = Length(); break;
    }
    PlaceCaret(target, extend);
}

void EditText::PlaceCaret(int position, bool extend)
{
    // Saved first because Collapse moves the anchor along with the caret.
    int anchor = anchor_;
    Collapse(position);
    if (extend)
        anchor_ = anchor;
}

void EditText::Select(int start, int end)
{
    if (start < 0) {
        Collapse(caret_);
        return;
    }
    if (end < 0)
        end = Length();
    Collapse(end);
    anchor_ = Boundary(start);
}

void EditText::SelectWordAt(int position)
{
    position = Boundary(position);
    if (Length() == 0) {
        Collapse(0);
        return;
    }
    // At the end of the text the last unit decides which kind of run is meant. In "ab  cd",
    // position 3 selects the blanks from 2 to 4, and position 6 probes 5 and selects 4 to 6.
    int probe = position < Length() ? position : position - 1;
    bool blank = IsBlank(text_[static_cast<std::size_t>(probe)]);
    auto same = [&](int p) { return IsBlank(text_[static_cast<std::size_t>(p)]) == blank; };
    int start = probe;
    while (start > 0 && same(start - 1))
        --start;
    int end = probe;
    while (end < Length() && same(end))
        ++end;
    Collapse(end);
    anchor_ = Boundary(start);
}

bool EditText::Undo()
{
    if (!canUndo_)
        return false;
    // Swapping keeps the present state as the next one to restore, which is why canUndo_ stays
    // true. The run ends here so that later typing saves a fresh state.
    std::swap(text_, undoText_);
    std::swap(anchor_, undoAnchor_);
    std::swap(caret_, undoCaret_);
    run_ = Run::None;
    pendingHigh_ = 0;
    return true;
}

void EditText::EmptyUndo()
{
    canUndo_ = false;
    undoText_.clear();
    undoAnchor_ = undoCaret_ = 0;
    run_ = Run::None;
}

} // namespace win::controls
