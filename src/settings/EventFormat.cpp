#include "src/settings/EventFormat.h"

namespace quillon {

EventFormatList::EventFormatList(const EventFormatList& other)
{
    entries_.reserve(other.entries_.size());
    for (const auto& entry : other.entries_)
        entries_.push_back(std::make_unique<EventFormat>(*entry));
}

EventFormatList& EventFormatList::operator=(const EventFormatList& other)
{
    if (this != &other) {
        EventFormatList copy(other);
        entries_.swap(copy.entries_);
    }
    return *this;
}

EventFormat* EventFormatList::GetEntry(std::size_t index) const
{
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

EventFormat& EventFormatList::Append(const EventFormat& entry)
{
    entries_.push_back(std::make_unique<EventFormat>(entry));
    return *entries_.back();
}

EventFormat* EventFormatList::Find(std::int32_t idEvent, std::int32_t fIncoming) const
{
    // Directions compare as flags: any non-zero fIncoming means received.
    bool incoming = fIncoming != 0;
    for (const auto& entry : entries_)
        if (entry->idEvent == idEvent && (entry->fIncoming != 0) == incoming)
            return entry.get();
    return nullptr;
}

} // namespace quillon
