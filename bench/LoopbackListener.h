#pragma once
// The server's end of a load tool: a listening socket on loopback and the one client it takes,
// read up to a text and written in whole. Used from the tool's own server thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace quillon::bench {

class LoopbackListener {
public:
    // Port 0: any free port.
    explicit LoopbackListener(unsigned short port = 0)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener()
    {
        if (client_ >= 0)
            ::close(client_);
        ::close(listener_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    unsigned short Port() const { return port_; }
    void Accept() { client_ = ::accept(listener_, nullptr, nullptr); }

    // Reads until `text` arrived and drops everything up to its end; false when the client left.
    bool ReadUntil(const std::string& text)
    {
        char chunk[4096];
        while (received_.find(text) == std::string::npos) {
            ssize_t got = ::recv(client_, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            received_.append(chunk, static_cast<std::size_t>(got));
        }
        received_.erase(0, received_.find(text) + text.size());
        return true;
    }
    void SendAll(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Blocks until the client closes the connection.
    void WaitForClientToLeave()
    {
        char chunk[4096];
        while (::recv(client_, chunk, sizeof chunk, 0) > 0) {
        }
    }

private:
    int listener_ = -1;
    int client_ = -1;
    unsigned short port_ = 0;
    std::string received_;
};

} // namespace quillon::bench
