#include "src/connection/ServerConnection.h"

#include "src/connection/FloodControl.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/net/sockets/SocketTransport.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/user/TestClock.h"

#include <utility>

namespace quillon {

namespace {

std::uint32_t Now() { return win::user::TickNow(); }

// Whole seconds for a sentence, rounded to the nearest.
std::uint32_t Seconds(std::uint32_t ms) { return (ms + 500) / 1000; }

std::u16string_view RefusalText(int numeric)
{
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
    case FinalReason::None: break;
    }
    return {};
}

// "JOIN #a,#b k1" as the session's Join takes it: the channels and the keys.
std::pair<std::u16string_view, std::u16string_view> SplitJoinLine(std::u16string_view line)
{
    std::u16string_view rest = line.substr(std::min(line.find(u' '), line.size()));
    while (!rest.empty() && rest.front() == u' ')
        rest.remove_prefix(1);
    std::size_t blank = rest.find(u' ');
    if (blank == std::u16string_view::npos)
        return {rest, {}};
    return {rest.substr(0, blank), rest.substr(blank + 1)};
}

} // namespace

ServerConnection::ServerConnection(Session& session, Reader& reader, SocketTransport& transport, FloodControl& flood)
    : session_(session),
      reader_(reader),
      transport_(transport),
      flood_(flood),
      rejoin_(session),
      negotiation_([this](std::u16string_view line) { session_.Raw(line); }),
      watch_([this] { Lose(u"the server has not read anything for 60 s"); }),
      connectTimer_([this] { OnConnectTimeout(); }),
      welcomeTimer_([this] { OnWelcomeTimeout(); }),
      capTimer_([this] { OnCapTimeout(); }),
      keepAliveTimer_([this] { OnKeepAlive(); }),
      retryTimer_([this] { OnRetryDue(); })
{
    // Asked for so that capabilities may come and go while connected; later rows add features.
    negotiation_.AddRow({u"cap-notify", true, {}});
    flood_.SetOverflowHandler([this] { Lose(u"more than 1 MB of lines waited to be sent"); });
}

ServerConnection::~ServerConnection()
{
    // The transport may outlive this object and report a close on its way out.
    transport_.SetReader(nullptr);
    flood_.SetOverflowHandler({});
}

void ServerConnection::SetRandom(std::function<std::uint32_t()> random)
{
    fallback_ = NickFallback(random);
    backoff_ = ReconnectBackoff(std::move(random));
}

// --- the user's commands ------------------------------------------------------------------------

void ServerConnection::Connect(const ServerTarget& target, const ConnectionOptions& options,
                               std::vector<ChannelJoin> joins)
{
    TRACE(u"ServerConnection(0x%08X)::Connect(\"%s\", %u)", this, target.host.c_str(), target.port);
    if (state_ != ConnectionState::Idle)
        Disconnect(u"");
    if (!win::EqualsNoCase(target.host, target_.host) || target.port != target_.port)
        rejoin_.Clear();
    target_ = target;
    options_ = options;
    welcomeJoins_ = std::move(joins);
    backoff_.Reset();
    attempt_ = 0;
    StartAttempt();
}

void ServerConnection::JoinOnWelcome(std::vector<ChannelJoin> joins)
{
    if (state_ == ConnectionState::Registered) {
        SendJoins(joins);
        return;
    }
    welcomeJoins_.insert(welcomeJoins_.end(), std::make_move_iterator(joins.begin()),
                         std::make_move_iterator(joins.end()));
}

void ServerConnection::ConnectNow()
{
    if (state_ == ConnectionState::WaitingToReconnect)
        OnRetryDue();
}

void ServerConnection::Disconnect(std::u16string_view quitMessage)
{
    TRACE(u"ServerConnection(0x%08X)::Disconnect()", this);
    // QUIT overtakes whatever waits in the flood control, so it is the next line written.
    if (state_ == ConnectionState::Registering || state_ == ConnectionState::Registered)
        session_.Quit(quitMessage);
    ConnectionState was = state_;
    retryTimer_.Stop();
    TearDown();
    if (was == ConnectionState::Connecting)
        Progress(u"Connecting stopped.");
    else if (was == ConnectionState::WaitingToReconnect)
        Progress(u"Reconnecting stopped.");
    SetState(ConnectionState::Idle);
}

void ServerConnection::Drop()
{
    retryTimer_.Stop();
    TearDown();
    SetState(ConnectionState::Idle);
}

// --- attempts -----------------------------------------------------------------------------------

void ServerConnection::StartAttempt()
{
    ++attempt_;
    final_ = FinalReason::None;
    serverError_.clear();
    pingOutstanding_ = false;
    // A fresh burst, and NICK and USER uncounted again until the welcome.
    flood_.Reset();
    flood_.SetPace(options_.floodBurst, options_.floodIntervalMs);
    SetState(ConnectionState::Connecting);
    if (attempt_ > 1)
        Progress(win::Format(u"Reconnecting (attempt %d)...", attempt_ - 1));
    if (options_.ident && ident_) {
        if (win::HRESULT result = ident_->Start(); win::FAILED(result))
            Progress(u"The ident server could not start: " + DescribeTransportError(result));
    }
    connectTimer_.Start(ConnectTimeoutMs);
    if (win::HRESULT result = transport_.Connect(target_.host, target_.port); win::FAILED(result)) {
        Emit(NetworkEvent(StatusConnectFailed, {DescribeTransportError(result)}));
        Lose({});
    }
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
    // A cancelled attempt may still report its end.
    if (state_ != ConnectionState::Connecting)
        return;
    if (code > 0) {
        Progress(std::u16string(text));
        return;
    }
    connectTimer_.Stop();
    if (win::FAILED(code)) {
        Emit(NetworkEvent(StatusConnectFailed, {DescribeTransportError(code)}));
        Lose({});
        return;
    }
    StartRegistration(text);
}

void ServerConnection::OnError(win::HRESULT code)
{
    if (!IsActive(state_))
        return;
    Emit(NetworkEvent(StatusError, {DescribeTransportError(code)}));
    Lose(serverError_.empty() ? DescribeTransportError(code) : serverError_);
}

void ServerConnection::OnClose()
{
    if (closing_ || !IsActive(state_))
        return;
    Lose(serverError_.empty() ? std::u16string(u"the server closed the connection") : serverError_);
}

void ServerConnection::OnRead(const char* data, win::DWORD length)
{
    lastReceived_ = Now();
    // The keep-alive's answer (or anything else) came: the next PING after the next silence.
    if (pingOutstanding_) {
        pingOutstanding_ = false;
        keepAliveTimer_.Start(KeepAliveIdleMs);
    }
    reader_.OnRead(data, length);
}

void ServerConnection::OnReadDone() { reader_.OnReadDone(); }

// --- registration -------------------------------------------------------------------------------

void ServerConnection::StartRegistration(std::u16string_view host)
{
    socketUp_ = true;
    lastReceived_ = Now();
    SetState(ConnectionState::Registering);
    Emit(NetworkEvent(StatusConnected, {host}));
    // A sink may have ended the connection on StatusConnected.
    if (state_ != ConnectionState::Registering)
        return;
    Progress(u"Connected; logging in...");
    watch_.Start(transport_);
    welcomeTimer_.Start(WelcomeTimeoutMs);
    // CAP LS first: a server that knows CAP holds the registration until CAP END, one that does not
    // answers 421 and registers with what follows.
    negotiation_.Begin();
    capTimer_.Start(CapTimeoutMs);
    if (!target_.password.empty())
        session_.Pass(target_.password);
    session_.User(target_.userName, target_.realName);
    fallback_.Start(target_.nick, target_.alternativeNick);
    session_.Nick(fallback_.Current().empty() ? target_.nick : fallback_.Current());
}

void ServerConnection::OnCapTimeout()
{
    if (state_ == ConnectionState::Registering && !negotiation_.IsDone())
        negotiation_.GiveUp();
}

void ServerConnection::OnWelcomeTimeout()
{
    if (state_ == ConnectionState::Registering)
        Lose(win::Format(u"no welcome from the server within %u s", Seconds(WelcomeTimeoutMs)));
}

void ServerConnection::OnNickRefused(int numeric)
{
    std::u16string refused = fallback_.Current();
    if (std::optional<std::u16string> next = fallback_.Next(numeric)) {
        Progress(win::Format(u"Nickname %s %s; trying %s", refused, RefusalText(numeric), *next));
        session_.Nick(*next);
        return;
    }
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
    attempt_ = 1;
    pingOutstanding_ = false;
    keepAliveTimer_.Start(KeepAliveIdleMs);
    SetState(ConnectionState::Registered);
    SendWelcomeJoins();
}

void ServerConnection::SendWelcomeJoins()
{
    std::vector<ChannelJoin> joins = rejoin_.Channels();
    joins.insert(joins.end(), welcomeJoins_.begin(), welcomeJoins_.end());
    // The start's joins come once; a later connection rejoins what is still open.
    welcomeJoins_.clear();
    SendJoins(joins);
}

void ServerConnection::SendJoins(const std::vector<ChannelJoin>& joins)
{
    for (const std::u16string& line : PackJoins(joins, JoinLineBytes, options_.utf8)) {
        auto [channels, keys] = SplitJoinLine(line);
        session_.Join(channels, keys);
    }
}

// --- the session's events -----------------------------------------------------------------------

void ServerConnection::OnEvent(NetworkEvent& event)
{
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
        }
        break;
    case 432:
    case 433:
    case 437:
        if (state_ == ConnectionState::Registering)
            OnNickRefused(event.idEvent);
        break;
    case 465:
        final_ = FinalReason::Banned;
        break;
    case CmdError:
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
}

// --- keep-alive ---------------------------------------------------------------------------------

void ServerConnection::OnKeepAlive()
{
    if (state_ != ConnectionState::Registered)
        return;
    std::uint32_t now = Now();
    // Still outstanding: nothing came since the PING.
    if (pingOutstanding_) {
        std::uint32_t waited = now - pingSentAt_;
        if (waited >= PingTimeoutMs) {
            Lose(win::Format(u"no data from the server for %u s", Seconds(waited)));
            return;
        }
        keepAliveTimer_.Start(PingTimeoutMs - waited);
        return;
    }
    std::uint32_t silence = now - lastReceived_;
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
    closing_ = true;
    transport_.Close();
    closing_ = false;
    flood_.Reset();
    negotiation_.Reset();
    if (ident_)
        ident_->Stop();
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
    std::u16string text = reason.empty() || !wasUp ? reason : u"Connection lost: " + reason;
    auto say = [&](std::u16string_view tail) {
        Progress(text.empty() ? std::u16string(tail) : text + u"; " + std::u16string(tail));
    };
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
    say(win::Format(text.empty() ? u"Reconnecting in %u s" : u"reconnecting in %u s", std::max(Seconds(delay), 1u)));
    retryTimer_.Start(delay);
    SetState(ConnectionState::WaitingToReconnect);
}

} // namespace quillon
