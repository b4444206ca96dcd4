/*
 * Finds, adds and removes favourite channels by exact name on top of the owning list.
 */
#include "src/settings/FavouriteList.h"

namespace quillon {

FavouriteChannel* FavouriteList::FindFavourite(std::u16string_view name)
{
    return FindFirst([name](const FavouriteChannel& entry) { return entry.Name == name; });
}

const FavouriteChannel* FavouriteList::FindFavourite(std::u16string_view name) const
{
    return FindFirst([name](const FavouriteChannel& entry) { return entry.Name == name; });
}

FavouriteChannel& FavouriteList::AddFavourite(std::u16string_view name, std::u16string_view key, bool autoJoin)
{
    // Duplicates are not checked: a second entry of the same name stays unreachable by name until
    // the first is removed.
    return Append(FavouriteChannel{std::u16string(name), std::u16string(key), autoJoin});
}

bool FavouriteList::RemoveFavourite(std::u16string_view name)
{
    return Remove(FindFavourite(name));
}

} // namespace quillon
