#pragma once
// The ordered list that owns its entries, shared by the host list, the favourites and the event
// formats. Each entry keeps its address from the moment it is added until it is removed, so a
// pointer to an entry (the current host, a dialog row's item data) stays good while the list
// changes around it. Copies are deep. A const list hands out const entries only.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillon {

template <typename Entry>
class OwningList {
public:
    OwningList() = default;
    OwningList(const OwningList& other)
    {
        entries_.reserve(other.entries_.size());
        for (const auto& entry : other.entries_)
            entries_.push_back(std::make_unique<Entry>(*entry));
    }
    OwningList& operator=(const OwningList& other)
    {
        if (this != &other) {
            OwningList copy(other);
            entries_.swap(copy.entries_);
        }
        return *this;
    }
    // The source is left empty, not merely in some valid state: the host list relies on it.
    OwningList(OwningList&& other) noexcept : entries_(std::exchange(other.entries_, {})) {}
    OwningList& operator=(OwningList&& other) noexcept
    {
        entries_ = std::exchange(other.entries_, {});
        return *this;
    }
    ~OwningList() = default;

    std::size_t Count() const { return entries_.size(); }

    // Null when the index is out of range.
    Entry* GetEntry(std::size_t index) { return index < entries_.size() ? entries_[index].get() : nullptr; }
    const Entry* GetEntry(std::size_t index) const
    {
        return index < entries_.size() ? entries_[index].get() : nullptr;
    }

    // Appends a copy at the end and returns it.
    Entry& Append(const Entry& entry)
    {
        entries_.push_back(std::make_unique<Entry>(entry));
        return *entries_.back();
    }

    // Deletes the entry; false when it is not one of this list's (null included).
    bool Remove(const Entry* entry)
    {
        const std::optional<std::size_t> index = IndexOf(entry);
        if (!index)
            return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
        return true;
    }

    void Clear() { entries_.clear(); }

    // The position of one of this list's entries; nothing for any other pointer.
    std::optional<std::size_t> IndexOf(const Entry* entry) const
    {
        for (std::size_t index = 0; index < entries_.size(); ++index)
            if (entries_[index].get() == entry)
                return index;
        return std::nullopt;
    }

    // The first entry for which `match` holds, or null.
    template <typename Match>
    Entry* FindFirst(Match match)
    {
        return const_cast<Entry*>(std::as_const(*this).FindFirst(match));
    }
    template <typename Match>
    const Entry* FindFirst(Match match) const
    {
        for (const auto& entry : entries_)
            if (match(std::as_const(*entry)))
                return entry.get();
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<Entry>> entries_;
};

} // namespace quillon
