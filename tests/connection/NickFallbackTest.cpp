/*
 * Feeds NickFallback the numerics a server refuses a nickname with and checks what it offers next.
 * Start sets the nickname and its alternative, each call to Next answers one refusal, and Current
 * tells the nickname last tried. The random source is passed in, so the digits can be foretold;
 * only the last test uses the built-in one.
 */
#include "src/connection/NickFallback.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace quillon {
namespace {

using win::Utf16ToUtf8;

// The nicknames offered for a run of refusals, "-" where none was.
std::vector<std::string> Offers(NickFallback& fallback, const std::vector<int>& numerics)
{
    std::vector<std::string> offers;
    for (int numeric : numerics) {
        std::optional<std::u16string> next = fallback.Next(numeric);
        offers.push_back(next ? Utf16ToUtf8(*next) : "-");
    }
    return offers;
}

TEST(NickFallbackTest, OffersTheAlternativeThenDigitsAndStopsAfterFiveTries)
{
    // A generator that repeats itself shows that a nickname is never offered twice.
    struct Case {
        const char* what;
        std::u16string nick;
        std::u16string alternative;
        std::vector<std::uint32_t> draws;
        std::vector<int> numerics;
        std::vector<std::string> offers;
    };
    // Exactly 30 characters, so anything appended forces a cut: 29 stay before "_", and 27 before
    // three digits.
    const std::u16string thirty = u"abcdefghijklmnopqrstuvwxyz0123";
    // The digits are the draw modulo 1000, padded to three: 4567 gives 567. When that nickname was
    // already offered, the number counts up without a new draw: 1005 gives 005, then 006, both
    // used, so bob007. After a 432 the digits go on Quillon instead, and a later 433 does not
    // bring the old nickname back.
    const Case cases[] = {
        {"in use: the default alternative, then digits", u"bob", u"", {7, 123, 4567, 999}, {433, 433, 433, 433, 433, 433},
         {"bob_", "bob007", "bob123", "bob567", "bob999", "-"}},
        {"held (437) counts like in use", u"bob", u"robert", {42}, {437, 433}, {"robert", "bob042"}},
        {"the same digits drawn again move on", u"bob", u"", {5, 5, 1005}, {433, 433, 433, 433},
         {"bob_", "bob005", "bob006", "bob007"}},
        {"erroneous: the alternative, then Quillon with digits", u"b@d", u"", {31, 32}, {432, 432, 433},
         {"b@d_", "Quillon031", "Quillon032"}},
        {"erroneous after the alternative was in use", u"bob", u"", {1, 2}, {433, 432, 433},
         {"bob_", "Quillon001", "Quillon002"}},
        {"an alternative equal to the nickname (any case) is skipped", u"bob", u"BOB", {100}, {433}, {"bob100"}},
        {"a long nickname is cut to fit its digits within 30", thirty, u"", {12}, {433, 433},
         {"abcdefghijklmnopqrstuvwxyz012_", "abcdefghijklmnopqrstuvwxyz0012"}},
        {"other numerics offer nothing and use no try", u"bob", u"", {3}, {401, 433, 0, 433},
         {"-", "bob_", "-", "bob003"}},
        {"no nickname at all: Quillon", u"", u"", {9}, {433, 433}, {"Quillon_", "Quillon009"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t draw = 0;
        // The draws start over when they run out. The alternative uses none, so the first draw
        // belongs to the first nickname with digits.
        NickFallback fallback([&] { return c.draws[draw++ % c.draws.size()]; });
        fallback.Start(c.nick, c.alternative);
        // Holds for the empty nickname too: Quillon takes its place only once Next is called.
        EXPECT_EQ(fallback.Current(), c.nick);
        EXPECT_EQ(Offers(fallback, c.numerics), c.offers);
    }
}

TEST(NickFallbackTest, CountsTriesAndStartsOverForANewRegistration)
{
    // With every draw 0, the five tries are bob_, bob000, bob001, bob002 and bob003.
    NickFallback fallback([] { return 0u; });
    fallback.Start(u"bob", u"");
    for (int i = 0; i < NickFallback::MaxTries; ++i)
        ASSERT_TRUE(fallback.Next(433));
    EXPECT_EQ(fallback.Tries(), NickFallback::MaxTries);
    EXPECT_EQ(fallback.Current(), u"bob003");
    // Once the tries are used up, neither kind of refusal gets another offer.
    EXPECT_FALSE(fallback.Next(433));
    EXPECT_FALSE(fallback.Next(432));
    EXPECT_EQ(fallback.Current(), u"bob003") << "the last nickname tried stays";

    fallback.Start(u"alice", u"al");
    EXPECT_EQ(fallback.Tries(), 0);
    EXPECT_EQ(fallback.Current(), u"alice");
    EXPECT_EQ(fallback.Next(433), u"al");
    // The digits go on the nickname given to Start, not on the alternative "al".
    EXPECT_EQ(fallback.Next(433), u"alice000") << "the last registration's nicknames are forgotten";
}

TEST(NickFallbackTest, DefaultDigitsVaryAndStayDigits)
{
    std::set<std::u16string> seen;
    for (int run = 0; run < 20; ++run) {
        NickFallback fallback;
        fallback.Start(u"bob", u"");
        // Uses up the alternative bob_, so that the next offer is the first with digits.
        fallback.Next(433);
        std::u16string nick = *fallback.Next(433);
        ASSERT_EQ(nick.size(), 6u) << Utf16ToUtf8(nick);
        EXPECT_EQ(nick.substr(0, 3), u"bob");
        for (char16_t c : nick.substr(3))
            EXPECT_TRUE(c >= u'0' && c <= u'9') << Utf16ToUtf8(nick);
        seen.insert(nick);
    }
    // Two different results are enough, since twenty draws from a thousand numbers may well repeat
    // one by chance.
    EXPECT_GT(seen.size(), 1u) << "twenty clients in a row all drew the same digits";
}

} // namespace
} // namespace quillon
