#include "src/app/Application.h"

#include "tests/platform/user/PeerProcess.h"

#include "platform/base/Utf16.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include <unistd.h>

namespace quillon {
namespace {

using namespace win;

// Runs the loop on a thread of its own, so every row starts with a fresh queue.
template <typename Prepare>
int RunLoopAfter(Prepare prepare)
{
    int exitCode = 0;
    std::thread([&] {
        // Message queues belong to threads, so whatever `prepare` posts or creates has to come
        // from the thread that runs the loop.
        prepare();
        exitCode = Application().RunMessageLoop();
    }).join();
    return exitCode;
}

TEST(Application, MessageLoopExitCodes)
{
    struct Row {
        const char* description;
        int quitCode;
        DWORD expected;
    };
    // A positive code is turned into 0x80070000 | (code & 0xFFFF): 0x12345 keeps 0x2345 and gives
    // 0x80072345.
    const Row rows[] = {
        {"a normal end", 0, 0},
        {"a positive code becomes an HRESULT", 5, 0x80070005},
        {"only its low 16 bits are kept", 0x12345, 0x80072345},
        {"a negative code is kept as it is", static_cast<int>(0x80004005), 0x80004005},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        EXPECT_EQ(static_cast<DWORD>(RunLoopAfter([&] { PostQuitMessage(row.quitCode); })), row.expected);
    }
}

TEST(Application, MessageLoopDispatchesUntilQuit)
{
    // A captureless lambda is needed for the window procedure, so the counter is static, and it is
    // reset in case the test runs more than once in a process.
    static int dispatched = 0;
    dispatched = 0;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // The second WM_USER destroys the window, whose WM_DESTROY posts the quit message. The
        // loop thus ends by this path only after both posted messages were dispatched.
        if (message == WM_USER && ++dispatched == 2)
            DestroyWindow(hwnd);
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProc(hwnd, message, wParam, lParam);
    };
    windowClass.lpszClassName = u"LoopWindow";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    int exitCode = RunLoopAfter([] {
        HWND hwnd = CreateWindowEx(0, u"LoopWindow", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        PostMessage(hwnd, WM_USER, 0, 0);
        PostMessage(hwnd, WM_USER, 0, 0);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(dispatched, 2);
    UnregisterClass(u"LoopWindow", nullptr);
}

TEST(Application, FirstGetMessageFailingGivesUnexpected)
{
    // With the queue shut down beforehand, the loop gets no message at all and has to report an
    // error instead of a normal end.
    EXPECT_EQ(RunLoopAfter([] { ShutdownMessageQueue(); }), E_UNEXPECTED);
}

TEST(Instance, OneTitlePerSettingsFolder)
{
    const std::string base = std::filesystem::temp_directory_path() / ("quillon-instance-" + std::to_string(getpid()));
    std::filesystem::create_directories(base + "/home/Settings");
    std::filesystem::create_directories(base + "/home/settings");
    std::filesystem::create_symlink(base + "/home", base + "/link");
    const std::u16string title = InstanceTitle(base + "/home/Settings");
    EXPECT_EQ(InstanceTitle(base + "/home/Settings/"), title);
    EXPECT_EQ(InstanceTitle(base + "/home/other/../Settings"), title);
    EXPECT_EQ(InstanceTitle(base + "/link/Settings"), title) << "the folder behind a symbolic link";
    EXPECT_NE(InstanceTitle(base + "/home/settings"), title) << "folders differ in case; titles are matched without";
    EXPECT_NE(InstanceTitle(base + "/home"), title);
    EXPECT_EQ(InstanceTitle(base + "/not/made/yet"), InstanceTitle(base + "/not/made/yet/"));
    std::filesystem::remove_all(base);
}

TEST(Instance, ArgumentsAreHandedToTheWindowOfTheSameSettings)
{
    const std::u16string title = InstanceTitle("/tmp/quillon-handover-test");
    EXPECT_EQ(HandOverToRunningInstance(title, {"irc://h/c"}), HandOver::NoneRunning) << "nothing is running";

    user_test::PeerProcess other;
    ASSERT_TRUE(other.Start("QuillonInstanceWnd", win::Utf16ToUtf8(InstanceTitle("/tmp/another-folder"))));
    EXPECT_EQ(HandOverToRunningInstance(title, {"irc://h/c"}), HandOver::NoneRunning)
        << "another settings folder's instance is left alone";
    EXPECT_EQ(other.Stop(), 0);

    user_test::PeerProcess same;
    ASSERT_TRUE(same.Start("QuillonInstanceWnd", win::Utf16ToUtf8(title)));
    // The peer is no Quillon: it answers with a count, which is no hand-over answer.
    EXPECT_EQ(HandOverToRunningInstance(title, {"--nick", "b\xC3\xB6" "b", "irc://h/c"}), HandOver::NoAnswer);
    EXPECT_EQ(same.ReadLine(), "copydata " + std::to_string(HandOverTag) + " --nick|b\xC3\xB6" "b|irc://h/c|");
    EXPECT_EQ(HandOverToRunningInstance(title, {}), HandOver::NoAnswer);
    EXPECT_EQ(same.ReadLine(), "copydata " + std::to_string(HandOverTag) + " ");
    EXPECT_EQ(same.Stop(), 0);
}

} // namespace
} // namespace quillon
