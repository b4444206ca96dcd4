#pragma once
// The known IRC servers and the one that Connect uses.

#include "platform/base/Types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct HostEntry {
    // Also the entry's key, matched without regard to case.
    std::u16string Host;
    std::uint16_t Port = 0;
    std::u16string Pass;

    bool operator==(const HostEntry&) const = default;
};

// Owns its entries. The current entry is either absent or one of the list's own entries; copies are
// deep and their current entry is the copy of the source's current one. Entries are handed out for
// editing even when const.
class HostList {
public:
    HostList() = default;
    HostList(const HostList& other);
    HostList& operator=(const HostList& other);
    HostList(HostList&& other) noexcept;
    HostList& operator=(HostList&& other) noexcept;
    ~HostList() = default;

    std::size_t Count() const { return entries_.size(); }
    // E_INVALIDARG (and a null entry) when the index is out of range.
    win::HRESULT GetEntry(std::size_t index, HostEntry*& entry) const;
    // The first entry whose Host equals `host` without regard to case, or null.
    HostEntry* FindHost(std::u16string_view host) const;
    // Appends a copy at the end and returns it.
    HostEntry& Append(const HostEntry& entry);
    // Deletes the entry and clears the current reference when it pointed there. False when the
    // entry is not one of this list's.
    bool Remove(const HostEntry* entry);
    void Clear();

    HostEntry* Current() const { return current_; }
    // `entry` must be null or one of this list's entries.
    void SetCurrent(HostEntry* entry);

private:
    std::vector<std::unique_ptr<HostEntry>> entries_;
    HostEntry* current_ = nullptr;
};

} // namespace quillon
