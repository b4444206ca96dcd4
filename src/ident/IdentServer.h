#pragma once
// The ident (RFC 1413) responder that runs while the client registers with a server: it answers
// each query line with the configured user name, one connection at a time.

#include "src/core/EventSink.h"
#include "src/net/AcceptSink.h"
#include "src/net/LineReader.h"
#include "src/net/SocketAccepter.h"
#include "src/net/SocketTransport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

class IdentServer : public LineReader, public AcceptSink {
public:
    // The reply is formatted into this many characters, the last one a NUL.
    static constexpr std::size_t ReplyBufferLength = 100;

    IdentServer();
    ~IdentServer();

    void SetEventNotify(EventSink* sink) { eventSink_ = sink; }
    void SetSocketNotify(SocketNotify* notifier) { accepter_.SetNotify(notifier); }

    win::HRESULT Start(std::uint16_t port, std::u16string_view user);
    bool IsRunning() const { return accepter_.IsListening(); }
    void Stop();

    int OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text) override;

    void OnConnect(win::HRESULT, std::u16string_view) override {}
    void OnError(win::HRESULT) override {}
    void OnClose() override;
    void OnLineRead(const std::u16string& line) override;

    // The reply to a query line, cut to fit the reply buffer.
    static std::u16string FormatReply(std::u16string_view query, std::u16string_view user);

private:
    void Report(NetworkEvent& event);

    std::u16string user_;
    std::uint16_t port_ = 0;
    SocketAccepter accepter_;
    std::unique_ptr<SocketTransport> request_;
    EventSink* eventSink_ = nullptr;
};

} // namespace quillon
