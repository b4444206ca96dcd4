// The DCC handler as the client runs it: requests arrive as server lines through the real reader and
// session, its own requests leave through the real writer, the sessions are the real ones on loopback
// sockets and real files, and the list and chat windows are real windows on the headless screen.

#include "src/dcc/DCCChat.h"
#include "src/dcc/DCCChatWindow.h"
#include "src/dcc/DCCListWindow.h"
#include "src/dcc/DCCManager.h"
#include "src/dcc/DCCSend.h"
#include "src/dcc/DCCWindowClasses.h"
#include "src/net/sockets/SocketAccepter.h"
#include "src/net/sockets/SocketNotifyWindow.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempHome.h"
#include "tests/ui/DisplayWindowsFixture.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Format.h"
#include "platform/net/Winsock.h"
#include "platform/shell/filedialog/FileDialogWindow.h"
#include "platform/user/Messages.h"
#include "platform/user/TestClock.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace quillon::dcc_manager_test {
namespace {

using quillon::testing::LoopbackClient;
using quillon::testing::LoopbackPeer;
using quillon::testing::PumpFor;
using quillon::testing::PumpUntil;
using windows_test::host;
using namespace std::string_literals;
namespace fs = std::filesystem;

// The same address as 2130706433, the decimal form in which the requests below carry 127.0.0.1. It
// is in host byte order, so it goes through htonl before it reaches a socket address.
constexpr std::uint32_t Loopback = 0x7F000001;

// Bytes that depend on nothing but their position: letters that step by 7 modulo 26, so "aho..."
// and a repeat after 26. Contents(400) is therefore the start of Contents(1000), and data written
// at a wrong offset shows as a mismatch unless it is off by a multiple of 26. Byte 400, for
// instance, is 's', while byte 0 is 'a'.
std::string Contents(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + i * 7 % 26);
    return bytes;
}

// The temporary stream closes at the end of the statement, so the bytes are on disk when this
// returns. Binary mode keeps them as given, and an existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened reads as an empty string, so a comparison with expected bytes fails
// instead of the helper.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Taps the middle of the control's screen rectangle, so the click takes the path of real input.
// The ASSERT leaves this function alone: after a missing control the caller carries on with its
// next step.
void TapControl(win::HWND dialog, int id)
{
    win::HWND control = win::GetDlgItem(dialog, id);
    ASSERT_NE(control, nullptr) << "control " << id;
    win::RECT r{};
    win::GetWindowRect(control, &r);
    win::headless::Tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Listening sockets on consecutive loopback ports, so that nothing else can listen there.
class HeldPorts {
public:
    // Tries runs of `count` ports from 42000 upwards, 97 apart, until one run is held completely.
    // With a count of 3 and port 42001 taken, 42000 is released again and the search goes on at
    // 42097. If no run is free, First() stays 0, which the caller has to check.
    explicit HeldPorts(int count)
    {
        for (int first = 42000; first < 60000 && sockets_.empty(); first += 97) {
            // The work is in the condition: the loop ends at the first port that cannot be held
            // and leaves the shorter run in sockets_.
            for (int port = first; port < first + count && Hold(port); ++port) {
            }
            // A short run is released, which also empties sockets_ again; the outer loop takes a
            // non-empty list as success.
            if (static_cast<int>(sockets_.size()) == count)
                first_ = static_cast<std::uint16_t>(first);
            else
                Release();
        }
    }
    ~HeldPorts() { Release(); }
    std::uint16_t First() const { return first_; }
    // Inclusive, like the end of the port range in the settings: three ports from 42000 give
    // 42002. It has a meaning only when First() is not 0.
    std::uint16_t Last() const { return static_cast<std::uint16_t>(first_ + sockets_.size() - 1); }

private:
    // Binds and listens on one port. A socket that fails either step is closed here, so sockets_
    // holds nothing but listening sockets.
    bool Hold(int port)
    {
        win::SOCKET s = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
        win::sockaddr_in local{};
        local.sin_family = win::AF_INET;
        // Port and address both go into the structure in network byte order.
        local.sin_port = win::htons(static_cast<std::uint16_t>(port));
        local.sin_addr.s_addr = win::htonl(Loopback);
        if (win::bind(s, reinterpret_cast<const win::sockaddr*>(&local), sizeof local) != 0 || win::listen(s, 1) != 0) {
            win::closesocket(s);
            return false;
        }
        sockets_.push_back(s);
        return true;
    }
    void Release()
    {
        for (win::SOCKET s : sockets_)
            win::closesocket(s);
        sockets_.clear();
    }

    std::vector<win::SOCKET> sockets_;
    std::uint16_t first_ = 0;
};

// Puts a DCCManager between the session and the main window of the base fixture. Tests feed it
// server lines with Receive, read its answers with TakeSent, script its modal dialogs with Answer,
// and look at the result through the session objects, the list rows and the status lines.
class DCCManagerTest : public windows_test::DisplayWindowsTest {
protected:
    // The order matters: the base fixture provides `host`, the window classes must exist before
    // the notifier window is created, and g_socketNotify is set before a session can open a
    // socket. A failed ASSERT here skips the test body but not TearDown, which therefore copes
    // with a missing manager.
    void SetUp() override
    {
        windows_test::DisplayWindowsTest::SetUp();
        ASSERT_EQ(RegisterDCCWindowClasses(), 0);
        ASSERT_EQ(Window::RegisterClass(SocketNotifyWindow::ClassName), 0);
        win::WSADATA data;
        // Asks for Winsock 1.1; the WSACleanup in TearDown is its counterpart.
        win::WSAStartup(0x0101, &data);
        notifier = std::make_unique<SocketNotifyWindow>();
        ASSERT_EQ(notifier->Create(), win::S_OK);
        g_socketNotify = notifier.get();
        g_options.LocalAddressMethod = 2;
        g_options.CustomAddress = u"127.0.0.1";
        // Below the ephemeral ports and away from the default range, which other programs' tests use.
        g_options.DCCStartPort = 23400;
        g_options.DCCEndPort = 23499;
        dcc = std::make_unique<DCCManager>();
        dcc->SetMainWindow(host);
        dcc->SetSession(&host->session);
        // The handler sees every event before the main window does, as in the client.
        host->session.RemoveSink(host);
        host->session.AddSink(dcc.get());
        host->session.AddSink(host);
    }

    // Undoes SetUp from the end backwards. The hook goes first because it captures this fixture,
    // and the manager goes before the notifier window its sockets report to.
    void TearDown() override
    {
        win::SetModalDialogHookForTesting(nullptr);
        win::user::EnableTestClock(false);
        // The session holds a plain pointer to its sink, so the manager is taken off the list
        // before it is destroyed. The pointer is null when a test has already destroyed the
        // manager or SetUp stopped early.
        if (dcc)
            host->session.RemoveSink(dcc.get());
        dcc.reset();
        notifier.reset();
        win::WSACleanup();
        Window::UnRegisterClass(SocketNotifyWindow::ClassName);
        UnregisterDCCWindowClasses();
        windows_test::DisplayWindowsTest::TearDown();
    }

    // A CTCP DCC request from another user, as the server delivers it.
    void Receive(std::u16string_view from, std::u16string_view request)
    {
        // The literal is split after \x01 because a hex escape takes in as many hex digits as
        // follow: the D, C and C of "DCC" would become part of the character. The same split
        // appears in the expected lines of the tests.
        host->Receive(u":"s + std::u16string(from) + u" PRIVMSG me :\x01" u"DCC " + std::u16string(request) + u"\x01");
    }

    // Null both for an index past the end and for a session of another type, so one ASSERT_TRUE on
    // the result checks presence and kind together.
    template <typename T = DCCSession>
    T* Session(std::size_t index)
    {
        return dynamic_cast<T*>(dcc->GetSession(index));
    }
    // New sessions go to the end, so this is the one that the latest request made. The check for
    // zero keeps the unsigned subtraction from wrapping round.
    DCCSession* Last() { return dcc->GetSessionCount() ? dcc->GetSession(dcc->GetSessionCount() - 1) : nullptr; }

    // The user's own offer of a file of `size` bytes, listening and registered.
    DCCSend& OwnOffer(std::u16string_view nick, const std::string& bytes)
    {
        std::string path = files.File("offer.bin");
        WriteFile(path, bytes);
        auto send = std::make_unique<DCCSend>(*dcc);
        EXPECT_TRUE(send->SetUpOfferOfFile(nick, win::Utf8ToUtf16(path)));
        EXPECT_EQ(send->GetState(), DCCStateWaiting);
        return dynamic_cast<DCCSend&>(dcc->AddSession(std::move(send)));
    }

    // Moves the window manager's clock, which the timeouts run on, and serves the timers due.
    static void Advance(std::chrono::milliseconds by)
    {
        win::user::SetTestClock(win::user::Now() + by);
        PumpFor(std::chrono::milliseconds(30));
    }

    // bob's offer of a file of `size` bytes from `peer`, accepted into `path`, where a partial file
    // lies: the user answers Yes to resuming, and the RESUME goes out.
    DCCSend& AcceptToResume(const LoopbackPeer& peer, const std::string& path, std::size_t size)
    {
        std::u16string port = win::Format(u"%u", peer.Port());
        Receive(u"bob!b@example.org", u"SEND partial.bin 2130706433 " + port + u" " + win::Format(u"%u", size));
        auto* send = dynamic_cast<DCCSend*>(Last());
        EXPECT_TRUE(send);
        // The answers must be in place before Accept, which runs the file dialog and the question
        // about resuming as modal dialogs and comes back when both are done.
        Answer({ChooseFile(path), Press(win::IDYES)});
        send->Accept();
        EXPECT_EQ(send->GetState(), DCCStateWaiting);
        // The file name goes out as an empty quoted string, so the port is what ties the request
        // to the offer. The position is the length of the partial file: 400 bytes on disk ask for
        // byte 400, the first one missing.
        EXPECT_EQ(TakeSent(), std::vector<std::string>{"PRIVMSG bob :\x01" "DCC RESUME \"\" " +
                                                       win::Utf16ToUtf8(port) + " " +
                                                       std::to_string(fs::file_size(path)) + "\x01"});
        return *send;
    }

    // The modal dialogs and message boxes that come up next are answered by these steps, in order.
    void Answer(std::vector<std::function<void(win::HWND)>> steps)
    {
        script = std::move(steps);
        win::SetModalDialogHookForTesting([this](win::HWND dialog) {
            if (!script.empty()) {
                // The step leaves the script before it runs, because running it may bring up the
                // next dialog and enter this hook again; that dialog must find its own step at the
                // front.
                auto step = std::move(script.front());
                script.erase(script.begin());
                step(dialog);
            }
        });
    }
    // The path is captured by value since the step runs long after this call has returned.
    static std::function<void(win::HWND)> ChooseFile(const std::string& path)
    {
        return [path](win::HWND dialog) {
            TapControl(dialog, win::filedialog::edt1);
            // Selects the whole text of the edit field, so the typed path replaces what the dialog
            // put there instead of being added to it.
            win::SendDlgItemMessage(dialog, win::filedialog::edt1, win::EM_SETSEL, 0, -1);
            win::headless::TypeText(win::Utf8ToUtf16(path));
            TapControl(dialog, win::IDOK);
        };
    }
    static std::function<void(win::HWND)> Press(int button)
    {
        return [button](win::HWND dialog) { TapControl(dialog, button); };
    }

    // Everything in the status window so far, oldest first. A test that cares about new lines
    // alone notes the count beforehand and starts from there.
    std::vector<std::string> StatusLines() const
    {
        std::vector<std::string> lines;
        const LineStore& store = host->status->GetView().Lines();
        for (int i = 0; i < store.Count(); ++i)
            lines.push_back(win::Utf16ToUtf8(store.StrippedText(i)));
        return lines;
    }
    // Compares whole lines, so the expected text must match from first to last character; where
    // the line stands does not matter.
    bool StatusShows(const std::string& line) const
    {
        std::vector<std::string> lines = StatusLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The list window's rows, as "<connection>|<state>".
    std::vector<std::string> ListRows() const
    {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<DCCListWindow*>(FindTab(u"DCC"));
        if (!list)
            return rows;
        win::HWND view = win::GetDlgItem(list->GetDialog(), 1077);
        auto count = static_cast<int>(win::SendMessage(view, win::LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::string row;
            for (int column = 0; column < 2; ++column) {
                char16_t text[260] = {};
                win::LVITEM item{};
                // The row index travels in the message's WPARAM; the item structure carries the
                // column and the buffer. Text that does not fit into 260 characters with its
                // terminator is cut.
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = 260;
                win::SendMessage(view, win::LVM_GETITEMTEXT, static_cast<win::WPARAM>(i), reinterpret_cast<win::LPARAM>(&item));
                if (column)
                    row += '|';
                row += win::Utf16ToUtf8(text);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The owner of the tab with this title, if there is one.
    static TabOwner* FindTab(std::u16string_view title)
    {
        // A tab may have no owner, hence the null check before the title is read.
        for (int i = 0; i < host->strip.GetTabCount(); ++i)
            if (TabOwner* owner = host->strip.GetTabOwner(i); owner && owner->GetText() == title)
                return owner;
        return nullptr;
    }

    std::unique_ptr<SocketNotifyWindow> notifier;
    std::unique_ptr<DCCManager> dcc;
    test::TempDirectory files;
    // The steps not yet used, with the next one at the front.
    std::vector<std::function<void(win::HWND)>> script;
};

TEST_F(DCCManagerTest, AnOfferFromAnotherUserIsListedAndWaitsForTheUser)
{
    Receive(u"bob!b@example.org", u"SEND report.txt 3232235777 5000 1024");

    ASSERT_EQ(dcc->GetSessionCount(), 1u);
    auto* send = Session<DCCSend>(0);
    ASSERT_TRUE(send);
    EXPECT_EQ(send->GetState(), DCCStateRequest);
    EXPECT_TRUE(send->IsIncoming());
    EXPECT_EQ(send->GetNick(), u"bob");
    EXPECT_EQ(send->GetAddress(), u"192.168.1.1");
    EXPECT_EQ(send->GetRemotePort(), 5000);
    EXPECT_EQ(send->GetFileName(), u"report.txt");
    EXPECT_EQ(send->GetFileSize(), 1024u);
    // Nobody called ShowList: the offer itself brought the window up.
    EXPECT_TRUE(dcc->IsListShown());
    EXPECT_EQ(ListRows(), std::vector<std::string>{"RECV report.txt From bob|Request"});

    Receive(u"bob!b@example.org", u"CHAT chat 2130706433 5001");
    ASSERT_EQ(dcc->GetSessionCount(), 2u);
    auto* chat = Session<DCCChat>(1);
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->GetState(), DCCStateRequest);
    EXPECT_EQ(chat->GetAddress(), u"127.0.0.1");
    EXPECT_EQ(chat->GetRemotePort(), 5001);
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"RECV report.txt From bob|Request", "CHAT From bob|Request"}));
    EXPECT_TRUE(TakeSent().empty()) << "an offer is not answered on the server";
}

// Runs one request after another through the same manager. The sessions pile up, so each case is
// measured against the count just before it.
TEST_F(DCCManagerTest, ReadsEachOfferAsItStands)
{
    struct Case {
        const char* what;
        std::u16string_view request;
        const char16_t* listed; // null: dropped
        std::uint16_t port;
    };
    const Case cases[] = {
        {"the command in lower case and a Windows path", u"send C:\\files\\report.txt 2130706433 5000 1",
         u"RECV report.txt From bob", 5000},
        {"a relative path", u"SEND dir/sub/a.txt 2130706433 5000 1", u"RECV a.txt From bob", 5000},
        {"a climb out of the download folder", u"SEND ../../etc/passwd 2130706433 5000 1", u"RECV passwd From bob", 5000},
        {"a name that is only a parent folder", u"SEND .. 2130706433 5000 1", u"RECV download From bob", 5000},
        {"a port beyond 16 bits", u"SEND a.txt 2130706433 70000 1", u"RECV a.txt From bob", 4464},
        {"the chat type in capitals", u"CHAT CHAT 2130706433 5001", u"CHAT From bob", 5001},
        {"a voice chat", u"CHAT voice 2130706433 5001", nullptr, 0},
        {"address 0", u"SEND a.txt 0 5000 1", nullptr, 0},
        {"port 0", u"SEND a.txt 2130706433 0 1", nullptr, 0},
        {"a chat at address 0", u"CHAT chat 0 5001", nullptr, 0},
        {"a multicast address", u"SEND a.txt 3758096385 5000 1", nullptr, 0},
        {"the broadcast address", u"CHAT chat 4294967295 5001", nullptr, 0},
        {"an unknown request", u"TSEND a.txt 2130706433 5000 1", nullptr, 0},
    };
    for (const auto& c : cases) {
        std::size_t before = dcc->GetSessionCount();
        Receive(u"bob!b@example.org", c.request);
        // A dropped request leaves no session behind, not even one in an error state.
        if (!c.listed) {
            EXPECT_EQ(dcc->GetSessionCount(), before) << c.what;
            continue;
        }
        // Stops the test here because Last() would otherwise be null or the session of an earlier
        // case.
        ASSERT_EQ(dcc->GetSessionCount(), before + 1) << c.what;
        EXPECT_EQ(Last()->GetDescription(), c.listed) << c.what;
        EXPECT_EQ(Last()->GetRemotePort(), c.port) << c.what;
        EXPECT_EQ(Last()->GetState(), DCCStateRequest) << c.what;
    }
}

TEST_F(DCCManagerTest, HostileOffersNeverMakeTheClientConnect)
{
    // A real listener stands at the offered address, so a connection attempt would succeed and be
    // noticed.
    LoopbackPeer peer;
    std::u16string port = win::Format(u"%u", peer.Port());

    // 4294967296 is 2 to the power of 32, the first size that 32 bits cannot hold. Unlike an offer
    // with a bad address, this one is listed, so the user can see that it was refused.
    Receive(u"bob!b@example.org", u"SEND big.iso 2130706433 " + port + u" 4294967296");
    ASSERT_EQ(dcc->GetSessionCount(), 1u);
    DCCSession* big = dcc->GetSession(0);
    EXPECT_EQ(big->GetState(), DCCStateError);
    EXPECT_EQ(big->GetDescription(), u"RECV big.iso From bob");
    EXPECT_TRUE(StatusShows("DCC SEND from bob refused: big.iso is 4 GB or larger"));
    EXPECT_EQ(ListRows(), std::vector<std::string>{"RECV big.iso From bob|Error"});
    // Accept has no effect on a session in the error state.
    big->Accept();
    EXPECT_EQ(big->GetState(), DCCStateError);

    Receive(u"bob!b@example.org", u"SEND ../../etc/passwd 2130706433 " + port + u" 10");
    Receive(u"bob!b@example.org", u"CHAT chat 2130706433 " + port);
    ASSERT_EQ(dcc->GetSessionCount(), 3u);
    // An acceptance nobody asked for: the offer still waits for the user.
    Receive(u"bob!b@example.org", u"ACCEPT passwd " + port + u" 0");
    Receive(u"bob!b@example.org", u"RESUME passwd " + port + u" 0");
    for (const char16_t* address : {u"0", u"3758096384", u"4026531839", u"4294967295"})
        Receive(u"bob!b@example.org", u"SEND x " + std::u16string(address) + u" " + port + u" 10");
    EXPECT_EQ(dcc->GetSessionCount(), 3u);
    EXPECT_EQ(Session(1)->GetState(), DCCStateRequest);
    EXPECT_EQ(Session(2)->GetState(), DCCStateRequest);

    // Nothing waits for an event that must not happen: give a connect thread time to show itself.
    PumpFor(std::chrono::milliseconds(200));
    // With a timeout of zero this looks for a connection that has already arrived, hence the wait
    // before it.
    EXPECT_FALSE(peer.AcceptClient(std::chrono::milliseconds(0)));
    EXPECT_TRUE(TakeSent().empty());

    // Close on the refused offer removes it like any other session.
    big->Close();
    EXPECT_EQ(dcc->GetSessionCount(), 2u);
    EXPECT_EQ(ListRows().size(), 2u);
}

// Matches a RESUME by nickname and port, not by file name: the offer is of offer.bin, while the
// requests speak of file.bin. Each ignored request has one thing wrong with it, so that thing
// alone must be enough to turn it away.
TEST_F(DCCManagerTest, ResumeIsAcceptedOnlyForTheOfferedPeerAndPort)
{
    // With no session at all, resume requests have nothing to act on.
    Receive(u"bob!b@example.org", u"RESUME file.bin 5000 400");
    Receive(u"bob!b@example.org", u"ACCEPT file.bin 5000 400");
    EXPECT_EQ(dcc->GetSessionCount(), 0u);
    EXPECT_FALSE(dcc->IsListShown());

    std::string bytes = Contents(1000);
    DCCSend& offer = OwnOffer(u"bob", bytes);
    std::u16string port = win::Format(u"%u", offer.GetLocalPort());
    // The port next to the offer's, wrapped to 1 at the top so that it stays a valid port.
    std::u16string otherPort = win::Format(u"%u", offer.GetLocalPort() == 65535 ? 1 : offer.GetLocalPort() + 1);
    // The last two are about the position in a file of 1000 bytes. Position 1000 is the end of the
    // file, and 5000000000 lies above 4294967295; cut to 32 bits it would be 705032704.
    const std::pair<std::u16string, std::u16string> ignored[] = {
        {u"Bob!b@example.org", u"RESUME file.bin " + port + u" 400"},       // the nickname differs in case
        {u"alice!a@example.org", u"RESUME file.bin " + port + u" 400"},     // another user
        {u"bob!b@example.org", u"RESUME file.bin " + otherPort + u" 400"},  // another port
        {u"bob!b@example.org", u"RESUME file.bin " + port + u" 1000"},      // nothing left to send
        {u"bob!b@example.org", u"RESUME file.bin " + port + u" 5000000000"}, // beyond 32 bits
    };
    for (const auto& [from, request] : ignored)
        Receive(from, request);
    EXPECT_TRUE(TakeSent().empty());
    // The position beyond 32 bits is not dropped in silence like a mismatch: the user is told,
    // under the real name of the file.
    EXPECT_TRUE(StatusShows("DCC RESUME from bob refused: offer.bin cannot be resumed at 4 GB or more"));

    // The answer repeats the name the peer used, less its folder, so the peer recognises its own
    // request. The offer goes on waiting for the connection.
    Receive(u"bob!b@example.org", u"RESUME dir/file.bin " + port + u" 400");
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"PRIVMSG bob :\x01" "DCC ACCEPT file.bin " +
                                                   win::Utf16ToUtf8(port) + " 400\x01"});
    EXPECT_EQ(offer.GetState(), DCCStateWaiting);

    // The peer now gets the file from where it asked.
    LoopbackClient peer(offer.GetLocalPort());
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(PumpUntil([&] { return offer.GetState() == DCCStateConnected; }));
    // 1000 - 400 = 600 bytes are left, from byte 400 to the end.
    EXPECT_EQ(peer.Receive(600), bytes.substr(400));
}

// Follows a download from the partial file to the complete one. Accept sends a RESUME and stops
// there; the connection is made when the matching ACCEPT comes in.
TEST_F(DCCManagerTest, AnAcceptConnectsOnlyAfterTheUsersOwnResumeRequest)
{
    std::string bytes = Contents(1000);
    std::string path = files.File("partial.bin");
    WriteFile(path, bytes.substr(0, 400));
    LoopbackPeer peer;
    std::u16string port = win::Format(u"%u", peer.Port());

    Receive(u"bob!b@example.org", u"SEND partial.bin 2130706433 " + port + u" 1000");
    auto* send = Session<DCCSend>(0);
    ASSERT_TRUE(send);
    Answer({ChooseFile(path), Press(win::IDYES)});
    send->Accept();
    ASSERT_EQ(send->GetState(), DCCStateWaiting);
    EXPECT_EQ(TakeSent(),
              std::vector<std::string>{"PRIVMSG bob :\x01" "DCC RESUME \"\" " + win::Utf16ToUtf8(port) + " 400\x01"});

    // Ignoring offers does not stop a transfer the user already took.
    g_options.IgnoreSend = true;
    // One nickname differs in case and the other belongs to somebody else; both name the right
    // port and position, so it is the sender that rules them out.
    Receive(u"Bob!b@example.org", u"ACCEPT \"\" " + port + u" 400");
    Receive(u"alice!a@example.org", u"ACCEPT \"\" " + port + u" 400");
    EXPECT_EQ(send->GetState(), DCCStateWaiting) << "only bob may answer bob's offer";

    Receive(u"bob!b@example.org", u"ACCEPT \"\" " + port + u" 400");
    ASSERT_TRUE(PumpUntil([&] { return peer.AcceptClient(std::chrono::milliseconds(0)); }));
    ASSERT_TRUE(PumpUntil([&] { return send->GetState() == DCCStateConnected; }));
    // The peer sends bytes 400 to 999 alone. The file equals the full contents only if they were
    // added after the 400 bytes already there.
    ASSERT_TRUE(peer.Send(bytes.substr(400)));
    ASSERT_TRUE(PumpUntil([&] { return send->GetState() == DCCStateComplete; }));
    EXPECT_EQ(ReadFile(path), bytes);
}

// The switches apply to new offers. Even the oversized one, which otherwise shows up as an error
// row, leaves no trace here.
TEST_F(DCCManagerTest, IgnoredOffersCreateNothing)
{
    g_options.IgnoreSend = true;
    g_options.IgnoreChat = true;
    Receive(u"bob!b@example.org", u"SEND report.txt 2130706433 5000 1024");
    Receive(u"bob!b@example.org", u"SEND big.iso 2130706433 5000 4294967296");
    Receive(u"bob!b@example.org", u"CHAT chat 2130706433 5001");
    EXPECT_EQ(dcc->GetSessionCount(), 0u);
    EXPECT_FALSE(dcc->IsListShown());

    // A resume of the user's own offer still works.
    DCCSend& offer = OwnOffer(u"bob", Contents(1000));
    std::u16string port = win::Format(u"%u", offer.GetLocalPort());
    Receive(u"bob!b@example.org", u"RESUME file.bin " + port + u" 10");
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"PRIVMSG bob :\x01" "DCC ACCEPT file.bin " +
                                                   win::Utf16ToUtf8(port) + " 10\x01"});
}

TEST_F(DCCManagerTest, OwnChatOfferIsSentOnceWithTheAdvertisedAddress)
{
    g_options.CustomAddress = u"10.0.0.2";
    dcc->Chat(u"bob");

    ASSERT_EQ(dcc->GetSessionCount(), 1u) << "the offer passed back to the sinks makes no second session";
    auto* chat = Session<DCCChat>(0);
    ASSERT_TRUE(chat);
    EXPECT_FALSE(chat->IsIncoming());
    EXPECT_EQ(chat->GetState(), DCCStateWaiting);
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"PRIVMSG bob :\x01" "DCC CHAT chat 167772162 " +
                                                   std::to_string(chat->GetLocalPort()) + "\x01"});
    EXPECT_TRUE(dcc->IsListShown());
    EXPECT_EQ(ListRows(), std::vector<std::string>{"CHAT To bob|Waiting"});
    ASSERT_TRUE(chat->GetWindow());
    // The cast gives the pointer to the TabOwner part of the window, the type that FindTab
    // returns.
    EXPECT_EQ(FindTab(u"bob"), static_cast<TabOwner*>(chat->GetWindow()));

    // The peer connects to the advertised port.
    LoopbackClient peer(chat->GetLocalPort());
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(PumpUntil([&] { return chat->GetState() == DCCStateConnected; }));
    EXPECT_EQ(ListRows(), std::vector<std::string>{"CHAT To bob|Connected"});
}

// The first round shows that a cancelled dialog leaves neither session nor message, the second
// that the chosen file is offered with its size.
TEST_F(DCCManagerTest, OwnFileOfferGoesThroughTheFileDialog)
{
    std::string path = files.File("my file.txt");
    WriteFile(path, Contents(1234));

    Answer({Press(win::IDCANCEL)});
    dcc->Send(u"bob");
    EXPECT_EQ(dcc->GetSessionCount(), 0u);
    EXPECT_TRUE(TakeSent().empty());

    Answer({ChooseFile(path)});
    dcc->Send(u"bob");
    ASSERT_EQ(dcc->GetSessionCount(), 1u);
    auto* send = Session<DCCSend>(0);
    ASSERT_TRUE(send);
    // The fields of a DCC request are separated by spaces, so "my file.txt" goes out as
    // my_file.txt; the list shows the same form.
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"PRIVMSG bob :\x01" "DCC SEND my_file.txt 2130706433 " +
                                                   std::to_string(send->GetLocalPort()) + " 1234\x01"});
    EXPECT_EQ(ListRows(), std::vector<std::string>{"SEND my_file.txt To bob|Waiting"});
}

TEST_F(DCCManagerTest, AdvertisedAddressFollowsTheSettingsAndFallsBackToAnyIPv4AddressKnown)
{
    struct Case {
        const char* what;
        std::int32_t method;
        std::u16string_view custom;
        std::u16string_view local;
        std::u16string_view server;
        // No value means that there is nothing to offer with.
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"a custom address", 2, u"10.0.0.2", u"192.168.1.5", u"", 167772162u},
        {"the connection's local address", 0, u"10.0.0.2", u"192.168.1.5", u"", 3232235781u},
        {"the address the server reports", 1, u"10.0.0.2", u"192.168.1.5", u"198.51.100.7", 3325256711u},
        // Over IPv6 the connection has no IPv4 local address: the settings' address stands in.
        {"over IPv6, the custom address", 0, u"10.0.0.2", u"", u"", 167772162u},
        {"over IPv6, the address the server reports", 0, u"10.0.0.2", u"", u"198.51.100.7", 3325256711u},
        {"an empty custom address", 2, u"", u"192.168.1.5", u"", 3232235781u},
        {"a host name as custom address", 2, u"dcc.example.org", u"192.168.1.5", u"", 3232235781u},
        {"the server has not said yet", 1, u"", u"192.168.1.5", u"", 3232235781u},
        {"no method", 3, u"10.0.0.2", u"192.168.1.5", u"", 3232235781u},
        {"over IPv6 with no address set", 0, u"", u"", u"", std::nullopt},
        {"only a host name", 2, u"dcc.example.org", u"", u"", std::nullopt},
        {"only addresses nobody can connect to", 2, u"0.0.0.0", u"", u"255.255.255.255", std::nullopt},
    };
    for (const auto& c : cases) {
        g_options.LocalAddressMethod = c.method;
        g_options.CustomAddress = c.custom;
        SetLocalAddress(c.local);
        SetServerAddress(c.server);
        EXPECT_EQ(DCCManager::AdvertisedAddress(), c.expected) << c.what;
    }
    // Both addresses are set from outside the settings, so they are put back to empty after the
    // last case.
    SetLocalAddress(u"");
    SetServerAddress(u"");
}

// A connection over IPv6 with no IPv4 address in the settings: no offer with an address nobody can
// reach, nothing listening, no file picked in vain, and the status window says where to set one.
TEST_F(DCCManagerTest, WithoutAnIPv4AddressNoOfferIsMadeAndTheStatusWindowSaysWhereToSetOne)
{
    g_options.LocalAddressMethod = 0;
    g_options.CustomAddress = u"";
    SetLocalAddress(u"");
    // A file dialog would be a failure, but it is still cancelled: left open, it would keep Send
    // from returning and the test would hang.
    Answer({[](win::HWND dialog) {
        ADD_FAILURE() << "no file dialog for an offer that cannot be made";
        Press(win::IDCANCEL)(dialog);
    }});
    dcc->Chat(u"bob");
    dcc->Send(u"bob");
    EXPECT_EQ(dcc->GetSessionCount(), 0u);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(dcc->IsListShown());
    for (const char* kind : {"CHAT", "SEND"})
        EXPECT_TRUE(StatusShows(std::string("DCC ") + kind +
                                " to bob not offered: DCC runs over IPv4, and neither the connection to the server "
                                "nor the DCC settings give an IPv4 address. Set one in Options > DCC."))
            << kind;

    // With a custom address the same connection offers it, whatever the method.
    g_options.CustomAddress = u"10.0.0.2";
    // Takes out the step that reports a failure. The hook stays, with nothing left to run.
    script.clear();
    dcc->Chat(u"bob");
    ASSERT_EQ(dcc->GetSessionCount(), 1u);
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"PRIVMSG bob :\x01" "DCC CHAT chat 167772162 " +
                                                   std::to_string(Session<DCCChat>(0)->GetLocalPort()) + "\x01"});
}

// Covers two ways to run out of ports: a range in which other sockets hold each port, and a range
// whose start lies above its end. In both cases no session is kept and nothing is sent, as an
// offer without a listening port could not be taken up.
TEST_F(DCCManagerTest, NoOfferWhenNoPortIsFree)
{
    HeldPorts held(3);
    // A machine with no free run makes the rest of the test meaningless, so it ends here.
    ASSERT_NE(held.First(), 0) << "no three free ports in a row";
    g_options.DCCStartPort = held.First();
    g_options.DCCEndPort = held.Last();
    dcc->Chat(u"bob");
    EXPECT_EQ(dcc->GetSessionCount(), 0u);
    EXPECT_TRUE(TakeSent().empty());

    g_options.DCCStartPort = 5100;
    g_options.DCCEndPort = 5000;
    dcc->Chat(u"bob");
    EXPECT_EQ(dcc->GetSessionCount(), 0u);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(DCCManagerTest, RemovingSessionsKeepsRegistryAndListInStep)
{
    Receive(u"bob!b@example.org", u"SEND a.txt 2130706433 5000 1");
    Receive(u"carol!c@example.org", u"SEND b.txt 2130706433 5000 1");
    // Built for this manager but not added to it. It lives on the stack, so RemoveSession must
    // recognise that it is not registered and leave it alone.
    DCCSend stranger(*dcc);
    dcc->RemoveSession(&stranger);
    dcc->RemoveSession(nullptr);
    ASSERT_EQ(dcc->GetSessionCount(), 2u);
    EXPECT_EQ(ListRows().size(), 2u);

    // The later session moves up to index 0, so an index is good only until the next removal.
    // Index 1 is then past the end and gives null.
    dcc->RemoveSession(dcc->GetSession(0));
    ASSERT_EQ(dcc->GetSessionCount(), 1u);
    EXPECT_EQ(dcc->GetSession(0)->GetDescription(), u"RECV b.txt From carol");
    EXPECT_EQ(ListRows(), std::vector<std::string>{"RECV b.txt From carol|Request"});
    EXPECT_EQ(dcc->GetSession(1), nullptr);
}

TEST_F(DCCManagerTest, TheListWindowComesAndGoesWithoutTheSessions)
{
    dcc->ShowList(true);
    // Showing a list that is already there changes nothing: a single ShowList(false) below is
    // enough to take the tab away.
    dcc->ShowList(true);
    ASSERT_TRUE(dcc->IsListShown());
    EXPECT_TRUE(FindTab(u"DCC"));
    Receive(u"bob!b@example.org", u"SEND a.txt 2130706433 5000 1");

    dcc->ShowList(false);
    EXPECT_FALSE(dcc->IsListShown());
    EXPECT_FALSE(FindTab(u"DCC"));
    EXPECT_EQ(dcc->GetSessionCount(), 1u);

    // A new list lists what exists; one destroyed from outside is forgotten.
    dcc->ShowList(true);
    EXPECT_EQ(ListRows(), std::vector<std::string>{"RECV a.txt From bob|Request"});
    auto* list = dynamic_cast<DCCListWindow*>(FindTab(u"DCC"));
    ASSERT_TRUE(list);
    // Destroys the window behind the manager's back. The manager must drop its pointer at that
    // moment, or the ShowList(false) that follows would use a window that is gone.
    win::DestroyWindow(list->GetHwnd());
    EXPECT_FALSE(dcc->IsListShown());
    dcc->ShowList(false);
    EXPECT_EQ(dcc->GetSessionCount(), 1u);
}

TEST_F(DCCManagerTest, DestroyingTheHandlerEndsItsSessions)
{
    dcc->Chat(u"bob");
    ASSERT_EQ(dcc->GetSessionCount(), 1u);
    // Noted while the session still exists, since the manager takes it along.
    std::uint16_t listening = dcc->GetSession(0)->GetLocalPort();
    Receive(u"bob!b@example.org", u"SEND a.txt 2130706433 5000 1");

    // The session must not keep a pointer to a sink that is about to be destroyed. TearDown finds
    // the manager null and leaves this step out.
    host->session.RemoveSink(dcc.get());
    dcc.reset();
    EXPECT_FALSE(FindTab(u"DCC"));
    EXPECT_FALSE(FindTab(u"bob")) << "the chat's window went with it";
    // The chat's listening socket is closed: the port comes free once its accept thread has gone.
    SocketAccepter again;
    EXPECT_TRUE(PumpUntil([&] { return again.Listen(listening) == win::S_OK; }));
}

// The partial file ends at byte 50000, so data from another position would either overwrite what
// is there or leave a gap. A refusal is final for that session and leaves the file as it was.
TEST_F(DCCManagerTest, AnAcceptIsTakenOnlyAtThePositionTheResumeAskedFor)
{
    const std::string content = Contents(100000);
    const std::string partial = content.substr(0, 50000);
    struct Case {
        const char* what;
        std::u16string position;
        std::string refusal; // empty: taken; "%s" stands for the file's path
    };
    // 4295017296 is 4294967296 + 50000: cut to 32 bits it would be exactly the position asked for,
    // so the check has to come before the number is narrowed.
    const Case cases[] = {
        {"lower: the peer would send from byte 20000 into byte 50000", u"20000",
         "DCC ACCEPT from bob refused: %s was to resume at byte 50000, not 20000; the file is unchanged"},
        {"higher: the peer would skip bytes 50000 to 70000", u"70000",
         "DCC ACCEPT from bob refused: %s was to resume at byte 50000, not 70000; the file is unchanged"},
        {"beyond 32 bits", u"4295017296", "DCC ACCEPT from bob refused: %s cannot be resumed at 4 GB or more"},
        {"the position asked for", u"50000", ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Discards lines left from the case before, because AcceptToResume expects to find its own
        // RESUME and nothing else.
        TakeSent();
        // A file of its own for each case, so one case cannot spoil the partial file of the next.
        const std::string path = files.File("partial-" + std::to_string(index++) + ".bin");
        WriteFile(path, partial);
        LoopbackPeer peer;
        DCCSend& send = AcceptToResume(peer, path, content.size());
        const std::u16string port = win::Format(u"%u", peer.Port());
        const std::size_t linesBefore = StatusLines().size();
        Receive(u"bob!b@example.org", u"ACCEPT \"\" " + port + u" " + c.position);
        // The list keeps the offered name; the status line names the file on disk.
        const std::string row = "RECV partial.bin From bob|";
        if (!c.refusal.empty()) {
            std::string refusal = c.refusal;
            // Puts the path in place of the two characters "%s"; the text is not used as a format
            // string.
            refusal.replace(refusal.find("%s"), 2, path);
            EXPECT_EQ(send.GetState(), DCCStateError);
            EXPECT_TRUE(StatusShows(refusal)) << "the status window says why: " << refusal;
            // The sessions of earlier cases are still listed, so the row of this one is the last.
            EXPECT_EQ(ListRows().back(), row + "Error");
            // Refused for good: a second ACCEPT, even at the right place, connects nothing.
            Receive(u"bob!b@example.org", u"ACCEPT \"\" " + port + u" 50000");
            EXPECT_EQ(send.GetState(), DCCStateError);
            PumpFor(std::chrono::milliseconds(100));
            EXPECT_FALSE(peer.AcceptClient(std::chrono::milliseconds(0))) << "never connects to the peer";
            EXPECT_TRUE(ReadFile(path) == partial) << "the partial file is left byte for byte";
            EXPECT_TRUE(TakeSent().empty());
            continue;
        }
        ASSERT_TRUE(PumpUntil([&] { return peer.AcceptClient(std::chrono::milliseconds(0)); }));
        ASSERT_TRUE(peer.Send(content.substr(50000)));
        ASSERT_TRUE(PumpUntil([&] { return send.GetState() == DCCStateComplete; }));
        EXPECT_TRUE(ReadFile(path) == content);
        EXPECT_EQ(ListRows().back(), row + "Complete");
        // The lines before linesBefore hold the refusals of the earlier cases, so the search for
        // "refused" begins after them.
        const std::vector<std::string> lines = StatusLines();
        for (std::size_t i = linesBefore; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].find("refused"), std::string::npos) << lines[i];
    }
}

TEST_F(DCCManagerTest, AResumeRequestNobodyAnswersTimesOutAfterAMinute)
{
    // Switched on before Accept, so the timer of the resume request starts on the clock that the
    // test moves.
    win::user::EnableTestClock(true);
    const std::string path = files.File("partial.bin");
    WriteFile(path, Contents(400));
    LoopbackPeer peer;
    DCCSend& send = AcceptToResume(peer, path, 1000);
    // One millisecond short of the limit, the session must still be waiting.
    Advance(std::chrono::milliseconds(DCCResumeTimeoutMs - 1));
    EXPECT_EQ(send.GetState(), DCCStateWaiting);
    // The shortest step a window timer can take; it carries the clock past the limit.
    Advance(std::chrono::milliseconds(win::USER_TIMER_MINIMUM));
    EXPECT_EQ(send.GetState(), DCCStateTimedOut);
    EXPECT_EQ(ListRows(), std::vector<std::string>{"RECV partial.bin From bob|Timed out"});
    EXPECT_TRUE(StatusShows("DCC RECV " + path + " from bob timed out: no answer to the resume request within 1 minute"));
    EXPECT_EQ(ReadFile(path), Contents(400));

    // An answer that comes too late is not taken.
    Receive(u"bob!b@example.org", u"ACCEPT \"\" " + win::Format(u"%u", peer.Port()) + u" 400");
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(peer.AcceptClient(std::chrono::milliseconds(0)));
    EXPECT_EQ(send.GetState(), DCCStateTimedOut);
}

// Two offers run out, while a third gets its time afresh because the peer asked to resume it. The
// timed-out sessions stay listed until the user clears them, but their ports are given back at
// once.
TEST_F(DCCManagerTest, OffersNobodyTakesAreWithdrawnAfterTenMinutesAndTheirPortsFreed)
{
    win::user::EnableTestClock(true);
    const std::string path = files.File("holiday.jpg");
    WriteFile(path, Contents(1234));
    Answer({ChooseFile(path)});
    dcc->Send(u"bob");
    dcc->Chat(u"carol");
    ASSERT_EQ(dcc->GetSessionCount(), 2u);
    DCCSession& file = *dcc->GetSession(0);
    DCCSession& chat = *dcc->GetSession(1);
    // Kept now because GetLocalPort returns 0 once an offer has been withdrawn.
    const std::uint16_t ports[] = {file.GetLocalPort(), chat.GetLocalPort()};
    DCCSend& resumed = OwnOffer(u"dave", Contents(1000));
    TakeSent();

    const std::chrono::milliseconds offerTime(DCCOfferTimeoutMs);
    // All three offers are then one millisecond short of their limit.
    Advance(offerTime - std::chrono::milliseconds(1));
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"SEND holiday.jpg To bob|Waiting", "CHAT To carol|Waiting",
                                                    "SEND offer.bin To dave|Waiting"}));
    // A RESUME is the peer taking the offer: its time counts from there.
    Receive(u"dave!d@example.org", u"RESUME offer.bin " + win::Format(u"%u", resumed.GetLocalPort()) + u" 10");
    EXPECT_EQ(TakeSent().size(), 1u) << "answered with an ACCEPT";
    // The first two pass their limit. The third, restarted by the RESUME, has used up no more than
    // this one step.
    Advance(std::chrono::milliseconds(win::USER_TIMER_MINIMUM));
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"SEND holiday.jpg To bob|Timed out", "CHAT To carol|Timed out",
                                                    "SEND offer.bin To dave|Waiting"}));
    // Together with the step before, this brings the third offer to one millisecond below its full
    // time again, counted from the RESUME. The next step takes it over.
    Advance(offerTime - std::chrono::milliseconds(1 + win::USER_TIMER_MINIMUM));
    EXPECT_EQ(resumed.GetState(), DCCStateWaiting);
    Advance(std::chrono::milliseconds(win::USER_TIMER_MINIMUM));
    EXPECT_EQ(resumed.GetState(), DCCStateTimedOut);
    // Removes the session from the manager, so `resumed` must not be used from here on. Two
    // sessions are left for "Clear" at the end.
    resumed.Close();
    EXPECT_TRUE(StatusShows("DCC SEND offer of holiday.jpg to bob withdrawn: not accepted within 10 minutes"));
    EXPECT_TRUE(StatusShows("DCC CHAT offer to carol withdrawn: not accepted within 10 minutes"));
    // The chat window outlives the withdrawn offer and tells the user in its last line why nobody
    // came.
    DCCChatWindow* chatWindow = dynamic_cast<DCCChat&>(chat).GetWindow();
    ASSERT_TRUE(chatWindow);
    const LineStore& chatLines = chatWindow->GetView().Lines();
    ASSERT_GT(chatLines.Count(), 0);
    EXPECT_EQ(win::Utf16ToUtf8(chatLines.StrippedText(chatLines.Count() - 1)),
              "Connect failed: offer withdrawn, not accepted within 10 minutes");
    EXPECT_EQ(file.GetLocalPort(), 0);
    EXPECT_EQ(chat.GetLocalPort(), 0);
    EXPECT_TRUE(TakeSent().empty()) << "the peers are not told";
    for (std::uint16_t port : ports) {
        // The port comes free once its accept thread has gone.
        SocketAccepter again;
        EXPECT_TRUE(PumpUntil([&] { return again.Listen(port) == win::S_OK; })) << port;
    }

    // A peer that comes late finds nobody listening; "Clear" takes the withdrawn offers away.
    EXPECT_FALSE(LoopbackClient(ports[0]).Connected());
    auto* list = dynamic_cast<DCCListWindow*>(FindTab(u"DCC"));
    ASSERT_TRUE(list);
    // Sends the command of the "Clear" button straight to the list window. Both remaining sessions
    // have timed out, so none is left.
    win::SendMessage(list->GetHwnd(), win::WM_COMMAND, 1078, 0);
    EXPECT_EQ(dcc->GetSessionCount(), 0u);
}

} // namespace
} // namespace quillon::dcc_manager_test
