// The quillon program itself, started as a person starts it, against InspIRCd and Atheme: what the
// command line gives for TLS and login reaches the server, and an STS policy learnt by one run is
// kept for the next although the first was killed right after (its settings never saved). The
// server's side is watched by another user on it.

#include "tests/support/InspircdServer.h"
#include "tests/support/IrcServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestCertificates.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace quillon::testing {
namespace {

// The program in a process of its own with the settings in `home`, its output in `outputFile`; ended
// by its process id with the object.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::string& home, const std::string& outputFile)
        : output_(outputFile)
    {
        std::vector<std::string> copies = {QUILLON_PROGRAM};
        copies.insert(copies.end(), arguments.begin(), arguments.end());
        copies.insert(copies.end(), {"--quit-after", "60000"});
        std::vector<char*> argv;
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = {"QUILLON_BACKEND=headless", "QUILLON_HOME=" + home};
        if (!std::getenv("LSAN_OPTIONS"))
            variables.push_back("LSAN_OPTIONS=suppressions=" QUILLON_LSAN_SUPPRESSIONS ":print_suppressions=0");
        for (char** variable = environ; *variable; ++variable) {
            std::string_view text = *variable;
            if (!text.starts_with("QUILLON_BACKEND=") && !text.starts_with("QUILLON_HOME="))
                variables.emplace_back(text);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() { End(SIGTERM); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }
    void End(int signal)
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::string Output() const { return ReadWholeFile(output_); }

private:
    std::string output_;
    pid_t pid_ = -1;
};

// A listening socket nobody should reach: where a run would go without the policy.
class Decoy {
public:
    Decoy()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Decoy() { ::close(fd_); }
    unsigned short Port() const { return port_; }
    // Whether a connection came (it waits in the backlog until accepted).
    bool Reached() const
    {
        int client = ::accept(fd_, nullptr, nullptr);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

// Another user on the server, in `channel`.
class Watcher {
public:
    Watcher(unsigned short port, const std::string& channel) : channel_(channel)
    {
        ready_ = client_.Connect(port) && client_.Register("watcher") && client_.SendLine("JOIN " + channel) &&
                 client_.WaitFor(" 366 watcher " + channel);
    }
    bool Ready() const { return ready_; }
    // Waits for `nick` to join the channel.
    bool SeesJoin(const std::string& nick)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
        std::string line;
        while (client_.WaitFor(":" + nick + "!", &line,
                               std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()))) {
            seen += line + "\n";
            if (line.find(" JOIN ") != std::string::npos)
                return true;
        }
        return false;
    }
    // What was seen of the nick, for the failure's message.
    std::string seen;
    std::string Whois(const std::string& nick)
    {
        client_.SendLine("WHOIS " + nick);
        std::string all;
        std::string line;
        while (client_.ReadLine(line) && line.find(" 318 ") == std::string::npos)
            all += line + "\n";
        return all;
    }

private:
    LineClient client_;
    std::string channel_;
    bool ready_ = false;
};

class SecureProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(certificates.Error(), ""); }

    InspircdOptions Options()
    {
        InspircdOptions options;
        options.certFile = certificates.ServerCert();
        options.keyFile = certificates.ServerKey();
        return options;
    }

    test::TempDirectory folder;
    TestCertificates certificates{folder.path()};
    std::string home = folder.File("home");
};

TEST_F(SecureProgramTest, AnStsPolicyLearntByOneRunIsKeptForTheNext)
{
    InspircdOptions options = Options();
    options.services = false;
    options.stsDuration = 3600;
    InspircdServer server(options);
    ASSERT_EQ(server.Error(), "");
    Watcher watcher(server.PlainPort(), "#sts");
    ASSERT_TRUE(watcher.Ready());
    {
        Program first({"--server", "localhost:" + std::to_string(server.PlainPort()), "--tls-ca", certificates.CaFile(),
                       "--nick", "keeper", "--join", "#sts"},
                      home, folder.File("first.out"));
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(watcher.SeesJoin("keeper")) << watcher.seen << first.Output() << server.Log();
        EXPECT_NE(watcher.Whois("keeper").find(" 671 "), std::string::npos) << "upgraded to TLS";
        // Killed: only what was written at once is there for the next run.
        first.End(SIGKILL);
    }
    // The next run is given a plaintext port where nothing of the server's listens: only the policy
    // takes it to the server.
    Decoy decoy;
    Program second({"--server", "localhost:" + std::to_string(decoy.Port()), "--tls-ca", certificates.CaFile(),
                    "--nick", "keeper", "--join", "#sts"},
                   home, folder.File("second.out"));
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(watcher.SeesJoin("keeper")) << watcher.seen << second.Output() << server.Log();
    EXPECT_NE(watcher.Whois("keeper").find(" 671 "), std::string::npos);
    EXPECT_FALSE(decoy.Reached()) << "the plaintext port was never tried";
}

// An ircs:// link, a pinned fingerprint as a person copies it (upper case, colons) in place of any
// CA, and a login whose password is read from a file.
TEST_F(SecureProgramTest, TheCommandLineConnectsWithAPinAndLogsInWithAPasswordFile)
{
    InspircdServer server(Options());
    ASSERT_EQ(server.Error(), "");
    ASSERT_TRUE(server.Register({"alice", "alice-secret", "", ""})) << server.Error();
    Watcher watcher(server.PlainPort(), "#line");
    ASSERT_TRUE(watcher.Ready());
    std::string pin;
    for (char digit : TestCertificates::Fingerprint(certificates.ServerCert())) {
        if (pin.size() % 3 == 2)
            pin += ':';
        pin += static_cast<char>(std::toupper(static_cast<unsigned char>(digit)));
    }
    const std::string passwordFile = folder.File("password");
    std::ofstream(passwordFile) << "alice-secret\n";
    Program program({"--tls-fingerprint", pin, "--sasl-user", "alice", "--sasl-password-file", passwordFile, "--nick",
                     "pinned", "ircs://127.0.0.1:" + std::to_string(server.TlsPort()) + "/line"},
                    home, folder.File("program.out"));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(watcher.SeesJoin("pinned")) << watcher.seen << program.Output() << server.Log();
    const std::string whois = watcher.Whois("pinned");
    EXPECT_NE(whois.find(" 671 "), std::string::npos) << whois;
    EXPECT_NE(whois.find(" pinned alice :is logged in as"), std::string::npos) << whois;
}

} // namespace
} // namespace quillon::testing
