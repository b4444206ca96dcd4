#pragma once
// The bridge from worker threads to the user-interface thread: a worker's report becomes a window
// message sent synchronously to the notification window, whose procedure calls the registered
// socket object there and hands its answer back to the worker.

#include "src/net/sockets/SocketNotifySink.h"

#include "platform/net/Winsock.h"
#include "platform/user/Window.h"

#include <cstdint>

namespace quillon {

constexpr win::UINT WM_SOCKET_RECV = win::WM_USER + 1;
constexpr win::UINT WM_SOCKET_CONNECT = win::WM_USER + 2;
constexpr win::UINT WM_SOCKET_ACCEPT = win::WM_USER + 3;

// Built on the worker's stack for each report and passed by address in lParam.
struct NotificationRecord {
    SocketNotifySink* target;
    std::intptr_t value1;
    std::intptr_t value2;
};

// What a worker thread keeps of the notifier: only the window handle. Handles are never reused, so
// a report sent after the window is gone is answered with 0 at once instead of reaching freed memory.
class NotifyTarget {
public:
    NotifyTarget() = default;
    explicit NotifyTarget(win::HWND hwnd) : hwnd_(hwnd) {}

    bool RecvNotify(SocketNotifySink* sink, std::intptr_t length, std::intptr_t dataOrError) const;
    bool ConnectNotify(SocketNotifySink* sink, win::HRESULT code, const char16_t* text) const;
    bool AcceptNotify(SocketNotifySink* sink, win::SOCKET socket, const char16_t* text) const;
    // The notification window, for a socket object's timers on the user-interface thread.
    win::HWND Window() const { return hwnd_; }

private:
    bool Send(win::UINT message, SocketNotifySink* sink, std::intptr_t value1, std::intptr_t value2) const;

    win::HWND hwnd_ = nullptr;
};

class SocketNotify {
public:
    // User-interface thread only.
    virtual void Register(SocketNotifySink* sink) = 0;
    virtual void Unregister(SocketNotifySink* sink) = 0;
    // Any thread; each blocks until the user-interface thread answered.
    virtual bool RecvNotify(SocketNotifySink* sink, std::intptr_t length, std::intptr_t dataOrError) = 0;
    virtual bool ConnectNotify(SocketNotifySink* sink, win::HRESULT code, const char16_t* text) = 0;
    virtual bool AcceptNotify(SocketNotifySink* sink, win::SOCKET socket, const char16_t* text) = 0;
    // What worker threads take with them instead of a pointer to this object.
    virtual NotifyTarget Target() const = 0;

protected:
    ~SocketNotify() = default;
};

// The one notifier of the program, from which DCC sessions take it.
extern SocketNotify* g_socketNotify;

} // namespace quillon
