#include "src/ident/IdentServer.h"

#include "src/ident/IdentQuery.h"
#include "src/ident/IdentReply.h"

#include "platform/base/Trace.h"
#include "platform/user/MessageQueue.h"

namespace quillon {

IdentServer::IdentServer() { accepter_.SetAccepter(this); }

IdentServer::~IdentServer() { Stop(); }

win::HRESULT IdentServer::Start(std::uint16_t port, std::u16string_view user)
{
    TRACE(u"IdentServer(0x%08X)::Start(%u, \"%s\")", this, port, user);
    user_ = user;
    port_ = port;
    win::HRESULT result = accepter_.Listen(port);
    if (win::FAILED(result))
        return result;
    return accepter_.Accept();
}

void IdentServer::Stop()
{
    TRACE(u"IdentServer(0x%08X)::Stop()", this);
    port_ = 0;
    user_.clear();
    if (request_ && request_->IsOpen())
        request_->Close(); // its OnClose deletes it
    request_.reset();
    StopQueryTimer();
    if (accepter_.IsListening())
        accepter_.Close();
}

int IdentServer::OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text)
{
    TRACE(u"IdentServer(0x%08X)::OnAccept(0x%08X, \"%s\")", this, result, text);
    if (win::FAILED(result)) {
        // The accept thread has ended: rather than stay "running" while no query is taken, the
        // server stops, and the report finds it stopped (the main window starts it again when
        // it next connects).
        Stop();
        NetworkEvent event(StatusError, {u"IDENT accept() returned:", text});
        Report(event);
        return 1;
    }
    NetworkEvent event(StatusIdentRequest, {text});
    Report(event);
    request_.reset(transport);
    // Bytes of an unfinished line from an earlier query must not lead this one.
    ResetLine();
    request_->SetReader(this);
    StartQueryTimer();
    request_->RunRecvNotifyThread();
    return 1;
}

void IdentServer::OnClose()
{
    TRACE(u"IdentServer(0x%08X)::OnClose()", this);
    StopQueryTimer();
    // Called from inside the request's Close: the transport returns without touching itself again.
    request_.reset();
    if (port_ != 0)
        accepter_.Accept();
}

void IdentServer::OnLineRead(const std::u16string& line)
{
    TRACE(u"IdentServer(0x%08X)::OnLineRead(\"%s\")", this, line);
    // One reply per connection: a second line in the same chunk finds the request gone.
    if (!request_)
        return;
    const std::string bytes = FormatIdentReply(ParseIdentQuery(line), user_);
    request_->Send(bytes.data(), static_cast<win::DWORD>(bytes.size()));
    request_->Close();
}

void IdentServer::StartQueryTimer()
{
    win::HWND window = notifier_ ? notifier_->Target().Window() : nullptr;
    if (window && win::SetTimer(window, reinterpret_cast<win::UINT_PTR>(this), QueryTimeout, OnQueryTimer))
        timerWindow_ = window;
}

void IdentServer::StopQueryTimer()
{
    if (!timerWindow_)
        return;
    win::KillTimer(timerWindow_, reinterpret_cast<win::UINT_PTR>(this));
    timerWindow_ = nullptr;
}

void IdentServer::OnQueryTimer(win::HWND, win::UINT, win::UINT_PTR id, win::DWORD)
{
    // Only a live timer is dispatched, and the server kills its timer before it goes.
    auto* server = reinterpret_cast<IdentServer*>(id);
    TRACE(u"IdentServer(0x%08X)::OnQueryTimer()", server);
    server->StopQueryTimer();
    // No complete line in time: close without a reply. OnClose deletes the connection and arms
    // the next accept.
    if (server->request_)
        server->request_->Close();
}

void IdentServer::Report(NetworkEvent& event)
{
    if (eventSink_)
        eventSink_->OnEvent(event);
}

} // namespace quillon
