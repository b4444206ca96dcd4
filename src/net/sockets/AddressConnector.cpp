#include "src/net/sockets/AddressConnector.h"

#include <system_error>

namespace quillon {

std::vector<SocketAddress> InterleaveFamilies(const std::vector<SocketAddress>& addresses)
{
    if (addresses.empty())
        return {};
    const int first = addresses.front().Family();
    std::vector<SocketAddress> preferred;
    std::vector<SocketAddress> other;
    for (const SocketAddress& address : addresses)
        (address.Family() == first ? preferred : other).push_back(address);
    std::vector<SocketAddress> ordered;
    ordered.reserve(addresses.size());
    for (std::size_t i = 0; i < preferred.size() || i < other.size(); ++i) {
        if (i < preferred.size())
            ordered.push_back(preferred[i]);
        if (i < other.size())
            ordered.push_back(other[i]);
    }
    return ordered;
}

AddressConnector::AddressConnector(Progress progress, std::chrono::milliseconds attemptDelay)
    : progress_(std::move(progress)), attemptDelay_(attemptDelay)
{
}

AddressConnector::~AddressConnector()
{
    Cancel();
    for (Attempt& attempt : attempts_) {
        if (attempt.thread.joinable())
            attempt.thread.join();
    }
}

void AddressConnector::Cancel()
{
    std::lock_guard guard(lock_);
    cancelled_ = true;
    CloseAllBut(NoWinner);
    changed_.notify_all();
}

void AddressConnector::CloseAllBut(std::size_t keep)
{
    // closesocket ends the blocked connect of that attempt's thread.
    for (std::size_t i = 0; i < attempts_.size(); ++i) {
        if (i != keep && attempts_[i].socket != win::INVALID_SOCKET) {
            win::closesocket(attempts_[i].socket);
            attempts_[i].socket = win::INVALID_SOCKET;
        }
    }
}

void AddressConnector::Run(std::size_t index, win::SOCKET socket, SocketAddress address)
{
    bool connected = win::connect(socket, address.Get(), address.Length()) == 0;
    int error = connected ? 0 : win::WSAGetLastError();
    std::lock_guard guard(lock_);
    --running_;
    // An attempt closed here fails with WSAEINTR: that is no failure of the address.
    bool closedHere = attempts_[index].socket == win::INVALID_SOCKET;
    if (connected && !closedHere && winner_ == NoWinner && !cancelled_)
        winner_ = index;
    else if (!connected && !closedHere) {
        lastError_ = error;
        ++failures_;
    }
    changed_.notify_all();
}

bool AddressConnector::Start(std::unique_lock<std::mutex>& lock, const SocketAddress& address)
{
    lock.unlock();
    if (progress_)
        progress_(address);
    win::SOCKET socket = win::socket(address.Family(), win::SOCK_STREAM, 0);
    int error = socket == win::INVALID_SOCKET ? win::WSAGetLastError() : 0;
    lock.lock();
    if (socket == win::INVALID_SOCKET) {
        lastError_ = error;
        ++failures_;
        return false;
    }
    if (cancelled_ || winner_ != NoWinner) {
        win::closesocket(socket);
        return false;
    }
    std::size_t index = attempts_.size();
    attempts_.push_back(Attempt{address, socket, {}});
    try {
        attempts_[index].thread = std::thread(&AddressConnector::Run, this, index, socket, address);
    } catch (const std::system_error&) {
        win::closesocket(socket);
        attempts_[index].socket = win::INVALID_SOCKET;
        lastError_ = win::WSAENOBUFS;
        ++failures_;
        return false;
    }
    ++running_;
    return true;
}

AddressConnector::Result AddressConnector::Connect(const std::vector<SocketAddress>& addresses)
{
    std::unique_lock lock(lock_);
    // Attempts never move while their threads run.
    attempts_.reserve(addresses.size());
    lastError_ = addresses.empty() ? win::WSANO_DATA : 0;
    std::size_t next = 0;
    std::size_t failuresSeen = 0;
    auto nextStart = std::chrono::steady_clock::now();
    // A failure, a success or a cancel; the delay's end is the wait's own.
    auto news = [&] { return cancelled_ || winner_ != NoWinner || failures_ != failuresSeen || running_ == 0; };
    for (;;) {
        if (cancelled_ || winner_ != NoWinner)
            break;
        bool more = next < addresses.size();
        if (more && (running_ == 0 || failures_ != failuresSeen || std::chrono::steady_clock::now() >= nextStart)) {
            failuresSeen = failures_;
            Start(lock, addresses[next++]);
            nextStart = std::chrono::steady_clock::now() + attemptDelay_;
            continue;
        }
        if (!more && running_ == 0)
            break;
        if (more)
            changed_.wait_until(lock, nextStart, news);
        else
            changed_.wait(lock, news);
    }

    Result result;
    if (cancelled_) {
        result.error = win::WSAECANCELLED;
    } else if (winner_ != NoWinner) {
        result.socket = attempts_[winner_].socket;
        result.address = attempts_[winner_].address;
        // Taken out before the others close, so no Cancel can close the winner any more.
        attempts_[winner_].socket = win::INVALID_SOCKET;
    } else {
        result.error = lastError_;
    }
    CloseAllBut(NoWinner);
    lock.unlock();
    for (Attempt& attempt : attempts_) {
        if (attempt.thread.joinable())
            attempt.thread.join();
    }
    return result;
}

} // namespace quillon
