/*
 * Drives the limit on query openings directly, with tick values passed in, so no real time passes
 * and no window is needed. TryOpen grants an opening while fewer than the set number lie in the
 * last 60000 ticks; a refused sender is remembered and stays refused until released. The calls of
 * a test build on each other, so their order and ticks cannot be changed singly.
 */
#include "src/mainwindow/QueryOpenLimit.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// Gives a different name for each number: 0 is "nicka", 25 "nickz", 26 "nicka_".
std::u16string Nick(int i)
{
    return u"nick" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
           std::u16string(static_cast<std::size_t>(i / 26), u'_');
}

// Openings per sliding minute on a clock that wraps in the middle of it.
TEST(QueryOpenLimitTest, OpeningsPerMinuteAcrossTheTickWrap)
{
    QueryOpenLimit limit;
    limit.SetPerMinute(2);
    // The tick reaches 0 at start + 20001, so start + 30000 is 9999, and ages hold only with
    // unsigned subtraction.
    const win::DWORD start = 0xFFFFFFFFu - 20000;
    EXPECT_TRUE(limit.TryOpen(u"a", start));
    EXPECT_TRUE(limit.TryOpen(u"b", start + 30000)) << "after the wrap";
    EXPECT_FALSE(limit.TryOpen(u"c", start + 59999)) << "two in the last minute";
    EXPECT_TRUE(limit.TryOpen(u"d", start + 60000)) << "the first opening is a minute old";
    EXPECT_FALSE(limit.TryOpen(u"e", start + 60001));
    // The opening at 30000 is now exactly a minute old, leaving just the one at 60000.
    EXPECT_TRUE(limit.TryOpen(u"f", start + 90000));

    QueryOpenLimit none;
    none.SetPerMinute(0);
    EXPECT_FALSE(none.TryOpen(u"a", 0));
}

TEST(QueryOpenLimitTest, SendersTurnedAwayStayHeldBackUntilReleased)
{
    QueryOpenLimit limit;
    limit.SetPerMinute(1);
    EXPECT_TRUE(limit.TryOpen(u"first", 0));
    EXPECT_FALSE(limit.TryOpen(u"Bob", 1000));
    EXPECT_TRUE(limit.IsHeldBack(u"BOB")) << "names fold";
    EXPECT_FALSE(limit.TryOpen(u"bob", 120000)) << "held back even with openings to spare";

    limit.Rename(u"bob", u"Robert");
    EXPECT_FALSE(limit.IsHeldBack(u"bob"));
    EXPECT_TRUE(limit.IsHeldBack(u"robert")) << "the nickname change follows";
    limit.Release(u"ROBERT");
    EXPECT_FALSE(limit.IsHeldBack(u"robert"));
    // This takes the only opening of the minute, so every name in the flood below is refused. Of
    // MaxHeldBack + 5 names the first five are forgotten, and Nick(5) is the oldest kept.
    EXPECT_TRUE(limit.TryOpen(u"robert", 120000));

    // A flood of new names cannot grow the list without end: the oldest are forgotten.
    for (int i = 0; i < static_cast<int>(QueryOpenLimit::MaxHeldBack) + 5; ++i)
        EXPECT_FALSE(limit.TryOpen(Nick(i), 130000));
    EXPECT_FALSE(limit.IsHeldBack(Nick(0)));
    EXPECT_TRUE(limit.IsHeldBack(Nick(5)));
    EXPECT_TRUE(limit.IsHeldBack(Nick(static_cast<int>(QueryOpenLimit::MaxHeldBack) + 4)));
}

} // namespace
} // namespace quillon
