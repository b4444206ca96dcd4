/*
 * Keeps the newest lines of a conversation in a vector, oldest first, with a scroll offset counted
 * from the newest line and the two ends of a selection. Append is where they meet: it adds a line,
 * may trim a block from the front and then corrects the offset, while Trim corrects the selection.
 * Copying and word lookup work on text stripped of control codes, as the stored character
 * positions do.
 */
#include "src/ui/LineStore.h"

#include "src/core/ControlCodes.h"

#include <algorithm>

namespace quillon {

namespace {

constexpr std::size_t CopyReserve = 8192;

} // namespace

bool IsWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void LineStore::Append(std::u16string_view text)
{
    // Room for one line over the limit is taken once, because the store holds 101 lines for a
    // moment before Trim cuts it to 91.
    if (lines.capacity() == 0)
        lines.reserve(MaxViewLines + 1);
    lines.emplace_back(text);
    if (Count() > MaxViewLines)
        Trim();
    // Offset zero follows the newest line. Another offset grows with the append and needs no
    // change for a trim, since it is counted from the end; only a reader whose lines were dropped
    // is limited to the oldest one left.
    if (scrollOffset != 0)
        ++scrollOffset;
    scrollOffset = std::clamp(scrollOffset, 0, std::max(Count() - 1, 0));
}

void LineStore::Trim()
{
    lines.erase(lines.begin(), lines.begin() + ViewTrimCount);
    // The stored indices name lines, not places: they move down with their lines. A selection
    // whose lines are gone ends, and so no index ever points past the store.
    auto shift = [](TextPosition& position) {
        if (position.line >= 0)
            position.line -= ViewTrimCount;
    };
    shift(selStart);
    shift(selEnd);
    if (selStart.line < 0 || selEnd.line < 0) {
        selValid = false;
        selStart = selEnd = NoTextPosition;
    }
}

void LineStore::Clear()
{
    lines.clear();
    scrollOffset = 0;
    selValid = false;
    selStart = selEnd = NoTextPosition;
}

void LineStore::InvalidateHeights()
{
    for (ViewLine& line : lines)
        line.height = 0;
}

bool LineStore::ScrollToPosition(int position)
{
    // With 50 lines, position 39 gives offset 10. Positions in the extra range past the newest
    // line come out negative and end as 0.
    int offset = std::clamp(Count() - position - 1, 0, std::max(Count() - 1, 0));
    if (offset == scrollOffset)
        return false;
    scrollOffset = offset;
    return true;
}

void LineStore::StartSel(TextPosition at)
{
    selStart = selEnd = at;
    selValid = true;
}

void LineStore::MoveSel(TextPosition to)
{
    if (selValid)
        selEnd = to;
}

LineStore::GestureEnd LineStore::EndSel()
{
    if (!selValid)
        return GestureEnd::None;
    // Only the gesture ends here; both ends stay for SelectedText and GetSelectedWord.
    selValid = false;
    return selStart == selEnd ? GestureEnd::Tap : GestureEnd::Drag;
}

std::pair<TextPosition, TextPosition> LineStore::OrderedSelection() const
{
    return selEnd < selStart ? std::pair{selEnd, selStart} : std::pair{selStart, selEnd};
}

std::u16string LineStore::SelectedText() const
{
    auto [from, to] = OrderedSelection();
    std::u16string text;
    text.reserve(CopyReserve);
    for (int index = std::max(from.line, 0); index <= to.line && index < Count(); ++index) {
        std::u16string plain = StrippedText(index);
        std::size_t first = index == from.line ? std::min<std::size_t>(std::max(from.character, 0), plain.size()) : 0;
        std::size_t last = index == to.line ? std::min<std::size_t>(std::max(to.character, 0), plain.size()) : plain.size();
        if (index != from.line)
            text += u"\r\n";
        if (first < last)
            text.append(plain, first, last - first);
    }
    return text;
}

std::u16string LineStore::StrippedText(int line) const
{
    if (line < 0 || line >= Count())
        return {};
    return StripAttributes(Line(line).Text());
}

std::u16string LineStore::GetWordAt(int line, int character) const
{
    std::u16string plain = StrippedText(line);
    if (character < 0 || static_cast<std::size_t>(character) >= plain.size())
        return {};
    auto at = static_cast<std::size_t>(character);
    std::size_t start = at;
    // From a blank this still walks back over the word before it: in "hi there", index 2 gives
    // "hi".
    while (start > 0 && !IsWhiteSpace(plain[start - 1]))
        --start;
    std::size_t end = at;
    while (end < plain.size() && !IsWhiteSpace(plain[end]))
        ++end;
    return plain.substr(start, end - start);
}

} // namespace quillon
