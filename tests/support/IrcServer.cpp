/*
 * Keeps one ngircd running for a test, and gives tests a small blocking IRC client. IrcServer
 * writes its configuration once, in the constructor; Start forks the server and polls its port
 * until it accepts a connection, and Stop kills and reaps it, with pid_ telling whether there is a
 * child. LineClient gathers received bytes in buffer_, from which ReadLine cuts lines; WaitFor and
 * Register are built on that.
 */
#include "tests/support/IrcServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace quillon::testing {

namespace {

constexpr const char* ServerProgram = "/usr/sbin/ngircd";

// The loopback address of a family with a port.
sockaddr_storage Loopback(bool ipv6, unsigned short port, socklen_t& length)
{
    sockaddr_storage storage{};
    if (ipv6) {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = htons(port);
        address->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    } else {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_port = htons(port);
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    return storage;
}

bool CanConnect(bool ipv6, unsigned short port)
{
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    socklen_t length = 0;
    sockaddr_storage address = Loopback(ipv6, port, length);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
    ::close(fd);
    return ok;
}

std::string MakeTempDirectory()
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/quillon-ircd-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        return {};
    // The server drops its privileges to "nobody" when started as root; it must still read here.
    ::chmod(made, 0755);
    return made;
}

} // namespace

// Binding to port 0 lets the system choose a free port, which getsockname then tells. Nothing
// holds the port once the socket is closed, so the caller should start its server soon.
unsigned short FindFreePort(bool ipv6)
{
    int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    socklen_t length = 0;
    sockaddr_storage address = Loopback(ipv6, 0, length);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // Both families keep the port at the same place.
    return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

IrcServer::IrcServer(IrcServerOptions options)
{
    if (::access(ServerProgram, X_OK) != 0) {
        error_ = std::string(ServerProgram) + " is not installed (scripts/install-deps.sh installs it)";
        return;
    }
    directory_ = MakeTempDirectory();
    ipv6_ = options.ipv6;
    port_ = FindFreePort(ipv6_);
    std::string config = directory_ + "/ngircd.conf";
    {
        // The braces close the stream, and so write out the file, before Start lets the server
        // read it.
        std::ofstream out(config);
        out << "[Global]\n"
            << "Name = " << name_ << "\n"
            << "Info = Quillon test server\n"
            << "AdminInfo1 = Quillon tests\nAdminInfo2 = loopback\nAdminEMail = tests@quillon.invalid\n"
            << "Listen = " << (ipv6_ ? "::1" : "127.0.0.1") << "\n"
            << "Ports = " << port_ << "\n"
            << "MotdPhrase = \"Quillon test server\"\n"
            << "[Limits]\nPingTimeout = " << options.pingTimeout << "\nPongTimeout = 20\nMaxConnectionsIP = 0\nMaxNickLength = 30\n"
            << "[Options]\nPAM = no\n"
            // The server asks ident from its resolver process, which runs only with DNS on; the
            // reverse lookup of 127.0.0.1 is answered by the hosts file.
            << "DNS = " << (options.ident ? "yes" : "no") << "\n"
            << "Ident = " << (options.ident ? "yes" : "no") << "\n";
    }
    Start();
}

// Calls itself when the server ended early, with starts_ counting across the calls: the 19th early
// end still leads to another start, the 20th gives up with the log in error_. With a child already
// there it starts nothing.
bool IrcServer::Start()
{
    if (pid_ > 0 || directory_.empty())
        return pid_ > 0;
    // Both names are made before the fork, as building a string allocates, which the child must
    // not do.
    std::string config = directory_ + "/ngircd.conf";
    std::string log = directory_ + "/ngircd.log";
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec: the test process has threads.
        int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::execl(ServerProgram, ServerProgram, "-n", "-f", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // A port just given up by the last run can stay in use for a moment: the server then ends at
    // once, and is started again.
    for (int i = 0; i < 1000; ++i) {
        if (CanConnect(ipv6_, port_)) {
            starts_ = 0;
            error_.clear();
            return true;
        }
        int status = 0;
        // waitpid gives 0 while the child runs and its pid once it has ended, which also reaps it.
        // With pid_ back at -1 the nested Start passes its first check, and Stop cannot signal a
        // number the system has since given to another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (++starts_ < 20) {
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                return Start();
            }
            starts_ = 0;
            error_ = "the IRC server ended at start:\n" + Log();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    error_ = "the IRC server did not listen within 5 seconds:\n" + Log();
    return false;
}

IrcServer::~IrcServer()
{
    Stop();
    // rmdir removes only an empty folder, so any further file the server is made to write there
    // must be unlinked here too.
    if (!directory_.empty()) {
        std::string command = directory_;
        ::unlink((command + "/ngircd.conf").c_str());
        ::unlink((command + "/ngircd.log").c_str());
        ::rmdir(command.c_str());
    }
}

void IrcServer::Stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    // This wait blocks, so the process is gone on return. Setting pid_ to -1 then makes a second
    // Stop do nothing and a new Start possible.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string IrcServer::Log() const
{
    std::ifstream in(directory_ + "/ngircd.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

LineClient::~LineClient() { Close(); }

bool LineClient::Connect(unsigned short port)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool LineClient::SendLine(const std::string& line)
{
    std::string bytes = line + "\r\n";
    // MSG_NOSIGNAL turns a connection the server has closed into a false result; without it
    // SIGPIPE could end the test process. A line sent only in part counts as failed too.
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Looks in the buffer before the socket, since one recv can bring several lines or part of one.
// From "PING :a", CR LF and "NOT" the caller gets "PING :a", while "NOT" waits for its rest. The
// timeout covers the whole call, not each recv.
bool LineClient::ReadLine(std::string& line, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            line = buffer_.substr(0, end);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            buffer_.erase(0, end + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // This check must come before poll, which takes a negative time as no limit.
        if (left.count() <= 0 || fd_ < 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char chunk[4096];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// Lines without the text are dropped, so waits must follow the order in which the server sends.
// Each ReadLine gets only what is left of the whole time.
bool LineClient::WaitFor(const std::string& text, std::string* found, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()))) {
        // "PING :irc.test" is answered with "PONG :irc.test". Lines taken with ReadLine directly
        // get no such answer.
        if (line.rfind("PING ", 0) == 0)
            SendLine("PONG " + line.substr(5));
        if (line.find(text) != std::string::npos) {
            if (found)
                *found = line;
            return true;
        }
    }
    return false;
}

bool LineClient::Register(const std::string& nick)
{
    // 001 is the number of the welcome reply; the spaces keep it from matching inside a longer
    // word.
    return SendLine("NICK " + nick) && SendLine("USER " + nick + " 0 * :" + nick) && WaitFor(" 001 ");
}

void LineClient::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // With -1 a repeated Close does nothing, and ReadLine gives up once the buffered lines are
    // used.
    fd_ = -1;
}

} // namespace quillon::testing
