// How fast the connection comes back: the time from Connect to the server's welcome on loopback,
// and, with the server stopped and started again 1 s later, the time from its listening again to
// the client's new welcome. A private ngircd is the server; the window manager runs in real time,
// so the back-off's timers fire as they would in the program.

#include "src/connection/FloodControl.h"
#include "src/connection/ServerConnection.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/irc/Writer.h"
#include "src/net/sockets/SocketNotify.h"
#include "src/net/sockets/SocketNotifyWindow.h"
#include "src/net/sockets/SocketTransport.h"
#include "src/ui/window/Window.h"

#include "tests/support/IrcServer.h"

#include "platform/base/Utf16.h"
#include "platform/net/Winsock.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        win::MSG message;
        bool any = false;
        while (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
            any = true;
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
        }
        if (!any)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-48s n=%zu  min %.1f ms  median %.1f ms  max %.1f ms\n", what, values.size(), values.front(),
                values[values.size() / 2], values.back());
}

} // namespace

int main(int argc, char** argv)
{
    int connects = argc > 1 ? std::atoi(argv[1]) : 20;
    int restarts = argc > 2 ? std::atoi(argv[2]) : 5;
    testing::IrcServer server;
    if (!server.Error().empty()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 1;
    }
    Window::RegisterClass(SocketNotifyWindow::ClassName);
    win::WSADATA data;
    win::WSAStartup(0x0101, &data);
    SocketNotifyWindow notifier;
    if (win::FAILED(notifier.Create()))
        return 1;
    g_socketNotify = &notifier;
    int result = 0;
    {
        Session session;
        Reader reader;
        Writer writer;
        FloodControl flood;
        ServerConnection connection(session, reader, notifier, flood);
        writer.SetTransport(&flood);
        reader.SetNotifySink(&session);
        session.SetWriter(&writer);
        session.AddSink(&connection);
        ServerTarget target;
        target.host = u"127.0.0.1";
        target.port = server.Port();
        target.nick = u"bench";
        target.userName = u"bench";
        target.realName = u"Quillon bench";
        auto registered = [&] { return connection.State() == ConnectionState::Registered; };

        std::vector<double> connectTimes;
        for (int i = 0; i < connects && result == 0; ++i) {
            // A nick of its own each time: the server may not have seen the last one quit yet.
            target.nick = u"bench" + win::Utf8ToUtf16(std::to_string(i));
            auto start = Clock::now();
            connection.Connect(target, ConnectionOptions{});
            if (!Pump(registered, std::chrono::seconds(10))) {
                std::fprintf(stderr, "no welcome after Connect\n");
                result = 1;
                break;
            }
            connectTimes.push_back(Ms(Clock::now() - start));
            connection.Disconnect(u"");
        }
        if (result == 0)
            Report("Connect to 001 on loopback (CAP LS 302 first)", connectTimes);

        std::vector<double> backTimes;
        if (result == 0) {
            connection.Connect(target, ConnectionOptions{});
            Pump(registered, std::chrono::seconds(10));
        }
        for (int i = 0; i < restarts && result == 0; ++i) {
            server.Stop();
            Pump([] { return false; }, std::chrono::seconds(1));
            if (!server.Start()) {
                std::fprintf(stderr, "%s\n", server.Error().c_str());
                result = 1;
                break;
            }
            auto listening = Clock::now();
            if (!Pump(registered, std::chrono::seconds(30))) {
                std::fprintf(stderr, "not registered again after the restart\n");
                result = 1;
                break;
            }
            backTimes.push_back(Ms(Clock::now() - listening));
        }
        if (result == 0)
            Report("Server listening again to the client's new 001", backTimes);
        connection.Drop();
        session.RemoveSink(&connection);
    }
    g_socketNotify = nullptr;
    win::DestroyWindow(notifier.GetHwnd());
    win::WSACleanup();
    Window::UnRegisterClass(SocketNotifyWindow::ClassName);
    return result;
}
