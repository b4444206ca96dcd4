/*
 * Listens on a TCP port and turns accepted connections into SocketTransport objects for the accept
 * sink. Listen must succeed before Accept, which starts a thread that blocks in accept and reports
 * synchronously through the notification window. What both threads need lives in a shared
 * Listener, so the thread can outlast the accepter, which is reached only through the listener's
 * owner on the user-interface thread. The answer to a report of an accepted socket decides whether
 * the thread accepts again: 0 goes on, anything else ends it.
 */
#include "src/net/sockets/SocketAccepter.h"

#include "src/net/sockets/SocketTransport.h"

#include "platform/base/CodePage.h"
#include "platform/base/Format.h"
#include "platform/base/LastError.h"
#include "platform/base/Trace.h"
#include "platform/kernel/Thread.h"

namespace quillon {

namespace {

using ListenerPtr = std::shared_ptr<SocketAccepter::Listener>;

win::DWORD AcceptThreadProc(void* parameter)
{
    ListenerPtr listener;
    {
        std::unique_ptr<ListenerPtr> reference(static_cast<ListenerPtr*>(parameter));
        listener = std::move(*reference);
    }
    // Read once: Close later puts INVALID_SOCKET into the listener, while this copy keeps naming
    // the handle accept waits on. Closing that handle makes accept fail, which ends the loop.
    const win::SOCKET listening = listener->socket.load();
    const NotifyTarget target = listener->target;
    for (;;) {
        win::sockaddr_in peer{};
        int length = sizeof peer;
        win::SOCKET accepted = win::accept(listening, reinterpret_cast<win::sockaddr*>(&peer), &length);
        if (accepted == win::INVALID_SOCKET) {
            std::u16string text = win::Format(u"0x%08X", win::GetLastError());
            target.AcceptNotify(listener.get(), win::INVALID_SOCKET, text.c_str());
            return 0;
        }
        std::u16string text = win::DecodeBytes(win::CP_ACP, win::inet_ntoa(peer.sin_addr));
        // Cleared before each report: when the window is gone or the listener is unregistered, the
        // report returns without touching the flag, and the socket is still this thread's to
        // close.
        listener->settled.store(false);
        bool stop = target.AcceptNotify(listener.get(), accepted, text.c_str());
        if (!listener->settled.load())
            win::closesocket(accepted);
        if (stop)
            return 0;
    }
}

} // namespace

int SocketAccepter::Listener::OnNotify(std::intptr_t socket, std::intptr_t text)
{
    if (!owner)
        return 1;
    return owner->OnAcceptNotify(*this, static_cast<win::SOCKET>(socket), reinterpret_cast<const char16_t*>(text));
}

SocketAccepter::~SocketAccepter()
{
    TRACE(u"SocketAccepter(0x%08X)::~SocketAccepter()", this);
    // Unregistering comes first, so that reports still on their way are dropped by the window and
    // do not reach an accepter under destruction.
    if (listener_ && notifier_)
        notifier_->Unregister(listener_.get());
    if (IsListening())
        Close();
    if (listener_)
        listener_->owner = nullptr;
}

void SocketAccepter::SetNotify(SocketNotify* notifier)
{
    if (notifier_ && listener_)
        notifier_->Unregister(listener_.get());
    notifier_ = notifier;
    if (notifier_ && listener_) {
        listener_->target = notifier_->Target();
        notifier_->Register(listener_.get());
    }
}

void SocketAccepter::Replace(std::shared_ptr<Listener> listener)
{
    if (listener_) {
        if (notifier_)
            notifier_->Unregister(listener_.get());
        listener_->owner = nullptr;
    }
    listener_ = std::move(listener);
    listener_->owner = this;
    if (notifier_) {
        listener_->target = notifier_->Target();
        notifier_->Register(listener_.get());
    }
}

win::HRESULT SocketAccepter::Listen(std::uint16_t port)
{
    TRACE(u"SocketAccepter(0x%08X)::Listen(%u)", this, port);
    win::SOCKET socket = win::socket(win::AF_INET, win::SOCK_STREAM, 0);
    if (socket == win::INVALID_SOCKET)
        return win::HRESULT_FROM_WIN32(static_cast<long>(win::WSAGetLastError()));
    win::sockaddr_in local{};
    local.sin_family = win::AF_INET;
    local.sin_port = win::htons(port);
    local.sin_addr.s_addr = win::INADDR_ANY;
    if (win::bind(socket, reinterpret_cast<const win::sockaddr*>(&local), sizeof local) != 0 ||
        win::listen(socket, 1) != 0) {
        // The error is read before closesocket, which may overwrite it.
        win::HRESULT result = win::HRESULT_FROM_WIN32(static_cast<long>(win::WSAGetLastError()));
        win::closesocket(socket);
        return result;
    }
    auto listener = std::make_shared<Listener>();
    listener->socket.store(socket);
    // Only a socket that already listens is installed, so a failed Listen leaves the former
    // listener in place.
    Replace(std::move(listener));
    return win::S_OK;
}

win::HRESULT SocketAccepter::Accept()
{
    TRACE(u"SocketAccepter(0x%08X)::Accept()", this);
    if (!listener_)
        return win::E_UNEXPECTED;
    // The thread gets its own heap copy of the shared pointer. It is released to the thread only
    // once that exists; if CreateThread fails, it is freed here.
    auto reference = std::make_unique<ListenerPtr>(listener_);
    win::HANDLE thread = win::CreateThread(nullptr, 0, AcceptThreadProc, reference.get(), 0, nullptr);
    if (!thread)
        return win::HRESULT_FROM_WIN32(static_cast<long>(win::GetLastError()));
    reference.release();
    win::CloseHandle(thread);
    return win::S_OK;
}

win::HRESULT SocketAccepter::Close()
{
    TRACE(u"SocketAccepter(0x%08X)::Close()", this);
    if (listener_) {
        win::SOCKET socket = listener_->socket.exchange(win::INVALID_SOCKET);
        win::closesocket(socket);
    }
    return win::S_OK;
}

bool SocketAccepter::IsListening() const
{
    return listener_ && listener_->socket.load() != win::INVALID_SOCKET;
}

int SocketAccepter::OnAcceptNotify(Listener& listener, win::SOCKET socket, const char16_t* text)
{
    TRACE(u"SocketAccepter(0x%08X)::OnAcceptNotify(\"%s\")", this, text);
    // A connection accepted after Close is not handed on; it is closed rather than leaked.
    if (&listener != listener_.get() || !IsListening() || !sink_) {
        if (socket != win::INVALID_SOCKET)
            win::closesocket(socket);
        listener.settled.store(true);
        return 1;
    }
    if (socket == win::INVALID_SOCKET)
        return sink_->OnAccept(win::E_FAIL, nullptr, text);
    auto* transport = new SocketTransport;
    // The notifier is set before the socket, so that the new connection is registered as it is
    // created. Receiving does not start here; that takes RunRecvNotifyThread.
    transport->SetNotify(notifier_);
    transport->SetSocket(socket);
    // Set before the sink is called: from here on the transport holds the socket, and the accept
    // thread must not close it.
    listener.settled.store(true);
    return sink_->OnAccept(win::S_OK, transport, text);
}

} // namespace quillon
