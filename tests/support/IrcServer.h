#pragma once
// A private ngircd on a free loopback port, started for a test and ended with it.

#include <chrono>
#include <string>
#include <sys/types.h>

namespace quillon::testing {

struct IrcServerOptions {
    // The server asks the client's ident port (113) during registration.
    bool ident = false;
    // Seconds of silence before the server sends PING.
    int pingTimeout = 120;
    // Listens on ::1 only, instead of 127.0.0.1.
    bool ipv6 = false;
};

class IrcServer {
public:
    explicit IrcServer(IrcServerOptions options = {});
    ~IrcServer();
    IrcServer(const IrcServer&) = delete;
    IrcServer& operator=(const IrcServer&) = delete;

    // Empty when the server runs; otherwise why it does not.
    const std::string& Error() const { return error_; }
    unsigned short Port() const { return port_; }
    const std::string& Name() const { return name_; }
    // Ends the server at once (the clients see their connection go away).
    void Stop();
    // Starts it again after a Stop, on the same port with the same settings; true once it listens.
    bool Start();
    std::string Log() const;

private:
    std::string directory_;
    std::string name_ = "irc.test";
    std::string error_;
    unsigned short port_ = 0;
    bool ipv6_ = false;
    pid_t pid_ = -1;
    // Starts of the current run's attempts, against a port that lingers.
    int starts_ = 0;
};

// A free TCP port on 127.0.0.1, or on ::1 (bound and released; good enough for a test).
unsigned short FindFreePort(bool ipv6 = false);

// A plain blocking IRC client over POSIX sockets: the independent second party of a test.
class LineClient {
public:
    LineClient() = default;
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool Connect(unsigned short port);
    bool SendLine(const std::string& line);
    // The next line without CR LF, or nothing when none came within the time.
    bool ReadLine(std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads lines until one contains the text; answers PING on the way.
    bool WaitFor(const std::string& text, std::string* found = nullptr,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // NICK and USER, then waits for the welcome.
    bool Register(const std::string& nick);
    void Close();

private:
    int fd_ = -1;
    std::string buffer_;
};

} // namespace quillon::testing
