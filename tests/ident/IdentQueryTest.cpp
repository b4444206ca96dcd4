// The ident query reader and the reply built from what it read, as pure functions.

#include "src/ident/IdentQuery.h"
#include "src/ident/IdentReply.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillon {

// Two tables of cases drive ParseIdentQuery and FormatIdentReply, and each loop goes on after a
// failing row and names it by its label. The parser's result is compared as a whole, ports and
// valid flag together. One reply row takes its query straight from the parser, which ties the two
// halves together. PrintTo makes a failed comparison readable, and it stays outside the unnamed
// namespace so that GoogleTest finds it by argument-dependent lookup.
void PrintTo(const IdentQuery& query, std::ostream* out)
{
    *out << "{" << query.localPort << ", " << query.remotePort << (query.valid ? ", valid}" : ", invalid}");
}

namespace {

// Expected for text that is no pair at all; the reply then shows both ports as 0.
constexpr IdentQuery NoPair{};

// Numbers of up to five digits are kept even when out of range, so 65536 comes back as read but
// invalid, while a malformed line loses both numbers.
TEST(IdentQuery, ReadsAPortPairWithBlanksAroundAndNothingElse)
{
    struct Row {
        const char* what;
        std::u16string line;
        IdentQuery expected;
    };
    // The NUL row gives its length, 9 characters plus the NUL, since a plain literal would end
    // there. The escape \x1b is split from 6667 because hex escapes take every hex digit that
    // follows.
    const Row rows[] = {
        {"the common form", u"113, 6667", {113, 6667, true}},
        {"no blanks", u"6193,23", {6193, 23, true}},
        {"spaces and tabs around each port", u" \t6193 \t,\t 23 \t", {6193, 23, true}},
        {"the lowest and highest ports", u"1, 65535", {1, 65535, true}},
        {"leading zeros within five digits", u"00113, 06667", {113, 6667, true}},
        {"port 0 is read but no port", u"0, 6667", {0, 6667, false}},
        {"above 65535 is read but no port", u"65536, 99999", {65536, 99999, false}},
        {"six digits are no number", u"000113, 6667", NoPair},
        {"a number too long for any integer", u"99999999999999999999999, 1", NoPair},
        {"empty", u"", NoPair},
        {"blanks only", u"  \t ", NoPair},
        {"one port", u"113", NoPair},
        {"no second port", u"113,", NoPair},
        {"no first port", u", 6667", NoPair},
        {"no comma", u"113 6667", NoPair},
        {"a third port", u"113, 6667, 1", NoPair},
        {"text after the pair", u"113, 6667 : USERID : UNIX : x", NoPair},
        {"a sign", u"+113, -6667", NoPair},
        {"a control byte", u"113,\x1b" u"6667", NoPair},
        {"a CR is no blank", u"113, 6667\r", NoPair},
        {"a NUL", std::u16string(u"113, 6667\0", 10), NoPair},
        {"a no-break space is no blank", u"113\u00A0, 6667", NoPair},
        {"full-width digits are no digits", u"\uFF11, 2", NoPair},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseIdentQuery(row.line), row.expected) << row.what;
}

// The valid flag is decided first: an invalid query gets INVALID-PORT whatever the user name is.
TEST(IdentReply, NamesTheUserForAValidPairAndAnErrorOtherwise)
{
    struct Row {
        const char* what;
        IdentQuery query;
        std::u16string user;
        std::string expected;
    };
    // The name with controls is 12 units long, counting its NUL, and five letters remain.
    const Row rows[] = {
        {"a valid pair", {113, 6667, true}, u"quillon", "113, 6667 : USERID : UNIX : quillon\r\n"},
        {"ports as read, however they were written", ParseIdentQuery(u" 00113 ,6667"), u"q",
         "113, 6667 : USERID : UNIX : q\r\n"},
        {"numbers that are no ports", {0, 70000, false}, u"quillon", "0, 70000 : ERROR : INVALID-PORT\r\n"},
        {"no pair at all", NoPair, u"quillon", "0, 0 : ERROR : INVALID-PORT\r\n"},
        {"CR, LF, NUL, other controls and colons leave the name", {1, 2, true},
         std::u16string(u"a\r\nb:c\0d\x01\x1b\x7f" u"e", 12), "1, 2 : USERID : UNIX : abcde\r\n"},
        {"a name with nothing left", {1, 2, true}, u"\r\n::", "1, 2 : ERROR : UNKNOWN-ERROR\r\n"},
        {"an empty name", {1, 2, true}, u"", "1, 2 : ERROR : UNKNOWN-ERROR\r\n"},
        {"the system code page", {1, 2, true}, u"j\u00FCrgen", "1, 2 : USERID : UNIX : j\xFCrgen\r\n"},
        {"a user id is at most 512 bytes", {1, 2, true}, std::u16string(600, u'x'),
         "1, 2 : USERID : UNIX : " + std::string(512, 'x') + "\r\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FormatIdentReply(row.query, row.user), row.expected) << row.what;
}

} // namespace
} // namespace quillon
