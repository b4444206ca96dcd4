// The entry point: the arguments, one running instance per settings folder (a second start hands
// its arguments to the first and ends), the device screen in an SDL window (or on the headless
// backend when QUILLON_BACKEND=headless, for tests), then the application's start, loop and end.

#include "src/app/Application.h"
#include "src/app/CommandLine.h"
#include "src/app/InstanceLock.h"
#include "src/app/InstanceWindow.h"
#include "src/core/ProductInfo.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackend.h"
#include "platform/base/Utf16.h"
#include "platform/kernel/Thread.h"
#include "platform/registry/ConfigDirectory.h"
#include "platform/shell/Shell.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Screen.h"
#include "platform/user/TerminationSignals.h"
#include "platform/user/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Timer callback of --quit-after. It posts WM_CLOSE instead of ending the process, so the main
// window runs its normal closing steps. The window is looked up at each tick, and nothing happens
// while there is none.
void CloseMainWindow(win::HWND, win::UINT, win::UINT_PTR, win::DWORD)
{
    win::HWND running = win::FindWindow(quillon::MainWindowClassName, nullptr);
    if (running)
        win::PostMessage(running, win::WM_CLOSE, 0, 0);
}

int RunClient(const quillon::CommandLine& line, const std::u16string& instanceTitle)
{
    int exitCode = 0;
    {
        quillon::Application application;
        if (line.start)
            application.SetStartConnection(*line.start);
        application.SetInstanceTitle(instanceTitle);
        win::HRESULT result = application.Init(win::GetModuleHandle(nullptr));
        if (line.quitAfter > 0)
            win::SetTimer(nullptr, 0, static_cast<win::UINT>(line.quitAfter), CloseMainWindow);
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

// What a second start says about the first; -1 when none runs with these settings.
int HandOver(const std::u16string& instanceTitle, const std::string& folder, const std::vector<std::string>& arguments)
{
    switch (quillon::HandOverToRunningInstance(instanceTitle, arguments)) {
    case quillon::HandOver::NoneRunning:
        return -1;
    case quillon::HandOver::Raised:
        std::fprintf(stderr, "quillon: Quillon is already running with the settings in %s; brought it to the front\n",
                     folder.c_str());
        return 1;
    case quillon::HandOver::Opening:
        std::fprintf(stderr,
                     "quillon: Quillon is already running with the settings in %s; brought it to the front, "
                     "where it opens what was asked for\n",
                     folder.c_str());
        return 0;
    case quillon::HandOver::NoAnswer:
        break;
    }
    std::fprintf(stderr, "quillon: Quillon is running with the settings in %s but did not answer\n", folder.c_str());
    return 1;
}

// How long a start waits for another that holds the settings folder but has no window yet.
constexpr int FirstStartWaitMilliseconds = 10000;
constexpr int FirstStartPollMilliseconds = 100;

// -1 when this start runs: it holds the folder, or no lock can be had there and no other Quillon
// answers for it. Otherwise the exit code of a start that handed over to the one holding it.
int HandOverUnlessFirst(quillon::InstanceLock& lock, const std::u16string& instanceTitle, const std::string& folder,
                        const std::vector<std::string>& arguments)
{
    if (lock.Current() == quillon::InstanceLock::State::Held)
        return -1;
    if (lock.Current() == quillon::InstanceLock::State::Unavailable)
        return HandOver(instanceTitle, folder, arguments);
    for (int waited = 0; waited < FirstStartWaitMilliseconds; waited += FirstStartPollMilliseconds) {
        if (int exitCode = HandOver(instanceTitle, folder, arguments); exitCode >= 0)
            return exitCode;
        // Its holder may have ended without ever showing a window.
        if (lock.TryAgain() == quillon::InstanceLock::State::Held)
            return -1;
        win::Sleep(FirstStartPollMilliseconds);
    }
    std::fprintf(stderr, "quillon: Quillon is starting with the settings in %s but did not answer\n", folder.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    quillon::CommandLine line = quillon::ParseCommandLine(arguments);
    switch (line.action) {
    case quillon::CommandLine::Action::ShowHelp:
        std::fputs(quillon::UsageText, stdout);
        return 0;
    case quillon::CommandLine::Action::ShowVersion:
        std::printf("%s\n", win::Utf16ToUtf8(quillon::ProductVersionText).c_str());
        return 0;
    case quillon::CommandLine::Action::Refuse:
        std::fprintf(stderr, "quillon: %s\n%s%s", line.error.c_str(), line.showUsage ? "\n" : "",
                     line.showUsage ? quillon::UsageText : "");
        return 2;
    case quillon::CommandLine::Action::Run:
        break;
    }

    // Before any window: a second start shows nothing of its own.
    std::string folder;
    std::u16string instanceTitle;
    std::optional<quillon::InstanceLock> instanceLock;
    if (win::registry::EnsureConfigDirectory(folder) == 0 || !folder.empty()) {
        instanceTitle = quillon::InstanceTitle(folder);
        instanceLock.emplace(folder);
        const std::vector<std::string> handed = quillon::HandOverArguments(arguments, line);
        if (int exitCode = HandOverUnlessFirst(*instanceLock, instanceTitle, folder, handed); exitCode >= 0)
            return exitCode;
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
    int exitCode = RunClient(line, instanceTitle);
    win::shell::Stop();
    win::StopTerminationSignals();
    if (headless)
        win::headless::Stop();
    else
        win::screen::SetBackend(nullptr);
    return exitCode;
}
