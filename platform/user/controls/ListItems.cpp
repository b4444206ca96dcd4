// The items of list boxes and combo boxes.

#include "platform/user/controls/ListItems.h"

#include "platform/base/Utf16.h"

#include <algorithm>

namespace win::controls {

// Binary search, so the list must already be in this order. It finds the first item whose text
// sorts after `text`: "b" among "a", "B", "c" gives 2.
int ListItems::SortedPosition(std::u16string_view text) const
{
    auto at = std::upper_bound(order_.begin(), order_.end(), text, [this](std::u16string_view value, std::uint32_t slot) {
        return CompareNoCase(value, slots_[slot].text) < 0;
    });
    return static_cast<int>(at - order_.begin());
}

int ListItems::Insert(int index, std::u16string text, std::uintptr_t data)
{
    if (index == -1)
        index = Count();
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count())
        return -1;
    std::uint32_t slot;
    // A slot given up by Erase is used again before the vector grows.
    if (freeSlots_.empty()) {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back(Item{std::move(text), data});
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[slot] = Item{std::move(text), data};
    }
    order_.insert(order_.begin() + index, slot);
    return index;
}

void ListItems::Erase(int index)
{
    // The index is not checked here, so callers must pass a valid one.
    std::uint32_t slot = order_[static_cast<std::size_t>(index)];
    // The slot is emptied rather than removed, because removal would shift the slots that order_
    // refers to.
    slots_[slot] = Item{};
    freeSlots_.push_back(slot);
    order_.erase(order_.begin() + index);
}

void ListItems::Clear()
{
    slots_.clear();
    freeSlots_.clear();
    order_.clear();
}

template <class Match>
int ListItems::FindFrom(int after, Match match) const
{
    int count = Count();
    if (count == 0)
        return -1;
    // With five items and `after` 2 the search visits 3, 4, 0, 1 and last 2 itself, so a lone
    // match is found again.
    int start = after < 0 || after >= count ? 0 : after + 1;
    for (int step = 0; step < count; ++step) {
        int index = (start + step) % count;
        if (match(std::u16string_view(At(index).text)))
            return index;
    }
    return -1;
}

int ListItems::FindPrefix(int after, std::u16string_view prefix) const
{
    return FindFrom(after, [prefix](std::u16string_view text) {
        return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
    });
}

int ListItems::FindExact(int after, std::u16string_view text) const
{
    return FindFrom(after, [text](std::u16string_view candidate) { return EqualsNoCase(candidate, text); });
}

} // namespace win::controls
