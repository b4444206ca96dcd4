#pragma once
// The life cycle of the connection to the IRC server, as one state machine below the user
// interface: connecting (the transport resolves and tries each address, then the TLS handshake),
// registering (capability negotiation with SASL login, PASS, USER and NICK, another nickname while
// the one asked for is refused), the welcome's joins, keep-alive and the detection of a dead
// connection, and reconnecting with back-off after a loss the user did not ask for, rejoining the
// channels the client was on. STS policies the server announces move it to TLS and are kept.
//
// It makes a fresh transport for every attempt (plain or TLS, as the attempt's target says) and is
// that transport's sink (received bytes go on to the reader, whose sink is the session) and the
// session's first sink; it sends through the session, whose writer writes to the flood control in
// front of the transport. Its changes reach the windows as the session's status events
// (StatusConnected, StatusDisconnected, StatusConnectFailed, and StatusProgress sentences) and the
// observer's calls. User-interface thread only; its timers run on the window manager's clock.

#include "src/connection/CapabilityNegotiation.h"
#include "src/connection/ConnectionObserver.h"
#include "src/connection/ConnectionState.h"
#include "src/connection/IdentResponder.h"
#include "src/connection/JoinPacking.h"
#include "src/connection/NickFallback.h"
#include "src/connection/ReconnectBackoff.h"
#include "src/connection/RejoinList.h"
#include "src/connection/SaslLogin.h"
#include "src/connection/SendProgressWatch.h"
#include "src/core/EventSink.h"
#include "src/net/TransportSink.h"
#include "src/net/sockets/NotifyTimer.h"
#include "src/sasl/SaslCredentials.h"
#include "src/tls/CertificateRefusal.h"
#include "src/tls/TlsSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class CertificateTrustStore;
class FloodControl;
class Reader;
class Session;
class SocketNotify;
class StsPolicyStore;
class TlsTransport;
class Transport;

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
    // SASL login failed (or the server offers none) and the server is not to be used without it.
    LoginFailed,
    // The server's certificate was refused; accepting it (where that is allowed) connects again.
    CertificateRefused,
    // TLS and the port do not fit (a plaintext port reached with TLS or the reverse), or TLS cannot
    // start at all (no library, an unreadable client certificate).
    TlsMismatch,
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

    ServerConnection(Session& session, Reader& reader, SocketNotify& notify, FloodControl& flood);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    void SetObserver(ConnectionObserver* observer) { observer_ = observer; }
    void SetIdentResponder(IdentResponder* ident) { ident_ = ident; }
    // The random source of the back-off's jitter and the nick fallback's digits (a test's own).
    void SetRandom(std::function<std::uint32_t()> random);
    // Where STS policies and accepted certificates are kept (either may be null: none kept).
    void SetStores(StsPolicyStore* policies, CertificateTrustStore* certificates);
    // Seconds since 1970 (UTC), for when STS policies end; the system's clock unless a test sets one.
    void SetUnixClock(std::function<std::int64_t()> clock) { unixClock_ = std::move(clock); }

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
    // After OnCertificateRefused with mayAccept: keeps the refused certificate's fingerprint as
    // accepted for that server and connects again. False when no refusal waits.
    bool AcceptRefusedCertificate();

    ConnectionState State() const { return state_; }
    bool IsRegistered() const { return state_ == ConnectionState::Registered; }
    const ServerTarget& Target() const { return target_; }
    // Attempts since the last successful registration (1 while the first one runs).
    int Attempt() const { return attempt_; }
    // The channels joined again on the next welcome.
    const std::vector<ChannelJoin>& RejoinChannels() const { return rejoin_.Channels(); }
    FinalReason Final() const { return final_; }
    const CapabilityNegotiation& Capabilities() const { return negotiation_; }
    // The transport of the attempt under way or the last one; null before the first.
    const Transport* CurrentTransport() const { return transport_.get(); }
    // The local address of the connection (dotted IPv4); empty when not connected.
    std::u16string LocalAddress() const;
    // Where the attempt under way goes: the target after an STS policy moved it to TLS, with the
    // certificate accepted for the server.
    const ServerTarget& AttemptTarget() const { return attemptTarget_; }
    // The last refused certificate, while it may still be accepted.
    const std::optional<CertificateRefusal>& PendingRefusal() const { return pendingRefusal_; }

    // TransportSink.
    void OnConnect(win::HRESULT code, std::u16string_view text) override;
    void OnError(win::HRESULT code) override;
    void OnClose() override;
    void OnRead(const char* data, win::DWORD length) override;
    void OnReadDone() override;

    // EventSink: the session's events, sent and received.
    void OnEvent(NetworkEvent& event) override;

private:
    // Counts the transport's calls under way: a transport is never destroyed from inside one.
    class InTransportCall;

    void StartAttempt();
    // The target of the next attempt: STS and accepted certificates applied.
    ServerTarget MakeAttemptTarget();
    std::unique_ptr<Transport> MakeTransport(const ServerTarget& target);
    // Closes the transport and lets it go (later, when one of its calls is under way).
    void RetireTransport();
    void ReapTransports();
    // "if port N expects TLS, turn on Use TLS": a plaintext port that never answered in lines.
    std::u16string TlsHint() const;
    std::u16string DescribeFailure(win::HRESULT code) const;
    void OnConnectFailed(win::HRESULT code);
    void ReportCertificateRefusal();
    // A stop a retry cannot help: the sentence, then Idle.
    void Stop(FinalReason reason, std::u16string sentence);
    std::int64_t UnixNow() const;
    // QUIT, and no retry: the server is not to be used without the login.
    void OnLoginFailed(std::u16string reason);
    // STS.
    void OnStsOffered(std::u16string_view value);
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
    SocketNotify& notify_;
    FloodControl& flood_;
    std::unique_ptr<Transport> transport_;
    // Non-null when transport_ is a TLS one.
    TlsTransport* tls_ = nullptr;
    std::vector<std::unique_ptr<Transport>> retired_;
    int transportCalls_ = 0;
    StsPolicyStore* stsStore_ = nullptr;
    CertificateTrustStore* trustStore_ = nullptr;
    std::function<std::int64_t()> unixClock_;
    ConnectionObserver* observer_ = nullptr;
    IdentResponder* ident_ = nullptr;

    ConnectionState state_ = ConnectionState::Idle;
    ServerTarget target_;
    ServerTarget attemptTarget_;
    // The server's STS port moved this Connect to TLS on it: every attempt keeps to it.
    std::optional<std::uint16_t> stsUpgradePort_;
    // The attempt is on TLS because of STS: its certificate is checked without exception.
    bool stsAttempt_ = false;
    std::optional<CertificateRefusal> pendingRefusal_;
    ConnectionOptions options_;
    // Received on this plain attempt: whether a line ended, and whether anything came at all.
    bool sawLine_ = false;
    bool sawBytes_ = false;
    std::vector<ChannelJoin> welcomeJoins_;
    RejoinList rejoin_;
    CapabilityNegotiation negotiation_;
    SaslLogin login_;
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
    NotifyTimer reapTimer_;
};

} // namespace quillon
