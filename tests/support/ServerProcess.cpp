/*
 * Runs a server program as a child process for a test and offers small helpers for its folder, its
 * log and its port. A positive pid_ means there is a child not yet reaped: Start sets it, and
 * Ended or Stop reaps the child and resets it to -1, after which Start can be used again. Calling
 * Ended or Stop without a child is harmless.
 */
#include "tests/support/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace quillon::testing {

// True means only that the fork worked. A program that cannot be run shows up later in Ended as
// exit code 127, a folder that cannot be entered as 126.
bool ServerProcess::Start(const std::vector<std::string>& arguments, const std::string& logFile)
{
    const std::string directory = std::filesystem::path(logFile).parent_path().string();
    if (pid_ > 0 || arguments.empty())
        return false;
    // Built before the fork: only async-signal-safe calls may follow it, the test has threads.
    std::vector<char*> argv;
    // execv wants writable character pointers. They point into these strings, so the vector must
    // not change once argv is filled.
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        // A test killed by its time-out takes its servers with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // In its own folder: whatever it leaves (a core file) goes with the folder.
        if (::chdir(directory.c_str()) != 0)
            ::_exit(126);
        // Appending keeps the output of an earlier run when a server is started again with the
        // same log.
        int out = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return true;
}

// Never blocks. The status is written only by the call that reaps the child; later calls return
// true and leave it alone.
bool ServerProcess::Ended(std::string* status)
{
    if (pid_ <= 0)
        return true;
    int how = 0;
    if (::waitpid(pid_, &how, WNOHANG) != pid_)
        return false;
    pid_ = -1;
    if (status)
        *status = WIFEXITED(how) ? "exit code " + std::to_string(WEXITSTATUS(how))
                                 : "signal " + std::to_string(WTERMSIG(how));
    return true;
}

// Sends the signal and polls until the grace time is over, then kills the child and waits for it,
// so no zombie remains. With SIGKILL the polling is skipped.
void ServerProcess::Stop(int signal, std::chrono::milliseconds grace)
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int how = 0;
    while (signal != SIGKILL && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid_, &how, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &how, 0);
    pid_ = -1;
}

// A file that cannot be opened reads as empty text.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkdtemp fills in the X characters in place and makes a folder only its owner can enter; the
// wider mode lets a server running as another user in. Empty on failure.
std::string MakeServerDirectory(const char* prefix)
{
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return {};
    ::chmod(pattern.c_str(), 0755);
    return pattern;
}

// Makes a real connection to the loopback address and closes it at once, so the server sees a
// short-lived client. A failed socket call also ends as false, because connect rejects the
// descriptor.
bool AcceptsConnections(bool ipv6, unsigned short port)
{
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    bool ok = false;
    if (ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace quillon::testing
