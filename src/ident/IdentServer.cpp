#include "src/ident/IdentServer.h"

#include "platform/base/CodePage.h"
#include "platform/base/Format.h"
#include "platform/base/Trace.h"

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
    if (accepter_.IsListening())
        accepter_.Close();
}

int IdentServer::OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text)
{
    TRACE(u"IdentServer(0x%08X)::OnAccept(0x%08X, \"%s\")", this, result, text);
    if (win::FAILED(result)) {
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
    request_->RunRecvNotifyThread();
    return 1;
}

void IdentServer::OnClose()
{
    TRACE(u"IdentServer(0x%08X)::OnClose()", this);
    // Called from inside the request's Close: the transport returns without touching itself again.
    request_.reset();
    if (port_ != 0)
        accepter_.Accept();
}

std::u16string IdentServer::FormatReply(std::u16string_view query, std::u16string_view user)
{
    std::u16string reply = win::Format(u"%s : USERID : UNKNOWN : %s\r\n", query, user);
    if (reply.size() > ReplyBufferLength - 1)
        reply.resize(ReplyBufferLength - 1);
    return reply;
}

void IdentServer::OnLineRead(const std::u16string& line)
{
    TRACE(u"IdentServer(0x%08X)::OnLineRead(\"%s\")", this, line);
    // One reply per connection: a second line in the same chunk finds the request gone.
    if (!request_)
        return;
    std::string bytes = win::EncodeText(win::CP_ACP, FormatReply(line, user_));
    request_->Send(bytes.data(), static_cast<win::DWORD>(bytes.size()));
    request_->Close();
}

void IdentServer::Report(NetworkEvent& event)
{
    if (eventSink_)
        eventSink_->OnEvent(event);
}

} // namespace quillon
