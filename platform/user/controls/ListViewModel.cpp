// The columns and items of a report list view.

#include "platform/user/controls/ListViewModel.h"

#include "platform/base/Utf16.h"

#include <algorithm>
#include <cassert>

namespace win::controls {

// Display positions go through order_ to slots, so inserting, erasing and resorting shift slot
// numbers while the items stay put. Each of these also passes focused_ through the matching After
// function, and SetState keeps the selection count in step as bits flip. In a sorted list, Insert
// and Resort both find their place by binary search, which needs order_ to be sorted already.
// SetOrder rearranges nothing, and a label changed with SetText stays where it was until Resort is
// called. Indices are checked by assertion at most, so callers test them with Valid first.
int ListViewModel::InsertColumn(int index, Column column)
{
    index = std::clamp(index, 0, ColumnCount());
    columns_.insert(columns_.begin() + index, std::move(column));
    return index;
}

bool ListViewModel::DeleteColumn(int index)
{
    if (!ValidColumn(index))
        return false;
    // Read before the erase, as the column that holds it is about to go.
    int subItem = ColumnAt(index).subItem;
    columns_.erase(columns_.begin() + index);
    if (subItem <= 0)
        return true;
    // Numbers and texts must shift together. Deleting sub-item 2 turns a column showing 3 into one
    // showing 2, and an item's texts a, b, c, d into a, b, d.
    for (Column& column : columns_) {
        if (column.subItem > subItem)
            --column.subItem;
    }
    for (std::uint32_t slot : order_) {
        auto& texts = slots_[slot].texts;
        // An item whose texts stop short of this sub-item has nothing to remove.
        if (static_cast<int>(texts.size()) > subItem)
            texts.erase(texts.begin() + subItem);
    }
    return true;
}

int ListViewModel::TotalWidth() const
{
    int total = 0;
    for (const Column& column : columns_)
        total += column.width;
    return total;
}

// The view points into the item's own string, so it must not be kept across a change to that text
// or to the items. The index is not checked here.
std::u16string_view ListViewModel::Text(int index, int subItem) const
{
    const auto& texts = At(index).texts;
    if (subItem < 0 || subItem >= static_cast<int>(texts.size()))
        return {};
    return texts[static_cast<std::size_t>(subItem)];
}

// Descending order flips the sign, while equal labels still compare as 0.
int ListViewModel::Compare(std::u16string_view a, std::u16string_view b) const
{
    int result = CompareNoCase(a, b);
    return sortOrder_ == Order::Descending ? -result : result;
}

int ListViewModel::SortedPosition(std::u16string_view label) const
{
    // Finds the first label that sorts after the new one: "B" among a, b, b, c goes to 3, behind
    // both equals.
    auto at = std::upper_bound(order_.begin(), order_.end(), label, [this](std::u16string_view text, std::uint32_t slot) {
        return Compare(text, slots_[slot].texts.front()) < 0;
    });
    return static_cast<int>(at - order_.begin());
}

int ListViewModel::Insert(int index, std::u16string label, std::intptr_t param, UINT state)
{
    // A sorted list ignores the index it is given, even a negative one.
    if (sortOrder_ != Order::AsInserted)
        index = SortedPosition(label);
    else if (index < 0)
        return -1;
    index = std::min(index, Count());

    std::uint32_t slot;
    // Slots left by erased items are used up before the vector grows.
    if (freeSlots_.empty()) {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    }
    Item& item = slots_[slot];
    // An item has at least its label from here on; SortedPosition, Resort and FindText call
    // texts.front() and rely on that.
    item.texts.assign(1, std::move(label));
    item.param = param;
    // Starts at zero so that SetState below sees the bits turn on and counts them.
    item.state = 0;
    order_.insert(order_.begin() + index, slot);
    // Must come before SetState, which clears the focus bit through focused_: with item 2 focused,
    // an insertion at 1 makes it 3.
    focused_ = AfterInsert(focused_, index);
    SetState(index, state, Selected | Focused);
    return index;
}

void ListViewModel::Erase(int index)
{
    assert(Valid(index));
    Item& item = Slot(index);
    // The count is corrected while the item's state can still be read.
    if (item.state & Selected)
        --selectedCount_;
    item = Item{};
    // The slot number is taken from order_ before its entry is erased.
    freeSlots_.push_back(order_[static_cast<std::size_t>(index)]);
    order_.erase(order_.begin() + index);
    focused_ = AfterErase(focused_, index);
}

// Columns and the sort order stay as they are.
void ListViewModel::Clear()
{
    slots_.clear();
    freeSlots_.clear();
    order_.clear();
    selectedCount_ = 0;
    focused_ = -1;
}

void ListViewModel::SetText(int index, int subItem, std::u16string text)
{
    assert(Valid(index) && subItem >= 0);
    auto& texts = Slot(index).texts;
    // Sub-items skipped over are filled in as empty texts.
    if (static_cast<int>(texts.size()) <= subItem)
        texts.resize(static_cast<std::size_t>(subItem) + 1);
    texts[static_cast<std::size_t>(subItem)] = std::move(text);
}

UINT ListViewModel::SetState(int index, UINT state, UINT mask)
{
    assert(Valid(index));
    Item& item = Slot(index);
    UINT before = item.state;
    // Bits outside the mask survive: state 1 with new bits 2 and mask 2 becomes 3.
    UINT after = (before & ~mask) | (state & mask);
    // The previous holder loses its bit here, so no two items carry the focus at once.
    if ((after & Focused) && !(before & Focused)) {
        if (focused_ >= 0 && focused_ != index)
            Slot(focused_).state &= ~Focused;
        focused_ = index;
    } else if (!(after & Focused) && (before & Focused)) {
        focused_ = -1;
    }
    // Counts only a real change, so selecting a selected item again adds nothing.
    if ((after & Selected) != (before & Selected))
        selectedCount_ += (after & Selected) ? 1 : -1;
    item.state = after;
    return before;
}

int ListViewModel::Resort(int index)
{
    assert(Valid(index));
    if (sortOrder_ == Order::AsInserted)
        return index;
    std::uint32_t slot = order_[static_cast<std::size_t>(index)];
    // The item is taken out first, so the search runs over labels that are in order and yields the
    // position to insert at directly.
    order_.erase(order_.begin() + index);
    int to = SortedPosition(slots_[slot].texts.front());
    order_.insert(order_.begin() + to, slot);
    focused_ = AfterMove(focused_, index, to);
    return to;
}

int ListViewModel::Next(int start, UINT states) const
{
    // Asked for the focus alone, the answer comes from focused_ without a walk.
    if (states == Focused)
        return focused_ > start ? focused_ : -1;
    if ((states & Selected) && selectedCount_ == 0)
        return -1;
    for (int i = std::max(start + 1, 0); i < Count(); ++i) {
        if ((At(i).state & states) == states)
            return i;
    }
    return -1;
}

// Starts just after `start` and, when wrapping, looks at `start` itself last: from 2 among five
// items it tries 3, 4, 0, 1, 2. The limit in the second loop covers a start beyond the end.
template <class Match>
int ListViewModel::FindFrom(int start, bool wrap, Match match) const
{
    int first = std::max(start + 1, 0);
    for (int i = first; i < Count(); ++i) {
        if (match(At(i)))
            return i;
    }
    if (wrap) {
        for (int i = 0; i < std::min(first, Count()); ++i) {
            if (match(At(i)))
                return i;
        }
    }
    return -1;
}

int ListViewModel::FindParam(int start, std::intptr_t param, bool wrap) const
{
    return FindFrom(start, wrap, [param](const Item& item) { return item.param == param; });
}

int ListViewModel::FindText(int start, std::u16string_view text, bool partial, bool wrap) const
{
    return FindFrom(start, wrap, [&](const Item& item) {
        std::u16string_view label = item.texts.front();
        if (partial)
            return label.size() >= text.size() && EqualsNoCase(label.substr(0, text.size()), text);
        return EqualsNoCase(label, text);
    });
}

// After erasing 2, a kept 5 becomes 4, 2 becomes -1 and 1 stays. A kept -1 stays too.
int ListViewModel::AfterErase(int kept, int erased)
{
    if (kept == erased)
        return -1;
    return kept > erased ? kept - 1 : kept;
}

// Moving 1 to 3 turns 2 into 1 and 3 into 2; moving 3 to 1 turns 1 into 2 and 2 into 3. Indices
// outside the span stay.
int ListViewModel::AfterMove(int kept, int from, int to)
{
    if (kept < 0)
        return kept;
    if (kept == from)
        return to;
    if (from < kept && kept <= to)
        return kept - 1;
    if (to <= kept && kept < from)
        return kept + 1;
    return kept;
}

} // namespace win::controls
