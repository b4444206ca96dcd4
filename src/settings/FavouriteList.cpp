#include "src/settings/FavouriteList.h"

#include <algorithm>

namespace quillon {

FavouriteList::FavouriteList(const FavouriteList& other)
{
    entries_.reserve(other.entries_.size());
    for (const auto& entry : other.entries_)
        entries_.push_back(std::make_unique<FavouriteChannel>(*entry));
}

FavouriteList& FavouriteList::operator=(const FavouriteList& other)
{
    if (this != &other) {
        FavouriteList copy(other);
        entries_.swap(copy.entries_);
    }
    return *this;
}

FavouriteChannel* FavouriteList::GetEntry(std::size_t index) const
{
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

FavouriteChannel* FavouriteList::FindFavourite(std::u16string_view name) const
{
    for (const auto& entry : entries_)
        if (entry->Name == name)
            return entry.get();
    return nullptr;
}

FavouriteChannel& FavouriteList::AddFavourite(std::u16string_view name, std::u16string_view key, bool autoJoin)
{
    entries_.push_back(std::make_unique<FavouriteChannel>(
        FavouriteChannel{std::u16string(name), std::u16string(key), autoJoin}));
    return *entries_.back();
}

bool FavouriteList::RemoveFavourite(std::u16string_view name)
{
    return Remove(FindFavourite(name));
}

bool FavouriteList::Remove(const FavouriteChannel* entry)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [entry](const auto& own) { return own.get() == entry; });
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

} // namespace quillon
