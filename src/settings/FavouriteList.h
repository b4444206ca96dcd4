#pragma once
// The favourite channels, in insertion order.

#include "src/settings/OwningList.h"

#include <string>
#include <string_view>

namespace quillon {

struct FavouriteChannel {
    // The channel name with its prefix character; matched exactly, case included.
    std::u16string Name;
    std::u16string Key;
    bool AutoJoinOnConnect = false;

    bool operator==(const FavouriteChannel&) const = default;
};

class FavouriteList : public OwningList<FavouriteChannel> {
public:
    // The first favourite named exactly `name`, or null.
    FavouriteChannel* FindFavourite(std::u16string_view name);
    const FavouriteChannel* FindFavourite(std::u16string_view name) const;
    // Appends a new favourite at the end and returns it.
    FavouriteChannel& AddFavourite(std::u16string_view name, std::u16string_view key, bool autoJoin);
    // Deletes the first favourite named exactly `name`; false when there is none.
    bool RemoveFavourite(std::u16string_view name);
    void RemoveAll() { Clear(); }
};

} // namespace quillon
