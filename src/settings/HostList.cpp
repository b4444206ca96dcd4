/*
 * Adds a current server to the owning list of hosts and keeps that reference valid through
 * copying, moving, removal and clearing. current_ points into the list's own entries, so each
 * operation that replaces or deletes entries must also adjust it.
 */
#include "src/settings/HostList.h"

#include "platform/base/Utf16.h"

#include <cassert>
#include <utility>

namespace quillon {

HostList::HostList(const HostList& other) : Entries(other)
{
    // The copy has the same order, so the position carries over where the pointer cannot: a
    // current entry at index 2 becomes the copy's own entry 2.
    if (const auto index = other.IndexOf(other.current_))
        current_ = Entries::GetEntry(*index);
}

HostList& HostList::operator=(const HostList& other)
{
    if (this != &other) {
        // Copying first and then moving leaves this list unchanged if the copy throws.
        HostList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The entries keep their addresses when the list moves; the source must forget its current one.
HostList::HostList(HostList&& other) noexcept
    : Entries(std::move(other)), current_(std::exchange(other.current_, nullptr))
{
}

HostList& HostList::operator=(HostList&& other) noexcept
{
    if (this != &other) {
        Entries::operator=(std::move(other));
        // The line above moves only the base part, so other.current_ is still intact here.
        current_ = std::exchange(other.current_, nullptr);
    }
    return *this;
}

win::HRESULT HostList::GetEntry(std::size_t index, HostEntry*& entry)
{
    entry = Entries::GetEntry(index);
    return entry ? win::S_OK : win::E_INVALIDARG;
}

win::HRESULT HostList::GetEntry(std::size_t index, const HostEntry*& entry) const
{
    entry = Entries::GetEntry(index);
    return entry ? win::S_OK : win::E_INVALIDARG;
}

HostEntry* HostList::FindHost(std::u16string_view host)
{
    return FindFirst([host](const HostEntry& entry) { return win::EqualsNoCase(entry.Host, host); });
}

const HostEntry* HostList::FindHost(std::u16string_view host) const
{
    return FindFirst([host](const HostEntry& entry) { return win::EqualsNoCase(entry.Host, host); });
}

bool HostList::Remove(const HostEntry* entry)
{
    // Compared before the removal: afterwards `entry` no longer points at anything.
    const bool wasCurrent = entry && entry == current_;
    if (!Entries::Remove(entry))
        return false;
    if (wasCurrent)
        current_ = nullptr;
    return true;
}

void HostList::Clear()
{
    current_ = nullptr;
    Entries::Clear();
}

void HostList::SetCurrent(const HostEntry* entry)
{
    const auto index = IndexOf(entry);
    assert(!entry || index);
    // Going through the index yields a mutable pointer from the const one and turns a foreign
    // entry into null where assertions are disabled.
    current_ = index ? Entries::GetEntry(*index) : nullptr;
}

} // namespace quillon
