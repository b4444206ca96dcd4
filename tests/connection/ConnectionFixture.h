#pragma once
// The connection with everything it drives, as the application wires it, on the notification window
// alone and the test clock: the session, its reader and writer, and the flood control; the
// connection makes a real transport for each attempt. A recording sink after the connection sees
// what the windows would.

#include "src/connection/FloodControl.h"
#include "src/connection/ServerConnection.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/irc/Writer.h"
#include "src/net/sockets/SocketNotify.h"
#include "src/net/Transport.h"

#include "tests/support/MessagePump.h"
#include "tests/support/Recorders.h"
#include "tests/support/SocketFixture.h"

#include "platform/base/Utf16.h"
#include "platform/user/TestClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillon::testing {

class StateRecorder : public ConnectionObserver {
public:
    void OnConnectionStateChanged(ConnectionState state) override { states.push_back(state); }
    void OnCertificateRefused(const CertificateRefusal& refusal, bool mayAccept) override
    {
        refusals.push_back({refusal, mayAccept});
    }
    std::vector<ConnectionState> states;
    std::vector<std::pair<CertificateRefusal, bool>> refusals;
};

class ConnectionTest : public SocketTest {
protected:
    void SetUp() override
    {
        SocketTest::SetUp();
        g_socketNotify = &notifier;
        win::user::EnableTestClock(true);
        writer.SetTransport(&flood);
        reader.SetNotifySink(&session);
        session.SetWriter(&writer);
        session.AddSink(&connection);
        session.AddSink(&events);
        connection.SetObserver(&states);
        // The middle of the jitter: delays of exactly 2, 4, 8 ... s.
        connection.SetRandom([] { return 0x80000000u; });
    }

    void TearDown() override
    {
        connection.Drop();
        session.RemoveSink(&events);
        session.RemoveSink(&connection);
        win::user::EnableTestClock(false);
        g_socketNotify = nullptr;
    }

    static ServerTarget Target(unsigned short port, std::u16string nick = u"quill")
    {
        ServerTarget target;
        target.host = u"127.0.0.1";
        target.port = port;
        target.nick = nick;
        target.userName = u"quill";
        target.realName = u"Quillon test";
        return target;
    }

    void Connect(unsigned short port, std::u16string nick = u"quill", std::vector<ChannelJoin> joins = {})
    {
        connection.Connect(Target(port, std::move(nick)), options, std::move(joins));
    }

    // Moves the window manager's clock, which the connection's timers run on, and lets due timers
    // fire.
    void Advance(std::chrono::milliseconds by)
    {
        win::user::SetTestClock(win::user::Now() + by);
        PumpFor(std::chrono::milliseconds(50));
    }

    bool WaitForState(ConnectionState state, std::chrono::milliseconds timeout = std::chrono::seconds(15))
    {
        return PumpUntil([&] { return connection.State() == state; }, timeout);
    }

    // The StatusProgress sentences so far, one a line.
    std::string Progress() const
    {
        std::string text;
        for (const NetworkEvent& event : events.events)
            if (event.idEvent == StatusProgress)
                text += win::Utf16ToUtf8(event.Param(0)) + "\n";
        return text;
    }

    bool SaidProgress(const std::string& part) const { return Progress().find(part) != std::string::npos; }

    // The JOINs the session sent, as "channels keys".
    std::vector<std::string> SentJoins() const
    {
        std::vector<std::string> joins;
        for (const NetworkEvent& event : events.events)
            if (event.idEvent == CmdJoin && event.fIncoming == 0)
                joins.push_back(win::Utf16ToUtf8(event.Param(0) + u" " + event.Param(1)));
        return joins;
    }

    Session session;
    Reader reader;
    Writer writer;
    FloodControl flood;
    ServerConnection connection{session, reader, notifier, flood};
    ConnectionOptions options;
    RecordingSink events;
    StateRecorder states;
};

} // namespace quillon::testing
