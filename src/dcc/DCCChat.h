#pragma once
// One direct chat with another user: plain text lines both ways over a connection of its own. Either
// the user offers it (the chat listens and the peer connects) or the peer does (the chat connects when
// the user accepts). What is said and received shows in the chat's window as private messages and
// actions, formatted like IRC traffic. User-interface thread only; the worker threads of its sockets
// reach it through the notification window.

#include "src/core/NetworkEvent.h"
#include "src/dcc/ChatTarget.h"
#include "src/dcc/DCCSession.h"
#include "src/dcc/IdleTimer.h"
#include "src/net/AcceptSink.h"
#include "src/net/LineReader.h"
#include "src/net/sockets/SocketAccepter.h"
#include "src/net/sockets/SocketTransport.h"

#include "platform/user/WindowTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quillon {

class DCCChatWindow;
class DCCSessionHost;

class DCCChat : public DCCSession, public ChatTarget, public LineReader, public AcceptSink {
public:
    explicit DCCChat(DCCSessionHost& host);
    // Closes the window, the connection and the listening socket.
    ~DCCChat() override;
    DCCChat(const DCCChat&) = delete;
    DCCChat& operator=(const DCCChat&) = delete;

    // The peer's offer: state Request. The address is in host order.
    void SetUpIncoming(std::u16string_view peerName, std::uint32_t address, std::uint16_t port);
    // The user's offer: listens on the first free port of the DCC range, makes the window and waits
    // for the peer. False when no port could be listened on (state Error).
    bool SetUpOffer(std::u16string_view nick);

    // DCCSession
    int GetType() const override { return DCCTypeChat; }
    int GetState() const override { return state; }
    bool IsIncoming() const override { return incoming; }
    // Connects to the offer's address; only in state Request.
    void Accept() override;
    void Close() override;
    std::u16string GetNick() const override;
    std::u16string GetAddress() const override { return addressText; }
    std::uint16_t GetRemotePort() const override { return remotePort; }
    std::uint16_t GetLocalPort() const override { return localPort; }
    std::u16string GetDescription() const override;
    bool GetProgress(DCCProgress&) const override { return false; }

    // ChatTarget
    void Say(std::u16string_view text) override;
    void Act(std::u16string_view text) override;
    void CloseChat() override { Close(); }

    // The connection's reports.
    void OnConnect(win::HRESULT code, std::u16string_view text) override;
    void OnError(win::HRESULT code) override;
    void OnClose() override;
    void OnLineRead(const std::u16string& line) override;
    int OnAccept(win::HRESULT result, SocketTransport* accepted, const char16_t* text) override;

    // The chat's window while it exists; null before it was made or after it was destroyed.
    DCCChatWindow* GetWindow() const;

private:
    void MakeWindow();
    void Show(const NetworkEvent& event);
    void ShowFailure(win::HRESULT code);
    // Nobody took the user's offer in time: it is withdrawn and its port freed.
    void WithdrawOffer();
    // Sends one line to the peer; false (after a beep) when there is no open connection.
    bool SendLine(std::string_view before, std::u16string_view text, std::string_view after);

    DCCSessionHost& handler;
    int state = DCCStateError;
    bool incoming = false;
    std::u16string peerName;
    std::u16string addressText;
    std::uint32_t address = 0;
    std::uint16_t remotePort = 0;
    std::uint16_t localPort = 0;
    SocketAccepter accepter;
    std::unique_ptr<SocketTransport> transport;
    // The window deletes itself when it is destroyed, possibly with its parent before this chat
    // goes: the pointer is used only while its handle, which is never given out again, is a window.
    DCCChatWindow* window = nullptr;
    win::HWND windowHandle = nullptr;
    // Last, so that it goes first: its action reaches the fields above.
    IdleTimer offerTimer{[this] { WithdrawOffer(); }};
};

} // namespace quillon
