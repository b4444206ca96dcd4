/*
 * Packs channels and their keys into JOIN lines in two passes. The first drops names that cannot
 * be sent, merges duplicates and measures each name and key in encoded bytes; the second fills one
 * Line at a time in order and starts another when the next entry would pass the limit. Line holds
 * pointers into the finished entry list, so that list must not change during the second pass.
 */
#include "src/connection/JoinPacking.h"

#include "src/irc/NameFolding.h"

#include "platform/base/CodePage.h"

#include <algorithm>
#include <unordered_map>

namespace quillon {

namespace {

constexpr std::u16string_view JoinWord = u"JOIN ";

// A blank or comma would split the list, a control character end or corrupt the line.
bool FitsInJoin(std::u16string_view text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char16_t c) {
        return c == u' ' || c == u',' || c < 0x20 || c == 0x7F;
    });
}

// Sizes are kept beside the text because the limit counts encoded bytes, not UTF-16 units: in
// UTF-8 "#é" is two units but three bytes.
struct Entry {
    std::u16string channel;
    std::u16string key;
    std::size_t channelBytes = 0;
    std::size_t keyBytes = 0;
};

// One line's channels as they are being collected, and its length so far.
class Line {
public:
    bool Empty() const { return keyed_.empty() && open_.empty(); }

    // The length the line would have with this entry, without CR LF. With #a and its key k1 held,
    // adding #b gives 5 + 2 + 2 + 1 + 3 = 13, the length of "JOIN #a,#b k1".
    std::size_t BytesWith(const Entry& entry) const
    {
        std::size_t bytes = JoinWord.size() + channelBytes_ + entry.channelBytes + (Empty() ? 0 : 1) + keyBytes_;
        // A key brings the blank before the keys, or a comma after the last one.
        if (!entry.key.empty())
            bytes += entry.keyBytes + 1;
        return bytes;
    }

    void Add(const Entry& entry)
    {
        // Empty() must be asked before either list grows, or the first channel would be charged
        // for a comma.
        channelBytes_ += entry.channelBytes + (Empty() ? 0 : 1);
        if (!entry.key.empty()) {
            keyBytes_ += entry.keyBytes + 1;
            keyed_.push_back(&entry);
        } else {
            open_.push_back(&entry);
        }
    }

    std::u16string Text() const
    {
        std::u16string text(JoinWord);
        bool first = true;
        for (const auto* list : {&keyed_, &open_})
            for (const Entry* entry : *list) {
                if (!first)
                    text += u',';
                text += entry->channel;
                first = false;
            }
        for (std::size_t i = 0; i < keyed_.size(); ++i) {
            text += i == 0 ? u' ' : u',';
            text += keyed_[i]->key;
        }
        return text;
    }

private:
    std::vector<const Entry*> keyed_;
    std::vector<const Entry*> open_;
    std::size_t channelBytes_ = 0;
    std::size_t keyBytes_ = 0;
};

} // namespace

std::vector<std::u16string> PackJoins(const std::vector<ChannelJoin>& joins, std::size_t maxLineBytes, bool utf8)
{
    const win::UINT codePage = utf8 ? win::CP_UTF8 : win::CP_ACP;
    std::vector<Entry> entries;
    std::unordered_map<std::u16string, std::size_t> seen;
    std::string bytes;
    for (const ChannelJoin& join : joins) {
        if (!FitsInJoin(join.channel))
            continue;
        std::u16string folded = FoldNoCase(join.channel);
        bool keyUsable = FitsInJoin(join.key);
        // The map holds an index, not a pointer, since entries move when the vector grows. "#a"
        // followed by "#A" with key k gives one entry, "#a" with k.
        auto [place, added] = seen.try_emplace(std::move(folded), entries.size());
        if (!added) {
            Entry& earlier = entries[place->second];
            if (earlier.key.empty() && keyUsable) {
                earlier.key = join.key;
                win::EncodeText(codePage, earlier.key, bytes);
                earlier.keyBytes = bytes.size();
            }
            continue;
        }
        Entry entry;
        entry.channel = join.channel;
        win::EncodeText(codePage, entry.channel, bytes);
        entry.channelBytes = bytes.size();
        if (keyUsable) {
            entry.key = join.key;
            win::EncodeText(codePage, entry.key, bytes);
            entry.keyBytes = bytes.size();
        }
        entries.push_back(std::move(entry));
    }

    std::vector<std::u16string> lines;
    Line line;
    for (const Entry& entry : entries) {
        // An entry too long even alone still goes into an empty line; the next entry then finds
        // that line over the limit and starts another.
        if (!line.Empty() && line.BytesWith(entry) > maxLineBytes) {
            lines.push_back(line.Text());
            line = Line();
        }
        line.Add(entry);
    }
    if (!line.Empty())
        lines.push_back(line.Text());
    return lines;
}

} // namespace quillon
