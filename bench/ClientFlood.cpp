// The real client (its application, main window, channel window and view on the headless screen)
// against a loopback server that welcomes it, lets it join #bench, then sends a flood of channel
// messages from varied nicknames (40 to 200 characters) and a PING; the time runs from the first
// line of the flood until the client's PONG. Also the time from the client's start until its
// registration lines reach the server.
//   client_flood [lines, default 100000] [rounds, default 5]
// With --serve it is only the server, on a given loopback port, for the real program in its own
// window (bench/program_memory.sh): it floods as soon as the client joined, prints "flooded" when
// the PONG came back, and stays connected until the client leaves.
//   client_flood --serve <port> [lines]

#include "src/app/Application.h"
#include "src/settings/Options.h"
#include "src/ui/ChannelWindow.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/user/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The host's socket headers: after the program's, which must not see them.
#include "bench/LoopbackListener.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

std::vector<std::string> FloodLines(long count)
{
    static const char* const words[] = {"the", "build", "handheld", "works", "text", "view", "now", "and",
                                        "wrapping", "is", "right", "anyone", "tried", "yes", "channel", "server",
                                        "\x02" "bold\x02", "\x03" "4red\x03", "ok", "faster"};
    std::mt19937 random(11);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        std::size_t length = 40 + random() % 161;
        std::string text;
        while (text.size() < length) {
            text += words[random() % 20];
            text += ' ';
        }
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
    FloodServer(const std::vector<std::string>& flood, unsigned short port = 0) : flood_(flood), socket_(port)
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
    Clock::time_point registered;
    Clock::time_point floodStart;
    Clock::time_point floodEnd;
    win::HWND wake = nullptr;

private:
    void Serve()
    {
        socket_.Accept();
        if (!socket_.ReadUntil("NICK bench\r\n"))
            return;
        registered = Clock::now();
        socket_.SendAll(":srv 001 bench :Welcome\r\n");
        if (!socket_.ReadUntil("JOIN"))
            return;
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
};

Round RunRound(const std::vector<std::string>& flood, bool shown)
{
    FloodServer server(flood);
    Clock::time_point start = Clock::now();
    Round round{};
    {
        Application application;
        application.SetStartConnection(StartConnection{u"127.0.0.1", server.Port(), u"bench", {{u"#bench", {}, false}}, {}});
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
            std::fprintf(stderr, "the client did not join\n");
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
    return round;
}

void Report(const char* what, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    std::printf("%s: median %.0f %s (min %.0f, max %.0f)\n", what, values[values.size() / 2], unit, values.front(),
                values.back());
}

} // namespace

int Serve(unsigned short port, long lines)
{
    const std::vector<std::string> flood = FloodLines(lines);
    FloodServer server(flood, port);
    std::printf("listening on %u\n", server.Port());
    std::fflush(stdout);
    server.go = true;
    while (!server.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    double seconds = std::chrono::duration<double>(server.floodEnd - server.floodStart).count();
    std::printf("flooded: %ld lines in %.3f s\n", lines, seconds);
    std::fflush(stdout);
    server.WaitForClientToLeave();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--serve")
        return Serve(static_cast<unsigned short>(std::atoi(argv[2])), argc > 3 ? std::atol(argv[3]) : 100000);
    long lines = argc > 1 ? std::atol(argv[1]) : 100000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "quillon-client-flood";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("QUILLON_HOME", home.c_str(), 1);
    win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
    win::headless::Start(win::headless::Clock::Real);
    win::shell::Start();

    const std::vector<std::string> flood = FloodLines(lines);
    for (bool shown : {false, true}) {
        std::vector<double> rates;
        std::vector<double> registrations;
        for (int i = 0; i < rounds; ++i) {
            Round round = RunRound(flood, shown);
            rates.push_back(round.linesPerSecond);
            registrations.push_back(round.registrationMs);
            std::printf("  round: %.0f lines/s, %d screens presented\n", round.linesPerSecond, round.presents);
        }
        std::printf("%ld channel lines, channel %s, %d rounds\n", lines, shown ? "shown" : "in a background tab",
                    rounds);
        Report("  lines per second", rates, "");
        Report("  start to registration sent", registrations, "ms");
    }
    win::shell::Stop();
    win::headless::Stop();
    std::filesystem::remove_all(home);
    return 0;
}
