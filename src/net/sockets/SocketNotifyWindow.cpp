/*
 * Carries reports from worker threads to the thread that owns the window and brings the answers
 * back. NotifyTarget packs a report into a NotificationRecord and sends it as a message;
 * WindowProc unpacks it and Deliver calls the sink, whose answer becomes the message result and so
 * the worker's bool. Sinks are reached only between Register and Unregister. Their list has no
 * lock, so it must be touched on the window's thread alone.
 */
#include "src/net/sockets/SocketNotifyWindow.h"

#include "platform/base/Trace.h"

#include <algorithm>

namespace quillon {

SocketNotify* g_socketNotify = nullptr;

bool NotifyTarget::Send(win::UINT message, SocketNotifySink* sink, std::intptr_t value1, std::intptr_t value2) const
{
    // The record may live on this stack because SendMessage returns only after the window
    // procedure has finished. The same holds for the buffer or text its values point to.
    NotificationRecord record{sink, value1, value2};
    return win::SendMessage(hwnd_, message, 0, reinterpret_cast<win::LPARAM>(&record)) != 0;
}

bool NotifyTarget::RecvNotify(SocketNotifySink* sink, std::intptr_t length, std::intptr_t dataOrError) const
{
    return Send(WM_SOCKET_RECV, sink, length, dataOrError);
}

bool NotifyTarget::ConnectNotify(SocketNotifySink* sink, win::HRESULT code, const char16_t* text) const
{
    return Send(WM_SOCKET_CONNECT, sink, code, reinterpret_cast<std::intptr_t>(text));
}

bool NotifyTarget::AcceptNotify(SocketNotifySink* sink, win::SOCKET socket, const char16_t* text) const
{
    return Send(WM_SOCKET_ACCEPT, sink, static_cast<std::intptr_t>(socket), reinterpret_cast<std::intptr_t>(text));
}

SocketNotifyWindow::~SocketNotifyWindow()
{
    if (g_socketNotify == this)
        g_socketNotify = nullptr;
}

win::HRESULT SocketNotifyWindow::Create()
{
    TRACE(u"SocketNotifyWindow(0x%08X)::Create()", this);
    return Window::Create(nullptr, u"Boo.", win::WS_POPUP, 0, 0, 0, 0, 0);
}

void SocketNotifyWindow::Register(SocketNotifySink* sink) { sinks_.push_back(sink); }

// Removes one entry. An unknown sink is ignored, so callers need not check first; a sink
// registered twice would stay reachable until its second Unregister.
void SocketNotifyWindow::Unregister(SocketNotifySink* sink)
{
    auto found = std::find(sinks_.begin(), sinks_.end(), sink);
    if (found != sinks_.end())
        sinks_.erase(found);
}

bool SocketNotifyWindow::IsRegistered(const SocketNotifySink* sink) const
{
    return std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end();
}

bool SocketNotifyWindow::RecvNotify(SocketNotifySink* sink, std::intptr_t length, std::intptr_t dataOrError)
{
    return Target().RecvNotify(sink, length, dataOrError);
}

bool SocketNotifyWindow::ConnectNotify(SocketNotifySink* sink, win::HRESULT code, const char16_t* text)
{
    return Target().ConnectNotify(sink, code, text);
}

bool SocketNotifyWindow::AcceptNotify(SocketNotifySink* sink, win::SOCKET socket, const char16_t* text)
{
    return Target().AcceptNotify(sink, socket, text);
}

win::LRESULT SocketNotifyWindow::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case WM_SOCKET_RECV:
    case WM_SOCKET_CONNECT:
    case WM_SOCKET_ACCEPT:
        return Deliver(message, *reinterpret_cast<const NotificationRecord*>(lParam));
    case win::WM_DESTROY:
        OnDestroy();
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

win::LRESULT SocketNotifyWindow::Deliver(win::UINT message, const NotificationRecord& record)
{
    // A report for an object that unregistered (it was closed or destroyed) is dropped here.
    if (!IsRegistered(record.target))
        return 0;
    // Connect and accept reports share OnNotify, so a sink has to know by its own kind whether
    // value1 is a result code or a socket.
    if (message == WM_SOCKET_RECV)
        return record.target->OnRecvNotify(record.value1, record.value2);
    return record.target->OnNotify(record.value1, record.value2);
}

} // namespace quillon
