// The quillon program as a person starts it: its arguments, a second start while the first runs,
// and its end by a signal (on the headless backend, with a settings home and runtime directory of
// the test's own).

#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"
#include "platform/user/Window.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quillon {
namespace {

struct Finished {
    int exitCode = -1;
    std::string output;
};

// Starts the program with `arguments`; its standard output goes to `outputFile`.
pid_t Start(const std::vector<std::string>& arguments, const std::string& outputFile)
{
    std::vector<char*> argv;
    std::string program = QUILLON_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    setenv("QUILLON_BACKEND", "headless", 1);
    // A program that ends normally meets LeakSanitizer in sanitised builds: the font library's
    // known leaks are not the program's (the test script sets this for every test).
    const bool leakOptionsSet = std::getenv("LSAN_OPTIONS") != nullptr;
    if (!leakOptionsSet)
        setenv("LSAN_OPTIONS", "suppressions=" QUILLON_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    if (!leakOptionsSet)
        unsetenv("LSAN_OPTIONS");
    unsetenv("QUILLON_BACKEND");
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Read(const std::string& file)
{
    std::string text;
    if (FILE* in = std::fopen(file.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            text.append(chunk, got);
        std::fclose(in);
    }
    return text;
}

Finished RunToEnd(const std::vector<std::string>& arguments)
{
    const std::string output = std::filesystem::temp_directory_path() / ("quillon-program-" + std::to_string(getpid()));
    Finished run;
    pid_t pid = Start(arguments, output);
    if (pid < 0)
        return run;
    run.exitCode = Wait(pid);
    run.output = Read(output);
    std::filesystem::remove(output);
    return run;
}

TEST(Program, AnswersItsArguments)
{
    Finished version = RunToEnd({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "Quillon 1.3.1\n");
    Finished help = RunToEnd({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--server HOST[:PORT]"), std::string::npos) << help.output;
    EXPECT_EQ(RunToEnd({"--frobnicate"}).exitCode, 2);
    EXPECT_EQ(RunToEnd({"--join", "#c"}).exitCode, 2) << "a channel to join needs a server";
}

TEST(Program, ASecondStartOnlyBringsTheFirstToTheFront)
{
    const std::string home = std::getenv("QUILLON_HOME");
    const std::string firstOutput = home + "-first.out";
    pid_t first = Start({"--quit-after", "20000"}, firstOutput);
    ASSERT_GT(first, 0);
    // The first one is up when a second start finds it; until then a second start runs on its own
    // and is told to end at once.
    Finished second;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        second = RunToEnd({"--quit-after", "1"});
    } while (second.exitCode != 1 && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(second.exitCode, 1) << "the second start found the first one running";
    kill(first, SIGTERM);
    Wait(first);
    std::filesystem::remove(firstOutput);
}

// A logout, a shutdown or Ctrl+C ends the program as IRC > Exit does: its settings saved.
TEST(Program, TerminationSignalsCloseItWithTheSettingsSaved)
{
    using test::Key;
    using test::Query;
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(std::string("signal ") + strsignal(number));
        test::TempHome home;
        {
            // A password stored in the clear, as an old version left it: only a save seals it.
            Key host(win::HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Host\\irc.example.org");
            ASSERT_EQ(test::SetText(host, u"Pass", u"plain"), static_cast<win::LONG>(win::ERROR_SUCCESS));
            Key settings(win::HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon");
            ASSERT_EQ(test::SetText(settings, u"NickName", u"survivor"), static_cast<win::LONG>(win::ERROR_SUCCESS));
        }
        const std::string output = home.File("program.out");
        pid_t program = Start({}, output);
        ASSERT_GT(program, 0);
        // Its window can be found once it runs, and its handlers are in place before that.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!win::FindWindow(u"QuillonWindow", u"Quillon") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(win::FindWindow(u"QuillonWindow", u"Quillon"), nullptr) << "the program did not come up";
        ASSERT_EQ(kill(program, number), 0);
        EXPECT_EQ(Wait(program), 0) << "a signal ends it as Exit does";

        Key settings;
        ASSERT_EQ(settings.Open(win::HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon"),
                  static_cast<win::LONG>(win::ERROR_SUCCESS));
        EXPECT_EQ(Query(settings, u"NickName"), (test::StoredValue{win::REG_SZ, test::TextBytes(u"survivor")}));
        EXPECT_TRUE(Query(settings, u"RealName")) << "every setting is written by the save";
        Key host;
        ASSERT_EQ(host.Open(settings, u"Host\\irc.example.org"), static_cast<win::LONG>(win::ERROR_SUCCESS));
        const auto pass = Query(host, u"Pass");
        ASSERT_TRUE(pass);
        EXPECT_EQ(pass->type, win::REG_BINARY) << "the save sealed the password";
    }
}

} // namespace
} // namespace quillon
