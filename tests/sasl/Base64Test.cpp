// Base64 as SASL messages carry it: RFC 4648's vectors, every byte value, and a strict decode that
// refuses every text a canonical encoder would not write.

#include "src/sasl/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// Checks Base64Encode and Base64Decode against fixed pairs, against each other, and with texts
// that must be refused. A refused text gives nullopt, which differs from the empty string that an
// empty text decodes to.
TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    struct Row {
        std::string bytes;
        std::string text;
    };
    const Row rows[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("a\0b", 3), "YQBi"},
        {"\xff\xfe\xfd", "//79"},
        {"\xfb\xef", "++8="},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Base64Encode(row.bytes), row.text) << row.text;
        EXPECT_EQ(Base64Decode(row.text), row.bytes) << row.text;
    }
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // 37 leaves a remainder of 1 when divided by three, so the lengths 0, 37, 74 and on go through
    // all three cases of padding in turn.
    for (std::size_t length = 0; length <= bytes.size(); length += 37)
        EXPECT_EQ(Base64Decode(Base64Encode(bytes.substr(0, length))), bytes.substr(0, length)) << length;
}

TEST(Base64, StrictDecodeRefusesWhatNoEncoderWrites)
{
    struct Row {
        const char* description;
        std::string text;
    };
    // In the two rows about set bits, the last digit holds more bits than the bytes need. "g" is
    // 100000 and its low four bits are spare, so "Zh==", with 100001, would decode to the same "f"
    // as "Zg==". Likewise "Zm9=" ends in 111101 where "Zm8=" has 111100 and two spare bits.
    const Row rows[] = {
        {"length not a multiple of four", "Zm9"},
        {"missing padding", "Zg"},
        {"one padding where two are due", "Zg="},
        {"three padding characters", "Z==="},
        {"only padding", "===="},
        {"padding inside", "Zg==Zm9v"},
        {"padding before a digit", "Zm=v"},
        {"bits set after the last byte (one byte)", "Zh=="},
        {"bits set after the last byte (two bytes)", "Zm9="},
        {"a blank", "Zm9v YmFy"},
        {"a line end", "Zm9vYmF\n"},
        {"the URL alphabet", "Zm9-"},
        {"a NUL", std::string("Zm9\0", 4)},
        {"a byte above ASCII", "Zm9\xc3"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Base64Decode(row.text), std::nullopt) << row.description;
}

} // namespace
} // namespace quillon
