#pragma once
// Connects to the first of several addresses that answers, in the manner of "Happy Eyeballs":
// the addresses are tried in order, the next one starting when the last attempt failed or had no
// answer within the attempt delay, attempts running side by side; the first connection made wins
// and every other attempt is closed.
//
// Connect blocks its (worker) thread until it has a winner, every attempt failed, or Cancel was
// called from another thread. Every attempt's thread has ended when Connect returns.

#include "src/net/sockets/SocketAddress.h"

#include "platform/net/Winsock.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon {

// The order to try addresses in: the resolver's first family first, then the families taking
// turns, each family keeping the resolver's order.
std::vector<SocketAddress> InterleaveFamilies(const std::vector<SocketAddress>& addresses);

class AddressConnector final {
public:
    static constexpr std::chrono::milliseconds AttemptDelay{250};

    // Called on the connecting thread just before each attempt starts; it may block (a report to
    // the user-interface thread) and Cancel meanwhile.
    using Progress = std::function<void(const SocketAddress&)>;

    explicit AddressConnector(Progress progress, std::chrono::milliseconds attemptDelay = AttemptDelay);
    ~AddressConnector();
    AddressConnector(const AddressConnector&) = delete;
    AddressConnector& operator=(const AddressConnector&) = delete;

    struct Result {
        win::SOCKET socket = win::INVALID_SOCKET; // connected, now the caller's
        int error = 0;                            // when none connected: the last failure's error
        SocketAddress address;                    // the winner's
    };

    // Once per connector. Cancelled, the result's error is WSAECANCELLED.
    Result Connect(const std::vector<SocketAddress>& addresses);
    // Any thread, at any time (before, during or after Connect): ends every attempt at once.
    void Cancel();

private:
    struct Attempt {
        SocketAddress address;
        win::SOCKET socket = win::INVALID_SOCKET; // until closed here
        std::thread thread;
    };

    void Run(std::size_t index, win::SOCKET socket, SocketAddress address);
    // With the lock held: starts the next attempt; false when it could not even start.
    bool Start(std::unique_lock<std::mutex>& lock, const SocketAddress& address);
    void CloseAllBut(std::size_t keep);

    const Progress progress_;
    const std::chrono::milliseconds attemptDelay_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Attempt> attempts_;
    bool cancelled_ = false;
    std::size_t running_ = 0;
    std::size_t failures_ = 0;
    static constexpr std::size_t NoWinner = ~std::size_t(0);
    std::size_t winner_ = NoWinner;
    int lastError_ = 0;
};

} // namespace quillon
