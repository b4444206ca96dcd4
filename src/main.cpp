// The entry point: one running instance per user, the device screen in an SDL window (or on the
// headless backend when QUILLON_BACKEND=headless, for tests), then the application's start, loop and
// end.

#include "src/app/Application.h"
#include "src/core/ProductInfo.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/shell/Shell.h"
#include "platform/user/Screen.h"
#include "platform/user/TerminationSignals.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr const char* Usage =
    "Usage: quillon [--server HOST[:PORT]] [--nick NAME] [--join CHANNEL]... [--help] [--version]\n"
    "\n"
    "Quillon is an IRC client for small touch screens. It shows the device screen in a window of\n"
    "its own: the mouse is the stylus (the right button a tap-and-hold), the keyboard the device's.\n"
    "\n"
    "  --server HOST[:PORT]   connect to this server at start (port 6667 unless given), for this run\n"
    "                         only: the saved settings stay as they are\n"
    "  --nick NAME            the nickname to use on that server\n"
    "  --join CHANNEL         join this channel once connected (may be given more than once)\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "  --quit-after MS   close the client after MS milliseconds (for scripts and tests)\n"
    "\n"
    "Environment: QUILLON_HOME (where the settings live), QUILLON_SCREEN=WxH and QUILLON_DPI=N (the\n"
    "device screen, default 480x640 at 192 dots per inch), QUILLON_BACKEND=headless (no window).\n";

int quitAfter = 0;
std::optional<quillon::StartConnection> startConnection;

quillon::StartConnection& Start()
{
    if (!startConnection)
        startConnection.emplace();
    return *startConnection;
}

void CloseMainWindow(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    win::HWND running = win::FindWindow(quillon::MainWindowClassName, nullptr);
    if (running)
        win::PostMessage(running, win::WM_CLOSE, 0, 0);
}

int RunClient()
{
    // A second start only brings the first one to the front.
    if (quillon::BringRunningInstanceToFront())
        return 1;
    int exitCode = 0;
    {
        quillon::Application application;
        if (startConnection)
            application.SetStartConnection(*startConnection);
        win::HRESULT result = application.Init(win::GetModuleHandle(nullptr));
        if (quitAfter > 0)
            win::SetTimer(nullptr, 0, static_cast<win::UINT>(quitAfter), CloseMainWindow);
        if (win::SUCCEEDED(result)) {
            win::SetTerminationSignalWindow(application.GetMainWindow().GetHwnd());
            exitCode = application.Run();
            win::SetTerminationSignalWindow(nullptr);
        } else {
            exitCode = static_cast<int>(result);
        }
        application.UnInit();
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::string version;
            for (char16_t c : quillon::ProductVersionText)
                version.push_back(static_cast<char>(c));
            std::printf("%s\n", version.c_str());
            return 0;
        }
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--server") == 0 && hasValue) {
            quillon::ServerAddressText address = quillon::ParseServerText(win::Utf8ToUtf16(argv[++i]));
            if (address.host.empty() || address.port == 0) {
                std::fprintf(stderr, "quillon: --server wants HOST or HOST:PORT\n");
                return 2;
            }
            Start().host = address.host;
            Start().port = address.port;
            continue;
        }
        if (std::strcmp(argv[i], "--nick") == 0 && hasValue) {
            Start().nick = win::Utf8ToUtf16(argv[++i]);
            continue;
        }
        if (std::strcmp(argv[i], "--join") == 0 && hasValue) {
            Start().channels.push_back(win::Utf8ToUtf16(argv[++i]));
            continue;
        }
        if (std::strcmp(argv[i], "--quit-after") == 0 && hasValue) {
            quitAfter = std::atoi(argv[++i]);
            continue;
        }
        std::fprintf(stderr, "quillon: unknown argument or missing value %s\n\n%s", argv[i], Usage);
        return 2;
    }

    if (startConnection && startConnection->host.empty()) {
        std::fprintf(stderr, "quillon: --nick and --join need --server\n");
        return 2;
    }
    const char* backendName = std::getenv("QUILLON_BACKEND");
    bool headless = backendName && std::strcmp(backendName, "headless") == 0;
    std::unique_ptr<win::sdl::SdlBackend> window;
    // From here on a logout or Ctrl+C closes the client as Exit does, its settings saved.
    win::StartTerminationSignals();
    if (headless) {
        win::headless::Start(win::headless::Clock::Real);
    } else {
        std::string error;
        window = win::sdl::SdlBackend::Create(error);
        if (!window) {
            std::fprintf(stderr, "%s\n", error.c_str());
            win::StopTerminationSignals();
            return 1;
        }
        win::screen::SetBackend(window.get());
    }
    win::shell::Start();
    int exitCode = RunClient();
    win::shell::Stop();
    win::StopTerminationSignals();
    if (headless)
        win::headless::Stop();
    else
        win::screen::SetBackend(nullptr);
    return exitCode;
}
