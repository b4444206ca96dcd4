#pragma once
// The display settings of one kind of event and the ordered list that holds them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Owns its entries; copies are deep. Like the other settings lists it hands out its entries for
// editing even when const, as an owning pointer would.
class EventFormatList {
public:
    EventFormatList() = default;
    EventFormatList(const EventFormatList& other);
    EventFormatList& operator=(const EventFormatList& other);
    EventFormatList(EventFormatList&&) noexcept = default;
    EventFormatList& operator=(EventFormatList&&) noexcept = default;
    ~EventFormatList() = default;

    std::size_t Count() const { return entries_.size(); }
    // Null when the index is out of range.
    EventFormat* GetEntry(std::size_t index) const;

    // Appends a copy at the end and returns it.
    EventFormat& Append(const EventFormat& entry);

    // The first entry with exactly this pair, or null; no fallback.
    EventFormat* Find(std::int32_t idEvent, std::int32_t fIncoming) const;

    void Clear() { entries_.clear(); }

private:
    std::vector<std::unique_ptr<EventFormat>> entries_;
};

} // namespace quillon
