#include "tests/connection/FullBacklogListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quillon::testing {

namespace {

// Starts a connect without waiting; true when it completed within `ms`.
bool ConnectsWithin(int fd, unsigned short port, int ms)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return true;
    pollfd p{fd, POLLOUT, 0};
    return ::poll(&p, 1, ms) > 0;
}

} // namespace

FullBacklogListener::FullBacklogListener()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 0);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Connections that are never accepted fill the queue; the first one left hanging shows it full.
    for (int i = 0; i < 8 && !full_; ++i) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        fillers_.push_back(fd);
        full_ = !ConnectsWithin(fd, port_, 200);
    }
}

FullBacklogListener::~FullBacklogListener()
{
    for (int fd : fillers_)
        ::close(fd);
    ::close(listener_);
}

} // namespace quillon::testing
