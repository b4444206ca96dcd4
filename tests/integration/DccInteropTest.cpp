// Quillon's direct connections against other clients on a private server: irssi (an independent
// client) and a second Quillon in a process of its own. Quillon runs whole on the headless screen
// and is driven as a person drives it: offers are accepted and closed in the DCC list window, the
// file dialogs and message boxes are answered, chat lines are typed into the input bar.

#include "tests/integration/QuillonDriver.h"

#include "src/dcc/DCCSend.h"
#include "src/ui/DisplayWindow.h"

#include "tests/platform/menu/MenuDriver.h"
#include "tests/support/IrcServer.h"
#include "tests/support/IrssiPeer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The fixture starts a server, irssi and Quillon for a test, and its helpers turn one user action
// at one end into a wait for the visible result at the other. Waits run inside Quillon's Pump, so
// Quillon goes on working while irssi or the second process is polled. Answers to dialogs and
// menus are queued before the action that opens them, because the action uses them up before it
// returns. A transfer is judged from both ends, by session state and by the peer's own report, and
// then by comparing the bytes on disk.
extern char** environ;

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Default limit for a wait on the other side; only the large transfer and a few deliberate short
// waits use another.
constexpr auto Patience = 30s;
// The hundred ports Quillon may listen on for its own offers. The second Quillon is given 48700 to
// 48799, so the two processes do not compete for a port.
constexpr std::uint16_t FirstDccPort = 48600;
constexpr std::uint16_t LastDccPort = 48699;

// Quillon's text is UTF-16, while irssi's commands, the event lines and the file paths here are
// byte strings; these two convert at the border.
std::string U8(const std::u16string& text) { return win::Utf16ToUtf8(text); }
std::u16string U16(const std::string& text) { return win::Utf8ToUtf16(text); }

// The same size and seed give the same bytes on each run, so a failing case can be repeated. With
// one seed, a shorter result is the beginning of a longer one.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    // A generator call yields 32 bits, of which the cast keeps the low eight.
    for (auto& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are in the file before a caller offers it to a peer.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// just as an empty file does.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    // With nothing to copy this sets the fail bit on the string stream, which does no harm: str()
    // still returns the empty text.
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares two files piece by piece: the large ones do not fit in memory twice over comfortably.
bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream one(a, std::ios::binary);
    std::ifstream two(b, std::ios::binary);
    // A missing file is a difference, not an empty match.
    if (!one || !two)
        return false;
    // One MiB from either file at a time, held on the heap.
    std::vector<char> x(1 << 20), y(1 << 20);
    for (;;) {
        one.read(x.data(), static_cast<std::streamsize>(x.size()));
        two.read(y.data(), static_cast<std::streamsize>(y.size()));
        // The last read is normally short, so the counts are compared as well as the bytes. A file
        // of 200,000,000 bytes gives 190 full pieces and one of 770,560.
        if (one.gcount() != two.gcount() || !std::equal(x.begin(), x.begin() + one.gcount(), y.begin()))
            return false;
        // Once a read has hit the end, the next one extracts nothing, so a count of zero on both
        // sides means that all earlier pieces matched. Two empty files get here on the first
        // round.
        if (one.gcount() == 0)
            return true;
    }
}

// The size of the large transfer: 200 MB in an optimised build, less where the sanitizers slow
// every byte down; QUILLON_DCC_LARGE_BYTES chooses another.
std::size_t LargeTransferBytes()
{
    // Read as a decimal number; text that does not start with one counts as 0 and makes the large
    // transfer an empty file.
    if (const char* chosen = std::getenv("QUILLON_DCC_LARGE_BYTES"))
        return static_cast<std::size_t>(std::strtoull(chosen, nullptr, 10));
    return QUILLON_LARGE_TRANSFER_BYTES;
}

// The type does not tell the direction: files coming in and files going out both pass, so callers
// combine this with IsIncoming().
bool IsFileSend(const DCCSession& session) { return session.GetType() == DCCTypeSend; }

class DccInteropTest : public ::testing::Test {
protected:
    // The server comes first because both clients need its port. An ASSERT that fails here skips
    // the test body but not TearDown, which may therefore find Quillon not yet created.
    void SetUp() override
    {
        ASSERT_EQ(server.Error(), "");
        // irssi works in irssiFiles under the nick irma, and the tests look there for the files it
        // fetches.
        irssi = std::make_unique<IrssiPeer>(server.Port(), "irma", irssiFiles.path());
        ASSERT_EQ(irssi->Error(), "") << irssi->Describe();
        quillon = std::make_unique<QuillonDriver>();
        ASSERT_TRUE(quillon->Started());
        ASSERT_TRUE(quillon->Connect(server.Port(), u"quillon", FirstDccPort, LastDccPort)) << server.Log();
    }

    void TearDown() override
    {
        // Null when SetUp stopped before creating Quillon.
        if (quillon) {
            // A step left over means that a dialog the test counted on never opened, which the
            // test's own checks might not show.
            EXPECT_EQ(quillon->PendingDialogSteps(), 0u) << "dialog steps never ran";
            EXPECT_EQ(U8(quillon->UnexpectedDialogs()), "") << "dialogs no step was written for";
            menu_test::ReleaseMenus(menus);
        }
        // Both clients go while the server and the directories they use still exist.
        quillon.reset();
        irssi.reset();
    }

    std::string Describe() const { return irssi->Describe() + server.Log(); }

    // Serves Quillon until irssi reports the event; its log is read at most every few milliseconds.
    bool IrssiSaw(const std::string& text, std::string* line = nullptr, std::chrono::milliseconds timeout = Patience)
    {
        // Starting at the clock's epoch lets the first poll through at once.
        Clock::time_point last{};
        return quillon->Pump(
            [&] {
                // Pump may ask far more often than the log can usefully be read; the calls in
                // between answer "not yet" without touching it.
                if (Clock::now() - last < 5ms)
                    return false;
                last = Clock::now();
                // A zero timeout makes this a poll. Waiting here would hold up Quillon, whose own
                // work may be what brings the event about.
                return irssi->WaitForEvent(text, 0ms, line);
            },
            timeout);
    }

    // The incoming file offer for `name` waiting in Quillon's list.
    DCCSession* OfferOf(const std::u16string& name)
    {
        // Stays null if the time runs out, so callers must check it.
        DCCSession* found = nullptr;
        quillon->Pump([&] {
            found = quillon->FindSession([&](const DCCSession& s) {
                // The state leaves out offers already accepted or finished, and the description
                // ties the match to both file and sender, as in "RECV one.bin From irma". Tests
                // that run through several files leave old sessions in the list, so a looser match
                // could return one of those.
                return IsFileSend(s) && s.IsIncoming() && s.GetState() == DCCStateRequest &&
                       s.GetDescription() == u"RECV " + name + u" From irma";
            });
            return found != nullptr;
        }, Patience);
        return found;
    }

    bool Reaches(const DCCSession* session, int state, std::chrono::milliseconds timeout = Patience)
    {
        // Registration is checked before the session is touched, because it may go away while
        // Quillon is being served. The state must hold at the moment of a check; one that is
        // passed through between two checks goes unseen.
        return quillon->Pump([&] { return quillon->IsRegistered(session) && session->GetState() == state; }, timeout);
    }

    // irssi offers its file; Quillon accepts in the list and saves to `saveAs` (the steps after the
    // save dialog answer what comes next). The session, or null when no offer came.
    DCCSession* IrssiOffers(const std::string& path, const std::string& name, const std::string& saveAs,
                            std::initializer_list<QuillonDriver::Step> after = {})
    {
        // The quotes keep a path with a blank, such as that of "two words.bin", in one piece.
        EXPECT_TRUE(irssi->Command("/dcc send quillon \"" + path + "\""));
        DCCSession* offer = OfferOf(U16(name));
        if (!offer)
            return nullptr;
        std::u16string offered;
        // Queued before the tap, since the dialogs are answered while the tap is still running.
        // The step writes into `offered`, which has to live until then.
        quillon->ExpectDialogs({QuillonDriver::ChooseFile(U16(saveAs), &offered)});
        // These steps follow the save dialog's, so the order of the two calls is the order in
        // which the dialogs must appear.
        quillon->ExpectDialogs(after);
        EXPECT_TRUE(quillon->TapRowThenButton(*offer, IDC_DCC_ACCEPT));
        // Can be read now because the save dialog has already been answered within the tap.
        EXPECT_EQ(U8(offered), name) << "the save dialog starts with the offered name";
        return offer;
    }

    // Quillon offers the file to irssi as its user menus do; the session (Waiting) and the name
    // offered.
    std::pair<DCCSession*, std::string> QuillonOffers(const std::string& path)
    {
        // Send asks for the file by a dialog, so the answer has to be ready before the call.
        quillon->ExpectDialogs({QuillonDriver::ChooseFile(U16(path))});
        // A new session is added at the end, so the old count is its index: with two sessions
        // before, the new one is number 2.
        std::size_t before = quillon->Dcc().GetSessionCount();
        quillon->Dcc().Send(u"irma");
        if (quillon->Dcc().GetSessionCount() != before + 1)
            return {nullptr, {}};
        DCCSession* send = quillon->Dcc().GetSession(before);
        EXPECT_EQ(send->GetState(), DCCStateWaiting);
        // The offered name need not equal the file's own, so callers use this one in irssi's
        // commands and when they look for the fetched file.
        std::string name = U8(DCCSend::OfferedName(U16(path)));
        // Waiting for the request here lets callers send "/dcc get" or "/dcc resume" straight
        // away.
        EXPECT_TRUE(IrssiSaw("request\ttype=get\tnick=quillon\tfile=" + name)) << Describe();
        return {send, name};
    }

    // Types a line into the input bar of the shown window and presses Enter.
    void Type(std::u16string_view line)
    {
        // Typed keys go to the window with the focus, so the focus is set first; the line then
        // goes to whichever tab is shown.
        win::SetFocus(quillon->Main().GetInputBar().GetEdit());
        win::headless::TypeText(line);
        win::headless::PressKey(win::VK_RETURN);
        // Lets the typed keys be handled before the caller looks for their effect.
        win::headless::PumpUntilIdle();
    }

    // Types the text and chooses the command from the chat window's tab menu.
    void TypeAndChoose(DCCChatWindow& chat, std::u16string_view text, win::UINT command)
    {
        // Replaces whatever the input bar holds. An empty text suits commands that need none, such
        // as closing the chat.
        win::SetWindowText(quillon->Main().GetInputBar().GetEdit(), std::u16string(text).c_str());
        // The choice is set up before DoMenu opens the menu.
        menu_test::DriveMenusOf(menus, chat.GetHwnd(), {menu_test::Choose(command)});
        chat.DoMenu(win::POINT{100, 500});
        win::headless::PumpUntilIdle();
    }

    bool ChatShows(DCCChatWindow& chat, const std::u16string& text)
    {
        // Searches all lines from the first and accepts a match inside a line, so the text has to
        // be one that nothing earlier in the window contains.
        return quillon->Pump([&] {
            const LineStore& lines = chat.GetView().Lines();
            for (int i = 0; i < lines.Count(); ++i)
                if (lines.StrippedText(i).find(text) != std::u16string::npos)
                    return true;
            return false;
        }, Patience);
    }

    // Lines and actions both ways over a connected chat with irssi.
    void TalkBothWays(const std::string& tag)
    {
        // The tag keeps the texts of one talk apart from those of another in the same test. The
        // ASSERTs leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // as well.
        DCCChatWindow* chat = quillon->ChatWindow(u"irma");
        ASSERT_NE(chat, nullptr);
        ASSERT_TRUE(irssi->Command("/msg =quillon hello from irssi " + tag));
        EXPECT_TRUE(ChatShows(*chat, U16("hello from irssi " + tag)));
        ASSERT_TRUE(irssi->Command("/action =quillon waves " + tag));
        EXPECT_TRUE(ChatShows(*chat, U16("irma waves " + tag)));

        // Type writes to the shown window, so the chat must be in front first.
        quillon->ShowTab(*chat);
        // The two escaped bytes are an e with an acute accent in UTF-8. They check that text
        // beyond ASCII gets from Quillon's UTF-16 to irssi and also shows correctly in Quillon's
        // own window.
        Type(U16("hello irma, caf\xc3\xa9 " + tag));
        EXPECT_TRUE(IrssiSaw("chat\tnick=quillon\ttext=hello irma, caf\xc3\xa9 " + tag)) << Describe();
        EXPECT_TRUE(ChatShows(*chat, U16("hello irma, caf\xc3\xa9 " + tag)));
        TypeAndChoose(*chat, U16("nods " + tag), ID_DCCCHAT_ACT);
        EXPECT_TRUE(IrssiSaw("action\tnick=quillon\ttext=nods " + tag)) << Describe();
        // Quillon shows its own action with its nick in front, although only "nods" and the tag
        // were typed.
        EXPECT_TRUE(ChatShows(*chat, U16("quillon nods " + tag)));
    }

    // Members are destroyed in reverse order, so the server, declared first, outlives the others.
    IrcServer server;
    test::TempHome home;
    test::TempDirectory irssiFiles;
    test::TempDirectory quillonFiles;
    std::unique_ptr<IrssiPeer> irssi;
    std::unique_ptr<QuillonDriver> quillon;
    menu_test::MenuDriver menus;
};

struct FileCase {
    const char* name;
    std::size_t size;
};

// Around the sender's block size and an IRC line's length, nothing at all, and a name with a blank.
const FileCase SmallFiles[] = {
    {"empty.bin", 0},   {"one.bin", 1},       {"b509.bin", 509},   {"b510.bin", 510},         {"b511.bin", 511},
    {"b1023.bin", 1023}, {"b1024.bin", 1024}, {"b1025.bin", 1025}, {"two words.bin", 4099},
};

// Finished sessions stay in the list from one file to the next, which is why the offer is looked
// up by name and state and not by position.
TEST_F(DccInteropTest, FilesFromIrssiAreAcceptedInTheListAndArriveWhole)
{
    for (const auto& row : SmallFiles) {
        SCOPED_TRACE(row.name);
        // The size takes part in the seed, so the files differ in content as well as in length.
        const std::string bytes = RandomBytes(row.size, static_cast<unsigned>(row.size) + 1);
        WriteFile(irssiFiles.File(row.name), bytes);
        DCCSession* receive = IrssiOffers(irssiFiles.File(row.name), row.name, quillonFiles.File(row.name));
        ASSERT_NE(receive, nullptr) << Describe();
        EXPECT_TRUE(Reaches(receive, DCCStateComplete)) << U8(DCCStateName(receive->GetState()));
        std::string closed;
        // irssi reports separately from Quillon, so its event is awaited too before the counts and
        // files are compared.
        ASSERT_TRUE(IrssiSaw("closed\ttype=send\tnick=quillon\tfile=" + std::string(row.name), &closed)) << Describe();
        EXPECT_EQ(IrssiPeer::Field(closed, "transferred"), std::to_string(row.size)) << closed;
        EXPECT_EQ(ReadFile(quillonFiles.File(row.name)), bytes);
        DCCProgress progress;
        ASSERT_TRUE(receive->GetProgress(progress));
        // For the empty file this is 0: a transfer of nothing must still reach Complete.
        EXPECT_EQ(progress.position, row.size);
    }
}

TEST_F(DccInteropTest, FilesOfferedByQuillonAreFetchedWholeByIrssi)
{
    for (const auto& row : SmallFiles) {
        SCOPED_TRACE(row.name);
        const std::string bytes = RandomBytes(row.size, static_cast<unsigned>(row.size) + 2);
        WriteFile(quillonFiles.File(row.name), bytes);
        // `name` is what irssi was offered; the get command, the event and the fetched file all go
        // by it, not by row.name.
        auto [send, name] = QuillonOffers(quillonFiles.File(row.name));
        ASSERT_NE(send, nullptr);
        ASSERT_TRUE(irssi->Command("/dcc get quillon \"" + name + "\""));
        std::string closed;
        ASSERT_TRUE(IrssiSaw("closed\ttype=get\tnick=quillon\tfile=" + name, &closed)) << Describe();
        EXPECT_EQ(IrssiPeer::Field(closed, "transferred"), std::to_string(row.size)) << closed;
        // irssi may report the end before Quillon has noticed it, so this is a wait and not a
        // plain check.
        EXPECT_TRUE(Reaches(send, DCCStateComplete)) << U8(DCCStateName(send->GetState()));
        EXPECT_EQ(ReadFile(irssiFiles.File(name)), bytes);
    }
}

TEST_F(DccInteropTest, ALargeFileCrossesEachWayIntact)
{
    const std::size_t size = LargeTransferBytes();
    test::TempDirectory source;
    const std::string original = source.File("large.bin");
    {
        // The braces around this part close the stream, and so flush the file, before it is
        // offered. The file is made piece by piece and not held in memory whole.
        std::mt19937_64 generator(size);
        std::ofstream out(original, std::ios::binary);
        // 131,072 words of eight bytes make pieces of 1 MiB.
        std::vector<std::uint64_t> piece(1 << 17);
        for (std::size_t written = 0; written < size;) {
            for (auto& word : piece)
                word = generator();
            // Cuts the last piece to what is left, so any size comes out exact, including one that
            // is not a multiple of eight.
            std::size_t now = std::min(size - written, piece.size() * sizeof(std::uint64_t));
            out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(now));
            written += now;
        }
    }
    // Allows a millisecond per 1000 bytes, about 1 MB a second, but never under a minute:
    // 200,000,000 bytes get 200 seconds, and anything below 60,000,000 gets the minimum.
    const auto timeout = std::chrono::milliseconds(std::max<std::size_t>(60000, size / 1000));

    auto [send, name] = QuillonOffers(original);
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(irssi->Command("/dcc get quillon " + name));
    std::string closed;
    ASSERT_TRUE(IrssiSaw("closed\ttype=get\tnick=quillon\tfile=" + name, &closed, timeout)) << Describe();
    EXPECT_EQ(IrssiPeer::Field(closed, "transferred"), std::to_string(size)) << closed;
    // The default limit is enough here, since irssi has already reported the whole transfer.
    EXPECT_TRUE(Reaches(send, DCCStateComplete));
    EXPECT_TRUE(SameBytes(original, irssiFiles.File(name)));

    // The same source goes back the other way. It lies in a directory of its own, so irssi offers
    // the original and not the copy it has just fetched.
    DCCSession* receive = IrssiOffers(original, "large.bin", quillonFiles.File("large.bin"));
    ASSERT_NE(receive, nullptr);
    EXPECT_TRUE(Reaches(receive, DCCStateComplete, timeout)) << U8(DCCStateName(receive->GetState()));
    ASSERT_TRUE(IrssiSaw("closed\ttype=send\tnick=quillon\tfile=large.bin", &closed)) << Describe();
    EXPECT_EQ(IrssiPeer::Field(closed, "transferred"), std::to_string(size)) << closed;
    EXPECT_TRUE(SameBytes(original, quillonFiles.File("large.bin")));
}

TEST_F(DccInteropTest, PartialFilesAreResumedEachWay)
{
    const std::size_t size = 300000;
    // Not a multiple of 1024 (120 × 1024 is 122,880, which leaves 577), so the resumed part starts
    // at an uneven position.
    const std::size_t partial = 123457;
    const std::string bytes = RandomBytes(size, 11);

    // irssi holds the first part and resumes from Quillon's offer.
    WriteFile(quillonFiles.File("resume-a.bin"), bytes);
    // The part held is a true beginning of the file, so the joined result can be compared with the
    // whole.
    WriteFile(irssiFiles.File("resume-a.bin"), bytes.substr(0, partial));
    auto [send, name] = QuillonOffers(quillonFiles.File("resume-a.bin"));
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(irssi->Command("/dcc resume quillon resume-a.bin"));
    std::string closed;
    ASSERT_TRUE(IrssiSaw("closed\ttype=get\tnick=quillon\tfile=resume-a.bin", &closed)) << Describe();
    // Shows that irssi really resumed: a transfer from the start would also leave the right bytes
    // on disk.
    EXPECT_EQ(IrssiPeer::Field(closed, "skipped"), std::to_string(partial)) << closed;
    // irssi's count includes the part it skipped: 300000, not the 176543 bytes that crossed.
    EXPECT_EQ(IrssiPeer::Field(closed, "transferred"), std::to_string(size)) << closed;
    EXPECT_TRUE(Reaches(send, DCCStateComplete)) << U8(DCCStateName(send->GetState()));
    EXPECT_EQ(ReadFile(irssiFiles.File("resume-a.bin")), bytes);

    // Quillon holds the first part: Yes to the question resumes it, irssi accepts.
    WriteFile(irssiFiles.File("resume-b.bin"), bytes);
    WriteFile(quillonFiles.File("resume-b.bin"), bytes.substr(0, partial));
    bool asked = false;
    // The save path already holds the first part, so the resume question follows the save dialog
    // and takes the second step.
    DCCSession* receive = IrssiOffers(irssiFiles.File("resume-b.bin"), "resume-b.bin", quillonFiles.File("resume-b.bin"),
                                      {QuillonDriver::Press(win::IDYES, &asked)});
    ASSERT_NE(receive, nullptr);
    EXPECT_TRUE(asked) << "Quillon asks whether to resume";
    EXPECT_TRUE(Reaches(receive, DCCStateComplete)) << U8(DCCStateName(receive->GetState())) << Describe();
    ASSERT_TRUE(IrssiSaw("closed\ttype=send\tnick=quillon\tfile=resume-b.bin", &closed)) << Describe();
    EXPECT_EQ(IrssiPeer::Field(closed, "skipped"), std::to_string(partial)) << closed;
    EXPECT_EQ(ReadFile(quillonFiles.File("resume-b.bin")), bytes);
    DCCProgress progress;
    ASSERT_TRUE(receive->GetProgress(progress));
    // Quillon's own view of the same fact: its progress starts at 123457 and not at 0.
    EXPECT_EQ(progress.startPosition, partial);
}

TEST_F(DccInteropTest, ChatsEitherSideOffersCarryLinesAndActions)
{
    // irssi offers; Quillon accepts in its list.
    ASSERT_TRUE(irssi->Command("/dcc chat quillon"));
    DCCSession* offer = nullptr;
    ASSERT_TRUE(quillon->Pump([&] {
        offer = quillon->FindSession([](const DCCSession& s) {
            return s.GetType() == DCCTypeChat && s.IsIncoming() && s.GetState() == DCCStateRequest;
        });
        return offer != nullptr;
    }, Patience)) << Describe();
    EXPECT_EQ(offer->GetDescription(), u"CHAT From irma");
    ASSERT_TRUE(quillon->TapRowThenButton(*offer, IDC_DCC_ACCEPT));
    ASSERT_TRUE(IrssiSaw("connected\ttype=chat\tnick=quillon")) << Describe();
    EXPECT_TRUE(Reaches(offer, DCCStateConnected));
    // The wrapper ends this test too when an ASSERT inside the helper fails.
    ASSERT_NO_FATAL_FAILURE(TalkBothWays("one"));
    quillon->ShowTab(*quillon->ChatWindow(u"irma"));
    QuillonDriver::SaveScreen(std::filesystem::path(QUILLON_ARTIFACTS_DIR) / "dcc_chat_irssi.png");

    // Closed from irssi's side: Quillon's session ends.
    ASSERT_TRUE(irssi->Command("/dcc close chat quillon"));
    // Either outcome counts as ended: the session is gone from the list, or it is still there as
    // Closed. The pointer is followed only while the session is registered.
    EXPECT_TRUE(quillon->Pump([&] { return !quillon->IsRegistered(offer) || offer->GetState() == DCCStateClosed; },
                              Patience));
    if (quillon->IsRegistered(offer))
        offer->Close();
    // The old window has to be gone before the second chat, or looking up irma's window could find
    // the first one.
    ASSERT_TRUE(quillon->Pump([&] { return quillon->ChatWindow(u"irma") == nullptr; }, Patience));

    // Quillon offers; irssi accepts.
    quillon->Dcc().Chat(u"irma");
    // The direction tells Quillon's own offer from one made by irssi.
    DCCSession* mine = quillon->FindSession([](const DCCSession& s) { return s.GetType() == DCCTypeChat && !s.IsIncoming(); });
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->GetState(), DCCStateWaiting);
    ASSERT_TRUE(IrssiSaw("request\ttype=chat\tnick=quillon")) << Describe();
    // The command that offered a chat earlier now accepts, because a request from Quillon is
    // waiting.
    ASSERT_TRUE(irssi->Command("/dcc chat quillon"));
    ASSERT_TRUE(IrssiSaw("connected\ttype=chat\tnick=quillon")) << Describe();
    EXPECT_TRUE(Reaches(mine, DCCStateConnected));
    ASSERT_NO_FATAL_FAILURE(TalkBothWays("two"));

    // Closed from Quillon's chat window: irssi sees the chat end.
    TypeAndChoose(*quillon->ChatWindow(u"irma"), u"", ID_DCCCHAT_CLOSE);
    EXPECT_TRUE(IrssiSaw("closed\ttype=chat\tnick=quillon")) << Describe();
    // Closing from the window removes the session at once, so only its registration is asked for
    // and the pointer is not followed.
    EXPECT_FALSE(quillon->IsRegistered(mine));
}

TEST_F(DccInteropTest, AnOfferClosedInTheListNeverConnects)
{
    // The file exists and can be sent, so a later absence on Quillon's side is due to the closing.
    WriteFile(irssiFiles.File("unwanted.bin"), RandomBytes(5000, 3));
    ASSERT_TRUE(irssi->Command("/dcc send quillon " + irssiFiles.File("unwanted.bin")));
    DCCSession* offer = OfferOf(u"unwanted.bin");
    ASSERT_NE(offer, nullptr) << Describe();
    ASSERT_TRUE(quillon->TapRowThenButton(*offer, IDC_DCC_CLOSE));
    EXPECT_FALSE(quillon->IsRegistered(offer));
    // The visible rows and the session list are checked separately, since either could keep an
    // entry that the other has dropped.
    EXPECT_EQ(win::SendMessage(quillon->ListControl(), win::LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(quillon->Dcc().GetSessionCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(quillonFiles.File("unwanted.bin")));
    // A later offer of the same file still works: the closed one left nothing behind.
    DCCSession* again = IrssiOffers(irssiFiles.File("unwanted.bin"), "unwanted.bin", quillonFiles.File("unwanted.bin"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Reaches(again, DCCStateComplete));
}

// Offers from a raw client on the same server, written to harm: none may make Quillon connect.
TEST_F(DccInteropTest, HostileOffersThroughTheServerConnectNowhere)
{
    // Listens on a local port that the offers name, so a connection made by Quillon would turn up
    // here.
    LoopbackPeer target;
    const std::string port = std::to_string(target.Port());
    LineClient mallory;
    ASSERT_TRUE(mallory.Connect(server.Port()));
    ASSERT_TRUE(mallory.Register("mallory"));
    const std::string offers[] = {
        "SEND zero.bin 0 " + port + " 100",          // no address
        "SEND multi.bin 3758096385 " + port + " 100", // 224.0.0.1
        "SEND bcast.bin 4294967295 " + port + " 100", // 255.255.255.255
        "SEND noport.bin 2130706433 0 100",
        "CHAT chat 0 " + port,
        "CHAT chat 3758096385 " + port,
        "SEND huge.bin 2130706433 " + port + " 4294967296", // 4 GiB
        "SEND ../../x 2130706433 " + port + " 100",
    };
    // The literal is split after \x01 because D and C are hexadecimal digits: joined up, the
    // escape would swallow the letters of "DCC".
    for (const auto& offer : offers)
        mallory.SendLine("PRIVMSG quillon :\x01" "DCC " + offer + "\x01");
    // A plain line sent last marks the end. Once it shows in Quillon, the offers sent ahead of it
    // on the same connection have been dealt with, and those that left no trace can be counted as
    // refused.
    mallory.SendLine("PRIVMSG quillon :that was all");
    ASSERT_TRUE(quillon->Pump([&] {
        // Null until a window for mallory exists; the cast passes null on, and the checks below
        // treat it as "not yet".
        auto* query = dynamic_cast<DisplayWindow*>(quillon->Main().FindWindowByName(u"mallory"));
        const LineStore* lines = query ? &query->GetView().Lines() : nullptr;
        return lines && lines->Count() && lines->StrippedText(lines->Count() - 1).find(u"that was all") != std::u16string::npos;
    }, Patience)) << server.Log();

    // Listed: the refused 4 GiB offer and the one whose name lost its folders.
    ASSERT_EQ(quillon->Dcc().GetSessionCount(), 2u);
    // Sessions stand in order of arrival, and huge.bin was offered before the name with folders.
    DCCSession* huge = quillon->Dcc().GetSession(0);
    DCCSession* named = quillon->Dcc().GetSession(1);
    EXPECT_EQ(huge->GetDescription(), u"RECV huge.bin From mallory");
    EXPECT_EQ(huge->GetState(), DCCStateError);
    // Column 1 of a row holds the state as text.
    EXPECT_EQ(quillon->RowText(quillon->RowOf(*huge), 1), u"Error");
    EXPECT_EQ(named->GetDescription(), u"RECV x From mallory");
    auto* status = dynamic_cast<DisplayWindow*>(quillon->Main().GetDefaultWindow());
    ASSERT_NE(status, nullptr);
    bool told = false;
    for (int i = 0; i < status->GetView().Lines().Count(); ++i)
        told = told || status->GetView().Lines().StrippedText(i).find(
                           u"DCC SEND from mallory refused: huge.bin is 4 GB or larger") != std::u16string::npos;
    EXPECT_TRUE(told);

    // Accepting the refused one does nothing; the other starts its save dialog at the bare name.
    ASSERT_TRUE(quillon->TapRowThenButton(*huge, IDC_DCC_ACCEPT));
    EXPECT_EQ(huge->GetState(), DCCStateError);
    std::u16string offered;
    // A step written out by hand: it notes the name the dialog starts with, then cancels, so
    // nothing is saved or fetched.
    quillon->ExpectDialogs({[&](win::HWND dialog) {
        offered = QuillonDriver::TextOf(win::GetDlgItem(dialog, win::filedialog::edt1));
        win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
    }});
    ASSERT_TRUE(quillon->TapRowThenButton(*named, IDC_DCC_ACCEPT));
    EXPECT_EQ(offered, u"x");
    // Cancelling the save dialog leaves the offer open, not closed or failed.
    EXPECT_EQ(named->GetState(), DCCStateRequest);
    // The condition never holds, so this simply serves Quillon for 300 ms and gives a late
    // connection time to appear.
    quillon->Pump([] { return false; }, 300ms);
    EXPECT_FALSE(target.AcceptClient(100ms)) << "Quillon connected to the offered port";
}

// The sessions are made one after another, each brought to its state by real traffic, and the rows
// are expected in that same order.
TEST_F(DccInteropTest, ScreenshotOfTheListWithSessionsInSeveralStates)
{
    // Complete: a file from irssi.
    WriteFile(irssiFiles.File("notes.txt"), RandomBytes(20000, 5));
    DCCSession* done = IrssiOffers(irssiFiles.File("notes.txt"), "notes.txt", quillonFiles.File("notes.txt"));
    ASSERT_NE(done, nullptr);
    // Waits for the end of this transfer so that the row can no longer change while the others are
    // made.
    ASSERT_TRUE(Reaches(done, DCCStateComplete));
    // Closed: an offer declined at the resume question.
    WriteFile(irssiFiles.File("photo.jpg"), RandomBytes(30000, 6));
    // A shorter file already at the save path brings up the resume question. The shared seed makes
    // its 100 bytes the true beginning of the offered 30000.
    WriteFile(quillonFiles.File("photo.jpg"), RandomBytes(100, 6));
    DCCSession* declined = IrssiOffers(irssiFiles.File("photo.jpg"), "photo.jpg", quillonFiles.File("photo.jpg"),
                                       {QuillonDriver::Press(win::IDCANCEL)});
    ASSERT_NE(declined, nullptr);
    // Cancel at that question closes the session but leaves its row in the list, which the picture
    // needs.
    EXPECT_TRUE(Reaches(declined, DCCStateClosed));
    // Waiting: Quillon's offer irssi has not fetched.
    WriteFile(quillonFiles.File("song.ogg"), RandomBytes(40000, 7));
    ASSERT_NE(QuillonOffers(quillonFiles.File("song.ogg")).first, nullptr);
    // Connected: a chat irssi accepted.
    quillon->Dcc().Chat(u"irma");
    ASSERT_TRUE(IrssiSaw("request\ttype=chat\tnick=quillon")) << Describe();
    ASSERT_TRUE(irssi->Command("/dcc chat quillon"));
    ASSERT_TRUE(IrssiSaw("connected\ttype=chat\tnick=quillon")) << Describe();
    // Request: an offer not yet answered.
    WriteFile(irssiFiles.File("slides.pdf"), RandomBytes(50000, 8));
    ASSERT_TRUE(irssi->Command("/dcc send quillon " + irssiFiles.File("slides.pdf")));
    ASSERT_NE(OfferOf(u"slides.pdf"), nullptr);
    // Error: an offer too large.
    LineClient mallory;
    ASSERT_TRUE(mallory.Connect(server.Port()));
    ASSERT_TRUE(mallory.Register("mallory"));
    // 5000000000 is above 4294967295, the largest size that 32 bits can hold, so the offer is
    // listed as an error.
    mallory.SendLine("PRIVMSG quillon :\x01" "DCC SEND backup.img 2130706433 5000 5000000000\x01");
    // Six sessions mean that the last offer has arrived too; the rows are read only after that.
    ASSERT_TRUE(quillon->Pump([&] { return quillon->Dcc().GetSessionCount() == 6; }, Patience));

    DCCListWindow* list = quillon->List();
    ASSERT_NE(list, nullptr);
    quillon->ShowTab(*list);
    std::vector<std::u16string> states;
    for (int row = 0; row < 6; ++row)
        states.push_back(quillon->RowText(row, 1));
    EXPECT_EQ(states, (std::vector<std::u16string>{u"Complete", u"Closed", u"Waiting", u"Connected", u"Request",
                                                   u"Error"}));
    QuillonDriver::SaveScreen(std::filesystem::path(QUILLON_ARTIFACTS_DIR) / "dcc_list_states.png");
}

// The second Quillon, in its own process, on the same server.
class PeerProcess {
public:
    // The first argument is the program's path, used as it stands without a search of PATH. If a
    // pipe or the start fails, pid_ stays or becomes -1 and Running() tells the caller.
    explicit PeerProcess(const std::vector<std::string>& arguments)
    {
        int in[2], out[2];
        // Close-on-exec keeps the pipes' original descriptors out of the child. If it inherited
        // the writing end of its own input, closing ours would never show it an end of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made as descriptors 0 and 1 do not carry the close-on-exec flag, so these two
        // survive into the new program.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // Holds pointers into `arguments`, which lives through the call; the list must end in a
        // null pointer.
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // posix_spawn returns an error number and leaves the pid unspecified on failure, so it is
        // set back to -1.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // Only our ends are kept. The child's ends are closed here, so that each side can notice
        // when the other has gone.
        input_ = in[1];
        // Made non-blocking below, so that Take can look for output without holding up Quillon.
        output_ = out[0];
        ::fcntl(output_, F_SETFL, O_NONBLOCK);
    }

    ~PeerProcess()
    {
        // End of input is the peer's signal to finish. It gets ten seconds to do so and is then
        // killed and reaped, so no process outlives the test.
        CloseInput();
        if (pid_ > 0 && !Exited(10s)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0)
            ::close(output_);
    }

    // True from a successful start until Exited has collected the process; it does not ask whether
    // the process is still alive.
    bool Running() const { return pid_ > 0; }

    void Command(const std::string& line)
    {
        std::string text = line + "\n";
        EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Takes the first unread line that starts with `prefix`, if one came.
    bool Take(const std::string& prefix, std::string* line = nullptr)
    {
        char chunk[4096];
        ssize_t n;
        // Stops at end of file, or with -1 when nothing more is waiting.
        while ((n = ::read(output_, chunk, sizeof chunk)) > 0)
            pending_.append(chunk, static_cast<std::size_t>(n));
        // Only whole lines are moved on. From "ready\noffe", "ready" becomes a line and "offe"
        // waits in pending_ for the rest.
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            lines_.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        for (auto it = lines_.begin(); it != lines_.end(); ++it) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // test for the prefix.
            if (it->rfind(prefix, 0) == 0) {
                if (line)
                    *line = *it;
                // Only the matching line is removed. Lines passed over stay for later calls, so
                // events can be asked for in another order than they came. The iterator is invalid
                // from here on, hence the return.
                lines_.erase(it);
                return true;
            }
        }
        return false;
    }

    // For failure messages: the lines nobody took, then any unfinished one.
    std::string Unread() const
    {
        std::string all;
        for (const auto& line : lines_)
            all += line + "\n";
        return all + pending_;
    }

    void CloseInput()
    {
        // May be called twice, by the test and again by the destructor; the -1 keeps the
        // descriptor from being closed a second time.
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    // Waits for the process to end by itself; its exit status.
    bool Exited(std::chrono::milliseconds timeout, int* status = nullptr)
    {
        const auto deadline = Clock::now() + timeout;
        int result = 0;
        for (;;) {
            // WNOHANG returns at once while the process still runs. The check comes before the
            // deadline, so a timeout of 0ms still makes one attempt.
            if (::waitpid(pid_, &result, WNOHANG) == pid_) {
                // The process has been collected and its number may be used again, so it is
                // forgotten; the destructor then neither signals nor waits for it.
                pid_ = -1;
                if (status)
                    *status = result;
                return true;
            }
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(5ms);
        }
    }

private:
    // -1 stands for "none" in these three, which lets the destructor run after a constructor that
    // gave up early.
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
};

TEST_F(DccInteropTest, TwoQuillonProcessesExchangeFilesBothWays)
{
    // One directory for what the peer offers and one for what it saves, so its two kinds of file
    // do not mix.
    test::TempDirectory peerFiles;
    test::TempDirectory peerSaves;
    PeerProcess peer({QUILLON_DCC_PEER, std::to_string(server.Port()), "quill2", peerSaves.path(), "48700", "48799"});
    ASSERT_TRUE(peer.Running());
    // Polls the other process from inside Pump, because its progress depends on this Quillon being
    // served at the same time.
    auto peerSays = [&](const std::string& prefix, std::string* line = nullptr) {
        return quillon->Pump([&] { return peer.Take(prefix, line); }, Patience);
    };
    // Nothing is offered to quill2 before it has said that it is ready.
    ASSERT_TRUE(peerSays("ready")) << peer.Unread();

    const FileCase cases[] = {{"p0.bin", 0}, {"p1.bin", 1}, {"p1025.bin", 1025}, {"p300k.bin", 300007}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string bytes = RandomBytes(row.size, static_cast<unsigned>(row.size) + 3);
        // To the other process, which accepts and saves.
        WriteFile(quillonFiles.File(row.name), bytes);
        quillon->ExpectDialogs({QuillonDriver::ChooseFile(U16(quillonFiles.File(row.name)))});
        quillon->Dcc().Send(u"quill2");
        // Finds the right session only because the one from the round before was closed; the
        // search looks at type and direction alone.
        DCCSession* send = quillon->FindSession([](const DCCSession& s) { return IsFileSend(s) && !s.IsIncoming(); });
        ASSERT_NE(send, nullptr);
        std::string done;
        ASSERT_TRUE(peerSays("done in ", &done)) << peer.Unread();
        // For the second case the line reads "done in", the saved path, "Complete" and 1.
        EXPECT_EQ(done, "done in " + peerSaves.File(row.name) + " Complete " + std::to_string(row.size));
        EXPECT_TRUE(Reaches(send, DCCStateComplete));
        EXPECT_EQ(ReadFile(peerSaves.File(row.name)), bytes);
        // Clears the list for the next round's search; the incoming session is closed at the end
        // for the same reason.
        send->Close();

        // From it, accepted in this one's list.
        const std::string back = std::string("back-") + row.name;
        // The prefix gives the returning file its own name, since quillonFiles already holds
        // row.name and saving onto it would meet an existing file.
        WriteFile(peerFiles.File(back), bytes);
        peer.Command("send quillon " + peerFiles.File(back));
        ASSERT_TRUE(peerSays("offered " + back)) << peer.Unread();
        DCCSession* receive = nullptr;
        ASSERT_TRUE(quillon->Pump([&] {
            receive = quillon->FindSession([&](const DCCSession& s) {
                return IsFileSend(s) && s.IsIncoming() && s.GetState() == DCCStateRequest;
            });
            return receive != nullptr;
        }, Patience));
        EXPECT_EQ(receive->GetDescription(), U16("RECV " + back + " From quill2"));
        quillon->ExpectDialogs({QuillonDriver::ChooseFile(U16(quillonFiles.File(back)))});
        ASSERT_TRUE(quillon->TapRowThenButton(*receive, IDC_DCC_ACCEPT));
        EXPECT_TRUE(Reaches(receive, DCCStateComplete));
        ASSERT_TRUE(peerSays("done out ", &done)) << peer.Unread();
        EXPECT_EQ(done, "done out " + back + " Complete " + std::to_string(row.size));
        EXPECT_EQ(ReadFile(quillonFiles.File(back)), bytes);
        receive->Close();
    }
    // Tells the peer that no more commands will come, upon which it should end by itself.
    peer.CloseInput();
    int status = -1;
    // Polled with 0ms inside Pump, so this Quillon is served while the other shuts down.
    ASSERT_TRUE(quillon->Pump([&] { return peer.Exited(0ms, &status); }, Patience));
    // The exit code means something only if the process ended normally, so that is tested first;
    // death by a signal fails here as well.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << peer.Unread();
}

} // namespace
} // namespace quillon::testing
