/*
 * Tables of DCC request texts, each with the result that must come out of it. The first two tests
 * pass a row's text to ParseDCCRequest and compare the whole DCCRequest, so the values kept beside
 * a fault are checked as well as the fault. The third calls SafeReceivedFileName alone, for names
 * that would look harmless or empty on screen. Rows share no state, so they can be added or moved
 * freely, and the label of a failing row is printed with the failure.
 */
#include "src/dcc/DCCRequest.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quillon {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of DCCRequest and outside the unnamed one below. Without it a failed comparison would print the
// raw bytes of the struct.
void PrintTo(const DCCRequest& request, std::ostream* os) { *os << DescribeDCCRequest(request); }

namespace {

using Type = DCCRequestType;
using Fault = DCCRequestFault;

// Builds the expected side of a row. Size and position default to 0, so a row that leaves them out
// still demands 0 there: the 4 GiB offer expects TooLarge together with size 0.
DCCRequest Expect(Type type, Fault fault, std::u16string name, std::uint32_t address, std::uint16_t port,
                  std::uint32_t size = 0, std::uint32_t position = 0)
{
    // The values go in by position. Size and position have the same type, so swapping those two
    // would still compile and would exchange their meaning in the rows.
    return DCCRequest{type, fault, std::move(name), address, port, size, position};
}

// An offer is read as command word, name or chat type, address, port and, for SEND, size. The
// address is one decimal number: 2130706433 is 0x7F000001, the loopback address. A faulty offer
// keeps what could be read, so address 0 still comes with port 5000 and size 1. A bad address or
// port is reported ahead of a size that is too large.
TEST(DCCRequestTest, ReadsOffers)
{
    // The text is a view of a string literal, which lives as long as the program, so the table
    // needs no copy of it. The expected request owns its name.
    struct Case {
        const char* what;
        std::u16string_view text;
        DCCRequest expected;
    };
    // Port 70000 comes out as 70000 - 65536 = 4464, and 65536 as 0, which is a fault. Multicast
    // runs from 3758096384 (0xE0000000) to 4026531839 (0xEFFFFFFF), so both ends and the number
    // just below are tried. A hex escape takes in as many hex digits as follow it, which is why
    // the literals are split before a plain "a" or "b": unsplit, the letter would become part of
    // the character's number.
    const Case cases[] = {
        {"a file offer", u"SEND report.txt 3232235777 5000 1024",
         Expect(Type::Send, Fault::None, u"report.txt", 3232235777u, 5000, 1024)},
        {"the command word in lower case", u"send report.txt 3232235777 5000 1024",
         Expect(Type::Send, Fault::None, u"report.txt", 3232235777u, 5000, 1024)},
        {"a Windows path keeps its last element", u"SEND C:\\files\\report.txt 3232235777 5000 1024",
         Expect(Type::Send, Fault::None, u"report.txt", 3232235777u, 5000, 1024)},
        {"a relative path keeps its last element", u"SEND dir/sub/a.txt 3232235777 5000 1",
         Expect(Type::Send, Fault::None, u"a.txt", 3232235777u, 5000, 1)},
        {"the last separator of either kind counts", u"SEND a\\b/c\\d.txt 3232235777 5000 1",
         Expect(Type::Send, Fault::None, u"d.txt", 3232235777u, 5000, 1)},
        {"a climb out of the folder keeps only the name", u"SEND ../../etc/passwd 2130706433 5000 10",
         Expect(Type::Send, Fault::None, u"passwd", 2130706433u, 5000, 10)},
        {"a name that is only a parent folder", u"SEND a/.. 2130706433 5000 10",
         Expect(Type::Send, Fault::None, u"download", 2130706433u, 5000, 10)},
        {"a name that is only a dot", u"SEND . 2130706433 5000 10",
         Expect(Type::Send, Fault::None, u"download", 2130706433u, 5000, 10)},
        {"a path that ends in a separator", u"SEND dir/ 2130706433 5000 10",
         Expect(Type::Send, Fault::None, u"download", 2130706433u, 5000, 10)},
        {"control and direction characters are taken out", u"SEND a\x01\x7F\x9F\x202Etxt.exe 2130706433 5000 10",
         Expect(Type::Send, Fault::None, u"atxt.exe", 2130706433u, 5000, 10)},
        // U+061C, the Arabic letter mark, reorders a name as the other marks do.
        {"every text-direction mark is taken out",
         u"SEND \"\x061C" u"a\x200E\x200F\x202A\x202B\x202C\x202D\x2066\x2067\x2068\x2069" u"b\" 2130706433 5000 10",
         Expect(Type::Send, Fault::None, u"ab", 2130706433u, 5000, 10)},
        {"a name of control characters only", u"SEND \x01\x02 2130706433 5000 10",
         Expect(Type::Send, Fault::None, u"download", 2130706433u, 5000, 10)},
        {"runs of blanks and leading blanks", u"  SEND   report.txt  3232235777   5000  1024",
         Expect(Type::Send, Fault::None, u"report.txt", 3232235777u, 5000, 1024)},
        {"a quoted name holds its blanks, as irssi sends it", u"SEND \"my file.txt\" 2130706433 5000 7",
         Expect(Type::Send, Fault::None, u"my file.txt", 2130706433u, 5000, 7)},
        {"a quoted name of blanks and an invisible space", u"SEND \"  ..\u200B \" 2130706433 5000 7",
         Expect(Type::Send, Fault::None, u"download", 2130706433u, 5000, 7)},
        {"an unclosed quote is taken as it stands", u"SEND \"my 2130706433 5000 7",
         Expect(Type::Send, Fault::None, u"\"my", 2130706433u, 5000, 7)},
        {"numbers read up to the first non-digit", u"SEND a 2130706433x 5000abc 12kB",
         Expect(Type::Send, Fault::None, u"a", 2130706433u, 5000, 12)},
        {"a missing size reads as 0", u"SEND a 2130706433 5000", Expect(Type::Send, Fault::None, u"a", 2130706433u, 5000)},
        {"the port is the low 16 bits", u"SEND a 2130706433 70000 1",
         Expect(Type::Send, Fault::None, u"a", 2130706433u, 4464, 1)},
        {"the largest 32-bit size", u"SEND a 2130706433 5000 4294967295",
         Expect(Type::Send, Fault::None, u"a", 2130706433u, 5000, 4294967295u)},
        {"a size of 4 GiB", u"SEND big.iso 2130706433 5000 4294967296",
         Expect(Type::Send, Fault::TooLarge, u"big.iso", 2130706433u, 5000)},
        {"a size beyond 64 bits does not wrap", u"SEND big.iso 2130706433 5000 99999999999999999999999",
         Expect(Type::Send, Fault::TooLarge, u"big.iso", 2130706433u, 5000)},
        {"address 0", u"SEND a 0 5000 1", Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 0, 5000, 1)},
        {"no digits in the address", u"SEND a localhost 5000 1",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 0, 5000, 1)},
        {"a signed address is no number", u"SEND a -1 5000 1",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 0, 5000, 1)},
        {"port 0", u"SEND a 2130706433 0 1", Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 2130706433u, 0, 1)},
        {"a port that is 0 in its low 16 bits", u"SEND a 2130706433 65536 1",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 2130706433u, 0, 1)},
        {"the first multicast address", u"SEND a 3758096384 5000 1",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 3758096384u, 5000, 1)},
        {"the last multicast address", u"SEND a 4026531839 5000 1",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 4026531839u, 5000, 1)},
        {"just below multicast", u"SEND a 3758096383 5000 1", Expect(Type::Send, Fault::None, u"a", 3758096383u, 5000, 1)},
        {"the broadcast address", u"SEND a 4294967295 5000 1",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 4294967295u, 5000, 1)},
        {"an address beyond 32 bits", u"SEND a 4294967296 5000 1",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 0, 5000, 1)},
        {"a bad address outranks a large size", u"SEND a 0 5000 4294967296",
         Expect(Type::Send, Fault::InvalidAddressOrPort, u"a", 0, 5000)},
        {"a bare SEND", u"SEND", Expect(Type::Send, Fault::InvalidAddressOrPort, u"download", 0, 0)},

        {"a chat offer", u"CHAT chat 2130706433 5001", Expect(Type::Chat, Fault::None, u"chat", 2130706433u, 5001)},
        {"the chat type in upper case", u"chat CHAT 2130706433 5001",
         Expect(Type::Chat, Fault::None, u"CHAT", 2130706433u, 5001)},
        {"a voice chat", u"CHAT voice 2130706433 5001",
         Expect(Type::Chat, Fault::InvalidChatType, u"voice", 2130706433u, 5001)},
        {"a chat at address 0", u"CHAT chat 0 5001", Expect(Type::Chat, Fault::InvalidAddressOrPort, u"chat", 0, 5001)},
        {"a chat at port 0", u"CHAT chat 2130706433 0",
         Expect(Type::Chat, Fault::InvalidAddressOrPort, u"chat", 2130706433u, 0)},
        {"a chat at a multicast address", u"CHAT chat 3758096385 5001",
         Expect(Type::Chat, Fault::InvalidAddressOrPort, u"chat", 3758096385u, 5001)},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, so one run shows each
    // row that is wrong.
    for (const auto& c : cases)
        EXPECT_EQ(ParseDCCRequest(c.text), c.expected) << c.what;
}

// RESUME and ACCEPT carry name, port and position but no address, so the expected address is 0 and
// a bad port has a fault of its own. Unlike an offer's size, the position is not kept beside a bad
// port: "RESUME f 0 400" expects position 0. An unknown command gives its first word as the name.
TEST(DCCRequestTest, ReadsResumeAndAccept)
{
    struct Case {
        const char* what;
        std::u16string_view text;
        DCCRequest expected;
    };
    // In Expect the size comes before the position, so a row for position 400 passes 0 and then
    // 400. The row with the empty quoted name has the form DCCSend itself sends when it asks for a
    // resume; it must parse without a fault, with the stand-by name "download" in place of the
    // empty one.
    const Case cases[] = {
        {"a resume request", u"RESUME file.txt 5000 400", Expect(Type::Resume, Fault::None, u"file.txt", 0, 5000, 0, 400)},
        {"our own empty quoted name", u"RESUME \"\" 5000 400", Expect(Type::Resume, Fault::None, u"download", 0, 5000, 0, 400)},
        {"a quoted name with blanks", u"ACCEPT \"two words.bin\" 5000 400",
         Expect(Type::Accept, Fault::None, u"two words.bin", 0, 5000, 0, 400)},
        {"its acceptance in lower case", u"accept dir\\file.txt 5000 400",
         Expect(Type::Accept, Fault::None, u"file.txt", 0, 5000, 0, 400)},
        {"position 0", u"ACCEPT f 5000 0", Expect(Type::Accept, Fault::None, u"f", 0, 5000)},
        {"port 0", u"RESUME f 0 400", Expect(Type::Resume, Fault::InvalidPort, u"f", 0, 0, 0, 0)},
        {"no port at all", u"RESUME f", Expect(Type::Resume, Fault::InvalidPort, u"f", 0, 0)},
        {"the port is the low 16 bits", u"RESUME f 70000 1", Expect(Type::Resume, Fault::None, u"f", 0, 4464, 0, 1)},
        {"a position of 4 GiB", u"RESUME f 5000 4294967296", Expect(Type::Resume, Fault::TooLarge, u"f", 0, 5000)},
        {"an accepted position of 4 GiB", u"ACCEPT f 5000 5000000000", Expect(Type::Accept, Fault::TooLarge, u"f", 0, 5000)},
        {"the name loses its control characters", u"ACCEPT a\x01" u"b 5000 1",
         Expect(Type::Accept, Fault::None, u"ab", 0, 5000, 0, 1)},

        {"an unknown command", u"TSEND a 2130706433 5000 1", Expect(Type::Unknown, Fault::UnknownCommand, u"TSEND", 0, 0)},
        {"an empty request", u"", Expect(Type::Unknown, Fault::UnknownCommand, u"", 0, 0)},
        {"blanks only", u"   ", Expect(Type::Unknown, Fault::UnknownCommand, u"", 0, 0)},
        {"the command word must match whole", u"SENDX a 2130706433 5000 1",
         Expect(Type::Unknown, Fault::UnknownCommand, u"SENDX", 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDCCRequest(c.text), c.expected) << c.what;
}

// Names are judged by what is left after cleaning. The test for "." and ".." has to see the name
// without invisible characters and without blanks at its ends; otherwise ".." followed by a
// zero-width space would pass as a name although it looks like the parent folder. Blanks inside a
// name stay, and three dots are an ordinary name.
TEST(DCCRequestTest, OfferedNamesLoseWhatCannotBeSeen)
{
    struct Case {
        const char* what;
        std::u16string_view offered;
        std::u16string_view kept;
    };
    const Case cases[] = {
        {"a plain name", u"report.txt", u"report.txt"},
        {"blanks inside are kept", u"my report (1).txt", u"my report (1).txt"},
        {"blanks at the ends go", u"  report.txt   ", u"report.txt"},
        {"other blanks at the ends go", u"\u00A0\u3000report.txt\u2003\u202F", u"report.txt"},
        {"only blanks", u"    ", u"download"},
        {"only no-break spaces", u"\u00A0\u00A0", u"download"},
        {"a parent folder behind blanks", u" .. ", u"download"},
        {"a dot behind blanks", u"\u2002.\u2002", u"download"},
        {"a parent folder with a zero-width space", u"..\u200B", u"download"},
        {"a parent folder with joiners and a word joiner", u"\u200C.\u200D.\u2060", u"download"},
        {"a parent folder with a byte order mark", u"\uFEFF..", u"download"},
        {"a parent folder with a soft hyphen", u".\u00AD.", u"download"},
        {"an invisible character not yet assigned", u"..\u2065", u"download"},
        {"a parent folder with invisible tag characters", u"..\U000E0041\U000E007F", u"download"},
        {"blanks hidden behind format characters", u"\u200B ..\u2060 \uFEFF", u"download"},
        {"a dot with a direction mark", u"\u200F.", u"download"},
        {"an Arabic letter mark reverses too", u"a\u061Ctxt.exe", u"atxt.exe"},
        {"format characters inside a name", u"re\u200Bport\uFEFF.txt", u"report.txt"},
        {"a control character among blanks", u" \x01 ", u"download"},
        {"the last path element after cleaning", u"dir/ \u200B.. ", u"download"},
        {"a name beyond the basic plane is kept", u"\U0001F600.png", u"\U0001F600.png"},
        {"halves of a character are replaced, never joined", std::u16string_view(u"a\xDB40\x01\xDC41" u"b", 5),
         u"a\uFFFD\uFFFDb"},
        {"dots that are a name", u"...", u"..."},
    };
    // Both sides are turned into UTF-8 so that a failure prints them as ordinary narrow text.
    for (const auto& c : cases)
        EXPECT_EQ(win::Utf16ToUtf8(SafeReceivedFileName(c.offered)), win::Utf16ToUtf8(c.kept)) << c.what;
}

} // namespace
} // namespace quillon
