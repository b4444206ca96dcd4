#pragma once
// The items of a list box or combo box: texts with a value each, kept in the order they were put or
// in a case-insensitive order that no locale changes, and found by prefix or whole text.

#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace win::controls {

class ListItems {
public:
    struct Item {
        std::u16string text;
        std::uintptr_t data = 0;
    };

    int Count() const { return static_cast<int>(order_.size()); }
    bool Valid(int index) const { return index >= 0 && index < Count(); }
    const Item& At(int index) const { return slots_[order_[static_cast<std::size_t>(index)]]; }
    void SetData(int index, std::uintptr_t data) { slots_[order_[static_cast<std::size_t>(index)]].data = data; }

    // Where a text goes in sorted order: after every item that sorts equal to it, so equal texts
    // keep the order they came in.
    int SortedPosition(std::u16string_view text) const;
    // At `index`, or at the end for -1. Returns the index, or -1 when `index` is beyond the end.
    int Insert(int index, std::u16string text, std::uintptr_t data = 0);
    void Erase(int index);
    void Clear();

    // The first item after `after` (-1: from the top), going round past the end, whose text starts
    // with `prefix` or equals `text`, without regard to case; -1 when none does.
    int FindPrefix(int after, std::u16string_view prefix) const;
    int FindExact(int after, std::u16string_view text) const;

private:
    template <class Match>
    int FindFrom(int after, Match match) const;

    // The items stay where they were put; the order is a list of their slots, so putting one in
    // the middle of thousands moves plain numbers rather than texts.
    std::vector<Item> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint32_t> order_;
};

} // namespace win::controls
