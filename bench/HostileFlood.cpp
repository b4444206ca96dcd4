// The whole client (application, main window, status window on the headless screen) against a
// loopback server that floods it with what a hostile or very large network can send, generated as
// it is sent:
//   unsolicited  channel-list entries (322) nobody asked for
//   list         the reply to the client's own LIST: list start, entries, list end
//   queries      one private message from each of many nicknames
// For each it reports the process's resident memory once connected and idle, after the flood (once
// the client has gone idle and given freed memory back), and the longest time the user-interface
// thread left a posted message waiting while the flood arrived (a probe posts one every 2 ms).
// After the list it also reports the memory once the list is cleared.
//   hostile_flood [megabytes of list entries, default 402] [nicknames, default 20000]
// With --serve it is only the server, on a given loopback port, for the real program in its own
// window (bench/flood_memory.sh): it floods once a line arrives on its standard input, prints
// "flooded" when the PONG came back, and stays connected until the client leaves. There the list
// opens with a list start, as the client cannot be told to send LIST.
//   hostile_flood --serve unsolicited|list|queries <port> [megabytes] [nicknames]

#include "src/app/Application.h"
#include "src/settings/Options.h"
#include "src/ui/DisplayWindow.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Shell.h"
#include "platform/user/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <functional>
#include <random>
#include <string>
#include <thread>

// The host's socket headers: after the program's, which must not see them.
#include "bench/LoopbackListener.h"

namespace {

using namespace quillon;
using Clock = std::chrono::steady_clock;

enum class Flood { Unsolicited, List, Queries };

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

// The server's side, on a thread of its own; every line is made as it is sent.
class HostileServer {
public:
    HostileServer(Flood flood, long long bytes, int nicks, unsigned short port = 0, bool startsList = false)
        : flood_(flood), bytes_(bytes), nicks_(nicks), startsList_(startsList), socket_(port)
    {
        thread_ = std::thread([this] { Serve(); });
    }
    ~HostileServer()
    {
        if (thread_.joinable())
            thread_.join();
    }
    unsigned short Port() const { return socket_.Port(); }

    std::atomic<bool> registered{false};
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    long long lines = 0;
    double seconds = 0;
    win::HWND wake = nullptr;

private:
    // Whole lines in large writes, as a busy server sends them.
    void SendLines(const std::function<bool(std::string&)>& next)
    {
        std::string batch;
        std::string line;
        while (next(line)) {
            batch += line;
            ++lines;
            if (batch.size() > 60000) {
                socket_.SendAll(batch);
                batch.clear();
            }
        }
        socket_.SendAll(batch);
    }
    void SendListEntries()
    {
        static const char* const words[] = {"welcome", "to", "the", "official", "channel", "of", "project",
                                            "support", "rules", "no", "spam", "see", "https://example.org/",
                                            "\x02" "news\x02", "\x03" "4today\x03", "chat"};
        std::mt19937 random(7);
        long long sent = 0;
        long long count = 0;
        SendLines([&](std::string& line) {
            if (sent >= bytes_)
                return false;
            std::size_t length = 20 + random() % 161;
            std::string topic;
            while (topic.size() < length) {
                topic += words[random() % 16];
                topic += ' ';
            }
            line = ":irc.example.org 322 bench #channel" + std::to_string(count++) + " " +
                   std::to_string(1 + random() % 500) + " :" + topic + "\r\n";
            sent += static_cast<long long>(line.size());
            return true;
        });
    }
    void SendPrivateMessages()
    {
        int count = 0;
        SendLines([&](std::string& line) {
            if (count >= nicks_)
                return false;
            std::string nick = "visitor" + std::to_string(count++);
            line = ":" + nick + "!~" + nick + "@host" + std::to_string(count % 251) +
                   ".example.net PRIVMSG bench :hello there, are you around? I have a question\r\n";
            return true;
        });
    }
    void Serve()
    {
        socket_.Accept();
        if (!socket_.ReadUntil("NICK bench\r\n"))
            return;
        socket_.SendAll(":irc.example.org 001 bench :Welcome\r\n");
        registered = true;
        while (!go)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Clock::time_point start = Clock::now();
        switch (flood_) {
        case Flood::Unsolicited:
            SendListEntries();
            break;
        case Flood::List:
            if (!startsList_ && !socket_.ReadUntil("LIST"))
                return;
            start = Clock::now();
            socket_.SendAll(":irc.example.org 321 bench Channel :Users  Name\r\n");
            SendListEntries();
            socket_.SendAll(":irc.example.org 323 bench :End of /LIST\r\n");
            break;
        case Flood::Queries:
            SendPrivateMessages();
            break;
        }
        socket_.SendAll("PING :flood-done\r\n");
        socket_.ReadUntil("PONG");
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        done = true;
        if (wake)
            win::PostMessage(wake, win::WM_NULL, 0, 0);
        socket_.WaitForClientToLeave();
    }

    Flood flood_;
    long long bytes_;
    int nicks_;
    bool startsList_;
    bench::LoopbackListener socket_;
    std::thread thread_;
};

constexpr win::UINT ProbeMessage = win::WM_APP + 71;

// Runs the loop until `done`, while a probe thread posts a timestamped message every 2 ms; the
// longest any of them waited, in milliseconds.
double RunLoopWithProbe(win::HWND window, const std::function<bool()>& done)
{
    std::atomic<bool> stop{false};
    std::thread probe([&] {
        while (!stop) {
            auto sent = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
            win::PostMessage(window, ProbeMessage, 0, static_cast<win::LPARAM>(sent.count()));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    double longest = 0;
    win::MSG message;
    while (!done() && win::GetMessage(&message, nullptr, 0, 0) > 0) {
        if (message.message == ProbeMessage) {
            auto now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch());
            longest = std::max(longest, static_cast<double>(now.count() - message.lParam) / 1000.0);
            continue;
        }
        win::TranslateMessage(&message);
        win::DispatchMessage(&message);
    }
    stop = true;
    probe.join();
    return longest;
}

// Lets the client go idle long enough to give freed memory back (it does so at most every two
// seconds once idle), then reads the resident size.
long SettledResidentKiB(win::HWND window)
{
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
        while (!stop) {
            win::PostMessage(window, win::WM_NULL, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(4500);
    RunLoopWithProbe(window, [&] { return Clock::now() >= end; });
    stop = true;
    ticker.join();
    win::headless::PumpUntilIdle();
    return ResidentKiB();
}

// The newest line of the status window that contains `text`, or its newest line.
std::u16string StatusLine(MainWindow& main, std::u16string_view text)
{
    auto* status = dynamic_cast<DisplayWindow*>(main.GetDefaultWindow());
    if (!status)
        return {};
    const LineStore& lines = status->GetView().Lines();
    for (int i = lines.Count(); i-- > 0;) {
        std::u16string line = lines.StrippedText(i);
        if (line.find(text) != std::u16string::npos)
            return line;
    }
    return lines.Count() ? lines.StrippedText(lines.Count() - 1) : std::u16string();
}

void RunFlood(Flood flood, long long bytes, int nicks)
{
    HostileServer server(flood, bytes, nicks);
    Application application;
    StartConnection connection;
    connection.host = u"127.0.0.1";
    connection.port = server.Port();
    connection.nick = u"bench";
    application.SetStartConnection(connection);
    if (win::FAILED(application.Init(nullptr))) {
        std::fprintf(stderr, "the client did not start\n");
        std::exit(1);
    }
    application.Start();
    MainWindow& main = application.GetMainWindow();
    server.wake = main.GetHwnd();
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!(server.registered && application.GetSession().IsMe(u"bench")) && Clock::now() < deadline)
        win::headless::PumpUntilIdle(std::chrono::milliseconds(50));
    long idle = SettledResidentKiB(main.GetHwnd());

    server.go = true;
    if (flood == Flood::List)
        application.GetSession().List();
    double stall = RunLoopWithProbe(main.GetHwnd(), [&] { return server.done.load(); });
    long after = SettledResidentKiB(main.GetHwnd());

    const char* names[] = {"unsolicited list entries", "the list asked for", "private messages"};
    std::printf("%s: %lld lines in %.3f s\n", names[static_cast<int>(flood)], server.lines, server.seconds);
    std::printf("  resident: idle %ld KiB, after the flood %ld KiB, growth %.1f MiB\n", idle, after,
                static_cast<double>(after - idle) / 1024.0);
    std::printf("  longest wait of a posted message during the flood: %.1f ms\n", stall);
    const ChannelList& list = application.GetSession().ChannelList();
    if (flood != Flood::Queries)
        std::printf("  channel list held: %zu entries, %.1f MiB of text\n", list.size(),
                    static_cast<double>(list.TextBytes()) / (1024.0 * 1024.0));
    if (flood == Flood::Queries) {
        int queries = 0;
        for (TabOwner* window : main.Windows())
            queries += window->GetKind() == WindowKind::Query;
        std::printf("  query windows opened: %d\n", queries);
    }
    std::printf("  status window: %s\n",
                win::Utf16ToUtf8(StatusLine(main, flood == Flood::Queries ? u"(private)" : u"cut at")).c_str());
    if (flood == Flood::List) {
        application.GetSession().ClearChannelList();
        std::printf("  resident once the list is cleared: %ld KiB\n", SettledResidentKiB(main.GetHwnd()));
    }
    std::fflush(stdout);
    win::PostMessage(main.GetHwnd(), win::WM_CLOSE, 0, 0);
    win::headless::PumpUntilIdle();
    application.UnInit();
}

} // namespace

int Serve(int argc, char** argv)
{
    std::string kind = argv[2];
    Flood flood = kind == "list" ? Flood::List : kind == "queries" ? Flood::Queries : Flood::Unsolicited;
    auto port = static_cast<unsigned short>(std::atoi(argv[3]));
    long long megabytes = argc > 4 ? std::atoll(argv[4]) : 402;
    int nicks = argc > 5 ? std::atoi(argv[5]) : 20000;
    HostileServer server(flood, megabytes * 1000 * 1000, nicks, port, true);
    std::printf("listening on %u\n", server.Port());
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    server.go = true;
    while (!server.done)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::printf("flooded: %lld lines in %.3f s\n", server.lines, server.seconds);
    std::fflush(stdout);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 3 && std::string(argv[1]) == "--serve")
        return Serve(argc, argv);
    long long megabytes = argc > 1 ? std::atoll(argv[1]) : 402;
    int nicks = argc > 2 ? std::atoi(argv[2]) : 20000;
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "quillon-hostile-flood";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("QUILLON_HOME", home.c_str(), 1);
    win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
    win::headless::Start(win::headless::Clock::Real);
    win::shell::Start();
    for (Flood flood : {Flood::Unsolicited, Flood::List, Flood::Queries})
        RunFlood(flood, megabytes * 1000 * 1000, nicks);
    win::shell::Stop();
    win::headless::Stop();
    std::filesystem::remove_all(home);
    return 0;
}
