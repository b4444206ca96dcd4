#pragma once
// The ident (RFC 1413) responder that runs while the client registers with a server: it answers
// each query line with the configured user name, one connection at a time (the reply's form is
// IdentReply.h's).

#include "src/core/EventSink.h"
#include "src/net/AcceptSink.h"
#include "src/net/LineReader.h"
#include "src/net/sockets/SocketAccepter.h"
#include "src/net/sockets/SocketTransport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

class IdentServer : public LineReader, public AcceptSink {
public:
    // A query connection that brought no complete line within this many milliseconds (window
    // manager time) is closed, so that one silent client cannot keep the next query waiting.
    static constexpr win::UINT QueryTimeout = 30000;

    IdentServer();
    ~IdentServer();

    void SetEventNotify(EventSink* sink) { eventSink_ = sink; }
    void SetSocketNotify(SocketNotify* notifier)
    {
        notifier_ = notifier;
        accepter_.SetNotify(notifier);
    }

    win::HRESULT Start(std::uint16_t port, std::u16string_view user);
    bool IsRunning() const { return accepter_.IsListening(); }
    void Stop();

    int OnAccept(win::HRESULT result, SocketTransport* transport, const char16_t* text) override;

    void OnConnect(win::HRESULT, std::u16string_view) override {}
    void OnError(win::HRESULT) override {}
    void OnClose() override;
    void OnLineRead(const std::u16string& line) override;

private:
    void Report(NetworkEvent& event);
    // The query timer runs on the notification window, with this server's address as its id.
    void StartQueryTimer();
    void StopQueryTimer();
    static void OnQueryTimer(win::HWND hwnd, win::UINT message, win::UINT_PTR id, win::DWORD time);

    std::u16string user_;
    std::uint16_t port_ = 0;
    SocketAccepter accepter_;
    std::unique_ptr<SocketTransport> request_;
    EventSink* eventSink_ = nullptr;
    SocketNotify* notifier_ = nullptr;
    // The window the query timer runs on; null while no timer runs.
    win::HWND timerWindow_ = nullptr;
};

} // namespace quillon
