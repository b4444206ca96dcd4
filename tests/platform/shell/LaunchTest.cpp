// Starting the browser and the help: the address reaches the opener as one argument, untouched.

#include "platform/shell/Launch.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace win;
namespace fs = std::filesystem;

// An opener that writes the arguments it was given to a file, each ended by a NUL.
class LaunchTest : public ::testing::Test {
protected:
    // Each test starts in an empty folder named after the process id, which also becomes the
    // current directory. Both are undone in TearDown, along with the two environment variables.
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quillon-launch-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        opener = folder / "opener";
        std::ofstream script(opener);
        // The arguments go to args.tmp first and are then renamed to args in the same folder, so
        // Arguments() cannot find a half-written file. A NUL ends each argument because an address
        // may itself contain a newline, as one below does.
        script << "#!/bin/sh\n"
                  "printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                  "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n";
        // The script must be flushed and closed before it is run: Linux refuses to execute a file
        // that is still open for writing.
        script.close();
        // A file made by ofstream has no execute permission, so the opener could not be started
        // without this.
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("QUILLON_OPENER", opener.c_str(), 1);
        ::setenv("QUILLON_HELP_DIR", (folder / "help dir").c_str(), 1);
        previous = fs::current_path();
        fs::current_path(folder);
    }
    void TearDown() override
    {
        // Step out of the folder before deleting it, so that the process is not left in a
        // directory that no longer exists.
        fs::current_path(previous);
        ::unsetenv("QUILLON_OPENER");
        ::unsetenv("QUILLON_HELP_DIR");
        fs::remove_all(folder);
    }

    // The arguments the opener got, once it has run.
    std::vector<std::string> Arguments()
    {
        fs::path written = folder / "args";
        // The opener is a separate process, so wait for its file, at most 1000 times 10 ms, about
        // ten seconds. If it does not appear, the list comes back empty and the caller's
        // comparison fails instead of hanging.
        for (int i = 0; i < 1000 && !fs::exists(written); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(written, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        std::vector<std::string> arguments;
        std::size_t start = 0;
        // Splits at each NUL: "a\0b\0" gives "a" and "b". An empty argument is kept as an empty
        // string, and text without a closing NUL is dropped.
        for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(text.substr(start, end - start));
        // Without this the next call would find the old file at once and return the previous
        // launch's arguments.
        fs::remove(written);
        return arguments;
    }

    fs::path folder;
    fs::path opener;
    fs::path previous;
};

TEST_F(LaunchTest, AnAddressFullOfShellCharactersIsOneUnchangedArgument)
{
    const std::u16string urls[] = {
        u"http://example.com/a?b=1&c=2;touch pwned1",
        u"www.example.com/$(touch pwned2)/`touch pwned3`",
        u"https://x.y/'single' \"double\" \\back | cat > pwned4 < /dev/null * ? [a] {b,c} ~ #frag",
        u"http://example.com/line\nbreak\ttab -rf --help",
        u"-n http://example.com/starts-with-a-dash",
        u"http://ex\u00e4mple.com/\u65e5\u672c",
    };
    for (const std::u16string& url : urls) {
        ASSERT_TRUE(LaunchBrowser(url));
        EXPECT_EQ(Arguments(), std::vector<std::string>{Utf16ToUtf8(url)}) << Utf16ToUtf8(url);
    }
    // A touch run by a shell in the current directory, which is this folder, would leave one of
    // these files behind.
    for (const char* trap : {"pwned1", "pwned2", "pwned3", "pwned4"})
        EXPECT_FALSE(fs::exists(folder / trap)) << trap << ": a shell read the address";
}

TEST_F(LaunchTest, TheHandheldProgramNamesStartTheOpener)
{
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcess(u"iexplore.exe", u"www.example.com/?q=a b", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &info));
    // The handheld's browser takes a bare "www." address for a web address.
    EXPECT_EQ(Arguments(), std::vector<std::string>{"http://www.example.com/?q=a b"});
    ASSERT_TRUE(CreateProcess(u"iexplore", u"https://example.com/", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              nullptr, &info));
    EXPECT_EQ(Arguments(), std::vector<std::string>{"https://example.com/"});

    // The page is looked up in QUILLON_HELP_DIR, whose "help dir" must come out as "help%20dir"
    // while the anchor stays.
    ASSERT_TRUE(CreateProcess(u"\\Windows\\PegHelp.exe", u"Quillon.htm#Main_Contents", nullptr, nullptr, FALSE, 0,
                              nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(Arguments(), std::vector<std::string>{"file://" + (folder / "help%20dir").string() + "/Quillon.htm#Main_Contents"});

    // Cleared first, so that the error read below comes from the refused call.
    SetLastError(0);
    EXPECT_FALSE(CreateProcess(u"cmd.exe", u"/c del *", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(LaunchTest, AMissingOpenerIsAFailureNotACrash)
{
    ::setenv("QUILLON_OPENER", (folder / "no-such-opener").c_str(), 1);
    EXPECT_FALSE(LaunchBrowser(u"http://example.com/"));
    // The process information is null here, unlike in the calls above.
    EXPECT_FALSE(CreateProcess(u"iexplore.exe", u"http://example.com/", nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               nullptr, nullptr));
}

// An opener that finds nothing to open the address with ends at once with a failure; the window
// given is told, with the status. One that succeeds tells nothing.
TEST_F(LaunchTest, AnOpenerThatGivesUpIsToldToTheWindowWithItsStatus)
{
    headless::Start(headless::Clock::Real);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = u"LaunchNotices";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND window = CreateWindowEx(0, u"LaunchNotices", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    constexpr UINT Notice = WM_APP + 7;
    std::vector<WPARAM> told;
    auto waitForNotice = [&] {
        for (int i = 0; i < 1000 && told.empty(); ++i) {
            MSG message;
            // Empties the queue on each round, so several notices waiting together are all
            // collected, not just the first.
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.hwnd == window && message.message == Notice)
                    told.push_back(message.wParam);
                DispatchMessage(&message);
            }
            if (told.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    // A success that wrongly sent a notice would add another entry to the list compared at the
    // end.
    ASSERT_TRUE(LaunchBrowser(u"https://example.com/", LaunchNotice{window, Notice}));
    EXPECT_EQ(Arguments(), std::vector<std::string>{"https://example.com/"});
    fs::path failing = folder / "failing";
    std::ofstream(failing) << "#!/bin/sh\nexit 3\n";
    fs::permissions(failing, fs::perms::owner_all);
    ::setenv("QUILLON_OPENER", failing.c_str(), 1);
    // True means only that the opener started; its exit status arrives later as the notice's
    // wParam.
    ASSERT_TRUE(LaunchHelp(u"Quillon.htm", LaunchNotice{window, Notice}));
    waitForNotice();
    EXPECT_EQ(told, std::vector<WPARAM>{3}) << "the failure alone, with its status";

    DestroyWindow(window);
    UnregisterClass(u"LaunchNotices", nullptr);
    headless::Stop();
}

// What a failure names to the person: the opener tried and the help file, as LaunchHelp opens it.
TEST_F(LaunchTest, TheOpenerAndTheHelpFileCanBeNamed)
{
    EXPECT_EQ(shell::OpenerProgram(), opener.string());
    // A plain path, unlike HelpAddress: the anchor is cut off and the space stays a space.
    EXPECT_EQ(shell::HelpFilePath(u"Quillon.htm#Main_Contents"), (folder / "help dir" / "Quillon.htm").string());
    ::unsetenv("QUILLON_OPENER");
    EXPECT_EQ(shell::OpenerProgram(), "xdg-open");
    ::setenv("QUILLON_HELP_DIR", "/usr/share/quillon/help/", 1);
    EXPECT_EQ(shell::HelpFilePath(u"Quillon.htm"), "/usr/share/quillon/help/Quillon.htm");
}

TEST(HelpAddress, IsAFileAddressWithTheAnchorKept)
{
    // The rows cover a trailing slash that is not doubled, a relative folder given a leading
    // slash, a second "#" escaped as %23 since only the first starts the anchor, and a letter
    // escaped as its UTF-8 bytes.
    struct Row {
        const char* folder;
        std::u16string_view page;
        const char* expected;
    } rows[] = {
        {"/usr/share/quillon/help", u"Quillon.htm#Main_Contents", "file:///usr/share/quillon/help/Quillon.htm#Main_Contents"},
        {"/opt/my help/", u"Quillon.htm", "file:///opt/my%20help/Quillon.htm"},
        {"relative", u"a#b#c", "file:///relative/a#b%23c"},
        {"/h", u"\u00e9t\u00e9.htm", "file:///h/%C3%A9t%C3%A9.htm"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shell::HelpAddress(row.folder, row.page), row.expected) << row.folder;
}

} // namespace
