// The quillon program as a person starts it: its arguments, and a second start while the first
// runs (both on the headless backend, with a settings home and runtime directory of the test's own).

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
    std::string errors;
};

// Starts the program with `arguments`; its standard output goes to `outputFile`, its standard
// error to `errorFile` when one is given.
pid_t Start(const std::vector<std::string>& arguments, const std::string& outputFile, const std::string& errorFile = {})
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
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    pid_t pid = -1;
    setenv("QUILLON_BACKEND", "headless", 1);
    int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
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
    const std::string errors = output + ".err";
    Finished run;
    pid_t pid = Start(arguments, output, errors);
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
        {"a backslash", "irc\\evil.net", "A server name cannot hold a backslash"},
        {"a blank", "irc evil.net", "A server name cannot hold spaces"},
        {"a control character", "irc\x1b[2J.net", "A server name cannot hold control characters"},
        {"over-long", std::string(300, 'a'), "The server name is longer than 255 characters"},
        {"empty", "", "--server wants HOST or HOST:PORT"},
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

} // namespace
} // namespace quillon
