#pragma once
// A server program a test starts in the foreground, its output in a log file, ended by its process
// id (never by name: other tests run the same programs at once).

#include <chrono>
#include <string>
#include <vector>
#include <sys/types.h>

namespace quillon::testing {

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Kill(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs `arguments` (the program first) in the folder of `logFile`, with standard output and error
    // appended to that file.
    bool Start(const std::vector<std::string>& arguments, const std::string& logFile);
    bool Running() const { return pid_ > 0; }
    // True once the process has ended by itself (it is then reaped); `status` says how.
    bool Ended(std::string* status = nullptr);
    // Sends `signal` and waits up to `grace` for the end, then SIGKILL.
    void Stop(int signal, std::chrono::milliseconds grace = std::chrono::seconds(5));
    void Kill() { Stop(9, std::chrono::milliseconds(0)); }

private:
    pid_t pid_ = -1;
};

// The whole of a text file (empty when it cannot be read).
std::string ReadWholeFile(const std::string& path);
// A private folder under /tmp that `nobody` may read (servers started as root may drop to it).
std::string MakeServerDirectory(const char* prefix);
// True when something accepts a TCP connection on the loopback address of the family.
bool AcceptsConnections(bool ipv6, unsigned short port);

} // namespace quillon::testing
