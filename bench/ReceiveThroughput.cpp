// Lines per second from a loopback server through the receive thread, the notification window,
// the line reader, the parser and the session to a sink that does nothing.
//   receive_throughput [lines, default 200000] [rounds, default 5]

#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/net/sockets/SocketNotifyWindow.h"
#include "src/net/sockets/SocketTransport.h"
#include "src/settings/Options.h"

#include "platform/user/Window.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Measures the whole receive path against a real socket. Each round starts line_server as a child
// process, connects a new SocketTransport to it and runs the message loop on the main thread,
// while events pass from Reader through Session to CountingSink. The disconnect event ends the
// loop, and a round counts only if as many incoming events arrived as lines were asked for. The
// rates are sorted at the end to give median, minimum and maximum.
extern char** environ;

namespace {

using namespace quillon;

class CountingSink : public EventSink {
public:
    void OnEvent(NetworkEvent& event) override
    {
        if (event.fIncoming)
            ++lines;
        else if (event.idEvent == StatusDisconnected) {
            // Sent messages are handled inside GetMessage without returning: end the loop by a post.
            win::PostQuitMessage(0);
        }
    }
    long lines = 0;
};

// The port in the address is left at zero, which makes bind pick a free one; getsockname then
// reads back the choice.
unsigned short FreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

double RunRound(const std::string& serverPath, long lines)
{
    unsigned short port = FreePort();
    std::string portText = std::to_string(port);
    std::string linesText = std::to_string(lines);
    char* arguments[] = {const_cast<char*>(serverPath.c_str()), portText.data(), linesText.data(), nullptr};
    // The server says "listening" on its standard output once it takes connections.
    int ready[2];
    if (::pipe(ready) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which is how its "listening"
    // line gets here.
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    pid_t server = -1;
    if (posix_spawn(&server, serverPath.c_str(), &actions, nullptr, arguments, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", serverPath.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char word[16] = {};
    // The parent's write end is closed by now, so a server that exits without a word gives end of
    // file here instead of blocking the read for good.
    if (::read(ready[0], word, sizeof word - 1) <= 0) {
        std::fprintf(stderr, "the line server did not start\n");
        std::exit(1);
    }
    ::close(ready[0]);

    // These are made anew each round, so nothing is carried over from the last connection; the
    // server too accepts just one client.
    SocketNotifyWindow notifier;
    notifier.Create();
    SocketTransport transport;
    Reader reader;
    Session session;
    CountingSink sink;
    transport.SetReader(&reader);
    transport.SetNotify(&notifier);
    reader.SetNotifySink(&session);
    session.AddSink(&sink);

    // The clock starts before Connect, so setting up the connection is part of the measured time.
    auto start = std::chrono::steady_clock::now();
    transport.Connect(u"127.0.0.1", port);
    win::MSG message;
    while (win::GetMessage(&message, nullptr, 0, 0) > 0) {
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The clock has already been read, so waiting for the server is not timed. After sending
    // everything the server stays until this end closes, so the connection must be closed by now,
    // not first when transport is destroyed.
    int status = 0;
    ::waitpid(server, &status, 0);
    if (sink.lines != lines) {
        std::fprintf(stderr, "received %ld of %ld lines\n", sink.lines, lines);
        std::exit(1);
    }
    return lines / elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    long lines = argc > 1 ? std::atol(argv[1]) : 200000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::string self = argv[0];
    // Takes the server from this program's own directory: "out/receive_throughput" gives
    // "out/line_server". Without a slash, rfind returns npos, adding one wraps to 0, and the path
    // is plain "line_server".
    std::string serverPath = self.substr(0, self.rfind('/') + 1) + "line_server";

    g_options.ApplyDefaults();
    Window::RegisterClass(SocketNotifyWindow::ClassName);
    win::WSADATA data;
    win::WSAStartup(0x0101, &data);

    std::vector<double> rates;
    for (int i = 0; i < rounds; ++i)
        rates.push_back(RunRound(serverPath, lines));
    std::sort(rates.begin(), rates.end());
    // With five rounds the median is the third rate; with an even number it is the upper of the
    // two middle ones.
    std::printf("received lines per second over %d rounds of %ld lines: median %.0f, min %.0f, max %.0f\n", rounds,
                lines, rates[rates.size() / 2], rates.front(), rates.back());
    win::WSACleanup();
    return 0;
}
