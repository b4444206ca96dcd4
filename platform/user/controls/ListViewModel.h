#pragma once
// What a report list view holds, apart from any window: its columns, and its items with their
// texts, values and states, kept in the order they were put or sorted by label in a case-insensitive
// order that no locale changes. The selection is counted as it changes and the focused item is
// remembered, so neither is ever recounted by walking the items.

#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win::controls {

class ListViewModel {
public:
    enum class Order { AsInserted, Ascending, Descending };

    struct Column {
        std::u16string text;
        int width = 0;
        int format = 0;
        // Which text of an item the column shows: 0 is the label.
        int subItem = 0;
    };

    struct Item {
        // The label first, then the sub-items' texts; missing ones are empty.
        std::vector<std::u16string> texts;
        std::intptr_t param = 0;
        UINT state = 0;
    };

    // The states the model keeps count of: selection and focus.
    static constexpr UINT Selected = 0x0002;
    static constexpr UINT Focused = 0x0001;

    void SetOrder(Order order) { sortOrder_ = order; }
    Order GetOrder() const { return sortOrder_; }

    // Columns.
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    bool ValidColumn(int index) const { return index >= 0 && index < ColumnCount(); }
    const Column& ColumnAt(int index) const { return columns_[static_cast<std::size_t>(index)]; }
    Column& ColumnAt(int index) { return columns_[static_cast<std::size_t>(index)]; }
    // At `index` (beyond the end: at the end); returns where it went.
    int InsertColumn(int index, Column column);
    // The texts of the column's sub-item go with it, and later sub-items move down one number.
    // The labels stay, as they belong to the items.
    bool DeleteColumn(int index);
    // The sum of the columns' widths.
    int TotalWidth() const;

    // Items.
    int Count() const { return static_cast<int>(order_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    const Item& At(int index) const { return slots_[order_[static_cast<std::size_t>(index)]]; }
    std::u16string_view Text(int index, int subItem) const;
    UINT State(int index) const { return At(index).state; }

    // Where a label goes in sorted order: after every item that sorts equal to it, so equal labels
    // keep the order they came in.
    int SortedPosition(std::u16string_view label) const;
    // At `index` (beyond the end: at the end), or where the label sorts when the items are sorted.
    // Returns the index, or -1 for a negative index in an unsorted list.
    int Insert(int index, std::u16string label, std::intptr_t param, UINT state);
    void Erase(int index);
    void Clear();

    // Sets sub-item 0 too; the item does not move (see Resort).
    void SetText(int index, int subItem, std::u16string text);
    void SetParam(int index, std::intptr_t param) { Slot(index).param = param; }
    // Changes the bits of `mask` to those of `state`; returns the state before. Focusing an item
    // takes the focus from the one that had it.
    UINT SetState(int index, UINT state, UINT mask);

    // Moves an item whose label changed to where it now sorts; returns its new index.
    int Resort(int index);

    int SelectedCount() const { return selectedCount_; }
    // The focused item, or -1.
    int FocusedItem() const { return focused_; }

    // The first item after `start` (-1: from the top) that has every state of `states` (0: any).
    int Next(int start, UINT states) const;
    // The first item after `start` whose value is `param`, or whose label equals `text` (or starts
    // with it), without regard to case; with `wrap` the search goes round past the end. -1: none.
    int FindParam(int start, std::intptr_t param, bool wrap) const;
    int FindText(int start, std::u16string_view text, bool partial, bool wrap) const;

    // How an index someone keeps moves when the items move: -1 when its item was erased.
    static int AfterInsert(int kept, int inserted) { return kept >= inserted ? kept + 1 : kept; }
    static int AfterErase(int kept, int erased);
    static int AfterMove(int kept, int from, int to);

private:
    Item& Slot(int index) { return slots_[order_[static_cast<std::size_t>(index)]]; }
    int Compare(std::u16string_view a, std::u16string_view b) const;
    template <class Match>
    int FindFrom(int start, bool wrap, Match match) const;

    Order sortOrder_ = Order::AsInserted;
    std::vector<Column> columns_;
    // Items live in slots that never move while the list is reordered; `order_` lists the slots in
    // display order, so an insertion in the middle moves four bytes per item after it.
    std::vector<Item> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint32_t> order_;
    int selectedCount_ = 0;
    int focused_ = -1;
};

} // namespace win::controls
