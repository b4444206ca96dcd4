/*
 * Checks the waiting times ReconnectBackoff hands out, which double with each call to NextDelay
 * until they reach a cap and start again after Reset. Fixed random values make the first two tests
 * exact; the last one checks only the range and spread of the built-in jitter.
 */
#include "src/connection/ReconnectBackoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillon {
namespace {

TEST(ReconnectBackoffTest, DoublesFromTwoSecondsToFiveMinutesWithinAFifthEitherWay)
{
    struct Case {
        const char* what;
        std::uint32_t random;
        std::vector<std::uint32_t> delays;
    };
    // The cap applies before the jitter: the ninth delay would be 512000, is held to 300000, and
    // can still come out anywhere from 240000 to 359999.
    const Case cases[] = {
        {"middle of the jitter", 0x80000000u, {2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000}},
        {"least", 0, {1600, 3200, 6400, 12800, 25600, 51200, 102400, 204800, 240000, 240000}},
        {"most", 0xFFFFFFFFu, {2399, 4799, 9599, 19199, 38399, 76799, 153599, 307199, 359999, 359999}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ReconnectBackoff backoff([&] { return row.random; });
        std::vector<std::uint32_t> delays;
        for (std::size_t i = 0; i < row.delays.size(); ++i)
            delays.push_back(backoff.NextDelay());
        EXPECT_EQ(delays, row.delays);
        EXPECT_EQ(backoff.Attempts(), static_cast<int>(row.delays.size()));
    }
}

TEST(ReconnectBackoffTest, ResetStartsOverAndManyAttemptsStayAtTheCap)
{
    ReconnectBackoff backoff([] { return 0x80000000u; });
    // Unchecked doubling from 2000 would outgrow 32 bits after 22 steps, long before the
    // thousandth.
    for (int i = 0; i < 1000; ++i)
        EXPECT_LE(backoff.NextDelay(), ReconnectBackoff::MaxDelayMs);
    backoff.Reset();
    EXPECT_EQ(backoff.NextDelay(), ReconnectBackoff::FirstDelayMs);
}

TEST(ReconnectBackoffTest, TheDefaultJitterSpreadsTheDelays)
{
    ReconnectBackoff backoff;
    std::vector<std::uint32_t> first;
    for (int i = 0; i < 20; ++i) {
        // Keeps the delay before jitter at 2000, so any difference comes from the jitter alone.
        backoff.Reset();
        std::uint32_t delay = backoff.NextDelay();
        EXPECT_GE(delay, 1600u);
        EXPECT_LT(delay, 2400u);
        first.push_back(delay);
    }
    std::sort(first.begin(), first.end());
    EXPECT_NE(first.front(), first.back());
}

} // namespace
} // namespace quillon
