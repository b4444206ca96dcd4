/*
 * Drives one server connection through its life: an attempt opens a transport, the transport's
 * reports lead to registration, and the welcome starts keep-alive and joins. Received bytes go
 * from OnRead to the reader; the resulting events come back through OnEvent, which steers
 * nicknames, capabilities, login and the welcome. An end the user did not ask for passes through
 * Lose, which may schedule a retry, or Stop, which does not. Both use TearDown, which closes the
 * transport but leaves the state to its caller. Callbacks may end the connection from inside, so
 * handlers check the state first and a replaced transport is destroyed only when no call from it
 * is running.
 */
#include "src/connection/ServerConnection.h"

#include "src/connection/CertificateRefusalText.h"
#include "src/connection/FloodControl.h"
#include "src/connection/StsValue.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/net/sockets/SocketNotify.h"
#include "src/net/sockets/SocketTransport.h"
#include "src/settings/store/CertificateTrustStore.h"
#include "src/settings/store/StsPolicyStore.h"
#include "src/net/TlsErrors.h"
#include "src/tls/TlsTransport.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/user/TestClock.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>

namespace quillon {

namespace {

// A 32-bit millisecond count that wraps. Subtract two values as unsigned and compare the
// difference, never the values: from 4294967290 to 5 the subtraction gives the right 11 ms.
std::uint32_t Now() { return win::user::TickNow(); }

// Whole seconds for a sentence, rounded to the nearest.
std::uint32_t Seconds(std::uint32_t ms) { return (ms + 500) / 1000; }

std::u16string_view RefusalText(int numeric)
{
    // OnEvent passes only 432, 433 and 437 here, so the default case speaks for 433.
    switch (numeric) {
    case 432: return u"is not allowed";
    case 437: return u"is unavailable";
    default: return u"is in use";
    }
}

std::u16string_view FinalText(FinalReason reason)
{
    switch (reason) {
    case FinalReason::Banned: return u"the server bans this client";
    case FinalReason::NicknamesUsedUp: return u"no nickname was accepted";
    case FinalReason::LoginFailed: return u"the login failed";
    case FinalReason::CertificateRefused: return u"the server's certificate was refused";
    case FinalReason::TlsMismatch: return u"TLS does not fit this server";
    case FinalReason::None: break;
    }
    // Reached for None; Lose asks for a text only after checking that a final reason is set.
    return {};
}

// "JOIN #a,#b k1" as the session's Join takes it: the channels and the keys.
std::pair<std::u16string_view, std::u16string_view> SplitJoinLine(std::u16string_view line)
{
    // Without a blank, find gives npos; min turns that into the line's length, so substr returns
    // an empty view instead of throwing. The views returned point into the caller's line, which
    // must outlive them.
    std::u16string_view rest = line.substr(std::min(line.find(u' '), line.size()));
    while (!rest.empty() && rest.front() == u' ')
        rest.remove_prefix(1);
    // For "JOIN #a,#b k1" the rest is now "#a,#b k1" and the blank is at 5, which gives "#a,#b"
    // and "k1". A line without keys has no second blank and gives an empty key list.
    std::size_t blank = rest.find(u' ');
    if (blank == std::u16string_view::npos)
        return {rest, {}};
    return {rest.substr(0, blank), rest.substr(blank + 1)};
}

// A failure that another attempt would only repeat.
bool IsLastingTlsFailure(win::HRESULT code)
{
    return code == TLS_E_NOT_TLS || code == TLS_E_LIBRARY || code == TLS_E_CLIENT_CERTIFICATE;
}

// A TLS record's first bytes (an alert or a handshake, then the major version 3): what a TLS port
// answers to a plaintext line.
bool StartsTlsRecord(const char* data, win::DWORD length)
{
    // The length is tested before either byte is read. The values compared are all below 0x80, so
    // it does not matter whether char is signed.
    return length >= 2 && (data[0] == 0x15 || data[0] == 0x16) && data[1] == 0x03;
}

std::u16string Capitalised(std::u16string text)
{
    // Only ASCII a to z changes, by its distance from 'a'; an empty text or another first
    // character stays as it is.
    if (!text.empty() && text.front() >= u'a' && text.front() <= u'z')
        text.front() = static_cast<char16_t>(text.front() - u'a' + u'A');
    return text;
}

// The error parameter of a status event holds at most 199 characters.
std::u16string ForStatusEvent(std::u16string text)
{
    if (text.size() > 199)
        text.resize(199);
    return text;
}

} // namespace

// Marks that a transport's call into this object is on the stack. It is a count, not a flag,
// because such calls can nest; while it is above zero, ReapTransports destroys nothing.
class ServerConnection::InTransportCall {
public:
    explicit InTransportCall(ServerConnection& owner) : owner_(owner) { ++owner_.transportCalls_; }
    ~InTransportCall() { --owner_.transportCalls_; }
    // A copy would count down without having counted up.
    InTransportCall(const InTransportCall&) = delete;
    InTransportCall& operator=(const InTransportCall&) = delete;

private:
    ServerConnection& owner_;
};

// The hooks and timers capture this object's address. login_ also keeps a reference to
// negotiation_, and both send their lines with the session's Raw.
ServerConnection::ServerConnection(Session& session, Reader& reader, SocketNotify& notify, FloodControl& flood)
    : session_(session),
      reader_(reader),
      notify_(notify),
      flood_(flood),
      rejoin_(session),
      negotiation_([this](std::u16string_view line) { session_.Raw(line); }),
      login_(negotiation_, {[this](std::u16string_view line) { session_.Raw(line); },
                            [this](std::u16string text) { Progress(std::move(text)); },
                            [this](std::u16string reason) { OnLoginFailed(std::move(reason)); }}),
      watch_([this] { Lose(u"the server has not read anything for 60 s"); }),
      connectTimer_([this] { OnConnectTimeout(); }),
      welcomeTimer_([this] { OnWelcomeTimeout(); }),
      capTimer_([this] { OnCapTimeout(); }),
      keepAliveTimer_([this] { OnKeepAlive(); }),
      retryTimer_([this] { OnRetryDue(); }),
      reapTimer_([this] { ReapTransports(); })
{
    // Asked for so that capabilities may come and go while connected; later rows add features.
    negotiation_.AddRow({u"cap-notify", true, {}, {}});
    // Never asked for: the server's policy is in the value it lists.
    negotiation_.AddRow({u"sts", false, {}, [this](std::u16string_view value) { OnStsOffered(value); }});
    // The flood control belongs to the caller and is only borrowed: these handlers point back here
    // until the destructor clears them. The backlog is 0 while there is no transport.
    flood_.SetOverflowHandler([this] { Lose(u"more than 1 MB of lines waited to be sent"); });
    flood_.SetTransportBacklog([this] { return transport_ ? transport_->QueuedBytes() : 0; });
}

ServerConnection::~ServerConnection()
{
    // The transports' closes on their way out reach nobody.
    if (transport_)
        transport_->SetReader(nullptr);
    for (auto& retired : retired_)
        retired->SetReader(nullptr);
    // flood_ outlives this object, so it must keep neither the transport as its target nor
    // handlers that capture this object.
    flood_.SetTarget(nullptr);
    flood_.SetTransportBacklog({});
    flood_.SetOverflowHandler({});
}

void ServerConnection::SetRandom(std::function<std::uint32_t()> random)
{
    // The fallback gets a copy and the back-off takes the original; the other order would hand the
    // fallback a moved-from function.
    fallback_ = NickFallback(random);
    backoff_ = ReconnectBackoff(std::move(random));
}

void ServerConnection::SetStores(StsPolicyStore* policies, CertificateTrustStore* certificates)
{
    // Either store may be null, and each use checks for that: without them no STS policy is looked
    // up or kept, and no refused certificate can be accepted.
    stsStore_ = policies;
    trustStore_ = certificates;
}

std::int64_t ServerConnection::UnixNow() const
{
    // STS expiry times are kept in a store, so they need calendar time; the tick count used for
    // the timers would mean nothing in a later run.
    return unixClock_ ? unixClock_() : static_cast<std::int64_t>(std::time(nullptr));
}

std::u16string ServerConnection::LocalAddress() const
{
    return transport_ && transport_->IsOpen() ? transport_->GetLocalAddress() : std::u16string();
}

// --- the user's commands ------------------------------------------------------------------------

void ServerConnection::Connect(const ServerTarget& target, const ConnectionOptions& options,
                               std::vector<ChannelJoin> joins)
{
    TRACE(u"ServerConnection(0x%08X)::Connect(\"%s\", %u)", this, target.host.c_str(), target.port);
    // The old connection ends while target_ and options_ still describe it.
    if (state_ != ConnectionState::Idle)
        Disconnect(u"");
    // The remembered channels belong to the old server. Connecting again to the same host,
    // whatever its letter case, and the same port keeps them for the welcome.
    if (!win::EqualsNoCase(target.host, target_.host) || target.port != target_.port)
        rejoin_.Clear();
    target_ = target;
    options_ = options;
    welcomeJoins_ = std::move(joins);
    // An upgrade port learnt from an earlier connection would otherwise force this target to TLS
    // on that port.
    stsUpgradePort_.reset();
    pendingRefusal_.reset();
    backoff_.Reset();
    attempt_ = 0;
    StartAttempt();
}

void ServerConnection::JoinOnWelcome(std::vector<ChannelJoin> joins)
{
    // Once registered no welcome is coming, so the joins go out at once. Before that they are
    // added to the list SendWelcomeJoins empties; a new Connect replaces that list.
    if (state_ == ConnectionState::Registered) {
        SendJoins(joins);
        return;
    }
    welcomeJoins_.insert(welcomeJoins_.end(), std::make_move_iterator(joins.begin()),
                         std::make_move_iterator(joins.end()));
}

void ServerConnection::ConnectNow()
{
    // OnRetryDue also stops the retry timer, so the same wait cannot start a second attempt.
    if (state_ == ConnectionState::WaitingToReconnect)
        OnRetryDue();
}

void ServerConnection::Disconnect(std::u16string_view quitMessage)
{
    TRACE(u"ServerConnection(0x%08X)::Disconnect()", this);
    // QUIT overtakes whatever waits in the flood control, so it is the next line written.
    if (state_ == ConnectionState::Registering || state_ == ConnectionState::Registered)
        session_.Quit(quitMessage);
    // The state before the teardown picks the sentence. A connection whose socket was up needs
    // none, since TearDown reports StatusDisconnected for it.
    ConnectionState was = state_;
    retryTimer_.Stop();
    TearDown();
    if (was == ConnectionState::Connecting)
        Progress(u"Connecting stopped.");
    else if (was == ConnectionState::WaitingToReconnect)
        Progress(u"Reconnecting stopped.");
    SetState(ConnectionState::Idle);
}

// Ends the connection as Disconnect does, but without a QUIT and without a sentence.
// StatusDisconnected is still reported if the socket was up.
void ServerConnection::Drop()
{
    retryTimer_.Stop();
    TearDown();
    SetState(ConnectionState::Idle);
}

bool ServerConnection::AcceptRefusedCertificate()
{
    if (!pendingRefusal_ || !trustStore_ || state_ != ConnectionState::Idle)
        return false;
    // Taken out of the member, so one refusal can be accepted only once. It is there only if
    // ReportCertificateRefusal found that an exception is allowed, and attemptTarget_ still names
    // the server it came from.
    CertificateRefusal refusal = *std::exchange(pendingRefusal_, std::nullopt);
    TRACE(u"ServerConnection(0x%08X)::AcceptRefusedCertificate(\"%s\", %u)", this, attemptTarget_.host.c_str(),
          attemptTarget_.port);
    std::u16string server = win::Format(u"%s port %u", attemptTarget_.host, attemptTarget_.port);
    if (win::HRESULT result = trustStore_->Accept(attemptTarget_.host, attemptTarget_.port, refusal.fingerprint);
        win::FAILED(result)) {
        // Taken for this run at least.
        Progress(u"The accepted certificate could not be kept in the settings: " + DescribeTransportError(result));
        // MakeAttemptTarget copies target_ and asks the store only when this fingerprint is empty,
        // so the coming attempts use it although nothing was stored.
        target_.tlsSettings.acceptedFingerprint = refusal.fingerprint;
    }
    Progress(u"Accepted the certificate " + FormatFingerprint(refusal.fingerprint) + u" for " + server +
             u"; connecting again...");
    backoff_.Reset();
    attempt_ = 0;
    StartAttempt();
    return true;
}

// --- attempts -----------------------------------------------------------------------------------

void ServerConnection::StartAttempt()
{
    // Everything that describes a single attempt starts anew here. A final_ left from the last
    // attempt would make Lose refuse to reconnect, and an old serverError_ would be given as the
    // reason for a new loss.
    ++attempt_;
    final_ = FinalReason::None;
    serverError_.clear();
    pingOutstanding_ = false;
    sawLine_ = false;
    sawBytes_ = false;
    login_.Reset();
    // A fresh burst, and NICK and USER uncounted again until the welcome.
    flood_.Reset();
    flood_.SetPace(options_.floodBurst, options_.floodIntervalMs);
    SetState(ConnectionState::Connecting);
    // The first attempt is not a reconnect: attempt_ is 1 then and nothing is said, while at 3 the
    // sentence says "attempt 2".
    if (attempt_ > 1)
        Progress(win::Format(u"Reconnecting (attempt %d)...", attempt_ - 1));
    attemptTarget_ = MakeAttemptTarget();
    // A failed ident server is only reported; the attempt goes on without it.
    if (options_.ident && ident_) {
        if (win::HRESULT result = ident_->Start(); win::FAILED(result))
            Progress(u"The ident server could not start: " + DescribeTransportError(result));
    }
    // TearDown closed the last transport but left it in transport_; here it is detached and
    // replaced.
    RetireTransport();
    transport_ = MakeTransport(attemptTarget_);
    flood_.SetTarget(transport_.get());
    // Started before Connect, so that a failure returned at once finds the timer running and
    // TearDown stops it.
    connectTimer_.Start(ConnectTimeoutMs);
    if (win::HRESULT result = transport_->Connect(attemptTarget_.host, attemptTarget_.port); win::FAILED(result))
        OnConnectFailed(result);
}

ServerTarget ServerConnection::MakeAttemptTarget()
{
    // Works on a copy: target_ keeps what the user asked for, while attemptTarget_ holds what this
    // attempt really uses. A port just offered in plaintext goes before a stored policy, and the
    // store is asked only for a target without TLS.
    ServerTarget attempt = target_;
    stsAttempt_ = false;
    // The port stays set over later retries until the next Connect, so a lost upgraded connection
    // does not fall back to plaintext.
    if (stsUpgradePort_) {
        attempt.tls = true;
        attempt.port = *stsUpgradePort_;
        stsAttempt_ = true;
    } else if (!attempt.tls && stsStore_) {
        if (std::optional<StsPolicy> policy = stsStore_->Find(attempt.host, UnixNow())) {
            attempt.tls = true;
            attempt.port = policy->port;
            stsAttempt_ = true;
            Progress(win::Format(u"Using TLS on port %u: the server asked for it (STS)", attempt.port));
        }
    }
    if (stsAttempt_) {
        // A connection the server's policy moved to TLS is checked without exception: nothing the
        // user accepted or switched off for another connection counts.
        attempt.tlsSettings.verify = true;
        attempt.tlsSettings.acceptedFingerprint.clear();
    } else if (attempt.tls && trustStore_ && attempt.tlsSettings.acceptedFingerprint.empty()) {
        // Looked up for each attempt, so a certificate accepted a moment ago counts at once. A
        // fingerprint already in the target goes first.
        attempt.tlsSettings.acceptedFingerprint = trustStore_->Accepted(attempt.host, attempt.port);
    }
    return attempt;
}

std::unique_ptr<Transport> ServerConnection::MakeTransport(const ServerTarget& target)
{
    std::unique_ptr<Transport> transport;
    // Points into the object transport_ owns and is null for plaintext; other methods test it to
    // tell whether the connection uses TLS.
    tls_ = nullptr;
    if (target.tls) {
        auto tls = std::make_unique<TlsTransport>(notify_, target.tlsSettings);
        tls_ = tls.get();
        transport = std::move(tls);
    } else {
        auto plain = std::make_unique<SocketTransport>();
        plain->SetNotify(&notify_);
        transport = std::move(plain);
    }
    transport->SetReader(this);
    return transport;
}

void ServerConnection::RetireTransport()
{
    // The flood control lets go first, so it cannot write to a transport on its way out. The
    // reader is removed before Close for the same reason: the close must not be reported here.
    flood_.SetTarget(nullptr);
    tls_ = nullptr;
    if (!transport_)
        return;
    transport_->SetReader(nullptr);
    if (transport_->IsOpen())
        transport_->Close();
    // A transport whose call into this object is still under way goes once that call returned.
    retired_.push_back(std::move(transport_));
    if (transportCalls_ == 0)
        ReapTransports();
    else
        reapTimer_.Start(0);
}

void ServerConnection::ReapTransports()
{
    // If the timer fires while a transport's call is still on the stack, it is set again until
    // none is.
    if (transportCalls_ > 0) {
        reapTimer_.Start(0);
        return;
    }
    retired_.clear();
}

std::u16string ServerConnection::DescribeFailure(win::HRESULT code) const
{
    // The TLS transport's own text is preferred to the general one for the code. It is gone once
    // RetireTransport clears tls_.
    if (tls_ && IsTlsError(code) && !tls_->FailureText().empty())
        return ForStatusEvent(tls_->FailureText());
    return DescribeTransportError(code);
}

void ServerConnection::OnConnectFailed(win::HRESULT code)
{
    // Three ways out: a refused certificate may be offered to the user, a failure that would only
    // repeat stops for good, and anything else goes to Lose for a retry.
    if (code == TLS_E_CERTIFICATE_REFUSED && tls_ && tls_->Refusal()) {
        ReportCertificateRefusal();
        return;
    }
    std::u16string text = DescribeFailure(code);
    Emit(NetworkEvent(StatusConnectFailed, {text}));
    if (IsLastingTlsFailure(code)) {
        Stop(FinalReason::TlsMismatch, Capitalised(text) + u"; not reconnecting");
        return;
    }
    // Without a reason, because StatusConnectFailed has just given it; Lose then adds only what
    // happens next.
    Lose({});
}

void ServerConnection::ReportCertificateRefusal()
{
    // A copy, so that the details do not depend on the transport while sinks and the observer run
    // below.
    CertificateRefusal refusal = *tls_->Refusal();
    // A pinned certificate is the user's own word, and an STS policy allows no exception.
    bool mayAccept = trustStore_ && !stsAttempt_ && refusal.fault != CertificateFault::PinMismatch;
    std::u16string server = win::Format(u"%s port %u", attemptTarget_.host, attemptTarget_.port);
    Emit(NetworkEvent(StatusConnectFailed, {DescribeFailure(TLS_E_CERTIFICATE_REFUSED)}));
    for (std::u16string& line : DescribeCertificateRefusal(refusal, server))
        Progress(std::move(line));
    std::u16string ending = u"Not connected: the certificate was refused";
    if (stsAttempt_)
        ending += u" (the server asks for TLS with STS: it cannot be accepted)";
    else if (refusal.fault == CertificateFault::PinMismatch)
        ending += u" (it is none of the pinned certificates)";
    Stop(FinalReason::CertificateRefused, ending);
    if (mayAccept)
        pendingRefusal_ = refusal;
    // Last, after Stop set the state to Idle and the refusal was stored: AcceptRefusedCertificate
    // needs both, so the observer may accept from inside this call.
    if (observer_)
        observer_->OnCertificateRefused(refusal, mayAccept);
}

void ServerConnection::Stop(FinalReason reason, std::u16string sentence)
{
    TRACE(u"ServerConnection(0x%08X)::Stop(\"%s\")", this, sentence.c_str());
    // A connection already ended stays as it is, so a late failure adds no second sentence.
    if (!IsActive(state_))
        return;
    final_ = reason;
    retryTimer_.Stop();
    TearDown();
    Progress(std::move(sentence));
    SetState(ConnectionState::Idle);
}

void ServerConnection::OnConnectTimeout()
{
    if (state_ != ConnectionState::Connecting)
        return;
    Lose(win::Format(u"Could not connect to %s within %u s", target_.host, Seconds(ConnectTimeoutMs)));
}

void ServerConnection::OnRetryDue()
{
    retryTimer_.Stop();
    StartAttempt();
}

void ServerConnection::SetState(ConnectionState state)
{
    if (state == state_)
        return;
    TRACE(u"ServerConnection(0x%08X)::SetState(%s)", this, std::u16string(NameOfState(state)).c_str());
    // Stored before the observer is told, so an observer that asks or acts from inside finds the
    // new state.
    state_ = state;
    if (observer_)
        observer_->OnConnectionStateChanged(state);
}

void ServerConnection::Progress(std::u16string text)
{
    Emit(NetworkEvent(StatusProgress, {text}));
}

void ServerConnection::Emit(NetworkEvent event)
{
    // Through the session, which keeps its own state by these events and passes them to every sink.
    session_.OnEvent(event);
}

// --- the transport's reports --------------------------------------------------------------------

void ServerConnection::OnConnect(win::HRESULT code, std::u16string_view text)
{
    // Each report from the transport starts with this guard: what follows may start a new attempt,
    // and the calling transport must not be destroyed before it has returned.
    InTransportCall call(*this);
    // A cancelled attempt may still report its end.
    if (state_ != ConnectionState::Connecting)
        return;
    // A positive code is a step on the way and leaves the connect timer running; a failed code or
    // 0 ends the attempt's connecting phase.
    if (code > 0) {
        Progress(std::u16string(text));
        return;
    }
    connectTimer_.Stop();
    if (win::FAILED(code)) {
        OnConnectFailed(code);
        return;
    }
    if (tls_)
        Progress(tls_->SessionText());
    StartRegistration(text);
}

void ServerConnection::OnError(win::HRESULT code)
{
    InTransportCall call(*this);
    if (!IsActive(state_))
        return;
    std::u16string text = DescribeFailure(code);
    Emit(NetworkEvent(StatusError, {text}));
    // The text of the server's ERROR message says more than the socket's error. Without one, a
    // plaintext connection that ended before its first line gets the hint about TLS.
    if (!serverError_.empty())
        Lose(serverError_);
    else if (!tls_ && state_ == ConnectionState::Registering && !sawLine_)
        Lose(text + u" before logging in; " + TlsHint());
    else
        Lose(text);
}

void ServerConnection::OnClose()
{
    InTransportCall call(*this);
    // TearDown sets closing_ around its own Close, so a close made here is not taken for one by
    // the server.
    if (closing_ || !IsActive(state_))
        return;
    if (!serverError_.empty())
        Lose(serverError_);
    else if (!tls_ && state_ == ConnectionState::Registering && !sawLine_)
        Lose(u"the server closed the connection before logging in; " + TlsHint());
    else
        Lose(u"the server closed the connection");
}

std::u16string ServerConnection::TlsHint() const
{
    return win::Format(u"if port %u expects TLS, turn on Use TLS", attemptTarget_.port);
}

void ServerConnection::OnRead(const char* data, win::DWORD length)
{
    InTransportCall call(*this);
    if (!IsActive(state_))
        return;
    // Needed only on plaintext and until the first line break: after that the server has shown
    // that it speaks in lines.
    if (!tls_ && !sawLine_) {
        // A TLS port answers a plaintext line with a TLS alert, never with a line.
        if (!sawBytes_ && StartsTlsRecord(data, length)) {
            Stop(FinalReason::TlsMismatch,
                 win::Format(u"The server answered in TLS: turn on Use TLS for port %u; not reconnecting",
                             attemptTarget_.port));
            return;
        }
        sawLine_ = std::memchr(data, '\n', length) != nullptr;
    }
    // Set after the test above, which looks only at the very first bytes of the connection.
    sawBytes_ = true;
    lastReceived_ = Now();
    // The keep-alive's answer (or anything else) came: the next PING after the next silence.
    if (pingOutstanding_) {
        pingOutstanding_ = false;
        keepAliveTimer_.Start(KeepAliveIdleMs);
    }
    reader_.OnRead(data, length);
}

void ServerConnection::OnReadDone()
{
    InTransportCall call(*this);
    // Handling the lines of the last OnRead may have ended the connection, so the state is asked
    // again.
    if (IsActive(state_))
        reader_.OnReadDone();
}

// --- registration -------------------------------------------------------------------------------

void ServerConnection::StartRegistration(std::u16string_view host)
{
    // Set before StatusConnected goes out: if a sink ends the connection there, TearDown still
    // reports the matching StatusDisconnected.
    socketUp_ = true;
    lastReceived_ = Now();
    SetState(ConnectionState::Registering);
    Emit(NetworkEvent(StatusConnected, {host}));
    // A sink may have ended the connection on StatusConnected.
    if (state_ != ConnectionState::Registering)
        return;
    Progress(u"Connected; logging in...");
    watch_.Start(*transport_);
    welcomeTimer_.Start(WelcomeTimeoutMs);
    // CAP LS first: a server that knows CAP holds the registration until CAP END, one that does not
    // answers 421 and registers with what follows.
    negotiation_.Begin();
    // EXTERNAL logs in with the client certificate, which only a TLS connection presents.
    login_.Start(attemptTarget_.sasl, attemptTarget_.tls && !attemptTarget_.tlsSettings.certFile.empty());
    capTimer_.Start(CapTimeoutMs);
    // IRC wants PASS before NICK and USER.
    if (!target_.password.empty())
        session_.Pass(target_.password);
    session_.User(target_.userName, target_.realName);
    fallback_.Start(target_.nick, target_.alternativeNick);
    // Current is what OnNickRefused later names as refused. If it is empty, the target's nickname
    // goes out unchanged.
    session_.Nick(fallback_.Current().empty() ? target_.nick : fallback_.Current());
}

void ServerConnection::OnCapTimeout()
{
    // The first CAP message, or a 421 for CAP, stops this timer. The negotiation gives up before
    // the login hears of it, as in OnEvent, because a wanted login may now fail and end the
    // connection.
    if (state_ == ConnectionState::Registering && !negotiation_.IsDone()) {
        negotiation_.GiveUp();
        login_.OnNoCapabilities();
    }
}

void ServerConnection::OnWelcomeTimeout()
{
    if (state_ == ConnectionState::Registering)
        Lose(win::Format(u"no welcome from the server within %u s", Seconds(WelcomeTimeoutMs)));
}

void ServerConnection::OnNickRefused(int numeric)
{
    // Kept for the sentences below, because Next moves on to another nickname.
    std::u16string refused = fallback_.Current();
    if (std::optional<std::u16string> next = fallback_.Next(numeric)) {
        Progress(win::Format(u"Nickname %s %s; trying %s", refused, RefusalText(numeric), *next));
        session_.Nick(*next);
        return;
    }
    // Lose reads final_ to decide against a retry, so it must be set first. The QUIT also comes
    // before, while there is still a connection to send it on.
    final_ = FinalReason::NicknamesUsedUp;
    session_.Quit(u"");
    Lose(win::Format(u"nickname %s %s and no other was accepted after %d tries", refused, RefusalText(numeric),
                     fallback_.Tries()));
}

void ServerConnection::OnWelcome()
{
    welcomeTimer_.Stop();
    capTimer_.Stop();
    // Registered: whatever CAP replies still come, no CAP END follows (a server that welcomes
    // without ever answering CAP never will).
    negotiation_.OnRegistered();
    flood_.SetRegistered(true);
    backoff_.Reset();
    // The next StartAttempt raises this to 2 and says "attempt 1", so after a welcome the count of
    // reconnects begins again. The back-off starts over for the same reason.
    attempt_ = 1;
    pingOutstanding_ = false;
    keepAliveTimer_.Start(KeepAliveIdleMs);
    SetState(ConnectionState::Registered);
    SendWelcomeJoins();
}

void ServerConnection::SendWelcomeJoins()
{
    // The channels still open from before come first, then those given to Connect or
    // JoinOnWelcome.
    std::vector<ChannelJoin> joins = rejoin_.Channels();
    joins.insert(joins.end(), welcomeJoins_.begin(), welcomeJoins_.end());
    // The start's joins come once; a later connection rejoins what is still open.
    welcomeJoins_.clear();
    SendJoins(joins);
}

void ServerConnection::SendJoins(const std::vector<ChannelJoin>& joins)
{
    // Many channels can need more than one line. PackJoins builds whole JOIN lines, while the
    // session's Join takes channels and keys apart, so each line is split again.
    for (const std::u16string& line : PackJoins(joins, JoinLineBytes, options_.utf8)) {
        auto [channels, keys] = SplitJoinLine(line);
        session_.Join(channels, keys);
    }
}

// --- the session's events -----------------------------------------------------------------------

void ServerConnection::OnEvent(NetworkEvent& event)
{
    // Sees all events, before the test on fIncoming; the rest acts only on those where it is 1.
    rejoin_.OnEvent(event);
    if (event.fIncoming != 1)
        return;
    switch (event.idEvent) {
    case RplWelcome:
        if (state_ == ConnectionState::Registering)
            OnWelcome();
        break;
    case 421:
        if (win::EqualsNoCase(event.Param(1), u"CAP") && !negotiation_.IsDone()) {
            capTimer_.Stop();
            negotiation_.GiveUp();
            login_.OnNoCapabilities();
        }
        break;
    case 432:
    case 433:
    case 437:
        if (state_ == ConnectionState::Registering)
            OnNickRefused(event.idEvent);
        break;
    case 465:
        // Only noted: when the connection then ends, Lose finds the reason and does not try again.
        final_ = FinalReason::Banned;
        break;
    case CmdError:
        // Kept for OnError and OnClose, which give it as the reason when the connection ends.
        serverError_ = event.Param(0);
        break;
    case CmdUnknown:
        if (win::EqualsNoCase(event.strCommand, u"CAP")) {
            capTimer_.Stop();
            negotiation_.OnEvent(event);
        }
        break;
    default:
        break;
    }
    // After the negotiation took a CAP message: the login looks at what it left.
    login_.OnEvent(event);
}

// --- SASL ---------------------------------------------------------------------------------------

void ServerConnection::OnLoginFailed(std::u16string reason)
{
    // QUIT goes first because Stop closes the transport. Stop also resets login_, whose hook is
    // calling; this works because the login calls that hook last.
    session_.Quit(u"");
    Stop(FinalReason::LoginFailed, u"Login failed: " + reason + u"; not reconnecting");
}

// --- STS ----------------------------------------------------------------------------------------

void ServerConnection::OnStsOffered(std::u16string_view value)
{
    if (!IsActive(state_))
        return;
    std::optional<StsValue> policy = ParseStsValue(value);
    if (!policy)
        return;
    if (!attemptTarget_.tls) {
        // On plaintext only the port counts: the policy itself is learnt over TLS.
        if (!policy->port)
            return;
        Progress(win::Format(u"The server asks for TLS on port %u (STS); reconnecting with TLS", *policy->port));
        session_.Quit(u"");
        // MakeAttemptTarget reads this port, so it must be set before StartAttempt. This runs
        // inside the transport's read, and RetireTransport therefore keeps the old transport until
        // that call has returned.
        stsUpgradePort_ = *policy->port;
        TearDown();
        // StartAttempt raises it to 1, so the move to TLS is not announced as a reconnect.
        attempt_ = 0;
        StartAttempt();
        return;
    }
    // On TLS only the duration counts: a port there is ignored.
    if (!stsStore_ || !policy->duration)
        return;
    // The stored port is the one in use now. The expiry is the present time plus the duration:
    // 86400 keeps the policy for a day from now, and 0 removes it.
    win::HRESULT result = *policy->duration > 0
                              ? stsStore_->Store(attemptTarget_.host, {attemptTarget_.port, UnixNow() + *policy->duration})
                              : stsStore_->Remove(attemptTarget_.host);
    if (win::FAILED(result))
        Progress(u"The server's STS policy could not be kept in the settings: " + DescribeTransportError(result));
}

// --- keep-alive ---------------------------------------------------------------------------------

void ServerConnection::OnKeepAlive()
{
    if (state_ != ConnectionState::Registered)
        return;
    std::uint32_t now = Now();
    // Still outstanding: nothing came since the PING.
    if (pingOutstanding_) {
        // OnRead clears pingOutstanding_ on any data, so this is the time with nothing received
        // since the PING. If the timer came early, it is set for the remainder.
        std::uint32_t waited = now - pingSentAt_;
        if (waited >= PingTimeoutMs) {
            Lose(win::Format(u"no data from the server for %u s", Seconds(waited)));
            return;
        }
        keepAliveTimer_.Start(PingTimeoutMs - waited);
        return;
    }
    std::uint32_t silence = now - lastReceived_;
    // While no PING is out, reads only note their time and leave the timer alone. If the last data
    // came 10 s ago, the timer is set for KeepAliveIdleMs less 10 s, so a PING follows a full
    // silence.
    if (silence < KeepAliveIdleMs) {
        keepAliveTimer_.Start(KeepAliveIdleMs - silence);
        return;
    }
    session_.Ping();
    pingOutstanding_ = true;
    pingSentAt_ = now;
    keepAliveTimer_.Start(PingTimeoutMs);
}

// --- losing the connection ----------------------------------------------------------------------

void ServerConnection::TearDown()
{
    connectTimer_.Stop();
    welcomeTimer_.Stop();
    capTimer_.Stop();
    keepAliveTimer_.Stop();
    watch_.Stop();
    // Close may call OnClose from inside; this flag keeps that from reaching Lose while the
    // teardown is under way.
    closing_ = true;
    if (transport_)
        transport_->Close();
    closing_ = false;
    flood_.Reset();
    login_.Reset();
    negotiation_.Reset();
    if (ident_)
        ident_->Stop();
    // The flag is cleared before the event goes out, so each StatusConnected gets one
    // StatusDisconnected, even if a sink tears down again from inside.
    if (std::exchange(socketUp_, false))
        Emit(NetworkEvent(StatusDisconnected, {}));
}

void ServerConnection::Lose(std::u16string reason)
{
    TRACE(u"ServerConnection(0x%08X)::Lose(\"%s\")", this, reason.c_str());
    if (!IsActive(state_))
        return;
    // Before the socket was up the reason is a sentence of its own ("Could not connect ...").
    bool wasUp = socketUp_;
    TearDown();
    // "the server closed the connection" becomes "Connection lost: the server closed the
    // connection" if the socket was up. The flag was copied above because TearDown clears
    // socketUp_.
    std::u16string text = reason.empty() || !wasUp ? reason : u"Connection lost: " + reason;
    auto say = [&](std::u16string_view tail) {
        Progress(text.empty() ? std::u16string(tail) : text + u"; " + std::u16string(tail));
    };
    // A final reason goes before the user's reconnect option: trying again would meet the same
    // refusal.
    if (final_ != FinalReason::None) {
        say(u"not reconnecting: " + std::u16string(FinalText(final_)));
        SetState(ConnectionState::Idle);
        return;
    }
    if (!options_.reconnect) {
        if (!text.empty())
            Progress(text);
        SetState(ConnectionState::Idle);
        return;
    }
    std::uint32_t delay = backoff_.NextDelay();
    // The timer gets the exact delay, the sentence a rounded one of at least 1: 400 ms rounds to 0
    // and is shown as 1 s, 2600 ms as 3 s. The capital letter is for the sentence standing alone.
    say(win::Format(text.empty() ? u"Reconnecting in %u s" : u"reconnecting in %u s", std::max(Seconds(delay), 1u)));
    retryTimer_.Start(delay);
    SetState(ConnectionState::WaitingToReconnect);
}

} // namespace quillon
