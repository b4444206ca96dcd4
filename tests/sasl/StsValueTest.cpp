// The sts capability's value: keys in any order, unknown ones ignored, and a port or duration that
// is malformed (or given twice) making the whole value unusable.

#include "src/connection/StsValue.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

TEST(StsValue, ParsesWhatServersSend)
{
    struct Row {
        const char16_t* value;
        std::optional<StsValue> expected;
    };
    const Row rows[] = {
        {u"port=6697", StsValue{6697, std::nullopt, false}},
        {u"duration=2592000", StsValue{std::nullopt, 2592000, false}},
        {u"duration=2592000,port=6697,preload", StsValue{6697, 2592000, true}},
        {u"port=6697,duration=0", StsValue{6697, 0, false}},
        {u"duration=300,future=1,port=443", StsValue{443, 300, false}},
        {u"preload=yes,port=65535", StsValue{65535, std::nullopt, true}},
        {u"port=06697", StsValue{6697, std::nullopt, false}},
        {u"duration=9223372036854775807", StsValue{std::nullopt, 9223372036854775807LL, false}},
        {u"", StsValue{}},
        {u",,port=6697,", StsValue{6697, std::nullopt, false}},
        {u"unknown", StsValue{}},
        // Keys are lower case as the capability defines them; others are unknown keys.
        {u"PORT=6697", StsValue{}},

        {u"port=0", std::nullopt},
        {u"port=65536", std::nullopt},
        {u"port=", std::nullopt},
        {u"port", std::nullopt},
        {u"port=-1", std::nullopt},
        {u"port=+6697", std::nullopt},
        {u"port= 6697", std::nullopt},
        {u"port=6697x", std::nullopt},
        {u"port=99999999999999999999", std::nullopt},
        {u"port=6697,port=6697", std::nullopt},
        {u"duration=", std::nullopt},
        {u"duration", std::nullopt},
        {u"duration=-5", std::nullopt},
        {u"duration=1.5", std::nullopt},
        {u"duration=9223372036854775808", std::nullopt},
        {u"duration=10,duration=20", std::nullopt},
        {u"port=6697,duration=soon", std::nullopt},
        {u"port=\u0666\u0666", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ParseStsValue(row.value), row.expected)
            << std::string(row.value, row.value + std::char_traits<char16_t>::length(row.value)) << ": got "
            << DescribeStsValue(ParseStsValue(row.value)) << ", expected " << DescribeStsValue(row.expected);
    }
}

} // namespace
} // namespace quillon
