// How fast the connection comes up and comes back. The time from Connect to the server's welcome on
// loopback: against a private ngircd (plain), and against a welcome server of this tool's own, in
// plain and inside TLS (the certificate verified against a test CA file, or pinned by its
// fingerprint, which needs no CA file) taking turns, so that they differ only by TLS; the first TLS
// connection of the process, which loads OpenSSL, is given on its own. With --inspircd, the same
// against a private InspIRCd's plaintext and TLS (GnuTLS) listeners; its welcome comes about a
// second after the registration lines, so only the difference between the two tells. Then, with the
// ngircd stopped and started again 1 s later, the time from its listening again to the client's new
// welcome. The window manager runs in real time, so the back-off's timers fire as they would in the
// program.
//   reconnect_bench [connects, default 20] [restarts, default 5] [--inspircd] [--poll]

#include "src/connection/FloodControl.h"
#include "src/connection/ServerConnection.h"
#include "src/irc/Reader.h"
#include "src/irc/Session.h"
#include "src/irc/Writer.h"
#include "src/net/sockets/SocketNotify.h"
#include "src/net/sockets/SocketNotifyWindow.h"
#include "src/ui/window/Window.h"

#include "tests/support/InspircdServer.h"
#include "tests/support/IrcServer.h"
#include "tests/support/TestCertificates.h"

#include "platform/base/Utf16.h"
#include "platform/net/Winsock.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The host's socket headers: after the program's, which must not see them.
#include "bench/LoopbackListener.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

// Runs the loop as the program does, asleep in GetMessage until something comes, so a reply is
// handled as soon as it arrives; a thread timer wakes it now and then to see the deadline. (What the
// socket threads send is handled inside GetMessage, which returns only for posted messages: whoever
// makes `done` true posts one.)
// With --poll, the loop the earlier figures came from instead: PeekMessage, and 200 us asleep
// whenever nothing waits, which every hop between the threads pays.
bool g_poll = false;

bool Poll(const std::function<bool()>& done, Clock::time_point deadline)
{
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

bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    if (g_poll)
        return Poll(done, deadline);
    win::UINT_PTR timer = win::SetTimer(nullptr, 0, 10, nullptr);
    bool reached = true;
    while (!done()) {
        win::MSG message;
        if (Clock::now() > deadline || win::GetMessage(&message, nullptr, 0, 0) <= 0) {
            reached = false;
            break;
        }
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    win::KillTimer(nullptr, timer);
    return reached;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf("%-52s n=%zu  min %.2f ms  median %.2f ms  max %.2f ms\n", what, values.size(), values.front(),
                values[values.size() / 2], values.back());
}

// Welcomes one client after another as a server with a capability to offer would (CAP LS 302, REQ
// and ACK, CAP END, NICK and USER, then 001), in plain or inside TLS, on a thread of its own.
class WelcomeServer {
public:
    explicit WelcomeServer(bench::ServerTls* tls) : socket_(0, tls)
    {
        thread_ = std::thread([this] { Serve(); });
    }
    ~WelcomeServer()
    {
        stop_ = true;
        socket_.StopAccepting();
        thread_.join();
    }
    std::uint16_t Port() const { return socket_.Port(); }
    // What the last TLS client negotiated ("TLSv1.3 TLS_AES_256_GCM_SHA384 X25519").
    std::string Description() const
    {
        std::lock_guard lock(mutex_);
        return description_;
    }

private:
    void Serve()
    {
        while (!stop_) {
            if (!socket_.Accept())
                continue;
            if (const bench::ServerTlsSession* session = socket_.Session()) {
                std::lock_guard lock(mutex_);
                description_ = session->Description();
            }
            Welcome();
        }
    }
    void Welcome()
    {
        bool nick = false, user = false, negotiating = false, welcomed = false;
        std::string line;
        while (socket_.ReadLine(line)) {
            if (line.starts_with("CAP LS")) {
                negotiating = true;
                socket_.SendAll(":bench.server CAP * LS :multi-prefix\r\n");
            } else if (line.starts_with("CAP REQ :")) {
                socket_.SendAll(":bench.server CAP * ACK :" + line.substr(9) + "\r\n");
            } else if (line == "CAP END") {
                negotiating = false;
            } else if (line.starts_with("NICK ")) {
                nick = true;
            } else if (line.starts_with("USER ")) {
                user = true;
            } else if (line.starts_with("QUIT")) {
                socket_.SendAll("ERROR :Closing link\r\n");
                return;
            }
            if (nick && user && !negotiating && !welcomed) {
                welcomed = true;
                socket_.SendAll(":bench.server 001 bench :Welcome to the bench\r\n");
            }
        }
    }

    bench::LoopbackListener socket_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string description_;
    std::thread thread_;
};

// One client connection as the program wires it, without windows. It notes the moment of each
// welcome as the connection reports it.
class Client final : public ConnectionObserver {
public:
    explicit Client(SocketNotify& notifier) : connection_(session_, reader_, notifier, flood_)
    {
        connection_.SetObserver(this);
        writer_.SetTransport(&flood_);
        reader_.SetNotifySink(&session_);
        session_.SetWriter(&writer_);
        session_.AddSink(&connection_);
    }
    ~Client()
    {
        connection_.Drop();
        session_.RemoveSink(&connection_);
    }
    ServerConnection& Connection() { return connection_; }
    bool Registered() const { return connection_.State() == ConnectionState::Registered; }
    Clock::time_point RegisteredAt() const { return registeredAt_; }
    // Connect to the welcome in ms; a negative figure when no welcome came within 10 s.
    double TimeConnect(const ServerTarget& target)
    {
        auto start = Clock::now();
        connection_.Connect(target, ConnectionOptions{});
        if (!Pump([this] { return Registered(); }, std::chrono::seconds(10)))
            return -1;
        connection_.Disconnect(u"");
        return Ms(registeredAt_ - start);
    }

    void OnConnectionStateChanged(ConnectionState state) override
    {
        if (state != ConnectionState::Registered)
            return;
        registeredAt_ = Clock::now();
        win::PostMessage(nullptr, win::WM_NULL, 0, 0);
    }

private:
    Session session_;
    Reader reader_;
    Writer writer_;
    FloodControl flood_;
    ServerConnection connection_;
    Clock::time_point registeredAt_;
};

ServerTarget Target(std::uint16_t port, int i)
{
    ServerTarget target;
    target.host = u"127.0.0.1";
    target.port = port;
    // A nick of its own each time: a server may not have seen the last one quit yet.
    target.nick = u"bench" + win::Utf8ToUtf16(std::to_string(i));
    target.userName = u"bench";
    target.realName = u"Quillon bench";
    return target;
}

// A real server's TLS (InspIRCd's, over GnuTLS) against its own plaintext listener, taking turns.
int MeasureInspircd(SocketNotify& notifier, const testing::TestCertificates& certificates, int connects)
{
    testing::InspircdOptions options;
    options.certFile = certificates.ServerCert();
    options.keyFile = certificates.ServerKey();
    options.services = false;
    testing::InspircdServer inspircd(options);
    if (!inspircd.Error().empty()) {
        std::fprintf(stderr, "InspIRCd did not start, its rows are left out: %s\n", inspircd.Error().c_str());
        return 0;
    }
    Client client(notifier);
    std::vector<double> plainTimes, tlsTimes;
    for (int i = 0; i < connects; ++i) {
        double plainMs = client.TimeConnect(Target(inspircd.PlainPort(), i));
        ServerTarget target = Target(inspircd.TlsPort(), i);
        target.tls = true;
        target.tlsSettings.caFile = win::Utf8ToUtf16(certificates.CaFile());
        double tlsMs = client.TimeConnect(target);
        if (plainMs < 0 || tlsMs < 0) {
            std::fprintf(stderr, "no welcome from InspIRCd (plain %.1f, TLS %.1f)\n", plainMs, tlsMs);
            return 1;
        }
        plainTimes.push_back(plainMs);
        tlsTimes.push_back(tlsMs);
    }
    Report("Connect to 001, InspIRCd, plain", plainTimes);
    Report("Connect to 001, InspIRCd, TLS (CA file)", tlsTimes);
    std::printf("InspIRCd TLS / plain (medians): %.2f\n", Median(tlsTimes) / Median(plainTimes));
    return 0;
}

int MeasureConnects(SocketNotify& notifier, testing::IrcServer& ngircd, int connects, bool inspircd)
{
    const std::filesystem::path directory = std::filesystem::temp_directory_path() / "quillon-reconnect-bench";
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    testing::TestCertificates certificates(directory.string());
    if (!certificates.Error().empty()) {
        std::fprintf(stderr, "no test certificates: %s\n", certificates.Error().c_str());
        return 1;
    }
    bench::ServerTls serverTls(certificates.ServerCert(), certificates.ServerKey());
    if (!serverTls.Error().empty()) {
        std::fprintf(stderr, "%s\n", serverTls.Error().c_str());
        return 1;
    }
    WelcomeServer plainServer(nullptr);
    WelcomeServer tlsServer(&serverTls);
    auto tlsTarget = [&](int i) {
        ServerTarget target = Target(tlsServer.Port(), i);
        target.tls = true;
        target.tlsSettings.caFile = win::Utf8ToUtf16(certificates.CaFile());
        return target;
    };
    // A pinned certificate is checked without a CA file: the context shared by every connection
    // that uses the system's store serves it.
    auto pinnedTarget = [&](int i) {
        ServerTarget target = Target(tlsServer.Port(), i);
        target.tls = true;
        target.tlsSettings.pinnedFingerprints = {testing::TestCertificates::Fingerprint(certificates.ServerCert())};
        return target;
    };

    Client client(notifier);
    double first = client.TimeConnect(tlsTarget(0));
    if (first < 0) {
        std::fprintf(stderr, "no welcome over TLS\n");
        return 1;
    }
    std::vector<double> ngircdTimes, plainTimes, tlsTimes, pinnedTimes;
    for (int i = 0; i < connects; ++i) {
        double ngircdMs = client.TimeConnect(Target(ngircd.Port(), i));
        double plainMs = client.TimeConnect(Target(plainServer.Port(), i));
        double tlsMs = client.TimeConnect(tlsTarget(i));
        double pinnedMs = client.TimeConnect(pinnedTarget(i));
        if (ngircdMs < 0 || plainMs < 0 || tlsMs < 0 || pinnedMs < 0) {
            std::fprintf(stderr, "no welcome after Connect (ngircd %.1f, plain %.1f, TLS %.1f, pinned %.1f)\n",
                         ngircdMs, plainMs, tlsMs, pinnedMs);
            return 1;
        }
        ngircdTimes.push_back(ngircdMs);
        plainTimes.push_back(plainMs);
        tlsTimes.push_back(tlsMs);
        pinnedTimes.push_back(pinnedMs);
    }
    Report("Connect to 001, ngircd (CAP LS 302 first)", ngircdTimes);
    Report("Connect to 001, welcome server, plain", plainTimes);
    Report("Connect to 001, welcome server, TLS (CA file)", tlsTimes);
    Report("Connect to 001, welcome server, TLS (pinned)", pinnedTimes);
    std::printf("%-52s %.2f ms\n", "Connect to 001, TLS, first (loads OpenSSL)", first);
    std::printf("TLS / plain (medians): %.2f with the CA file, %.2f pinned (%s)\n", Median(tlsTimes) / Median(plainTimes),
                Median(pinnedTimes) / Median(plainTimes), tlsServer.Description().c_str());
    int result = inspircd ? MeasureInspircd(notifier, certificates, connects) : 0;
    std::filesystem::remove_all(directory);
    return result;
}

int MeasureRestarts(SocketNotify& notifier, testing::IrcServer& server, int restarts)
{
    Client client(notifier);
    client.Connection().Connect(Target(server.Port(), 1000), ConnectionOptions{});
    Pump([&] { return client.Registered(); }, std::chrono::seconds(10));
    std::vector<double> backTimes;
    for (int i = 0; i < restarts; ++i) {
        server.Stop();
        Pump([] { return false; }, std::chrono::seconds(1));
        if (!server.Start()) {
            std::fprintf(stderr, "%s\n", server.Error().c_str());
            return 1;
        }
        auto listening = Clock::now();
        if (!Pump([&] { return client.Registered(); }, std::chrono::seconds(30))) {
            std::fprintf(stderr, "not registered again after the restart\n");
            return 1;
        }
        backTimes.push_back(Ms(client.RegisteredAt() - listening));
    }
    if (!backTimes.empty())
        Report("Server listening again to the client's new 001", backTimes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int connects = 20;
    int restarts = 5;
    bool inspircd = false;
    for (int i = 1, position = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--inspircd")
            inspircd = true;
        else if (std::string(argv[i]) == "--poll")
            g_poll = true;
        else if (position++ == 0)
            connects = std::atoi(argv[i]);
        else
            restarts = std::atoi(argv[i]);
    }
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
    int result = MeasureConnects(notifier, server, connects, inspircd);
    if (result == 0)
        result = MeasureRestarts(notifier, server, restarts);
    g_socketNotify = nullptr;
    win::DestroyWindow(notifier.GetHwnd());
    win::WSACleanup();
    Window::UnRegisterClass(SocketNotifyWindow::ClassName);
    return result;
}
