/*
 * Writes the three texts of an entry back to back at the end of the last block and records in a
 * slot where they start and how long each is; the index operator cuts its views from those
 * numbers. A block's characters stay where they were allocated, so views outlive later calls of
 * Add even when blocks_ itself grows and moves its elements.
 */
#include "src/irc/ChannelList.h"

#include <algorithm>

namespace quillon {

namespace {

// 256 KiB: large enough that an entry (at most one line of text) wastes little at a block's end,
// small enough that a short list costs little.
constexpr std::size_t BlockUnits = 128 * 1024;

} // namespace

ChannelList::ChannelList() = default;

ChannelList::~ChannelList() = default;

void ChannelList::SetLimits(std::size_t maxEntries, std::size_t maxTextBytes)
{
    maxEntries_ = maxEntries;
    maxTextBytes_ = maxTextBytes;
}

bool ChannelList::Add(std::u16string_view name, std::u16string_view users, std::u16string_view topic)
{
    std::size_t units = name.size() + users.size() + topic.size();
    // The text limit counts characters stored, not the capacity of the blocks that hold them.
    if (slots_.size() >= maxEntries_ || (textUnits_ + units) * sizeof(char16_t) > maxTextBytes_)
        return false;
    // Must come before the slot is built: it may append a block, and the slot takes the last
    // block's index.
    Block& block = BlockWithRoom(units);
    Slot slot{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.used),
              static_cast<std::uint32_t>(name.size()), static_cast<std::uint32_t>(users.size()),
              static_cast<std::uint32_t>(topic.size())};
    char16_t* out = block.units.get() + block.used;
    for (std::u16string_view text : {name, users, topic})
        out = std::copy(text.begin(), text.end(), out);
    block.used += units;
    textUnits_ += units;
    slots_.push_back(slot);
    return true;
}

ChannelList::Block& ChannelList::BlockWithRoom(std::size_t units)
{
    // Room left in a block is given up once an entry does not fit: with 131000 of 131072 units
    // used, an entry of 100 leaves 72 empty and starts the next block.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < units) {
        std::size_t capacity = std::max(BlockUnits, units);
        blocks_.push_back(Block{std::make_unique_for_overwrite<char16_t[]>(capacity), capacity, 0});
    }
    return blocks_.back();
}

void ChannelList::Clear()
{
    // Swapped with empty ones: clear() alone would keep the vectors' capacity.
    std::vector<Block>().swap(blocks_);
    std::vector<Slot>().swap(slots_);
    textUnits_ = 0;
    ++generation_;
}

ChannelListEntry ChannelList::operator[](std::size_t index) const
{
    // The index is not checked; it must be below size().
    const Slot& slot = slots_[index];
    const char16_t* text = blocks_[slot.block].units.get() + slot.offset;
    std::u16string_view name(text, slot.nameLength);
    std::u16string_view users(text + slot.nameLength, slot.usersLength);
    std::u16string_view topic(text + slot.nameLength + slot.usersLength, slot.topicLength);
    return ChannelListEntry{name, users, topic};
}

} // namespace quillon
