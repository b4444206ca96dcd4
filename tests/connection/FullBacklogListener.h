#pragma once
// A listening socket on 127.0.0.1 whose backlog is full: a connect to it neither completes nor
// fails, as with a server that is unreachable without saying so. Plain POSIX, for tests whose own
// files speak Winsock.

#include <vector>

namespace quillon::testing {

class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    unsigned short Port() const { return port_; }
    // A further connect stays unanswered for a while.
    bool IsFull() const { return full_; }

private:
    int listener_ = -1;
    unsigned short port_ = 0;
    bool full_ = false;
    std::vector<int> fillers_;
};

} // namespace quillon::testing
