/*
 * Drives PackJoins with lists of channels and optional keys and compares the JOIN lines it
 * returns. One test runs a table of small lists, where order, duplicates, unusable names and exact
 * byte limits can be checked by eye. The other two pack long lists and take the lines apart again,
 * one to prove that no channel or key is lost or swapped, the other that the given order survives
 * the breaks between lines.
 */
#include "src/connection/JoinPacking.h"

#include "platform/base/CodePage.h"
#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <map>

namespace quillon {
namespace {

using win::Utf16ToUtf8;

// Turns the lines into UTF-8 so that the expected ones can be plain literals and a mismatch prints
// readably.
std::vector<std::string> Narrow(const std::vector<std::u16string>& lines)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(Utf16ToUtf8(line));
    return out;
}

TEST(JoinPackingTest, PacksChannelsWithTheirKeys)
{
    struct Case {
        const char* what;
        std::vector<ChannelJoin> joins;
        // Limit for one line in encoded bytes. The returned lines carry no line ending, so none is
        // counted.
        std::size_t maxBytes;
        std::vector<std::string> lines;
    };
    // Lines are filled in the order given, and keyed channels move to the front only within their
    // own line: at limit 13, #aa still goes out before the keyed #bb. A line once left is not
    // filled up later: at limit 10, "JOIN #a,#b" would fit exactly, yet #b follows #longname on a
    // third line. Of several duplicates the first spelling and the first key count, so "other"
    // loses to "key".
    const Case cases[] = {
        {"nothing to join: no line", {}, 510, {}},
        {"one channel", {{u"#a", u""}}, 510, {"JOIN #a"}},
        {"order kept", {{u"#c", u""}, {u"#a", u""}, {u"#b", u""}}, 510, {"JOIN #c,#a,#b"}},
        {"keyed channels first, keys in their order", {{u"#a", u""}, {u"#b", u"kb"}, {u"#c", u""}, {u"#d", u"kd"}}, 510,
         {"JOIN #b,#d,#a,#c kb,kd"}},
        {"duplicates once, case-blind, at the first place", {{u"#Chan", u""}, {u"#b", u""}, {u"#chan", u""}, {u"#B", u""}},
         510, {"JOIN #Chan,#b"}},
        {"a duplicate's key fills a missing one", {{u"#a", u""}, {u"#A", u"key"}, {u"#a", u"other"}}, 510, {"JOIN #a key"}},
        {"names that cannot stand in a JOIN are left out",
         {{u"", u""}, {u"#a b", u""}, {u"#a,b", u""}, {u"#a\r\nQUIT", u""}, {u"#ok", u""}}, 510, {"JOIN #ok"}},
        {"a key that cannot is dropped", {{u"#a", u"two words"}, {u"#b", u"k,2"}, {u"#c", u"fine"}}, 510,
         {"JOIN #c,#a,#b fine"}},
        // "JOIN #aa,#bb" is exactly 12 bytes.
        {"a line exactly at the limit", {{u"#aa", u""}, {u"#bb", u""}, {u"#cc", u""}}, 12, {"JOIN #aa,#bb", "JOIN #cc"}},
        // "JOIN #aa,#bb k" is 14: the key does not fit beside both.
        {"keys count against the limit", {{u"#aa", u""}, {u"#bb", u"k"}}, 13, {"JOIN #aa", "JOIN #bb k"}},
        {"a channel too long for any line goes alone", {{u"#a", u""}, {u"#longname", u""}, {u"#b", u""}}, 10,
         {"JOIN #a", "JOIN #longname", "JOIN #b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Narrow(PackJoins(c.joins, c.maxBytes)), c.lines);
    }
}

// Splits "JOIN #a,#b k1" back into channel -> key.
std::map<std::u16string, std::u16string> Unpack(const std::u16string& line)
{
    // Skips the five characters of "JOIN ".
    std::u16string rest = line.substr(5);
    std::u16string channels = rest.substr(0, rest.find(u' '));
    std::u16string keys = rest.find(u' ') == std::u16string::npos ? u"" : rest.substr(rest.find(u' ') + 1);
    std::map<std::u16string, std::u16string> out;
    std::size_t c = 0, k = 0;
    // The last name ends at channels.size(), which puts c one past it and ends the loop.
    while (c <= channels.size()) {
        std::size_t cEnd = std::min(channels.find(u',', c), channels.size());
        std::u16string key;
        // Keys pair with channels by position, which works because keyed channels stand first. For
        // "#a,#b k1", #a takes k1 and k becomes 3, past the end of the keys, so #b gets an empty
        // key.
        if (k <= keys.size() && !keys.empty()) {
            std::size_t kEnd = std::min(keys.find(u',', k), keys.size());
            key = keys.substr(k, kEnd - k);
            k = kEnd + 1;
        }
        out[channels.substr(c, cEnd - c)] = key;
        c = cEnd + 1;
    }
    return out;
}

TEST(JoinPackingTest, ManyChannelsFillLinesCountedInEncodedBytes)
{
    // Names with two- and three-byte characters in UTF-8, one byte each in the system code page.
    std::vector<ChannelJoin> joins;
    std::map<std::u16string, std::u16string> expected;
    for (int i = 0; i < 200; ++i) {
        // In UTF-8 a name takes 12 to 14 bytes, and the key that every third channel has takes 5
        // to 7.
        std::u16string name = u"#caf\u00E9-\u20AC-" + win::Utf8ToUtf16(std::to_string(i));
        std::u16string key = i % 3 == 0 ? u"k\u00E9y" + win::Utf8ToUtf16(std::to_string(i)) : u"";
        joins.push_back({name, key});
        expected[name] = key;
    }
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "system code page");
        std::vector<std::u16string> lines = PackJoins(joins, 510, utf8);
        std::map<std::u16string, std::u16string> seen;
        std::size_t total = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::u16string& line = lines[i];
            // Measured in the same encoding the packer was told to use, since the number of UTF-16
            // units would come out too small for UTF-8.
            std::size_t bytes = win::EncodeText(utf8 ? win::CP_UTF8 : win::CP_ACP, line).size();
            EXPECT_LE(bytes, 510u) << Utf16ToUtf8(line);
            // Every line but the last is full: no channel more would have fitted beside.
            if (i + 1 < lines.size()) {
                // The dearest channel costs 23 bytes: a comma and 14 for the name, a separator and
                // 7 for the key. A line with that much room left should have taken the next one.
                EXPECT_GT(bytes, 510u - 24) << Utf16ToUtf8(line);
            }
            auto part = Unpack(line);
            // Counted before merging, because seen would hide a channel that is repeated on
            // another line.
            total += part.size();
            seen.insert(part.begin(), part.end());
        }
        EXPECT_EQ(total, joins.size()) << "every channel exactly once";
        EXPECT_EQ(seen, expected) << "every key beside its own channel";
    }
    // Fewer lines when each accented character is one byte.
    EXPECT_LT(PackJoins(joins, 510, false).size(), PackJoins(joins, 510, true).size());
}

TEST(JoinPackingTest, LinesFollowTheOrderGiven)
{
    // Across lines the tabs' order holds: a later channel never lands in an earlier line.
    std::vector<ChannelJoin> joins;
    // Numbers from 100 up make every name 11 bytes long, so eight names fill a line to exactly
    // 100: 5 + 8 * 11 + 7 commas.
    for (int i = 0; i < 60; ++i)
        joins.push_back({u"#channel" + win::Utf8ToUtf16(std::to_string(100 + i)), u""});
    std::vector<std::u16string> lines = PackJoins(joins, 100);
    std::u16string all;
    for (const auto& line : lines) {
        // The names are plain ASCII, so the length in characters is also the length in bytes.
        EXPECT_LE(line.size(), 100u);
        if (!all.empty())
            all += u",";
        all += line.substr(5);
    }
    std::u16string expected;
    for (const auto& join : joins)
        expected += (expected.empty() ? u"" : u",") + join.channel;
    EXPECT_EQ(all, expected);
}

} // namespace
} // namespace quillon
