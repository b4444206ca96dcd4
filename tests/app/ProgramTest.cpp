// The quillon program as a person starts it: its arguments, a second start while the first runs
// with the same settings or with others, an irc:// link handed to the running one, and its end by
// a signal (all on the headless backend, with settings homes and a runtime directory of the test's
// own).

#include "tests/support/IrcServer.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/TempHome.h"

#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"
#include "platform/user/Window.h"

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
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace quillon {
namespace {

struct Finished {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Starts the program with `arguments` and the settings in `home` (the test's own when empty); its
// standard output goes to `outputFile`, its standard error to `errorFile` (or to the output when
// none is given).
pid_t Start(const std::vector<std::string>& arguments, const std::string& outputFile,
            const std::string& errorFile = {}, const std::string& home = {})
{
    std::vector<char*> argv;
    std::string program = QUILLON_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"QUILLON_BACKEND=headless"};
    // A program that ends normally meets LeakSanitizer in sanitised builds: the font library's
    // known leaks are not the program's (the test script sets this for every test).
    if (!std::getenv("LSAN_OPTIONS"))
        variables.push_back("LSAN_OPTIONS=suppressions=" QUILLON_LSAN_SUPPRESSIONS ":print_suppressions=0");
    if (!home.empty())
        variables.push_back("QUILLON_HOME=" + home);
    for (char** variable = environ; *variable; ++variable) {
        std::string_view text = *variable;
        if (!text.starts_with("QUILLON_BACKEND=") && !(home.size() && text.starts_with("QUILLON_HOME=")))
            variables.emplace_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    else
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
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

Finished RunToEnd(const std::vector<std::string>& arguments, const std::string& home = {})
{
    const std::string output = std::filesystem::temp_directory_path() / ("quillon-program-" + std::to_string(getpid()));
    const std::string errors = output + ".err";
    Finished run;
    pid_t pid = Start(arguments, output, errors, home);
    if (pid < 0)
        return run;
    run.exitCode = Wait(pid);
    run.output = Read(output);
    run.errors = Read(errors);
    std::filesystem::remove(output);
    std::filesystem::remove(errors);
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
    for (const char* word :
         {"--tls-fingerprint HEX", "--sasl-password-file FILE", "ECDSA-NIST256P-CHALLENGE", "ircs://"})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    const std::string missing = std::filesystem::temp_directory_path() / "quillon-no-such-password-file";
    Finished refused = RunToEnd({"--server", "ircs://localhost:1", "--password-file", missing});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("--password-file: cannot read " + missing), std::string::npos) << refused.errors;
    EXPECT_EQ(RunToEnd({"--tls"}).exitCode, 2) << "TLS needs a server";
}

TEST(Program, RefusesAServerNameTheSettingsCouldNotKeep)
{
    struct Row {
        const char* what;
        std::string server;
        // Empty: accepted, and the client runs.
        std::string complaint;
    };
    const Row rows[] = {
        {"an address and port", "127.0.0.1:1", ""},
        {"a host name", "localhost:1", ""},
        {"an IPv6 address and port", "[::1]:1", ""},
        {"a bare IPv6 address", "::1", ""},
        {"a backslash", "irc\\evil.net", "A server name cannot hold a backslash"},
        {"a blank", "irc evil.net", "A server name cannot hold spaces"},
        {"a control character", "irc\x1b[2J.net", "A server name cannot hold control characters"},
        {"over-long", std::string(300, 'a'), "The server name is longer than 255 characters"},
        {"empty", "", "--server wants HOST or HOST:PORT, an IPv6 address as [ADDRESS]:PORT"},
        {"a port that is no port", "localhost:65536", "with a port from 1 to 65535"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Finished run = RunToEnd({"--server", row.server, "--quit-after", "1"});
        if (row.complaint.empty()) {
            // Not 2 for a bad argument (a sanitizer build may end otherwise, for a library's leak).
            EXPECT_NE(run.exitCode, 2) << run.errors;
            EXPECT_EQ(run.errors.find("quillon: --server"), std::string::npos) << run.errors;
            continue;
        }
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errors.find(row.complaint), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\x1b'), std::string::npos) << "the name is not echoed to the terminal";
    }
}

// A first start that runs until it is ended, in a settings folder of its own; it is up once its
// window can be found (the test program's runtime directory is its own, so no other window is).
class FirstStart {
public:
    explicit FirstStart(const std::string& name, std::vector<std::string> arguments = {})
        : home_(std::string(std::getenv("QUILLON_HOME")) + "-" + name), output_(home_ + ".out")
    {
        arguments.insert(arguments.end(), {"--quit-after", "60000"});
        pid_ = Start(arguments, output_, {}, home_);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ > 0 && !win::FindWindow(u"QuillonWindow", nullptr)) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGTERM);
                Wait(pid_);
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~FirstStart()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            Wait(pid_);
        }
        std::filesystem::remove(output_);
    }
    bool Started() const { return pid_ > 0; }
    std::string Output() const { return Read(output_); }
    const std::string& Home() const { return home_; }

private:
    std::string home_;
    std::string output_;
    pid_t pid_ = -1;
};

TEST(Program, ASecondStartWithTheSameSettingsOnlyBringsTheFirstToTheFront)
{
    FirstStart first("first");
    ASSERT_TRUE(first.Started()) << first.Output();
    Finished second = RunToEnd({"--quit-after", "1"}, first.Home());
    EXPECT_EQ(second.exitCode, 1) << "the second start found the first one running";
    EXPECT_NE(second.errors.find("already running with the settings in " + first.Home()), std::string::npos)
        << second.errors;

    // Another folder has a Quillon of its own; a folder that is the same by another spelling has not.
    Finished elsewhere = RunToEnd({"--quit-after", "1"}, first.Home() + "-elsewhere");
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.errors;
    EXPECT_EQ(elsewhere.errors.find("already running"), std::string::npos) << elsewhere.errors;
    std::filesystem::remove_all(first.Home() + "-elsewhere");
    EXPECT_EQ(RunToEnd({"--quit-after", "1"}, first.Home() + "/").exitCode, 1);
}

// Two starts at the same instant with one settings folder: one runs, the other waits for it to come
// up and hands over, so never two save over the same settings.
TEST(Program, TwoStartsAtOnceWithTheSameSettingsRunOnce)
{
    const std::string home = std::string(std::getenv("QUILLON_HOME")) + "-together";
    const std::string outputs[] = {home + ".1.out", home + ".2.out"};
    pid_t starts[] = {Start({"--quit-after", "60000"}, outputs[0], {}, home),
                      Start({"--quit-after", "60000"}, outputs[1], {}, home)};
    ASSERT_GT(starts[0], 0);
    ASSERT_GT(starts[1], 0);
    int status = 0;
    const pid_t ended = waitpid(-1, &status, 0);
    ASSERT_TRUE(ended == starts[0] || ended == starts[1]);
    const int which = ended == starts[0] ? 0 : 1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << Read(outputs[which]);
    EXPECT_NE(Read(outputs[which]).find("already running with the settings in " + home), std::string::npos)
        << Read(outputs[which]);
    const pid_t running = starts[1 - which];
    EXPECT_EQ(waitpid(running, &status, WNOHANG), 0) << "the other one still runs";
    kill(running, SIGTERM);
    EXPECT_EQ(Wait(running), 0);
    for (const std::string& output : outputs)
        std::filesystem::remove(output);
    std::filesystem::remove_all(home);
}

TEST(Program, ALinkOpenedWhileItRunsGoesToTheRunningOne)
{
    testing::IrcServer server;
    ASSERT_EQ(server.Error(), "");
    testing::LineClient watcher;
    ASSERT_TRUE(watcher.Connect(server.Port()));
    ASSERT_TRUE(watcher.Register("watcher"));
    ASSERT_TRUE(watcher.SendLine("JOIN #first,#handed"));
    ASSERT_TRUE(watcher.WaitFor("366 watcher #handed"));
    const std::string address = "irc://127.0.0.1:" + std::to_string(server.Port());

    // A link at start connects and joins; "#" is added to a name without a prefix.
    FirstStart first("link", {"--nick", "linked", address + "/first"});
    ASSERT_TRUE(first.Started()) << first.Output();
    EXPECT_TRUE(watcher.WaitFor(":linked!", nullptr, std::chrono::seconds(20))) << "it joined #first";

    Finished refused = RunToEnd({address + "/handed,bogus"}, first.Home());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("\"bogus\" is not supported"), std::string::npos) << refused.errors;

    Finished handed = RunToEnd({address + "/%23handed"}, first.Home());
    EXPECT_EQ(handed.exitCode, 0) << handed.errors;
    EXPECT_NE(handed.errors.find("already running"), std::string::npos) << handed.errors;
    std::string join;
    EXPECT_TRUE(watcher.WaitFor("JOIN", &join));
    EXPECT_NE(join.find(":linked!"), std::string::npos) << join;
    EXPECT_NE(join.find("#handed"), std::string::npos) << join << ": the running one joined, on the same connection";
}

// Asks NAMES once a second until the nick is among the channel's members. Each answer is read to
// its end (366) before the next question, so that answers the server delays never pile up.
bool WaitForMember(testing::LineClient& client, const std::string& channel, const std::string& nick,
                   std::chrono::seconds timeout = std::chrono::seconds(30))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!client.SendLine("NAMES " + channel))
            return false;
        bool member = false;
        std::string line;
        while (client.ReadLine(line, std::chrono::seconds(5))) {
            if (line.rfind("PING ", 0) == 0)
                client.SendLine("PONG " + line.substr(5));
            if (line.find(" 353 ") != std::string::npos && line.find(" " + channel + " ") != std::string::npos) {
                std::string names = line.substr(line.find(" :", line.find(" 353 ")) + 2);
                // Appended, not built with operator+ on temporaries: GCC 12 at -O3 warns wrongly there.
                std::string spaced = " ";
                spaced.append(names).append(" ");
                for (const char* prefix : {"", "@", "+", "%", "&", "~"}) {
                    std::string word = " ";
                    word.append(prefix).append(nick).append(" ");
                    if (spaced.find(word) != std::string::npos)
                        member = true;
                }
            }
            if (line.find(" 366 ") != std::string::npos && line.find(" " + channel + " ") != std::string::npos)
                break;
        }
        if (member)
            return true;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
}

// The server restarts under the running program: it reconnects by itself and is back in the
// channel it was started with and the one a link joined later.
TEST(Program, AfterAServerRestartItRegistersAgainAndRejoins)
{
    testing::IrcServer server;
    ASSERT_EQ(server.Error(), "");
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    FirstStart first("restart", {"--server", address, "--nick", "returner", "--join", "#start"});
    ASSERT_TRUE(first.Started()) << first.Output();
    {
        testing::LineClient watcher;
        ASSERT_TRUE(watcher.Connect(server.Port()));
        ASSERT_TRUE(watcher.Register("watcher"));
        ASSERT_TRUE(watcher.SendLine("JOIN #start"));
        ASSERT_TRUE(WaitForMember(watcher, "#start", "returner")) << first.Output();
        Finished handed = RunToEnd({"irc://" + address + "/later"}, first.Home());
        EXPECT_EQ(handed.exitCode, 0) << handed.errors;
        ASSERT_TRUE(WaitForMember(watcher, "#later", "returner")) << first.Output();
    }
    server.Stop();
    ASSERT_TRUE(server.Start()) << server.Error();
    testing::LineClient watcher;
    ASSERT_TRUE(watcher.Connect(server.Port()));
    ASSERT_TRUE(watcher.Register("watcher"));
    EXPECT_TRUE(WaitForMember(watcher, "#start", "returner")) << first.Output() << server.Log();
    EXPECT_TRUE(WaitForMember(watcher, "#later", "returner")) << first.Output();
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
