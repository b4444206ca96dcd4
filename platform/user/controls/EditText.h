#pragma once
// The text of a single-line edit control without the window: the characters, the selection, what
// typing, pasting and deleting do to them under the control's rules (limit, digits only, case,
// what fits), and one level of undo. Positions are UTF-16 units; a surrogate pair is never split
// by the selection, by moving or by deleting.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace win::controls {

class EditText {
public:
    static constexpr int DefaultLimit = 30000;

    // Rules for what the person puts in; text set by the program only follows the case rule.
    struct Rules {
        bool digitsOnly = false;
        bool lowerCase = false;
        bool upperCase = false;
    };

    // Where an insertion comes from: the person's typing and pasting obey every rule, the program's
    // EM_REPLACESEL all but the digits-only one.
    enum class Source { Person, Program };
    enum class Undoable { No, Yes };

    enum class Motion { CharLeft, CharRight, WordLeft, WordRight, Home, End };

    // What an edit did: whether the text changed, and whether the limit (or the width) cut or
    // refused some of what was put in.
    struct Outcome {
        bool changed = false;
        bool cut = false;
    };

    const std::u16string& Text() const { return text_; }
    int Length() const { return static_cast<int>(text_.size()); }
    // The selection runs from the anchor (where it began) to the caret (where it ends, and where
    // the caret is drawn).
    int Anchor() const { return anchor_; }
    int Caret() const { return caret_; }
    int SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    int SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    bool HasSelection() const { return anchor_ != caret_; }
    std::u16string_view Selected() const;

    void SetRules(Rules rules) { rules_ = rules; }
    int Limit() const { return limit_; }
    // Text already longer stays as it is; only what comes in later is cut.
    void SetLimit(int limit) { limit_ = limit < 0 ? 0 : limit; }
    // Asked with a candidate text before an insertion is accepted (a control that does not scroll
    // refuses what would not fit); unset means everything fits.
    void SetFits(std::function<bool(std::u16string_view)> fits) { fits_ = std::move(fits); }

    // Replaces everything; the limit does not apply, the undo is emptied, the caret goes to the start.
    void SetText(std::u16string_view text);

    // One typed unit. A high surrogate waits for its low half, so the pair goes in whole or not at all.
    Outcome Type(char16_t unit);
    // Replaces the selection; the caret ends after what went in.
    Outcome Replace(std::u16string_view text, Source source, Undoable undoable);
    // Clipboard text: only what comes before the first line break.
    Outcome Paste(std::u16string_view text);
    // Backspace and Delete: the selection when there is one, otherwise one character.
    Outcome DeleteBackward();
    Outcome DeleteForward();
    // WM_CLEAR and the second half of WM_CUT.
    Outcome DeleteSelection();

    // The caret moves; `extend` keeps the anchor (Shift held). Without it a selection collapses to
    // the side the motion goes to.
    void Move(Motion motion, bool extend);
    // EM_SETSEL: -1 as start removes the selection, -1 as end means the end of the text, anything
    // beyond the text is its end. The caret goes to `end`.
    void Select(int start, int end);
    void SelectAll() { Select(0, -1); }
    // The word (or the run of blanks) around a position, as a double tap selects it.
    void SelectWordAt(int position);
    // Places the caret, or with `extend` moves only the caret end of the selection.
    void PlaceCaret(int position, bool extend);

    bool CanUndo() const { return canUndo_; }
    // Puts back the text before the last undoable change; undoing again redoes it.
    bool Undo();
    void EmptyUndo();

    // The nearest position at or before `position` that does not split a surrogate pair.
    int Boundary(int position) const;
    int NextCharacter(int position) const;
    int PreviousCharacter(int position) const;
    int NextWord(int position) const;
    int PreviousWord(int position) const;

private:
    enum class Run { None, Typing, Deleting };

    Outcome ReplaceRange(int start, int end, std::u16string_view text, Undoable undoable, Run run);
    std::u16string Shape(std::u16string_view text) const;
    void Remember(Run run);
    void Collapse(int position);

    std::u16string text_;
    int anchor_ = 0;
    int caret_ = 0;
    int limit_ = DefaultLimit;
    Rules rules_;
    std::function<bool(std::u16string_view)> fits_;
    char16_t pendingHigh_ = 0;

    // One level of undo: the text and selection before the last undoable change. A run of typing
    // (or of deleting) is one change, as a person thinks of it.
    bool canUndo_ = false;
    std::u16string undoText_;
    int undoAnchor_ = 0;
    int undoCaret_ = 0;
    Run run_ = Run::None;
    int runCaret_ = -1;
};

} // namespace win::controls
