#include "src/irc/ChannelList.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

std::u16string Letter(char16_t first, std::size_t i, std::size_t count)
{
    return std::u16string(1, static_cast<char16_t>(first + i % count));
}

// Names of different lengths, so that entries end anywhere in a block.
std::u16string Name(std::size_t i) { return u"#channel" + Letter(u'a', i, 26) + std::u16string(i % 7, u'x'); }

// Enough entries to fill several of the list's blocks, and one entry larger than a block: every
// entry reads back as it was added, across the blocks' ends.
TEST(ChannelListTest, EntriesReadBackAcrossBlocks)
{
    ChannelList list;
    const std::u16string topic(200, u't');
    const std::u16string huge(300000, u'h');
    for (std::size_t i = 0; i < 3000; ++i)
        ASSERT_TRUE(list.Add(Name(i), Letter(u'0', i, 10), i == 1500 ? huge : topic));
    ASSERT_EQ(list.size(), 3000u);
    std::size_t units = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        ChannelListEntry entry = list[i];
        ASSERT_EQ(entry.name, Name(i));
        ASSERT_EQ(entry.users, Letter(u'0', i, 10));
        ASSERT_EQ(entry.topic, i == 1500 ? huge : topic);
        units += entry.name.size() + entry.users.size() + entry.topic.size();
    }
    EXPECT_EQ(list.TextBytes(), units * sizeof(char16_t));
}

TEST(ChannelListTest, LimitsRefuseWhatDoesNotFitAndClearStartsAgain)
{
    ChannelList list;
    list.SetLimits(2, 1000);
    EXPECT_TRUE(list.Add(u"#a", u"1", u""));
    EXPECT_TRUE(list.Add(u"", u"", u"")) << "an empty entry still counts";
    EXPECT_FALSE(list.Add(u"#c", u"1", u""));
    EXPECT_EQ(list.size(), 2u);

    std::uint32_t generation = list.Generation();
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.TextBytes(), 0u);
    EXPECT_NE(list.Generation(), generation);

    list.SetLimits(10, 6);
    EXPECT_FALSE(list.Add(u"#ab", u"1", u"")) << "8 bytes of text";
    EXPECT_TRUE(list.Add(u"#a", u"1", u"")) << "6 bytes, exactly the limit";
    EXPECT_FALSE(list.Add(u"", u"", u"x"));
    EXPECT_EQ(list[0].name, u"#a");
}

} // namespace
} // namespace quillon
