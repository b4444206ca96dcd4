// Direct chats over real loopback connections, shown in their real windows on the headless screen:
// two chats talking to each other, a raw peer that shows the bytes on the wire, and the window's
// tab menu.

#include "src/dcc/DCCChat.h"
#include "src/dcc/DCCChatWindow.h"
#include "src/net/sockets/SocketNotifyWindow.h"
#include "tests/dcc/RecordingDCCHost.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/DisplayWindowsFixture.h"

#include "platform/net/Winsock.h"
#include "platform/user/dialog/MessageBox.h"

#include <algorithm>
#include <string>

namespace quillon::dcc_chat_test {
namespace {

using dcc_test::RecordingDCCHost;
using quillon::testing::LoopbackPeer;
using quillon::testing::PumpUntil;
using windows_test::Choose;
using windows_test::host;
using namespace std::string_literals;

constexpr std::uint32_t Loopback = 0x7F000001;

// Two hosts in one process stand for the two users. No offer travels through IRC: a test hands the
// address and port of one side to SetUpIncoming on the other. A host owns its chats, so a
// reference to a chat ends when Close removes it from the sessions.
class DCCChatTest : public windows_test::DisplayWindowsTest {
protected:
    void SetUp() override
    {
        windows_test::DisplayWindowsTest::SetUp();
        // Both classes must exist before a window of theirs is created, the notifier's just below
        // and a chat's on its first appearance.
        ASSERT_EQ(Window::RegisterClass(DCCChatWindowClassName), 0);
        ASSERT_EQ(Window::RegisterClass(SocketNotifyWindow::ClassName), 0);
        win::WSADATA data;
        win::WSAStartup(0x0101, &data);
        notifier = std::make_unique<SocketNotifyWindow>();
        ASSERT_EQ(notifier->Create(), win::S_OK);
        // The notifier is in place before a test opens a connection, since socket events reach the
        // chats through it.
        g_socketNotify = notifier.get();
        for (RecordingDCCHost* dcc : {&me, &alice}) {
            // The lambda copies the pointer. A reference to the loop variable would dangle after
            // the loop, while the hosts themselves live as long as the fixture.
            dcc->makeChatWindow = [dcc](DCCChat& chat) {
                return DCCChatWindow::CreateFor(chat, *dcc, *windows_test::host);
            };
        }
        alice.ownNick = u"alice";
    }

    void TearDown() override
    {
        // The chats close their windows, which the host's tab strip still lists.
        me.sessions.clear();
        alice.sessions.clear();
        // The notifier's window must be gone before its class is unregistered, because Windows
        // refuses that while a window of the class exists.
        notifier.reset();
        win::WSACleanup();
        Window::UnRegisterClass(SocketNotifyWindow::ClassName);
        Window::UnRegisterClass(DCCChatWindowClassName);
        windows_test::DisplayWindowsTest::TearDown();
    }

    // bob's offer to the user (own nickname "me"), accepted and connected to the raw peer.
    DCCChat& ConnectedToPeer()
    {
        DCCChat& chat = me.Add(std::make_unique<DCCChat>(me));
        chat.SetUpIncoming(u"bob!b@example.org", Loopback, peer.Port());
        chat.Accept();
        // The connect thread reports its progress first: keep dispatching while the peer waits.
        EXPECT_TRUE(PumpUntil([&] { return peer.AcceptClient(std::chrono::milliseconds(0)); }));
        EXPECT_TRUE(PumpUntil([&] { return chat.GetState() == DCCStateConnected; }));
        return chat;
    }

    static std::vector<std::string> LinesOf(const DCCChat& chat)
    {
        std::vector<std::string> lines;
        // A chat without a window gives no lines, which callers can't tell from an empty window;
        // tests that care check GetWindow first.
        if (DCCChatWindow* window = chat.GetWindow()) {
            const LineStore& store = window->GetView().Lines();
            for (int i = 0; i < store.Count(); ++i)
                lines.push_back(win::Utf16ToUtf8(store.StrippedText(i)));
        }
        return lines;
    }
    static std::string LastLine(const DCCChat& chat)
    {
        std::vector<std::string> lines = LinesOf(chat);
        return lines.empty() ? std::string() : lines.back();
    }
    // Waits until the chat's window ends with the line.
    static bool Shows(const DCCChat& chat, const std::string& line)
    {
        // Only the last line is compared, so a line that is followed by another before the check
        // is missed. Tests therefore wait for one line before causing the next, or look through
        // LinesOf.
        return PumpUntil([&] { return LastLine(chat) == line; });
    }

    std::unique_ptr<SocketNotifyWindow> notifier;
    RecordingDCCHost me;
    RecordingDCCHost alice;
    LoopbackPeer peer;
};

TEST_F(DCCChatTest, TwoChatsTalkOverLoopbackAsPrivateMessagesAndActions)
{
    DCCChat& offer = alice.Add(std::make_unique<DCCChat>(alice));
    ASSERT_TRUE(offer.SetUpOffer(u"bob"));
    EXPECT_EQ(offer.GetState(), DCCStateWaiting);
    EXPECT_FALSE(offer.IsIncoming());
    EXPECT_EQ(offer.GetDescription(), u"CHAT To bob");
    EXPECT_GE(offer.GetLocalPort(), g_options.DCCStartPort);
    EXPECT_LE(offer.GetLocalPort(), g_options.DCCEndPort);
    ASSERT_TRUE(offer.GetWindow());
    EXPECT_EQ(offer.GetWindow()->GetTitle(), u"bob");
    EXPECT_EQ(LinesOf(offer), std::vector<std::string>{"Waiting for bob ..."});

    DCCChat& invited = me.Add(std::make_unique<DCCChat>(me));
    // Passing the offer's own port makes this chat connect to alice's listening socket.
    invited.SetUpIncoming(u"alice!a@example.org", Loopback, offer.GetLocalPort());
    EXPECT_EQ(invited.GetState(), DCCStateRequest);
    EXPECT_TRUE(invited.IsIncoming());
    EXPECT_EQ(invited.GetNick(), u"alice");
    EXPECT_EQ(invited.GetAddress(), u"127.0.0.1");
    EXPECT_EQ(invited.GetDescription(), u"CHAT From alice");
    EXPECT_FALSE(invited.GetWindow()) << "an offer gets its window when it is accepted";

    invited.Accept();
    EXPECT_EQ(invited.GetState(), DCCStateConnecting);
    // The two ends learn of the connection by separate events, so the test waits for both before
    // it compares any lines.
    ASSERT_TRUE(PumpUntil([&] {
        return invited.GetState() == DCCStateConnected && offer.GetState() == DCCStateConnected;
    }));
    std::string port = std::to_string(offer.GetLocalPort());
    EXPECT_EQ(LinesOf(invited), (std::vector<std::string>{"Connecting to 127.0.0.1 port " + port + "...",
                                                          "Connected to 127.0.0.1"}));
    EXPECT_EQ(LastLine(offer), "Connected to 127.0.0.1");
    // The first state the host hears of is Connecting; the Request state set by SetUpIncoming is
    // not reported.
    EXPECT_EQ(me.StatesOf(&invited).front(), DCCStateConnecting);
    EXPECT_EQ(me.StatesOf(&invited).back(), DCCStateConnected);
    EXPECT_EQ(alice.StatesOf(&offer).back(), DCCStateConnected);

    offer.Say(u"hello bob");
    // The speaker's own line is there as soon as Say returns. The other window needs pumping,
    // since the text has to cross the socket first.
    EXPECT_EQ(LastLine(offer), "<alice> hello bob");
    EXPECT_TRUE(Shows(invited, "<alice> hello bob")) << ::testing::PrintToString(LinesOf(invited));
    invited.Say(u"hi alice");
    EXPECT_EQ(LastLine(invited), "<me> hi alice");
    EXPECT_TRUE(Shows(offer, "<bob> hi alice"));
    offer.Act(u"waves");
    EXPECT_EQ(LastLine(offer), "* alice waves");
    EXPECT_TRUE(Shows(invited, "* alice waves"));
    invited.Act(u"waves back");
    EXPECT_TRUE(Shows(offer, "* bob waves back"));
    offer.Say(u"see you");
    EXPECT_TRUE(Shows(invited, "<alice> see you"));

    host->Show(*offer.GetWindow());
    windows_test::SaveArtifact("dcc_chat.png");

    // Closing one end removes it with its window and tab; the other end sees the disconnection.
    win::HWND invitedWindow = invited.GetWindow()->GetHwnd();
    int tabs = host->strip.GetTabCount();
    invited.Close();
    EXPECT_TRUE(me.sessions.empty());
    EXPECT_FALSE(win::IsWindow(invitedWindow));
    EXPECT_EQ(host->strip.GetTabCount(), tabs - 1);
    ASSERT_TRUE(PumpUntil([&] { return offer.GetState() == DCCStateClosed; }));
    EXPECT_EQ(LastLine(offer), "Disconnected");

    // Without a connection, saying anything only beeps.
    std::size_t lines = LinesOf(offer).size();
    int beeps = win::MessageBeepCountForTesting();
    offer.Say(u"anyone there?");
    offer.Act(u"looks around");
    EXPECT_EQ(win::MessageBeepCountForTesting(), beeps + 2);
    // The refused text is not shown either, so the window doesn't suggest that it was sent.
    EXPECT_EQ(LinesOf(offer).size(), lines);
}

TEST_F(DCCChatTest, ReceivedLinesShowAsThePeersMessagesWhateverTheDisplaySettings)
{
    DCCChat& chat = ConnectedToPeer();
    ASSERT_TRUE(chat.GetWindow());
    EXPECT_EQ(chat.GetWindow()->GetTitle(), u"bob");
    // The chat shows every event it passes, hidden ones included.
    for (std::size_t i = 0; i < g_options.formats.Count(); ++i)
        g_options.formats.GetEntry(i)->Display = false;

    struct Case {
        const char* description;
        std::string bytes;
        std::string shown;
    };
    // The rows build on each other: "spl" has no line end and shows nothing yet, and the next row
    // completes it to "split".
    for (const Case& c : {
             Case{"a plain line", "hello\r\n", "<bob> hello"},
             Case{"an action", "\x01" "ACTION waves\x01\r\n", "* bob waves"},
             Case{"a line ended by LF alone", "anyone?\n", "<bob> anyone?"},
             Case{"two lines in one piece", "one\r\ntwo\r\n", "<bob> two"},
             Case{"a line in two pieces", "spl", ""},
             Case{"... its rest", "it\r\n", "<bob> split"},
         }) {
        ASSERT_TRUE(peer.Send(c.bytes)) << c.description;
        // An empty text means that there is nothing to wait for after this piece.
        if (!c.shown.empty()) {
            EXPECT_TRUE(Shows(chat, c.shown)) << c.description << ": " << ::testing::PrintToString(LinesOf(chat));
        }
    }
    std::vector<std::string> lines = LinesOf(chat);
    ASSERT_GE(lines.size(), 3u);
    // The last three lines are one, two and split. "one" had no check of its own, because "two"
    // came in the same piece and was the last line by then.
    EXPECT_EQ(lines[lines.size() - 3], "<bob> one");
    EXPECT_EQ(chat.GetState(), DCCStateConnected);
}

TEST_F(DCCChatTest, SayAndActSendSystemCodePageLines)
{
    DCCChat& chat = ConnectedToPeer();
    // Incoming lines follow the UTF8 setting; outgoing ones never do.
    g_options.UTF8 = true;
    struct Case {
        const char* description;
        bool act;
        std::u16string text;
        std::string sent;
        std::string shown;
    };
    // In code page 1252 the accented e is byte E9 and the euro sign byte 80; the two Chinese
    // characters have no place there and go out as question marks. The window shows the text as
    // typed, so the loss is only on the wire. Text after a line break is dropped from both, since
    // it would otherwise reach the peer as a line of its own.
    for (const Case& c : {
             Case{"a line", false, u"hello", "hello\r\n", "<me> hello"},
             Case{"an action", true, u"waves", "\x01" "ACTION waves\x01\r\n", "* me waves"},
             Case{"characters of the code page and beyond it", false, u"caf\u00e9 \u20ac \u4e2d\u6587",
                  "caf\xe9 \x80 ??\r\n", "<me> caf\u00e9 \u20ac \u4e2d\u6587"},
             Case{"a line break cuts the line", false, u"one\r\nPRIVMSG two", "one\r\n", "<me> one"},
             Case{"an empty line", false, u"", "\r\n", "<me> "},
             Case{"an empty action", true, u"", "\x01" "ACTION \x01\r\n", "* me "},
         }) {
        // A marker line between the rows. Receive takes an exact number of bytes, so anything the
        // previous row sent too much would turn up here in place of "-".
        chat.Say(u"-");
        ASSERT_EQ(peer.Receive(3), "-\r\n") << c.description;
        if (c.act)
            chat.Act(c.text);
        else
            chat.Say(c.text);
        EXPECT_EQ(peer.Receive(c.sent.size()), c.sent) << c.description;
        EXPECT_EQ(LastLine(chat), c.shown) << c.description;
    }
    chat.Say(u"end");
    EXPECT_EQ(peer.Receive(5), "end\r\n") << "nothing more was sent";
}

TEST_F(DCCChatTest, SayingToAPeerThatReadsNothingNeverWaits)
{
    DCCChat& chat = ConnectedToPeer();
    // More than the system buffers between the two ends hold: with a send on this thread the
    // loop would stop once they are full.
    const std::string text(400, 'w');
    std::string expected;
    // Each line is at least 403 bytes, which makes over 8 MB for a peer that reads nothing until
    // the loop has ended.
    for (int i = 0; i < 20000; ++i) {
        // The leading number makes the lines differ, so a lost or swapped one shows in the
        // comparison.
        const std::string line = std::to_string(i) + text;
        chat.Say(win::Utf8ToUtf16(line));
        expected += line + "\r\n";
    }
    EXPECT_EQ(LastLine(chat), "<me> 19999" + text) << "every line shown at once";
    EXPECT_EQ(chat.GetState(), DCCStateConnected);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 8 MB.
    EXPECT_TRUE(peer.Receive(expected.size(), std::chrono::seconds(60)) == expected) << "all of them, in order";
}

TEST_F(DCCChatTest, ProtocolFaultsSetErrorAndTheChatGoesOn)
{
    DCCChat& chat = ConnectedToPeer();
    struct Case {
        const char* description;
        std::string bytes;
    };
    // The s suffix keeps the NUL and what follows it; as a plain C string the text would end after
    // "a".
    for (const Case& c : {Case{"an over-long line", std::string(600, 'x') + "\r\n"}, Case{"a NUL", "a\0b\r\n"s}}) {
        // The state stays at Error after the first row, so a second fault can only be seen by
        // counting the reports.
        std::size_t errors = std::ranges::count(me.StatesOf(&chat), DCCStateError);
        // The good line goes in the same piece as the fault, which shows that reading picks up
        // again right at the next line.
        ASSERT_TRUE(peer.Send(c.bytes + "still here\r\n")) << c.description;
        EXPECT_TRUE(Shows(chat, "<bob> still here")) << c.description;
        EXPECT_EQ(std::ranges::count(me.StatesOf(&chat), DCCStateError), errors + 1) << c.description;
        EXPECT_EQ(chat.GetState(), DCCStateError) << c.description;
        // Error is no closed state here: the connection is still up, and sending works in this
        // state as well.
        chat.Say(u"ok");
        EXPECT_EQ(peer.Receive(4), "ok\r\n") << c.description;
    }
    std::vector<std::string> lines = LinesOf(chat);
    EXPECT_EQ(std::ranges::count_if(lines, [](const std::string& l) { return l.find("xxx") != std::string::npos; }), 0)
        << "the over-long line is dropped whole";
    EXPECT_TRUE(std::ranges::find(lines, "<bob> ab") != lines.end()) << "the NUL alone is dropped";
}

TEST_F(DCCChatTest, ThePeerClosingLeavesAChatThatOnlyBeeps)
{
    DCCChat& chat = ConnectedToPeer();
    // The chat is already connected, so a second Accept must not start another connection.
    chat.Accept();
    EXPECT_EQ(chat.GetState(), DCCStateConnected) << "accepting again changes nothing";

    peer.CloseClient();
    ASSERT_TRUE(PumpUntil([&] { return chat.GetState() == DCCStateClosed; }));
    EXPECT_EQ(LastLine(chat), "Disconnected");
    EXPECT_EQ(me.StatesOf(&chat).back(), DCCStateClosed);

    std::size_t lines = LinesOf(chat).size();
    int beeps = win::MessageBeepCountForTesting();
    chat.Say(u"hello?");
    EXPECT_EQ(win::MessageBeepCountForTesting(), beeps + 1);
    EXPECT_EQ(LinesOf(chat).size(), lines);
    ASSERT_TRUE(chat.GetWindow()) << "the window stays until the chat is closed";

    win::HWND window = chat.GetWindow()->GetHwnd();
    chat.Close();
    EXPECT_TRUE(me.sessions.empty());
    EXPECT_FALSE(win::IsWindow(window));
}

// As when the main window goes before the DCC sessions at shutdown.
TEST_F(DCCChatTest, AChatOutlivesItsWindowSafely)
{
    DCCChat& chat = ConnectedToPeer();
    DCCChatWindow* window = chat.GetWindow();
    ASSERT_TRUE(window);
    // The tab goes first, so that the strip does not list a window that no longer exists.
    host->RemoveWindowTab(*window);
    win::DestroyWindow(window->GetHwnd());
    // The chat has noticed the destruction and dropped its pointer. The local window is dangling
    // from here on.
    EXPECT_FALSE(chat.GetWindow());

    // From here on lines come and go without a window to show them in; the sending side is checked
    // by what the peer receives.
    ASSERT_TRUE(peer.Send("still there?\r\n"));
    chat.Say(u"yes");
    EXPECT_EQ(peer.Receive(5), "yes\r\n");
    chat.Close();
    EXPECT_TRUE(me.sessions.empty());
    EXPECT_TRUE(peer.WaitForClientClose());
}

TEST_F(DCCChatTest, FailuresToConnectOrListen)
{
    LoopbackPeer gone;
    unsigned short closedPort = gone.Port();
    // The port was really in use a moment ago and now has no listener, so the connect is refused
    // at once instead of timing out.
    gone.StopListening();
    DCCChat& chat = me.Add(std::make_unique<DCCChat>(me));
    chat.SetUpIncoming(u"bob!b@example.org", Loopback, closedPort);
    chat.Accept();
    ASSERT_TRUE(PumpUntil([&] { return chat.GetState() == DCCStateError; }));
    // 274D hex is 10061, the Winsock code for a refused connection, wrapped in an HRESULT.
    EXPECT_EQ(LastLine(chat), "Connect failed: 0x8007274D");
    EXPECT_EQ(me.StatesOf(&chat).back(), DCCStateError);

    int tabs = host->strip.GetTabCount();
    struct Case {
        const char* description;
        std::uint16_t start;
        std::uint16_t end;
    };
    // The first range is a single port, held by the listening peer. The second starts above its
    // end, so there is no port to try at all.
    for (const Case& c : {Case{"every port taken", peer.Port(), peer.Port()}, Case{"an empty range", 5100, 5000}}) {
        g_options.DCCStartPort = c.start;
        g_options.DCCEndPort = c.end;
        // This chat is never added to the host; it lives for one row only.
        DCCChat offer(me);
        EXPECT_FALSE(offer.SetUpOffer(u"bob")) << c.description;
        EXPECT_EQ(offer.GetState(), DCCStateError) << c.description;
        EXPECT_FALSE(offer.GetWindow()) << c.description;
    }
    // A failed offer must not leave a tab behind, just as it opens no window.
    EXPECT_EQ(host->strip.GetTabCount(), tabs);
}

TEST_F(DCCChatTest, DecliningAnOfferTouchesNoNetwork)
{
    DCCChat& chat = me.Add(std::make_unique<DCCChat>(me));
    chat.SetUpIncoming(u"bob!b@example.org", Loopback, peer.Port());
    int tabs = host->strip.GetTabCount();
    chat.Close();
    EXPECT_TRUE(me.sessions.empty());
    // The host is told of the removal exactly once, though the chat never had a connection or a
    // window.
    EXPECT_EQ(me.removedCount, 1);
    EXPECT_TRUE(me.requests.empty());
    EXPECT_EQ(host->strip.GetTabCount(), tabs);
    // The peer is listening, so a connection would be accepted within these 200 ms; the time is
    // needed to show that none comes.
    EXPECT_FALSE(peer.AcceptClient(std::chrono::milliseconds(200))) << "nobody connected to the offer";
}

TEST_F(DCCChatTest, TabMenuSaysActsOffersAFileAndCloses)
{
    DCCChat& chat = ConnectedToPeer();
    DCCChatWindow* window = chat.GetWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetKind(), WindowKind::DccChat);
    // Showing the chat makes it the active window, which is what puts its menu on the tab strip.
    host->Show(*window);
    EXPECT_TRUE(win::GetSubMenu(host->tabMenu, 0)) << "the chat's tab menu is the strip's now";
    win::RECT client{};
    win::GetWindowRect(window->GetHwnd(), &client);
    // GetWindowRect gives screen coordinates, so this is the middle of the window on the screen,
    // where DoMenu opens the menu.
    win::POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};

    struct Case {
        win::UINT command;
        std::u16string typed;
        std::string sent;
    };
    for (const Case& c : {Case{ID_DCCCHAT_SAY, u"hello", "hello\r\n"},
                          Case{ID_DCCCHAT_ACT, u"waves", "\x01" "ACTION waves\x01\r\n"}}) {
        Type(c.typed);
        // The choice is set up before DoMenu opens the menu, since the line after DoMenu already
        // expects the result.
        DriveMenus(*window, {Choose(c.command)});
        window->DoMenu(at);
        EXPECT_EQ(peer.Receive(c.sent.size()), c.sent) << c.command;
        // Say and Act take the text out of the input bar, so it can't be sent a second time.
        EXPECT_EQ(Typed(), u"") << c.command;
    }
    EXPECT_EQ(menus.offered.front().commands,
              (std::vector<win::UINT>{ID_DCCCHAT_SAY, ID_DCCCHAT_ACT, ID_DCCCHAT_SEND, ID_DCCCHAT_CLOSE}));

    // The input bar's send action says the typed text.
    Type(u"sent with enter");
    win::SendMessage(host->hwnd, win::WM_COMMAND, DefaultActionCommand, 0);
    // 15 characters and the line end make 17 bytes.
    EXPECT_EQ(peer.Receive(17), "sent with enter\r\n");
    EXPECT_EQ(LastLine(chat), "<me> sent with enter");

    Type(u"kept");
    DriveMenus(*window, {Choose(ID_DCCCHAT_SEND)});
    window->DoMenu(at);
    EXPECT_EQ(me.sendOffers, std::vector<std::u16string>{u"bob"});
    // Offering a file has no use for the typed text and leaves it there, unlike Say and Act.
    EXPECT_EQ(Typed(), u"kept");

    // Closing by the menu destroys the window from within its own DoMenu, so the handle and the
    // tab count are taken first and neither window nor chat is touched afterwards.
    win::HWND hwnd = window->GetHwnd();
    int tabs = host->strip.GetTabCount();
    DriveMenus(*window, {Choose(ID_DCCCHAT_CLOSE)});
    window->DoMenu(at);
    EXPECT_TRUE(me.sessions.empty());
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(host->strip.GetTabCount(), tabs - 1);
    EXPECT_TRUE(peer.WaitForClientClose());
}

} // namespace
} // namespace quillon::dcc_chat_test
