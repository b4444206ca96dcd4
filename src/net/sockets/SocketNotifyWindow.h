#pragma once
// The hidden window that carries worker-thread reports to the user-interface thread.

#include "src/net/sockets/SocketNotify.h"
#include "src/ui/window/Window.h"

#include <vector>

namespace quillon {

class SocketNotifyWindow : public Window, public SocketNotify {
public:
    static constexpr const char16_t* ClassName = u"QuillonSocketNotifyWnd";

    SocketNotifyWindow() = default;
    ~SocketNotifyWindow() override;

    // The base's Create with a full set of arguments stays callable beside this one.
    using Window::Create;
    win::HRESULT Create();

    void Register(SocketNotifySink* sink) override;
    void Unregister(SocketNotifySink* sink) override;
    bool RecvNotify(SocketNotifySink* sink, std::intptr_t length, std::intptr_t dataOrError) override;
    bool ConnectNotify(SocketNotifySink* sink, win::HRESULT code, const char16_t* text) override;
    bool AcceptNotify(SocketNotifySink* sink, win::SOCKET socket, const char16_t* text) override;
    NotifyTarget Target() const override { return NotifyTarget(hwnd); }

    bool IsRegistered(const SocketNotifySink* sink) const;

protected:
    const char16_t* GetWindowClassName() override { return ClassName; }
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    win::LRESULT Deliver(win::UINT message, const NotificationRecord& record);

    // Plain pointers, not owned: transports and accepters unregister their connection or listener
    // before letting go of it.
    std::vector<SocketNotifySink*> sinks_;
};

} // namespace quillon
