#pragma once
// The life cycle of the connection to the IRC server, as one state machine below the user
// interface: connecting (the transport resolves and tries each address), registering (capability
// negotiation, PASS, USER and NICK, another nickname while the one asked for is refused), the
// welcome's joins, keep-alive and the detection of a dead connection, and reconnecting with back-off
// after a loss the user did not ask for, rejoining the channels the client was on.
//
// It is the transport's sink (received bytes go on to the reader, whose sink is the session) and
// the session's first sink; it sends through the session, whose writer writes to the flood control
// in front of the transport. Its changes reach the windows as the session's status events
// (StatusConnected, StatusDisconnected, StatusConnectFailed, and StatusProgress sentences) and the
// observer's state calls. User-interface thread only; its timers run on the window manager's clock.

#include "src/connection/CapabilityNegotiation.h"
#include "src/connection/ConnectionObserver.h"
#include "src/connection/ConnectionState.h"
#include "src/connection/IdentResponder.h"
#include "src/connection/JoinPacking.h"
#include "src/connection/NickFallback.h"
#include "src/connection/ReconnectBackoff.h"
#include "src/connection/RejoinList.h"
#include "src/connection/SendProgressWatch.h"
#include "src/core/EventSink.h"
#include "src/net/TransportSink.h"
#include "src/net/sockets/NotifyTimer.h"
#include "src/sasl/SaslCredentials.h"
#include "src/tls/TlsSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class FloodControl;
class Reader;
class Session;
class SocketTransport;

// Where to connect and as whom.
struct ServerTarget {
    std::u16string host;
    std::uint16_t port = 6667;
    std::u16string password;
    std::u16string nick;
    // Empty: the nickname with "_" appended.
    std::u16string alternativeNick;
    std::u16string userName;
    std::u16string realName;
    // Inside TLS, checked and presented as `tlsSettings` say.
    bool tls = false;
    TlsSettings tlsSettings;
    // Login while registering, when Wanted.
    SaslCredentials sasl;

    bool operator==(const ServerTarget&) const = default;
};

// How the connection behaves; taken at each Connect.
struct ConnectionOptions {
    bool reconnect = true;
    bool ident = false;
    int floodBurst = 5;
    std::uint32_t floodIntervalMs = 2000;
    // The channel names' encoding, for the length of JOIN lines.
    bool utf8 = true;
};

// Why a lost connection is not tried again: a new attempt would only meet the same refusal.
enum class FinalReason {
    None,
    // 465: the server banned this client.
    Banned,
    // Every nickname tried while registering was refused.
    NicknamesUsedUp,
};

class ServerConnection final : public TransportSink, public EventSink {
public:
    // All addresses of one attempt together.
    static constexpr std::uint32_t ConnectTimeoutMs = 30000;
    // From the socket being up to the welcome.
    static constexpr std::uint32_t WelcomeTimeoutMs = 60000;
    // A server that answers nothing to CAP LS within this time registers without capabilities.
    static constexpr std::uint32_t CapTimeoutMs = 2000;
    // Silence after which a keep-alive PING goes out.
    static constexpr std::uint32_t KeepAliveIdleMs = 30000;
    // No data at all for this long after a keep-alive PING: the connection is dead.
    static constexpr std::uint32_t PingTimeoutMs = 120000;
    // JOIN lines are packed to this many bytes: the writer may add a ":" before the keys.
    static constexpr std::size_t JoinLineBytes = 509;

    ServerConnection(Session& session, Reader& reader, SocketTransport& transport, FloodControl& flood);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    void SetObserver(ConnectionObserver* observer) { observer_ = observer; }
    void SetIdentResponder(IdentResponder* ident) { ident_ = ident; }
    // The random source of the back-off's jitter and the nick fallback's digits (a test's own).
    void SetRandom(std::function<std::uint32_t()> random);

    // Connects to the target, ending any connection or attempt first. `joins` are joined on the
    // welcome after the channels still open from an earlier connection to the same server; another
    // server forgets those.
    void Connect(const ServerTarget& target, const ConnectionOptions& options, std::vector<ChannelJoin> joins = {});
    // More channels for the coming welcome (asked for while connecting); joined at once when
    // registered.
    void JoinOnWelcome(std::vector<ChannelJoin> joins);
    // While waiting to reconnect: the next attempt starts now.
    void ConnectNow();
    // Ends the connection (QUIT with the message when registering or registered), any attempt and
    // any planned retry, at once.
    void Disconnect(std::u16string_view quitMessage);
    // As Disconnect without the QUIT: the program exits and the server sees the connection drop.
    void Drop();

    ConnectionState State() const { return state_; }
    bool IsRegistered() const { return state_ == ConnectionState::Registered; }
    const ServerTarget& Target() const { return target_; }
    // Attempts since the last successful registration (1 while the first one runs).
    int Attempt() const { return attempt_; }
    // The channels joined again on the next welcome.
    const std::vector<ChannelJoin>& RejoinChannels() const { return rejoin_.Channels(); }
    FinalReason Final() const { return final_; }
    const CapabilityNegotiation& Capabilities() const { return negotiation_; }

    // TransportSink.
    void OnConnect(win::HRESULT code, std::u16string_view text) override;
    void OnError(win::HRESULT code) override;
    void OnClose() override;
    void OnRead(const char* data, win::DWORD length) override;
    void OnReadDone() override;

    // EventSink: the session's events, sent and received.
    void OnEvent(NetworkEvent& event) override;

private:
    void StartAttempt();
    void SetState(ConnectionState state);
    void Progress(std::u16string text);
    void Emit(NetworkEvent event);
    void StartRegistration(std::u16string_view host);
    void OnWelcome();
    void OnNickRefused(int numeric);
    void SendWelcomeJoins();
    void SendJoins(const std::vector<ChannelJoin>& joins);
    // Ends the socket, the timers and the ident responder; StatusDisconnected when the socket was
    // up. Leaves the state to the caller.
    void TearDown();
    // A loss the user did not ask for: said with its reason, and retried unless that cannot help.
    void Lose(std::u16string reason);
    void OnConnectTimeout();
    void OnWelcomeTimeout();
    void OnCapTimeout();
    void OnKeepAlive();
    void OnRetryDue();

    Session& session_;
    Reader& reader_;
    SocketTransport& transport_;
    FloodControl& flood_;
    ConnectionObserver* observer_ = nullptr;
    IdentResponder* ident_ = nullptr;

    ConnectionState state_ = ConnectionState::Idle;
    ServerTarget target_;
    ConnectionOptions options_;
    std::vector<ChannelJoin> welcomeJoins_;
    RejoinList rejoin_;
    CapabilityNegotiation negotiation_;
    NickFallback fallback_;
    ReconnectBackoff backoff_;
    SendProgressWatch watch_;
    FinalReason final_ = FinalReason::None;
    int attempt_ = 0;
    // StatusConnected was reported for this socket, and StatusDisconnected is still owed.
    bool socketUp_ = false;
    // Set while this object closes the transport, whose OnClose then is no loss.
    bool closing_ = false;
    // The text of an ERROR line: the reason the server gives for the close that follows.
    std::u16string serverError_;
    // Window manager's milliseconds: the last data received, and the keep-alive PING outstanding.
    std::uint32_t lastReceived_ = 0;
    std::uint32_t pingSentAt_ = 0;
    bool pingOutstanding_ = false;
    NotifyTimer connectTimer_;
    NotifyTimer welcomeTimer_;
    NotifyTimer capTimer_;
    NotifyTimer keepAliveTimer_;
    NotifyTimer retryTimer_;
};

} // namespace quillon
