#pragma once
// The display settings of one kind of event and the ordered list that holds them.

#include "src/settings/OwningList.h"

#include <cstdint>
#include <string>

namespace quillon {

struct EventFormat {
    std::u16string Name;
    std::int32_t idEvent = 0;
    // 1 for an event received from the peer, 0 for one made locally.
    std::int32_t fIncoming = 1;
    std::u16string Format;
    bool Display = true;

    bool operator==(const EventFormat&) const = default;
};

class EventFormatList : public OwningList<EventFormat> {
public:
    // The first entry with exactly this pair, or null; no fallback.
    EventFormat* Find(std::int32_t idEvent, std::int32_t fIncoming);
    const EventFormat* Find(std::int32_t idEvent, std::int32_t fIncoming) const;
};

} // namespace quillon
