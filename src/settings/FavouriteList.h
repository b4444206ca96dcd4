#pragma once
// The favourite channels, in insertion order.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct FavouriteChannel {
    // The channel name with its prefix character; matched exactly, case included.
    std::u16string Name;
    std::u16string Key;
    bool AutoJoinOnConnect = false;

    bool operator==(const FavouriteChannel&) const = default;
};

// Owns its entries; copies are deep. Entries are handed out for editing even when const.
class FavouriteList {
public:
    FavouriteList() = default;
    FavouriteList(const FavouriteList& other);
    FavouriteList& operator=(const FavouriteList& other);
    FavouriteList(FavouriteList&&) noexcept = default;
    FavouriteList& operator=(FavouriteList&&) noexcept = default;
    ~FavouriteList() = default;

    std::size_t Count() const { return entries_.size(); }
    // Null when the index is out of range.
    FavouriteChannel* GetEntry(std::size_t index) const;
    // The first favourite named exactly `name`, or null.
    FavouriteChannel* FindFavourite(std::u16string_view name) const;
    // Appends a new favourite at the end and returns it.
    FavouriteChannel& AddFavourite(std::u16string_view name, std::u16string_view key, bool autoJoin);
    // Deletes the first favourite named exactly `name`; false when there is none.
    bool RemoveFavourite(std::u16string_view name);
    // Deletes the entry; false when it is not one of this list's.
    bool Remove(const FavouriteChannel* entry);
    void RemoveAll() { entries_.clear(); }

private:
    std::vector<std::unique_ptr<FavouriteChannel>> entries_;
};

} // namespace quillon
