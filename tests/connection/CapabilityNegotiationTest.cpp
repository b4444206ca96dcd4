/*
 * Feeds server CAP lines to a CapabilityNegotiation and compares what it sends, which changes it
 * reports and where it ends up. Text lines go through the real Reader into a NetworkEvent, which
 * OnEvent takes or refuses; the answers come back through the callback given to the constructor.
 * Rows are added first, then Begin sends the LS, then the server lines follow. Tables of scripted
 * steps cover the ordinary paths, while tests whose handlers call back into the negotiation build
 * it directly. The last fixture joins the same object to a socket and a real server, where events
 * must be pumped.
 */
#include "src/connection/CapabilityNegotiation.h"

#include "src/irc/Reader.h"
#include "src/irc/Writer.h"
#include "src/net/sockets/SocketTransport.h"
#include "src/settings/Options.h"

#include "tests/support/IrcServer.h"
#include "tests/support/Recorders.h"
#include "tests/support/SocketFixture.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using win::Utf16ToUtf8;
using win::Utf8ToUtf16;

// The negotiation with a table of four rows, recording what it sends and what it reports.
class Negotiation {
public:
    // The callbacks capture this, so a copied or moved object would still record into the one it
    // came from; each test therefore builds its own in place. The rows are added in the body
    // because their handlers write to `changes`, which is constructed after `negotiation`.
    Negotiation()
        : negotiation([this](std::u16string_view line) { sent.push_back(Utf16ToUtf8(line)); })
    {
        // The expected REQ names these three in this order, whatever order the server lists them
        // in.
        for (const char16_t* name : {u"cap-notify", u"multi-prefix", u"sasl"})
            Row(name, true);
        // Known but not asked for.
        Row(u"away-notify", false);
    }

    void Row(std::u16string name, bool request)
    {
        CapabilityRow row;
        row.name = name;
        row.request = request;
        // The name is captured by value, since the handler runs long after Row has returned. A
        // change is kept as sign, name and value: sasl enabled with PLAIN gives "+sasl=PLAIN", and
        // a capability without a value gets no "=".
        row.onChange = [this, name](bool enabled, std::u16string_view value) {
            std::string change = enabled ? "+" : "-";
            change += Utf16ToUtf8(name);
            if (!value.empty())
                change.append("=").append(Utf16ToUtf8(value));
            changes.push_back(change);
        };
        negotiation.AddRow(std::move(row));
    }

    // A server line through the real parser; false when the negotiation did not take it.
    bool Server(std::string_view line)
    {
        NetworkEvent event;
        // The negotiation leaves alone an event that is not marked as incoming, so without this
        // flag no server line would be taken.
        event.fIncoming = 1;
        EXPECT_TRUE(Reader::ParseEvent(event, Utf8ToUtf16(line))) << line;
        return negotiation.OnEvent(event);
    }

    // A script step: a server line (starting with ":"), or what the connection does.
    void Step(const std::string& step)
    {
        // A server line in a script must be taken, or the step fails; lines that should be refused
        // go to Server directly. A misspelt step fails too instead of being skipped, so a table
        // row cannot pass by doing less than it says.
        if (step.starts_with(":"))
            EXPECT_TRUE(Server(step)) << step;
        else if (step == "begin")
            negotiation.Begin();
        else if (step == "hold")
            negotiation.Hold();
        else if (step == "release")
            negotiation.Release();
        else if (step == "give up")
            negotiation.GiveUp();
        else if (step == "registered")
            negotiation.OnRegistered();
        else if (step == "reset")
            negotiation.Reset();
        else
            ADD_FAILURE() << "no such step: " << step;
    }

    std::vector<std::string> Enabled() const
    {
        // The result follows this fixed list and not the order of enabling, so expected lists must
        // be written in the same order. "unknown" never gets a row and checks that IsEnabled copes
        // with such a name. A name outside the list is not noticed here.
        std::vector<std::string> names;
        for (const char* name : {"cap-notify", "multi-prefix", "sasl", "away-notify", "unknown"})
            if (negotiation.IsEnabled(Utf8ToUtf16(name)))
                names.push_back(name);
        return names;
    }

    CapabilityNegotiation negotiation;
    std::vector<std::string> sent;
    std::vector<std::string> changes;
};

using Lines = std::vector<std::string>;

TEST(CapabilityNegotiationTest, ServerLinesGiveTheLinesSentAndTheState)
{
    // `sent` and `changes` gather everything from the first step to the last, while `enabled` and
    // `done` describe only the state after the last step.
    struct Case {
        const char* what;
        Lines steps;
        Lines sent;
        Lines changes;
        Lines enabled;
        bool done;
    };
    // The server's order differs from the order of the rows, and away-notify is offered although
    // its row does not ask for it. The REQ must therefore reorder the names, drop away-notify and
    // leave out the value of sasl; the value returns only in the reported change.
    const std::string ls = ":irc.test CAP * LS :multi-prefix sasl=PLAIN,EXTERNAL away-notify cap-notify";
    const std::string req = "CAP REQ :cap-notify multi-prefix sasl";
    const std::string ack = ":irc.test CAP quill ACK :cap-notify multi-prefix sasl";
    const Lines all = {"cap-notify", "multi-prefix", "sasl"};
    const Lines allOn = {"+cap-notify", "+multi-prefix", "+sasl=PLAIN,EXTERNAL"};
    // For "a new connection starts over", the first three steps switch three capabilities on and
    // send END. The second begin reports all three gone, as a reset does, and sends CAP LS 302
    // again. The new LS offers only sasl, so only that is requested, and without an answer to it
    // the negotiation is not done.
    const Case cases[] = {
        {"LS, REQ of the offered rows asked for, ACK, END", {"begin", ls, ack},
         {"CAP LS 302", req, "CAP END"}, allOn, all, true},
        {"before any answer: only LS", {"begin"}, {"CAP LS 302"}, {}, {}, false},
        {"an LS in several lines is requested from once it is whole",
         {"begin", ":irc.test CAP * LS * :multi-prefix", ":irc.test CAP * LS * :away-notify", ":irc.test CAP * LS :sasl"},
         {"CAP LS 302", "CAP REQ :multi-prefix sasl"}, {}, {}, false},
        {"nothing wanted on offer: END at once", {"begin", ":irc.test CAP * LS :away-notify account-tag"},
         {"CAP LS 302", "CAP END"}, {}, {}, true},
        {"an empty list: END at once", {"begin", ":irc.test CAP * LS :"}, {"CAP LS 302", "CAP END"}, {}, {}, true},
        {"NAK enables nothing and still ends", {"begin", ls, ":irc.test CAP quill NAK :cap-notify multi-prefix sasl"},
         {"CAP LS 302", req, "CAP END"}, {}, {}, true},
        {"-name in an ACK disables", {"begin", ls, ack, ":irc.test CAP quill ACK :-multi-prefix"},
         {"CAP LS 302", req, "CAP END"}, {"+cap-notify", "+multi-prefix", "+sasl=PLAIN,EXTERNAL", "-multi-prefix"},
         {"cap-notify", "sasl"}, true},
        {"an ACK of a capability without a row, or not asked for, enables nothing",
         {"begin", ":irc.test CAP * LS :unknown away-notify", ":irc.test CAP quill ACK :unknown"},
         {"CAP LS 302", "CAP END"}, {}, {}, true},
        {"a hold keeps END back until released", {"begin", "hold", ls, ack, "release"},
         {"CAP LS 302", req, "CAP END"}, allOn, all, true},
        {"two holds need two releases", {"begin", "hold", "hold", ":irc.test CAP * LS :", "release"},
         {"CAP LS 302"}, {}, {}, false},
        {"given up: done without END", {"begin", "give up"}, {"CAP LS 302"}, {}, {}, true},
        {"an LS after giving up, before the welcome, still ends with END", {"begin", "give up", ls, ack},
         {"CAP LS 302", req, "CAP END"}, allOn, all, true},
        {"after the welcome no END, even when the LS comes late", {"begin", "registered", ls, ack},
         {"CAP LS 302", req}, allOn, all, true},
        {"NEW after registration is requested, without END",
         {"begin", ":irc.test CAP * LS :cap-notify", ":irc.test CAP quill ACK :cap-notify", "registered",
          ":irc.test CAP quill NEW :multi-prefix away-notify", ":irc.test CAP quill ACK :multi-prefix"},
         {"CAP LS 302", "CAP REQ :cap-notify", "CAP END", "CAP REQ :multi-prefix"}, {"+cap-notify", "+multi-prefix"},
         {"cap-notify", "multi-prefix"}, true},
        {"NEW of what is on with a new value reports the value",
         {"begin", ls, ack, ":irc.test CAP quill NEW :sasl=PLAIN,SCRAM-SHA-256"},
         {"CAP LS 302", req, "CAP END"},
         {"+cap-notify", "+multi-prefix", "+sasl=PLAIN,EXTERNAL", "+sasl=PLAIN,SCRAM-SHA-256"}, all, true},
        {"DEL disables and reports", {"begin", ls, ack, ":irc.test CAP quill DEL :sasl multi-prefix away-notify"},
         {"CAP LS 302", req, "CAP END"}, {"+cap-notify", "+multi-prefix", "+sasl=PLAIN,EXTERNAL", "-sasl", "-multi-prefix"},
         {"cap-notify"}, true},
        {"NEW during registration for a capability already asked for asks nothing more",
         {"begin", ls, ":irc.test CAP quill NEW :multi-prefix", ack}, {"CAP LS 302", req, "CAP END"}, allOn, all, true},
        {"an LS nobody asked for only refreshes the offer", {"begin", ":irc.test CAP * LS :", ls},
         {"CAP LS 302", "CAP END"}, {}, {}, true},
        {"a connection that ends reports every capability gone", {"begin", ls, ack, "reset"},
         {"CAP LS 302", req, "CAP END"},
         {"+cap-notify", "+multi-prefix", "+sasl=PLAIN,EXTERNAL", "-cap-notify", "-multi-prefix", "-sasl"}, {}, false},
        {"a new connection starts over", {"begin", ls, ack, "begin", ":irc.test CAP * LS :sasl=EXTERNAL"},
         {"CAP LS 302", req, "CAP END", "CAP LS 302", "CAP REQ :sasl"},
         {"+cap-notify", "+multi-prefix", "+sasl=PLAIN,EXTERNAL", "-cap-notify", "-multi-prefix", "-sasl"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for each case: holds, offers and enabled capabilities would otherwise
        // carry over into the next row.
        Negotiation n;
        for (const auto& step : c.steps)
            n.Step(step);
        EXPECT_EQ(n.sent, c.sent);
        EXPECT_EQ(n.changes, c.changes);
        EXPECT_EQ(n.Enabled(), c.enabled);
        EXPECT_EQ(n.negotiation.IsDone(), c.done);
    }
}

TEST(CapabilityNegotiationTest, KeepsWhatTheServerOffersWithItsValue)
{
    Negotiation n;
    n.Step("begin");
    // The "*" before the list says that more lines follow, so the offers of both lines must add
    // up. Names without a row, such as sts, are kept as well.
    n.Step(":irc.test CAP * LS * :sasl=PLAIN,EXTERNAL sts=port=6697,duration=300 multi-prefix");
    n.Step(":irc.test CAP * LS :draft/chathistory=100");
    // Offered gives null for a name that is not on offer and an empty string for one offered
    // without a value, so callers can tell the two apart.
    ASSERT_NE(n.negotiation.Offered(u"sasl"), nullptr);
    EXPECT_EQ(*n.negotiation.Offered(u"sasl"), u"PLAIN,EXTERNAL");
    EXPECT_EQ(*n.negotiation.Offered(u"sts"), u"port=6697,duration=300") << "only the first = splits";
    EXPECT_EQ(*n.negotiation.Offered(u"multi-prefix"), u"");
    EXPECT_EQ(*n.negotiation.Offered(u"draft/chathistory"), u"100");
    EXPECT_EQ(n.negotiation.Offered(u"away-notify"), nullptr);
    // No ACK ever came for sasl, so DEL has to withdraw the offer even of a capability that was
    // never enabled.
    n.Step(":irc.test CAP * DEL :sasl");
    EXPECT_EQ(n.negotiation.Offered(u"sasl"), nullptr);
}

TEST(CapabilityNegotiationTest, TakesOnlyTheServersCapMessages)
{
    Negotiation n;
    n.Step("begin");
    EXPECT_FALSE(n.Server(":irc.test 001 quill :Welcome"));
    EXPECT_FALSE(n.Server(":irc.test NOTICE * :CAP LS"));
    EXPECT_FALSE(n.Server(":irc.test 421 quill CAP :Unknown command")) << "the connection gives up on a 421";
    NetworkEvent own;
    ASSERT_TRUE(Reader::ParseEvent(own, u"CAP * LS :multi-prefix"));
    // Set after the parse, so that this is the value the negotiation sees. The same text marked as
    // incoming would be taken as an LS offering multi-prefix.
    own.fIncoming = 0;
    EXPECT_FALSE(n.negotiation.OnEvent(own)) << "a line the client sent itself";
    EXPECT_TRUE(n.Server("CAP * LIST :multi-prefix")) << "without a prefix, and LIST";
    EXPECT_TRUE(n.Server(":irc.test cap * ls :")) << "any case";
    // Had the client's own line or the LIST counted as an offer, a REQ for multi-prefix would
    // stand here. Only the empty LS in small letters had an effect: nothing to request, so END at
    // once.
    EXPECT_EQ(n.sent, (Lines{"CAP LS 302", "CAP END"}));
    EXPECT_TRUE(n.changes.empty());
}

TEST(CapabilityNegotiationTest, AHandlerMayHoldTheEndForTheCapabilityItIsTold)
{
    // As SASL will: the ACK that enables it holds END back until the exchange is over.
    CapabilityNegotiation* self = nullptr;
    std::vector<std::string> sent;
    CapabilityNegotiation negotiation([&](std::u16string_view line) { sent.push_back(Utf16ToUtf8(line)); });
    // The sasl handler reaches the negotiation through this pointer, which must be set before the
    // first event arrives.
    self = &negotiation;
    // A row may come without a handler; its ACK must still enable it, with nobody to tell.
    negotiation.AddRow({u"multi-prefix", true, {}});
    negotiation.AddRow({u"sasl", true, [&](bool enabled, std::u16string_view) {
                            if (enabled) {
                                // This runs while the ACK is still being handled. The negotiation
                                // may decide about END only after the handlers have run, or END
                                // would go out before the hold counts. The ACK names sasl first,
                                // so the hold must also last through the multi-prefix that
                                // follows.
                                self->Hold();
                                sent.push_back("AUTHENTICATE PLAIN");
                            }
                        }});
    negotiation.Begin();
    NetworkEvent event;
    event.fIncoming = 1;
    ASSERT_TRUE(Reader::ParseEvent(event, u":s CAP * LS :sasl multi-prefix"));
    negotiation.OnEvent(event);
    // A new event, so that nothing parsed from the LS is left in the one for the ACK.
    event = NetworkEvent();
    event.fIncoming = 1;
    ASSERT_TRUE(Reader::ParseEvent(event, u":s CAP quill ACK :sasl multi-prefix"));
    negotiation.OnEvent(event);
    EXPECT_EQ(sent, (Lines{"CAP LS 302", "CAP REQ :multi-prefix sasl", "AUTHENTICATE PLAIN"}));
    EXPECT_FALSE(negotiation.IsDone());
    // Release sends the END itself when the last hold goes and no answer is missing; no further
    // server line is needed.
    negotiation.Release();
    EXPECT_EQ(sent.back(), "CAP END");
    EXPECT_TRUE(negotiation.IsDone());
}

// A policy the server announces (as sts): heard in LS and NEW before any request, never asked for;
// a handler that ends the connection leaves the rest of the message alone.
TEST(CapabilityNegotiationTest, OffersAreHeardBeforeRequestsAndAHandlerMayEndTheNegotiation)
{
    struct Case {
        const char* what;
        // The handler ends the negotiation when it hears this value.
        std::string endOn;
        std::vector<std::string> server;
        Lines heard;
        Lines sent;
    };
    // In the last case cap-notify has no row, so its LS wants nothing and END goes out at once.
    // The NEW then offers multi-prefix, which would be requested had the sts handler not reset the
    // negotiation first.
    const Case cases[] = {
        {"heard in LS and NEW, never requested", "",
         {":s CAP * LS * :sts=port=6697", ":s CAP * LS :multi-prefix", ":s CAP q ACK :multi-prefix",
          ":s CAP q NEW :sts=duration=30"},
         {"port=6697", "duration=30"},
         {"CAP LS 302", "CAP REQ :multi-prefix", "CAP END"}},
        {"ended on the last line of LS: no request, no END", "port=6697",
         {":s CAP * LS :multi-prefix sts=port=6697 sasl"},
         {"port=6697"},
         {"CAP LS 302"}},
        {"ended in a NEW: nothing requested", "port=1",
         {":s CAP * LS :cap-notify", ":s CAP q NEW :sts=port=1 multi-prefix"},
         {"port=1"},
         {"CAP LS 302", "CAP END"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        Lines sent;
        Lines heard;
        CapabilityNegotiation negotiation([&](std::u16string_view line) { sent.push_back(Utf16ToUtf8(line)); });
        negotiation.AddRow({u"multi-prefix", true});
        // The fourth member of a row hears the value whenever the server offers the capability,
        // even when the row does not request it. Calling Reset here changes the negotiation in the
        // middle of OnEvent, which must notice that on return and send nothing more for this
        // message.
        negotiation.AddRow({u"sts", false, {}, [&](std::u16string_view value) {
                                heard.push_back(Utf16ToUtf8(value));
                                if (Utf16ToUtf8(value) == row.endOn)
                                    negotiation.Reset();
                            }});
        negotiation.Begin();
        for (const std::string& line : row.server) {
            NetworkEvent event;
            event.fIncoming = 1;
            ASSERT_TRUE(Reader::ParseEvent(event, Utf8ToUtf16(line))) << line;
            negotiation.OnEvent(event);
        }
        EXPECT_EQ(heard, row.heard);
        EXPECT_EQ(sent, row.sent);
        EXPECT_FALSE(negotiation.IsEnabled(u"sts"));
    }
}

TEST(CapabilityNegotiationTest, ManyRowsAreRequestedInLinesThatFitAndEndAfterEveryAnswer)
{
    Negotiation n;
    std::string offer;
    for (int i = 0; i < 60; ++i) {
        // The names are 38 or 39 bytes long, 2,330 bytes for all sixty, so they cannot fit in a
        // few lines.
        std::string name = "vendor.example.org/capability-number-" + std::to_string(i);
        n.Row(Utf8ToUtf16(name), true);
        offer += name + " ";
    }
    n.Step("begin");
    n.Step(":irc.test CAP * LS :" + offer);
    // The first line sent is CAP LS 302. No answer has been given yet, so everything after it must
    // be a REQ.
    Lines requests(n.sent.begin() + 1, n.sent.end());
    ASSERT_GT(requests.size(), 4u);
    std::size_t names = 0;
    for (const auto& line : requests) {
        EXPECT_TRUE(line.starts_with("CAP REQ :")) << line;
        // An IRC message has 512 bytes with its CR LF, which leaves 510. The reply's prefix below
        // takes 57 of them, so a list may have at most 453 bytes.
        EXPECT_LE(line.size(), CapabilityNegotiation::MaxRequestLineBytes) << line;
        // The reply repeats the list behind the server's name and a nickname of 30.
        EXPECT_LE((":irc.example.org CAP abcdefghijklmnopqrstuvwxyz0123 ACK :" + line.substr(9)).size(), 510u);
        // Two spaces belong to "CAP REQ :" and its list has one fewer than it has names: "CAP REQ
        // :a b" has three spaces and two names.
        names += std::count(line.begin(), line.end(), ' ') - 1;
    }
    EXPECT_EQ(names, 60u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        std::string list = requests[i].substr(9);
        // Checked before every answer, the last included: a single REQ without its answer keeps
        // END back.
        EXPECT_EQ(n.negotiation.IsDone(), false) << "answers still missing";
        // The second request is refused. A NAK counts as an answer just as an ACK does, and must
        // not undo what other lines had acknowledged.
        n.Step(i == 1 ? ":irc.test CAP quill NAK :" + list : ":irc.test CAP quill ACK :" + list);
    }
    EXPECT_EQ(n.sent.back(), "CAP END");
    EXPECT_EQ(std::count(n.sent.begin(), n.sent.end(), "CAP END"), 1);
    EXPECT_TRUE(n.negotiation.IsEnabled(u"vendor.example.org/capability-number-0"));
}

TEST(CapabilityNegotiationTest, AServerThatListsForEverCostsBoundedMemory)
{
    Negotiation n;
    n.Step("begin");
    // 10,000 names in one LS, then LS lines without end.
    std::string huge = ":irc.test CAP * LS * :";
    for (int i = 0; i < 10000; ++i)
        huge.append("c").append(std::to_string(i)).append("=value ");
    // The line is taken although most of its names do not fit; going over the bound is no reason
    // to refuse a message.
    EXPECT_TRUE(n.Server(huge));
    for (int i = 0; i < 2000; ++i)
        n.Server(":irc.test CAP * LS * :more" + std::to_string(i) + "=" + std::string(400, 'x') + " multi-prefix");
    // Only the names c0 to c9999 are counted, each at the length of its name and value: "c0" with
    // "value" is 7 characters.
    std::size_t kept = 0, chars = 0;
    for (int i = 0; i < 10000; ++i) {
        std::u16string name = u"c";
        name += Utf8ToUtf16(std::to_string(i));
        if (const std::u16string* value = n.negotiation.Offered(name)) {
            ++kept;
            chars += name.size() + value->size();
        }
    }
    EXPECT_GT(kept, 0u);
    EXPECT_LE(kept, CapabilityNegotiation::MaxOffered);
    EXPECT_LE(chars, CapabilityNegotiation::MaxOfferedChars);
    EXPECT_EQ(n.negotiation.Offered(u"more1999"), nullptr) << "nothing is kept beyond the bound";
    EXPECT_EQ(n.sent, Lines{"CAP LS 302"}) << "still listing: nothing requested yet";
    // The list ends at last: what fitted is requested.
    n.Step(":irc.test CAP * LS :");
    // A second line goes out when the list ends, so a full table of offers does not stall the
    // registration.
    EXPECT_EQ(n.sent.size(), 2u);
}

// Against ngircd: CAP LS 302 opens the registration, NICK and USER follow, the server waits for
// CAP END before its welcome, and the capability it acknowledged is on.
class CapabilityNegotiationServerTest : public testing::SocketTest, public EventSink {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        g_options = Options();
        g_options.ApplyDefaults();
        // Bytes go from the transport to the reader, and the reader's events to OnEvent below; the
        // writer sends back through the same transport.
        transport.SetReader(&reader);
        transport.SetNotify(&notifier);
        reader.SetNotifySink(this);
        writer.SetTransport(&transport);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test with the connection open. Members are destroyed in
        // reverse order, the event lists and the reader before the transport, so it is closed here
        // while they all still exist.
        if (transport.IsOpen())
            transport.Close();
        g_options = Options();
    }
    void OnEvent(NetworkEvent& event) override
    {
        // The negotiation sees every event first, and must refuse connection states and numerics,
        // or the waits on Find would never end. CAP messages go to `capLines` and cannot be found
        // there.
        if (!negotiation.OnEvent(event))
            events.push_back(event);
        else
            capLines.push_back(DescribeEvent(event));
    }
    // The pointer leads into `events` and may dangle once another event is added, so the tests
    // only compare it with null.
    const NetworkEvent* Find(std::int32_t id) const
    {
        for (const auto& event : events)
            if (event.idEvent == id)
                return &event;
        return nullptr;
    }
    // Grouped by kind, not in order of time: lines sent, then CAP lines, then all other events.
    std::string Log() const
    {
        std::string text;
        for (const auto& line : sent)
            text += "> " + line + "\n";
        for (const auto& line : capLines)
            text += "< " + line + "\n";
        for (const auto& event : events)
            text += DescribeEvent(event) + "\n";
        return text;
    }

    std::vector<std::string> sent;
    SocketTransport transport;
    Reader reader;
    Writer writer;
    // Declared after `sent` and `writer`, which its callback uses, so both exist before it and
    // outlive it. The line is recorded before it is written and so shows up in Log whatever
    // becomes of the write.
    CapabilityNegotiation negotiation{[this](std::u16string_view line) {
        sent.push_back(Utf16ToUtf8(line));
        writer.Raw(line);
    }};
    std::vector<NetworkEvent> events;
    std::vector<std::string> capLines;
};

TEST_F(CapabilityNegotiationServerTest, NegotiatesWithNgircdBeforeItsWelcome)
{
    testing::IrcServer server;
    ASSERT_EQ(server.Error(), "");
    std::vector<std::string> changes;
    negotiation.AddRow({u"multi-prefix", true, [&](bool enabled, std::u16string_view) {
                            changes.push_back(enabled ? "on" : "off");
                        }});
    negotiation.AddRow({u"cap-notify", true, {}});

    ASSERT_EQ(transport.Connect(u"127.0.0.1", server.Port()), win::S_OK);
    // Begin sends its LS at once, so the connection has to be up first.
    ASSERT_TRUE(testing::PumpUntil([&] { return Find(StatusConnected) != nullptr; })) << Log();
    // This must come before NICK and USER: a server that has both and has seen no CAP may welcome
    // the client without waiting for any negotiation.
    negotiation.Begin();
    // Written past the negotiation, so NICK and USER do not appear in `sent`, and its first and
    // last entries are CAP lines.
    writer.Raw(u"NICK quill");
    writer.Raw(u"USER quillon \"q\" \"q\" :Quill User");
    ASSERT_TRUE(testing::PumpUntil([&] { return Find(RplWelcome) != nullptr; })) << Log() << server.Log();

    EXPECT_TRUE(negotiation.IsDone());
    EXPECT_TRUE(negotiation.IsEnabled(u"multi-prefix")) << Log();
    EXPECT_EQ(changes, Lines{"on"});
    ASSERT_GE(sent.size(), 3u) << Log();
    EXPECT_EQ(sent.front(), "CAP LS 302");
    EXPECT_EQ(sent.back(), "CAP END");
    // The server offered multi-prefix and the REQ named it; cap-notify only if it was offered too.
    EXPECT_NE(sent[1].find("multi-prefix"), std::string::npos) << sent[1];
    EXPECT_EQ(sent[1].find("cap-notify") != std::string::npos, negotiation.Offered(u"cap-notify") != nullptr);

    // What the server now does differently: every status of a member in NAMES, not only the highest.
    writer.Raw(u"JOIN #caps");
    // Whoever creates a channel becomes its operator, so with +v quill has two statuses. NAMES
    // then gives "@+quill" with multi-prefix on, and just "@quill" without it.
    writer.Raw(u"MODE #caps +v quill");
    writer.Raw(u"NAMES #caps");
    ASSERT_TRUE(testing::PumpUntil([&] {
        for (const auto& event : events)
            if (event.idEvent == RplNamReply && event.Param(event.ParamCount() - 1).find(u"@+quill") != std::u16string::npos)
                return true;
        return false;
    })) << Log();

    transport.Close();
    // Reset reports what was on as gone, hence the "off". The cap-notify row has no handler and
    // adds nothing to `changes`, even if the server enabled it.
    negotiation.Reset();
    EXPECT_EQ(changes, (Lines{"on", "off"}));
}

} // namespace
} // namespace quillon
