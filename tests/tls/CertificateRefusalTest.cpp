#include "src/tls/CertificateRefusal.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

const std::string Hex64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::u16string Hex64Text = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Appended, not joined with + on temporaries, which GCC 12 at -O3 warns of falsely.
std::u16string Joined(std::u16string_view head, std::u16string_view tail)
{
    std::u16string text(head);
    text.append(tail);
    return text;
}

TEST(CertificateRefusalTest, FingerprintsAsPeopleGiveThem)
{
    struct Row {
        const char* description;
        std::u16string input;
        std::optional<std::string> expected;
    } rows[] = {
        {"lowercase", win::Utf8ToUtf16(Hex64), Hex64},
        {"uppercase with colons", FormatFingerprint(Hex64), Hex64},
        {"mixed case, some colons", u"0123456789ABCDEF:0123456789abcdef:0123456789AbCdEf0123456789abcdef", Hex64},
        {"one digit short", win::Utf8ToUtf16(Hex64.substr(1)), std::nullopt},
        {"one digit too many", Joined(Hex64Text, u"0"), std::nullopt},
        {"not hex", Joined(u"g", std::u16string_view(Hex64Text).substr(1)), std::nullopt},
        {"a SHA-1 fingerprint", u"0123456789abcdef0123456789abcdef01234567", std::nullopt},
        {"empty", u"", std::nullopt},
        {"a digit beyond ASCII", Joined(std::u16string_view(Hex64Text).substr(1), u"\uff10"), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NormaliseFingerprint(row.input), row.expected) << row.description;
}

TEST(CertificateRefusalTest, FingerprintsAreShownInPairs)
{
    EXPECT_EQ(FormatFingerprint("ab01cd"), u"AB:01:CD");
    EXPECT_EQ(FormatFingerprint(""), u"");
    std::u16string shown = FormatFingerprint(Hex64);
    EXPECT_EQ(shown.size(), 32 * 3 - 1);
    EXPECT_EQ(shown.substr(0, 12), u"01:23:45:67:");
}

} // namespace
} // namespace quillon
