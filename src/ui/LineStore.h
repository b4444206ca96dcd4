#pragma once
// What a text view holds apart from its window: the last lines of the conversation, how far the
// reader has scrolled back, and the stylus selection over them. Pure bookkeeping: no drawing, no
// window.

#include "src/ui/ViewLine.h"

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

constexpr int MaxViewLines = 100;
// The store is trimmed in blocks, so that trimming does not happen on every append.
constexpr int ViewTrimCount = 10;
// The scroll bar's page, in lines, and how far its range reaches past the newest line.
constexpr int ViewScrollPage = 10;
constexpr int ViewScrollExtra = 8;

// A place in the stored text: a line index and a character index into that line's text with its
// control codes stripped. Ordered by line, then character.
struct TextPosition {
    int line = 0;
    int character = 0;

    auto operator<=>(const TextPosition&) const = default;
};

// Where nothing is: the anchor after its line was dropped or the lines cleared.
constexpr TextPosition NoTextPosition{-1, 0};

class LineStore {
public:
    // Appends a line. Past MaxViewLines the oldest ViewTrimCount lines go, and the selection follows
    // its lines (or ends when they went). A reader scrolled back keeps seeing the same lines.
    void Append(std::u16string_view text);
    void Clear();

    int Count() const { return static_cast<int>(lines.size()); }
    ViewLine& Line(int index) { return lines[static_cast<std::size_t>(index)]; }
    const ViewLine& Line(int index) const { return lines[static_cast<std::size_t>(index)]; }
    // Forgets every measured height (the width or the font changed).
    void InvalidateHeights();

    // How many of the newest lines are hidden below the bottom edge.
    int ScrollOffset() const { return scrollOffset; }
    // The scroll bar's position: the index of the line at the bottom edge.
    int ScrollPosition() const { return Count() - 1 - scrollOffset; }
    int ScrollMaximum() const { return Count() + ViewScrollExtra; }
    // Puts the line at `position` at the bottom edge (limited to the stored lines). Returns whether
    // the view moved.
    bool ScrollToPosition(int position);

    // The stylus selection: a gesture starts at a position, moves, and ends.
    bool Selecting() const { return selValid; }
    void StartSel(TextPosition at);
    void MoveSel(TextPosition to);
    enum class GestureEnd { None, Tap, Drag };
    // Ends the gesture: a tap when it ended where it began, a drag otherwise; None when no gesture
    // was going on. The anchor stays: it is the position of the last tap.
    GestureEnd EndSel();
    TextPosition Anchor() const { return selStart; }
    TextPosition MovingEnd() const { return selEnd; }
    // The selection from its earlier to its later end (the later one excluded).
    std::pair<TextPosition, TextPosition> OrderedSelection() const;
    // The selected characters without control codes, the lines joined by CR LF.
    std::u16string SelectedText() const;

    // The line's text without its control codes; empty for a line that does not exist.
    std::u16string StrippedText(int line) const;
    // The blank-delimited word around a position; empty on white space after white space, at or
    // past the end of the line, or on a line that does not exist.
    std::u16string GetWordAt(int line, int character) const;
    // The word at the anchor: the word of the last tap.
    std::u16string GetSelectedWord() const { return GetWordAt(selStart.line, selStart.character); }

private:
    void Trim();

    std::vector<ViewLine> lines;
    int scrollOffset = 0;
    bool selValid = false;
    TextPosition selStart;
    TextPosition selEnd;
};

// White space as the platform's character classification has it.
bool IsWhiteSpace(char16_t c);

} // namespace quillon
