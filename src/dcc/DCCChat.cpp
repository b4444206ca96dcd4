#include "src/dcc/DCCChat.h"

#include "src/dcc/DCCChatWindow.h"
#include "src/dcc/DCCSessionHost.h"
#include "src/irc/Reader.h"
#include "src/settings/Options.h"

#include "platform/base/CodePage.h"
#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/user/Window.h"
#include "platform/user/dialog/MessageBox.h"

#include <algorithm>

namespace quillon {

namespace {

constexpr win::UINT SimpleBeep = 0xFFFFFFFF;

// What reaches the wire is what the window shows: nothing after a CR, LF or NUL, which would end
// the line early or split it in two at the peer.
std::u16string_view UpToLineBreak(std::u16string_view text)
{
    std::size_t cut = text.find_first_of(std::u16string_view(u"\r\n\0", 3));
    return cut == std::u16string_view::npos ? text : text.substr(0, cut);
}

} // namespace

DCCChat::DCCChat(DCCSessionHost& host) : handler(host)
{
    accepter.SetAccepter(this);
    accepter.SetNotify(g_socketNotify);
}

DCCChat::~DCCChat()
{
    TRACE(u"DCCChat(0x%08X)::~DCCChat()", this);
    offerTimer.Stop();
    if (DCCChatWindow* shown = GetWindow())
        shown->Close();
    window = nullptr;
    if (transport) {
        // Nothing is reported to a chat that is going; closing also cancels a connect in progress.
        transport->SetReader(nullptr);
        transport->Close();
        transport.reset();
    }
    accepter.Close();
}

void DCCChat::SetUpIncoming(std::u16string_view name, std::uint32_t peerAddress, std::uint16_t port)
{
    TRACE(u"DCCChat(0x%08X)::SetUpIncoming(\"%s\", 0x%08X, %u)", this, name, peerAddress, port);
    incoming = true;
    peerName = name;
    address = peerAddress;
    remotePort = port;
    addressText = win::Format(u"%u.%u.%u.%u", (address >> 24) & 0xFF, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                              address & 0xFF);
    state = DCCStateRequest;
}

bool DCCChat::SetUpOffer(std::u16string_view nick)
{
    TRACE(u"DCCChat(0x%08X)::SetUpOffer(\"%s\")", this, nick);
    incoming = false;
    peerName = nick;
    // Port 0 would listen on a port of the system's choosing, not the one the offer names.
    unsigned first = std::max<unsigned>(g_options.DCCStartPort, 1);
    bool listening = false;
    for (unsigned port = first; port <= g_options.DCCEndPort && !listening; ++port) {
        listening = win::SUCCEEDED(accepter.Listen(static_cast<std::uint16_t>(port)));
        if (listening)
            localPort = static_cast<std::uint16_t>(port);
    }
    if (!listening || win::FAILED(accepter.Accept())) {
        accepter.Close();
        state = DCCStateError;
        return false;
    }
    MakeWindow();
    Show(NetworkEvent(StatusWaitForConnect, {nick}));
    state = DCCStateWaiting;
    offerTimer.Start(DCCOfferTimeoutMs);
    return true;
}

void DCCChat::WithdrawOffer()
{
    TRACE(u"DCCChat(0x%08X)::WithdrawOffer()", this);
    if (state != DCCStateWaiting || incoming)
        return;
    accepter.Close();
    localPort = 0;
    state = DCCStateTimedOut;
    handler.UpdateSession(*this);
    const std::u16string reason = win::Format(u"not accepted within %u minutes", DCCOfferTimeoutMs / 60000);
    // The chat's window said it was waiting: it tells the end too.
    Show(NetworkEvent(StatusConnectFailed, {u"offer withdrawn, " + reason}));
    handler.Notify(win::Format(u"DCC CHAT offer to %s withdrawn: %s", GetNick(), reason));
}

void DCCChat::Accept()
{
    TRACE(u"DCCChat(0x%08X)::Accept()", this);
    if (state == DCCStateRequest) {
        transport = std::make_unique<SocketTransport>();
        transport->SetReader(this);
        transport->SetNotify(g_socketNotify);
        if (win::SUCCEEDED(transport->Connect(addressText, remotePort))) {
            MakeWindow();
            state = DCCStateConnecting;
        } else {
            transport->SetReader(nullptr);
            transport.reset();
            state = DCCStateError;
        }
    }
    handler.UpdateSession(*this);
}

void DCCChat::Close()
{
    TRACE(u"DCCChat(0x%08X)::Close()", this);
    // The connection's close shows the disconnection and reports the state before the chat goes.
    if (transport && transport->IsOpen()) {
        transport->Close();
        transport->SetReader(nullptr);
        transport.reset();
    }
    offerTimer.Stop();
    if (accepter.IsListening())
        accepter.Close();
    // Destroys this object.
    handler.RemoveSession(this);
}

std::u16string DCCChat::GetNick() const { return std::u16string(NickFromPrefix(peerName)); }

std::u16string DCCChat::GetDescription() const { return (incoming ? u"CHAT From " : u"CHAT To ") + GetNick(); }

void DCCChat::Say(std::u16string_view text)
{
    std::u16string_view said = UpToLineBreak(text);
    if (SendLine({}, said, "\r\n"))
        Show(NetworkEvent(CmdPrivmsg, {GetNick(), said}));
}

void DCCChat::Act(std::u16string_view text)
{
    std::u16string_view done = UpToLineBreak(text);
    if (SendLine("\x01" "ACTION ", done, "\x01\r\n"))
        Show(NetworkEvent(CtcpAction, {GetNick(), done}));
}

bool DCCChat::SendLine(std::string_view before, std::u16string_view text, std::string_view after)
{
    if (!transport || !transport->IsOpen()) {
        win::MessageBeep(SimpleBeep);
        return false;
    }
    // Outgoing chat text is always in the system code page, whatever the UTF8 setting says.
    std::string line(before);
    line += win::EncodeText(win::CP_ACP, text);
    line += after;
    transport->Send(line.data(), static_cast<win::DWORD>(line.size()));
    return true;
}

void DCCChat::OnConnect(win::HRESULT code, std::u16string_view text)
{
    TRACE(u"DCCChat(0x%08X)::OnConnect(0x%08X, \"%s\")", this, code, text);
    if (code < 0) {
        state = DCCStateError;
        ShowFailure(code);
    } else if (code > 0) {
        // The transport's progress is a whole sentence ("Connecting to 10.0.0.5 port 5000...").
        Show(NetworkEvent(StatusProgress, {text}));
    } else {
        state = DCCStateConnected;
        Show(NetworkEvent(StatusConnected, {text}));
    }
    handler.UpdateSession(*this);
}

int DCCChat::OnAccept(win::HRESULT result, SocketTransport* accepted, const char16_t* text)
{
    TRACE(u"DCCChat(0x%08X)::OnAccept(0x%08X)", this, result);
    std::unique_ptr<SocketTransport> taken(accepted);
    offerTimer.Stop();
    // One peer per offer: nobody else may connect to the port while the chat goes on.
    accepter.Close();
    if (win::FAILED(result) || !taken) {
        state = DCCStateError;
        ShowFailure(win::FAILED(result) ? result : win::E_FAIL);
        handler.UpdateSession(*this);
        return 1;
    }
    state = DCCStateConnected;
    handler.UpdateSession(*this);
    transport = std::move(taken);
    transport->SetReader(this);
    win::HRESULT started = transport->RunRecvNotifyThread();
    if (win::FAILED(started)) {
        transport->SetReader(nullptr);
        transport.reset();
        state = DCCStateError;
        ShowFailure(started);
    } else {
        Show(NetworkEvent(StatusConnected, {text ? std::u16string_view(text) : std::u16string_view()}));
    }
    handler.UpdateSession(*this);
    return 1;
}

void DCCChat::OnError(win::HRESULT code)
{
    TRACE(u"DCCChat(0x%08X)::OnError(0x%08X)", this, code);
    state = DCCStateError;
    handler.UpdateSession(*this);
}

void DCCChat::OnClose()
{
    TRACE(u"DCCChat(0x%08X)::OnClose()", this);
    Show(NetworkEvent(StatusDisconnected, {}));
    state = DCCStateClosed;
    handler.UpdateSession(*this);
}

void DCCChat::OnLineRead(const std::u16string& line)
{
    // The peer's line reads as a private message from the peer to the user, so that a CTCP ACTION
    // frame becomes an action exactly as it would over IRC. Some clients (irssi by default) put
    // "CTCP_MESSAGE " before a CTCP frame in a chat: the frame is what counts.
    constexpr std::u16string_view CtcpMessagePrefix = u"CTCP_MESSAGE \x01";
    std::u16string_view text = line;
    if (text.starts_with(CtcpMessagePrefix))
        text.remove_prefix(CtcpMessagePrefix.size() - 1);
    std::u16string message = u":" + peerName + u" PRIVMSG " + handler.GetOwnNick() + u" :";
    message += text;
    NetworkEvent event;
    Reader::ParseEvent(event, message);
    event.fIncoming = 1;
    Show(event);
}

DCCChatWindow* DCCChat::GetWindow() const { return window && win::IsWindow(windowHandle) ? window : nullptr; }

void DCCChat::MakeWindow()
{
    window = handler.CreateChatWindow(*this);
    windowHandle = window ? window->GetHwnd() : nullptr;
}

void DCCChat::Show(const NetworkEvent& event)
{
    if (DCCChatWindow* shown = GetWindow())
        shown->ShowEvent(event);
}

void DCCChat::ShowFailure(win::HRESULT code)
{
    Show(NetworkEvent(StatusConnectFailed, {win::Format(u"0x%08X", code)}));
}

} // namespace quillon
