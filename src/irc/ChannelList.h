#pragma once
// The channels of a LIST reply. A large network lists hundreds of thousands of channels, so the
// texts are packed into shared blocks (a few bytes of bookkeeping per entry, not three strings
// each), and the list holds at most a given number of entries and bytes of text: Add refuses an
// entry that would pass either limit. Clear gives the memory back.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quillon {

// Views into the list: valid until the list is cleared or destroyed.
struct ChannelListEntry {
    std::u16string_view name;
    std::u16string_view users;
    std::u16string_view topic;
};

class ChannelList {
public:
    static constexpr std::size_t DefaultMaxEntries = 200000;
    static constexpr std::size_t DefaultMaxTextBytes = 32u * 1024 * 1024;

    ChannelList();
    ~ChannelList();
    ChannelList(const ChannelList&) = delete;
    ChannelList& operator=(const ChannelList&) = delete;

    // Entries already held stay; the limits apply to what is added next.
    void SetLimits(std::size_t maxEntries, std::size_t maxTextBytes);
    std::size_t MaxEntries() const { return maxEntries_; }
    std::size_t MaxTextBytes() const { return maxTextBytes_; }

    // False, and nothing stored, when the entry would pass either limit.
    bool Add(std::u16string_view name, std::u16string_view users, std::u16string_view topic);
    void Clear();

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    ChannelListEntry operator[](std::size_t index) const;
    // The bytes of the texts held (UTF-16), which the text limit counts.
    std::size_t TextBytes() const { return textUnits_ * sizeof(char16_t); }
    // Changes on every Clear, so that a reader that has shown a part can tell a new list began.
    std::uint32_t Generation() const { return generation_; }

private:
    struct Slot {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t nameLength;
        std::uint32_t usersLength;
        std::uint32_t topicLength;
    };
    struct Block {
        std::unique_ptr<char16_t[]> units;
        std::size_t capacity;
        std::size_t used;
    };

    // Room for `units` more units at the end of the last block, starting a new block if needed.
    Block& BlockWithRoom(std::size_t units);

    std::vector<Block> blocks_;
    std::vector<Slot> slots_;
    std::size_t textUnits_ = 0;
    std::size_t maxEntries_ = DefaultMaxEntries;
    std::size_t maxTextBytes_ = DefaultMaxTextBytes;
    std::uint32_t generation_ = 0;
};

} // namespace quillon
