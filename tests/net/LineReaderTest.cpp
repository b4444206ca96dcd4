/*
 * Feeds raw bytes to LineReader without a socket and checks which lines and errors come out.
 * RecordingLineReader passes each chunk to OnRead and turns the callbacks into text entries in one
 * log, so a single comparison checks content, count and order together. The cases cover how bytes
 * are cut at LF, what happens to a line of more than 510 bytes, and how a finished line is
 * decoded. Decoding depends on the global g_options, which the fixture sets before each test and
 * puts back afterwards.
 */
#include "src/net/LineReader.h"

#include "src/settings/Options.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

// Records what the byte handling reports: "L:<line>" for a line, "E:<code>" for an error.
class RecordingLineReader : public LineReader {
public:
    void OnConnect(win::HRESULT, std::u16string_view) override {}
    void OnClose() override {}
    // The cast prints the code as an unsigned decimal, 2147549183 for 0x8000FFFF; a signed failure
    // code would print as a negative number and not match Unexpected.
    void OnError(win::HRESULT code) override { log.push_back("E:" + std::to_string(static_cast<unsigned>(code))); }
    void OnLineRead(const std::u16string& line) override { log.push_back("L:" + win::Utf16ToUtf8(line)); }

    void Feed(const std::string& bytes) { OnRead(bytes.data(), static_cast<win::DWORD>(bytes.size())); }
    using LineReader::ResetLine;

    std::vector<std::string> log;
};

const std::string Unexpected = "E:" + std::to_string(0x8000FFFFu);

class LineReaderTest : public ::testing::Test {
protected:
    void SetUp() override { g_options.UTF8 = true; }
    // g_options outlives the test, so the defaults come back here even after a test that switched
    // UTF8 off.
    void TearDown() override { g_options = Options(); }
};

TEST_F(LineReaderTest, CutsBytesIntoLines)
{
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> log;
    };
    // The text with the embedded NUL needs its explicit length 4, because a plain literal would be
    // cut at the NUL. In the split case nothing is logged until the fourth chunk brings the LF.
    const Case cases[] = {
        {"CR is dropped anywhere", {"a\rb\n"}, {"L:ab"}},
        {"LF alone gives an empty line", {"\n"}, {"L:"}},
        {"CR LF ends a line", {"PING :x\r\n"}, {"L:PING :x"}},
        {"several lines in one chunk, in order", {"one\r\ntwo\nthree\r\n"}, {"L:one", "L:two", "L:three"}},
        {"a line split over chunks arrives once", {"PRI", "VMSG #c", " :hi\r", "\n"}, {"L:PRIVMSG #c :hi"}},
        {"bytes after the last LF wait for more", {"a\nb"}, {"L:a"}},
        {"NUL is reported and dropped", {std::string("a\0b\n", 4)}, {Unexpected, "L:ab"}},
    };
    for (const auto& c : cases) {
        RecordingLineReader reader;
        for (const auto& chunk : c.chunks)
            reader.Feed(chunk);
        EXPECT_EQ(reader.log, c.log) << c.what;
    }
}

TEST_F(LineReaderTest, LineOf510BytesIsWhole)
{
    RecordingLineReader reader;
    std::string line(510, 'x');
    // The CR is the 511th byte, but it does not count towards the limit.
    reader.Feed(line + "\r\n");
    ASSERT_EQ(reader.log.size(), 1u);
    EXPECT_EQ(reader.log[0], "L:" + line);
}

TEST_F(LineReaderTest, OverlongLineIsReportedAtItsByte511AndDroppedUpToItsLF)
{
    RecordingLineReader reader;
    std::string line = std::string(511, 'x') + "tail";
    // Byte by byte, so the report must come with the 511th byte and not before.
    for (std::size_t i = 0; i < 510; ++i)
        reader.Feed(line.substr(i, 1));
    EXPECT_TRUE(reader.log.empty());
    reader.Feed(line.substr(510, 1));
    EXPECT_EQ(reader.log, std::vector<std::string>{Unexpected});
    reader.Feed(line.substr(511) + "\r\n");
    EXPECT_EQ(reader.log, std::vector<std::string>{Unexpected}) << "the tail is not a line of its own";
    reader.Feed("next\r\n");
    EXPECT_EQ(reader.log, (std::vector<std::string>{Unexpected, "L:next"})) << "the line after the LF is whole";
}

TEST_F(LineReaderTest, ATailThatLooksLikeACommandIsNeverDelivered)
{
    // Channel messages padded past the limit so that their ends read as lines the client obeys.
    const std::string padded = "PRIVMSG #c :" + std::string(520, 'p');
    const std::vector<std::string> twoErrorsThenOk = {Unexpected, Unexpected, "L:ok"};
    const std::vector<std::string> oneErrorThenOk = {Unexpected, "L:ok"};
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> log;
    };
    // In the NUL case the length 10 takes in the literal's own terminator, so two NULs are dropped
    // in silence. In the last case 511 * 3 + 3 is 1536 bytes: a reader that started afresh after
    // every 511 would report three times and deliver yyyPING :x.
    const Case cases[] = {
        {"all in one chunk", {padded + ":evil 001 newnick :x\r\n" + padded + "PING :x\r\nok\r\n"}, twoErrorsThenOk},
        {"the tails in chunks of their own",
         {padded, ":evil 001 new", "nick :x", "\r", "\n", padded, "PING :x\r", "\nok\r\n"},
         twoErrorsThenOk},
        {"a line of exactly 511 bytes ends at its LF", {std::string(511, 'q') + "\nok\n"}, oneErrorThenOk},
        {"NUL and CR in the dropped part are not reported", {padded + std::string("PING\0 :x\r", 10), "\nok\n"},
         oneErrorThenOk},
        {"several limits' worth is one report", {std::string(511 * 3 + 3, 'y') + "PING :x\nok\n"}, oneErrorThenOk},
    };
    for (const auto& c : cases) {
        RecordingLineReader reader;
        for (const auto& chunk : c.chunks)
            reader.Feed(chunk);
        EXPECT_EQ(reader.log, c.log) << c.what;
    }
}

TEST_F(LineReaderTest, ResetLineEndsTheDroppingOfAnOverlongLine)
{
    // A reader that moves on to a new connection (the ident server) starts that one afresh.
    RecordingLineReader reader;
    // There is no LF in these 600 bytes, so the reader is still dropping when ResetLine is called;
    // without the reset the next line would be lost as the tail.
    reader.Feed(std::string(600, 'z'));
    reader.ResetLine();
    reader.Feed("113, 6667\r\n");
    EXPECT_EQ(reader.log, (std::vector<std::string>{Unexpected, "L:113, 6667"}));
}

TEST_F(LineReaderTest, DecodesByTheUtf8Setting)
{
    const std::string bytes = "caf\xC3\xA9\n";
    RecordingLineReader utf8;
    utf8.Feed(bytes);
    EXPECT_EQ(utf8.log, std::vector<std::string>{"L:caf\xC3\xA9"});

    g_options.UTF8 = false;
    RecordingLineReader system;
    system.Feed(bytes);
    // Two characters of the system code page: U+00C3 and U+00A9.
    EXPECT_EQ(system.log, std::vector<std::string>{"L:caf\xC3\x83\xC2\xA9"});
}

TEST_F(LineReaderTest, InvalidUtf8BecomesReplacementCharacters)
{
    RecordingLineReader reader;
    // The literal is split because \xFFb would be read as one hex escape. FF cannot start a
    // sequence and C3 lacks its second byte before the LF, so each gives one U+FFFD, which is EF
    // BF BD in UTF-8.
    reader.Feed("a\xFF" "b\xC3\n");
    EXPECT_EQ(reader.log, std::vector<std::string>{"L:a\xEF\xBF\xBD" "b\xEF\xBF\xBD"});
}

} // namespace
} // namespace quillon
