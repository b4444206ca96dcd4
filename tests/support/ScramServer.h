#pragma once
// A scripted IRC server on a free loopback port that logs clients in with SCRAM-SHA-256 (RFC 5802
// and 7677, with its own OpenSSL code, independent of the client's), and PLAIN when listed: CAP LS
// 302 offering sasl=<mechanisms>, CAP REQ and ACK, AUTHENTICATE in pieces of 400, 900 and 903 or
// 904, then the welcome after CAP END. It serves one client at a time, one after the other, on a
// thread of its own, and records every line it receives.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillon::testing {

struct ScramServerOptions {
    std::string account = "alice";
    std::string password = "secret";
    std::uint32_t iterations = 4096;
    // The sasl capability's value in CAP LS ("SCRAM-SHA-256", "PLAIN,SCRAM-SHA-256"); empty offers
    // sasl without a value. Only SCRAM-SHA-256 and PLAIN are spoken.
    std::string mechanisms = "SCRAM-SHA-256";
    // The last SCRAM message carries a server signature that does not match: a server that does
    // not know the password (a fake one that let any proof through).
    bool wrongServerSignature = false;
    std::string name = "scram.test";
};

class ScramServer {
public:
    explicit ScramServer(ScramServerOptions options = {});
    ~ScramServer();
    ScramServer(const ScramServer&) = delete;
    ScramServer& operator=(const ScramServer&) = delete;

    // Empty when the server listens; otherwise why it does not.
    const std::string& Error() const { return error_; }
    unsigned short Port() const { return port_; }
    // Every line received so far from every client, without CR LF, in order.
    std::vector<std::string> Received() const;
    // Waits until a received line starts with `prefix`; false when none did in time.
    bool WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Clients logged in so far (903 sent).
    int Logins() const;

    struct Client;

private:
    void Run();
    void Serve(int fd);
    void Record(const std::string& line);

    ScramServerOptions options_;
    std::string error_;
    unsigned short port_ = 0;
    int listener_ = -1;
    // Written to end the thread.
    int stop_[2] = {-1, -1};
    std::string salt_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> received_;
    int logins_ = 0;
    std::thread thread_;
};

} // namespace quillon::testing
