// Two irssi clients on a private server: files, chat and resume between them, which proves the
// harness that lets other tests use irssi as the far end of a DCC connection.

#include "tests/support/IrcServer.h"
#include "tests/support/IrssiPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto Patience = 20s;

// The same seed gives the same bytes on each run, so a failure can be repeated. The cast keeps the
// low eight bits, so zero bytes and line ends occur too.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a client is told to open the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, just like an empty one. Check that the file exists
// where that difference matters.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each test drives the two clients with typed irssi commands and follows them through the event
// lines they report, whose fields are separated by tabs. A step waits for the event of the one
// before, because the clients run on their own and a command may depend on what the other side has
// already received.
class IrssiPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so tests may use alice and
        // bob without a null check.
        ASSERT_EQ(server.Error(), "");
        alice = std::make_unique<IrssiPeer>(server.Port(), "alice", aliceFiles.path());
        bob = std::make_unique<IrssiPeer>(server.Port(), "bob", bobFiles.path());
        ASSERT_EQ(alice->Error(), "");
        ASSERT_EQ(bob->Error(), "");
    }

    // Streamed into assertions, where it is evaluated only on failure.
    std::string Both() const { return alice->Describe() + bob->Describe() + server.Log(); }

    // Alice offers the file and bob sees the offer.
    void Offer(const std::string& path, const std::string& name)
    {
        // The quotes keep a path with a blank, such as "two words.bin", in one piece.
        ASSERT_TRUE(alice->Command("/dcc send bob \"" + path + "\""));
        ASSERT_TRUE(bob->WaitForEvent("request\ttype=get\tnick=alice\tfile=" + name, Patience)) << Both();
    }

    // Members are destroyed in reverse order, so the clients go before the folders and the server
    // they use.
    IrcServer server;
    test::TempDirectory aliceFiles;
    test::TempDirectory bobFiles;
    std::unique_ptr<IrssiPeer> alice;
    std::unique_ptr<IrssiPeer> bob;
};

TEST_F(IrssiPeerTest, FilesArriveWithTheirExactBytes)
{
    struct Case {
        const char* name;
        std::size_t size;
    };
    // The sizes cover no data at all, a single byte, one byte more than 1024, and a transfer of
    // 3145735 bytes. One name has a blank to test the quoting.
    const Case cases[] = {
        {"empty.bin", 0},
        {"one.bin", 1},
        {"line.bin", 510},
        {"over-a-block.bin", 1025},
        {"two words.bin", 4096},
        {"large.bin", 3 * 1024 * 1024 + 7},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::string bytes = RandomBytes(row.size, static_cast<unsigned>(row.size));
        WriteFile(aliceFiles.File(row.name), bytes);
        // A failed assertion inside Offer leaves only Offer. This wrapper makes it end the test as
        // well.
        ASSERT_NO_FATAL_FAILURE(Offer(aliceFiles.File(row.name), row.name));
        ASSERT_TRUE(bob->Command(std::string("/dcc get alice \"") + row.name + "\""));
        std::string closed;
        ASSERT_TRUE(bob->WaitForFetchedFile("alice", row.name, row.size, Patience, &closed)) << Both();
        EXPECT_EQ(IrssiPeer::Field(closed, "transferred"), std::to_string(row.size)) << closed;
        EXPECT_EQ(IrssiPeer::Field(closed, "size"), std::to_string(row.size)) << closed;
        // Needed for the empty row, where ReadFile would return the expected empty string even if
        // no file had arrived.
        EXPECT_TRUE(std::filesystem::exists(bobFiles.File(row.name)));
        EXPECT_EQ(ReadFile(bobFiles.File(row.name)), bytes);
        std::string sent;
        // The sender reports its own end separately and must have counted the same number of
        // bytes.
        ASSERT_TRUE(alice->WaitForEvent("closed\ttype=send\tnick=bob\tfile=" + std::string(row.name), Patience, &sent))
            << Both();
        EXPECT_EQ(IrssiPeer::Field(sent, "transferred"), std::to_string(row.size)) << sent;
    }
}

TEST_F(IrssiPeerTest, ChatLinesAndActionsTravelBothWays)
{
    ASSERT_TRUE(alice->Command("/dcc chat bob"));
    ASSERT_TRUE(bob->WaitForEvent("request\ttype=chat\tnick=alice", Patience)) << Both();
    // The same command that offers a chat accepts one when an offer from that nickname is waiting.
    ASSERT_TRUE(bob->Command("/dcc chat alice"));
    ASSERT_TRUE(alice->WaitForEvent("connected\ttype=chat\tnick=bob", Patience)) << Both();
    ASSERT_TRUE(bob->WaitForEvent("connected\ttype=chat\tnick=alice", Patience)) << Both();

    // In irssi, "=bob" addresses the DCC chat with bob, while a plain nickname would send the text
    // through the server.
    ASSERT_TRUE(alice->Command("/msg =bob hello bob"));
    EXPECT_TRUE(bob->WaitForEvent("chat\tnick=alice\ttext=hello bob", Patience)) << Both();
    ASSERT_TRUE(bob->Command("/msg =alice hello alice"));
    EXPECT_TRUE(alice->WaitForEvent("chat\tnick=bob\ttext=hello alice", Patience)) << Both();
    ASSERT_TRUE(bob->Command("/action =alice waves"));
    EXPECT_TRUE(alice->WaitForEvent("action\tnick=bob\ttext=waves", Patience)) << Both();

    ASSERT_TRUE(alice->Command("/dcc close chat bob"));
    EXPECT_TRUE(bob->WaitForEvent("closed\ttype=chat\tnick=alice", Patience)) << Both();
}

TEST_F(IrssiPeerTest, ResumeCompletesAPartialFile)
{
    const std::size_t size = 300000;
    const std::size_t partial = 123457;
    std::string bytes = RandomBytes(size, 7);
    WriteFile(aliceFiles.File("resumed.bin"), bytes);
    // Bob starts with a true prefix of the file, the first 123457 of 300000 bytes, which leaves
    // 176543 to fetch.
    WriteFile(bobFiles.File("resumed.bin"), bytes.substr(0, partial));

    ASSERT_NO_FATAL_FAILURE(Offer(aliceFiles.File("resumed.bin"), "resumed.bin"));
    ASSERT_TRUE(bob->Command("/dcc resume alice resumed.bin"));
    std::string resume;
    ASSERT_TRUE(alice->WaitForEvent([](const std::string& line) {
        return IrssiPeer::Kind(line) == "ctcp" && IrssiPeer::Field(line, "text").value_or("").rfind("DCC RESUME ", 0) == 0;
    }, Patience, &resume)) << Both();
    // The leading blank makes the match begin where a number begins, so the tail of a longer
    // number can't pass for the position.
    std::string position = " ";
    position += std::to_string(partial);
    EXPECT_NE(IrssiPeer::Field(resume, "text")->find(position), std::string::npos) << resume;

    std::string closed;
    ASSERT_TRUE(bob->WaitForFetchedFile("alice", "resumed.bin", size, Patience, &closed)) << Both();
    // The skipped count is what bob already had, and transferred includes it: 123457 + 176543 =
    // 300000.
    EXPECT_EQ(IrssiPeer::Field(closed, "skipped"), std::to_string(partial)) << closed;
    EXPECT_EQ(IrssiPeer::Field(closed, "transferred"), std::to_string(size)) << closed;
    // Equal contents show that the rest was added at the right offset and the first part left
    // intact.
    EXPECT_EQ(ReadFile(bobFiles.File("resumed.bin")), bytes);
}

} // namespace
} // namespace quillon::testing
