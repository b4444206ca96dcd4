/*
 * Checks two lookups that turn numbers into readable English: socket error codes and connection
 * status values. Both have a fallback for unknown input, but only the status lookup puts the
 * number into it.
 */
#include "src/net/ErrorTexts.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(ErrorTexts, SocketErrorLookup)
{
    struct Case {
        std::int32_t code;
        std::u16string_view text;
    };
    // The last four codes have no row: zero, a negative number, and 10000 and 10072 from the same
    // numeric region as real socket errors. They must give the fallback, not a neighbour's text.
    const Case cases[] = {
        {10004, u"A blocking operation was interrupted by a call to WSACancelBlockingCall."},
        {10061, u"The connection was refused."},
        {10054, u"Existing connection was forcibly closed by the remote host."},
        {11001, u"No such host is known."},
        {11004, u"The requested name is valid, but no data of the requested type was found."},
        {10110, u"No more results can be returned by WSALookupServiceNext."},
        {10111, u"A call to WSALookupServiceEnd was made while a call was still processing. The call has been canceled."},
        {0, u"Unknown Error."},
        {10000, u"Unknown Error."},
        {10072, u"Unknown Error."},
        {-1, u"Unknown Error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string_view(GetSocketErrorText(c.code)), c.text) << "code " << c.code;
}

TEST(ErrorTexts, SharedRowsShareTheirText)
{
    // Compares characters, not addresses, so equal wording is enough.
    EXPECT_EQ(std::u16string_view(GetSocketErrorText(10110)), GetSocketErrorText(10102));
    EXPECT_EQ(std::u16string_view(GetSocketErrorText(10111)), GetSocketErrorText(10103));
}

TEST(ErrorTexts, ConnectionStatusLookup)
{
    EXPECT_EQ(GetConnectionStatusText(0x10), u"The connection is up.");
    // Zero is a known status with its own text, distinct from the fallback, which prints eight
    // uppercase hex digits: 0x27 becomes 0x00000027.
    EXPECT_EQ(GetConnectionStatusText(0x00), u"Connection status is UNKNOWN.");
    EXPECT_EQ(GetConnectionStatusText(0x81), u"The device is aborting the connection attempt.");
    EXPECT_EQ(GetConnectionStatusText(0x27), u"Unknown status (0x00000027)");
    EXPECT_EQ(GetConnectionStatusText(0xFFFFFFFF), u"Unknown status (0xFFFFFFFF)");
}

} // namespace
} // namespace quillon
