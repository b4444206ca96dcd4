// The real client (its application, main window, channel window and view on the headless screen)
// against a loopback server that welcomes it, lets it join #bench, then sends a flood of channel
// messages from varied nicknames (40 to 200 characters) and a PING; the time runs from the first
// line of the flood until the client's PONG. Also the time from the client's start until its
// registration lines reach the server, and until the JOIN it sends on the welcome. Every round is
// run twice, in plain and inside TLS (the certificate verified against a test CA), taking turns, so
// both figures come from the same run.
//   client_flood [lines, default 100000] [rounds, default 5] [--only plain|tls]
// (--only runs one kind, for a profiler.)
// With --serve it is only the server, on a given loopback port, for the real program in its own
// window (bench/program_memory.sh, bench/tls_memory.sh): it floods as soon as the client joined,
// prints "flooded" when the PONG came back, and stays connected until the client leaves. With --tls
// it makes a test CA and its certificates in DIR, prints "ca <file>" and "fingerprint <hex>" (the
// server certificate's) and speaks TLS.
//   client_flood --serve <port> [lines] [--tls DIR]

#include "src/app/Application.h"
#include "src/settings/Options.h"
#include "src/ui/ChannelWindow.h"

#include "tests/support/TestCertificates.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/base/Utf16.h"
#include "platform/user/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The host's socket headers: after the program's, which must not see them.
#include "bench/LoopbackListener.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

// The generator has a fixed seed and its raw output is used without a distribution, so a given
// count yields the same lines in each run and results can be compared.
std::vector<std::string> FloodLines(long count)
{
    static const char* const words[] = {"the", "build", "handheld", "works", "text", "view", "now", "and",
                                        "wrapping", "is", "right", "anyone", "tried", "yes", "channel", "server",
                                        "\x02" "bold\x02", "\x03" "4red\x03", "ok", "faster"};
    std::mt19937 random(11);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        // random() % 161 lies between 0 and 160, which gives lengths from 40 to 200.
        std::size_t length = 40 + random() % 161;
        std::string text;
        while (text.size() < length) {
            // 20 is the number of entries in `words`; change both together.
            text += words[random() % 20];
            text += ' ';
        }
        // The words overshoot the wanted length, so the last one may be cut, possibly between a
        // formatting code and its end.
        text.resize(length);
        std::string nick = "nick" + std::to_string(i % 97);
        lines.push_back(":" + nick + "!user@host" + std::to_string(i % 13) + ".example.org PRIVMSG #bench :" + text +
                        "\r\n");
    }
    return lines;
}

// The server's side, on a thread of its own.
class FloodServer {
public:
    FloodServer(const std::vector<std::string>& flood, unsigned short port = 0, bench::ServerTls* tls = nullptr)
        : flood_(flood), socket_(port, tls)
    {
        thread_ = std::thread([this] { Serve(); });
    }
    ~FloodServer()
    {
        if (thread_.joinable())
            thread_.join();
    }
    unsigned short Port() const { return socket_.Port(); }

    std::atomic<bool> joined{false};
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    Clock::time_point registered;
    Clock::time_point joinAsked;
    Clock::time_point floodStart;
    Clock::time_point floodEnd;
    win::HWND wake = nullptr;

private:
    void Serve()
    {
        if (!socket_.Accept()) {
            failed = true;
            return;
        }
        if (!socket_.ReadUntil("NICK bench\r\n"))
            return;
        registered = Clock::now();
        socket_.SendAll(":srv 001 bench :Welcome\r\n");
        if (!socket_.ReadUntil("JOIN"))
            return;
        joinAsked = Clock::now();
        socket_.SendAll(":bench!b@h JOIN :#bench\r\n:srv 353 bench = #bench :bench @alice bob\r\n"
                ":srv 366 bench #bench :End\r\n");
        joined = true;
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Whole lines in large writes, as a busy server sends them.
        floodStart = Clock::now();
        std::string batch;
        for (const std::string& line : flood_) {
            batch += line;
            if (batch.size() > 60000) {
                socket_.SendAll(batch);
                batch.clear();
            }
        }
        batch += "PING :flood-done\r\n";
        socket_.SendAll(batch);
        socket_.ReadUntil("PONG");
        floodEnd = Clock::now();
        done = true;
        if (wake)
            win::PostMessage(wake, win::WM_NULL, 0, 0);
    }

public:
    // Blocks until the client closes the connection.
    void WaitForClientToLeave() { socket_.WaitForClientToLeave(); }

private:
    const std::vector<std::string>& flood_;
    bench::LoopbackListener socket_;
    std::thread thread_;
};

struct Round {
    int presents;
    double linesPerSecond;
    double registrationMs;
    double welcomeMs;
};

// The server's certificate and the CA the client checks it against; null for plain rounds.
struct TlsSide {
    bench::ServerTls& server;
    std::string caFile;
};

Round RunRound(const std::vector<std::string>& flood, bool shown, const TlsSide* tls)
{
    FloodServer server(flood, 0, tls ? &tls->server : nullptr);
    Clock::time_point start = Clock::now();
    Round round{};
    {
        Application application;
        StartConnection connection;
        connection.host = u"127.0.0.1";
        connection.port = server.Port();
        connection.nick = u"bench";
        connection.channels = {{u"#bench", {}, false}};
        if (tls) {
            connection.tls = true;
            connection.tlsSettings.caFile = win::Utf8ToUtf16(tls->caFile);
        }
        application.SetStartConnection(connection);
        if (win::FAILED(application.Init(nullptr))) {
            std::fprintf(stderr, "the client did not start\n");
            std::exit(1);
        }
        application.Start();
        server.wake = application.GetMainWindow().GetHwnd();
        MainWindow& main = application.GetMainWindow();
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!(server.joined && main.FindWindowByName(u"#bench")) && Clock::now() < deadline)
            win::headless::PumpUntilIdle(std::chrono::milliseconds(50));
        auto* channel = dynamic_cast<ChannelWindow*>(main.FindWindowByName(u"#bench"));
        if (!channel) {
            std::fprintf(stderr, "the client did not join%s\n", server.failed ? " (the TLS handshake failed)" : "");
            std::exit(1);
        }
        if (shown) {
            TabStrip& strip = main.GetTabStrip();
            strip.SetSelectedIndex(strip.FindTab(channel));
            strip.Select();
        }
        win::headless::PumpUntilIdle();
        int presentsBefore = win::headless::PresentCount();
        server.go = true;
        win::MSG message;
        while (!server.done && win::GetMessage(&message, nullptr, 0, 0) > 0) {
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
        }
        round.presents = win::headless::PresentCount() - presentsBefore;
        win::PostMessage(main.GetHwnd(), win::WM_CLOSE, 0, 0);
        win::headless::PumpUntilIdle();
        application.UnInit();
    }
    double seconds = std::chrono::duration<double>(server.floodEnd - server.floodStart).count();
    round.linesPerSecond = static_cast<double>(flood.size()) / seconds;
    round.registrationMs = std::chrono::duration<double, std::milli>(server.registered - start).count();
    round.welcomeMs = std::chrono::duration<double, std::milli>(server.joinAsked - start).count();
    return round;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* what, std::vector<double> values, const char* unit, int decimals = 0)
{
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.*f %s (min %.*f, max %.*f)\n", what, decimals, values[values.size() / 2], unit, decimals,
                values.front(), decimals, values.back());
}

// The test CA and the server's certificate it signs, made in `directory`; exits when they cannot be.
std::unique_ptr<bench::ServerTls> MakeServerTls(const std::string& directory, std::string& caFile,
                                                std::string* fingerprint = nullptr)
{
    testing::TestCertificates certificates(directory);
    if (!certificates.Error().empty()) {
        std::fprintf(stderr, "no test certificates: %s\n", certificates.Error().c_str());
        std::exit(1);
    }
    auto tls = std::make_unique<bench::ServerTls>(certificates.ServerCert(), certificates.ServerKey());
    if (!tls->Error().empty()) {
        std::fprintf(stderr, "%s\n", tls->Error().c_str());
        std::exit(1);
    }
    caFile = certificates.CaFile();
    if (fingerprint)
        *fingerprint = testing::TestCertificates::Fingerprint(certificates.ServerCert());
    return tls;
}

} // namespace

int Serve(unsigned short port, long lines, const std::string& tlsDirectory)
{
    const std::vector<std::string> flood = FloodLines(lines);
    std::unique_ptr<bench::ServerTls> tls;
    if (!tlsDirectory.empty()) {
        std::string caFile, fingerprint;
        tls = MakeServerTls(tlsDirectory, caFile, &fingerprint);
        std::printf("ca %s\nfingerprint %s\n", caFile.c_str(), fingerprint.c_str());
    }
    FloodServer server(flood, port, tls.get());
    std::printf("listening on %u\n", server.Port());
    std::fflush(stdout);
    server.go = true;
    while (!server.done && !server.failed)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (server.failed) {
        std::fprintf(stderr, "the client's TLS handshake failed\n");
        return 1;
    }
    double seconds = std::chrono::duration<double>(server.floodEnd - server.floodStart).count();
    std::printf("flooded: %ld lines in %.3f s\n", lines, seconds);
    std::fflush(stdout);
    server.WaitForClientToLeave();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--serve") {
        long lines = 100000;
        std::string tlsDirectory;
        for (int i = 3; i < argc; ++i) {
            if (std::string(argv[i]) == "--tls" && i + 1 < argc)
                tlsDirectory = argv[++i];
            else
                lines = std::atol(argv[i]);
        }
        return Serve(static_cast<unsigned short>(std::atoi(argv[2])), lines, tlsDirectory);
    }
    long lines = 100000;
    int rounds = 5;
    std::vector<int> kinds = {0, 1};
    for (int i = 1, position = 0; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--only" && i + 1 < argc)
            kinds = {std::string(argv[++i]) == "tls" ? 1 : 0};
        else if (position++ == 0)
            lines = std::atol(argv[i]);
        else
            rounds = std::atoi(argv[i]);
    }
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "quillon-client-flood";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home / "certificates");
    setenv("QUILLON_HOME", home.c_str(), 1);
    std::string caFile;
    std::unique_ptr<bench::ServerTls> serverTls = MakeServerTls((home / "certificates").string(), caFile);
    const TlsSide tls{*serverTls, caFile};
    win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
    win::headless::Start(win::headless::Clock::Real);
    win::shell::Start();

    const std::vector<std::string> flood = FloodLines(lines);
    for (bool shown : {false, true}) {
        std::vector<double> rates[2];
        std::vector<double> registrations[2];
        std::vector<double> welcomes[2];
        for (int i = 0; i < rounds; ++i) {
            for (int secure : kinds) {
                Round round = RunRound(flood, shown, secure ? &tls : nullptr);
                rates[secure].push_back(round.linesPerSecond);
                registrations[secure].push_back(round.registrationMs);
                welcomes[secure].push_back(round.welcomeMs);
                std::printf("  round, %s: %.0f lines/s, %d screens presented, start to JOIN %.1f ms\n",
                            secure ? "TLS" : "plain", round.linesPerSecond, round.presents, round.welcomeMs);
            }
        }
        std::printf("%ld channel lines, channel %s, %d rounds of each kind\n", lines,
                    shown ? "shown" : "in a background tab", rounds);
        for (int secure : kinds) {
            Report(secure ? "  TLS:   lines per second" : "  plain: lines per second", rates[secure], "");
            Report(secure ? "  TLS:   start to registration sent" : "  plain: start to registration sent",
                   registrations[secure], "ms", 1);
            Report(secure ? "  TLS:   start to the welcome's JOIN" : "  plain: start to the welcome's JOIN",
                   welcomes[secure], "ms", 1);
        }
        if (kinds.size() == 2)
            std::printf("  TLS / plain (medians of lines per second): %.1f%%\n",
                        100.0 * Median(rates[1]) / Median(rates[0]));
    }
    win::shell::Stop();
    win::headless::Stop();
    std::filesystem::remove_all(home);
    return 0;
}
