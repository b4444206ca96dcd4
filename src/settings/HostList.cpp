#include "src/settings/HostList.h"

#include "platform/base/Utf16.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace quillon {

HostList::HostList(const HostList& other)
{
    entries_.reserve(other.entries_.size());
    for (const auto& entry : other.entries_) {
        entries_.push_back(std::make_unique<HostEntry>(*entry));
        if (entry.get() == other.current_)
            current_ = entries_.back().get();
    }
}

HostList& HostList::operator=(const HostList& other)
{
    if (this != &other) {
        HostList copy(other);
        entries_.swap(copy.entries_);
        std::swap(current_, copy.current_);
    }
    return *this;
}

// The entries keep their addresses when the vector moves; the source must forget its current one.
HostList::HostList(HostList&& other) noexcept
    : entries_(std::move(other.entries_)), current_(std::exchange(other.current_, nullptr))
{
    other.entries_.clear();
}

HostList& HostList::operator=(HostList&& other) noexcept
{
    if (this != &other) {
        entries_ = std::move(other.entries_);
        current_ = std::exchange(other.current_, nullptr);
        other.entries_.clear();
    }
    return *this;
}

win::HRESULT HostList::GetEntry(std::size_t index, HostEntry*& entry) const
{
    if (index >= entries_.size()) {
        entry = nullptr;
        return win::E_INVALIDARG;
    }
    entry = entries_[index].get();
    return win::S_OK;
}

HostEntry* HostList::FindHost(std::u16string_view host) const
{
    for (const auto& entry : entries_)
        if (win::EqualsNoCase(entry->Host, host))
            return entry.get();
    return nullptr;
}

HostEntry& HostList::Append(const HostEntry& entry)
{
    entries_.push_back(std::make_unique<HostEntry>(entry));
    return *entries_.back();
}

bool HostList::Remove(const HostEntry* entry)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [entry](const auto& own) { return own.get() == entry; });
    if (it == entries_.end())
        return false;
    if (current_ == entry)
        current_ = nullptr;
    entries_.erase(it);
    return true;
}

void HostList::Clear()
{
    current_ = nullptr;
    entries_.clear();
}

void HostList::SetCurrent(HostEntry* entry)
{
    assert(!entry || std::any_of(entries_.begin(), entries_.end(), [entry](const auto& own) { return own.get() == entry; }));
    current_ = entry;
}

} // namespace quillon
