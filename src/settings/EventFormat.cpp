/*
 * Looks up an event's display settings by identifier and direction, with one predicate shared by
 * the const and mutable searches.
 */
#include "src/settings/EventFormat.h"

namespace quillon {

namespace {

// Directions compare as flags: any non-zero fIncoming means received.
auto SamePair(std::int32_t idEvent, std::int32_t fIncoming)
{
    // The values are captured by copy, so the predicate stays valid after SamePair returns.
    return [idEvent, incoming = fIncoming != 0](const EventFormat& entry) {
        return entry.idEvent == idEvent && (entry.fIncoming != 0) == incoming;
    };
}

} // namespace

EventFormat* EventFormatList::Find(std::int32_t idEvent, std::int32_t fIncoming)
{
    return FindFirst(SamePair(idEvent, fIncoming));
}

const EventFormat* EventFormatList::Find(std::int32_t idEvent, std::int32_t fIncoming) const
{
    return FindFirst(SamePair(idEvent, fIncoming));
}

} // namespace quillon
