#pragma once
// The server's end of a load tool: a listening socket on loopback and the client it takes (one at a
// time), read up to a text and written in whole, in plain or inside TLS. Used from the tool's own
// server thread.

#include "bench/ServerTls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <string>

namespace quillon::bench {

class LoopbackListener {
public:
    // Port 0: any free port. With `tls`, every client is taken through a TLS handshake.
    explicit LoopbackListener(unsigned short port = 0, ServerTls* tls = nullptr) : tls_(tls)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener()
    {
        CloseClient();
        ::close(listener_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    unsigned short Port() const { return port_; }
    // Takes the next client in place of the last one; false when its TLS handshake failed.
    bool Accept()
    {
        CloseClient();
        client_ = ::accept(listener_, nullptr, nullptr);
        if (client_ < 0)
            return false;
        // As IRC servers do: a short write (a TLS session ticket, a reply line) goes at once instead
        // of waiting for the acknowledgement of the last one, which the peer may delay by 40 ms.
        int one = 1;
        ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (tls_) {
            session_ = tls_->Accept(client_);
            return session_ != nullptr;
        }
        return true;
    }
    // Wakes a thread blocked in Accept (the socket stays open until destruction).
    void StopAccepting() { ::shutdown(listener_, SHUT_RDWR); }
    const ServerTlsSession* Session() const { return session_.get(); }

    // Reads until `text` arrived and drops everything up to its end; false when the client left.
    bool ReadUntil(const std::string& text)
    {
        char chunk[4096];
        while (received_.find(text) == std::string::npos) {
            ssize_t got = Receive(chunk, sizeof chunk);
            if (got <= 0)
                return false;
            received_.append(chunk, static_cast<std::size_t>(got));
        }
        received_.erase(0, received_.find(text) + text.size());
        return true;
    }
    // The next whole line without its CR LF; false when the client left.
    bool ReadLine(std::string& line)
    {
        char chunk[4096];
        std::size_t end;
        while ((end = received_.find("\r\n")) == std::string::npos) {
            ssize_t got = Receive(chunk, sizeof chunk);
            if (got <= 0)
                return false;
            received_.append(chunk, static_cast<std::size_t>(got));
        }
        line.assign(received_, 0, end);
        received_.erase(0, end + 2);
        return true;
    }
    void SendAll(const std::string& bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = session_ ? session_->Write(bytes.data() + sent, bytes.size() - sent)
                                 : ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }
    // Blocks until the client closes the connection.
    void WaitForClientToLeave()
    {
        char chunk[4096];
        while (Receive(chunk, sizeof chunk) > 0) {
        }
    }

private:
    ssize_t Receive(char* buffer, std::size_t size)
    {
        if (client_ < 0)
            return -1;
        return session_ ? session_->Read(buffer, size) : ::recv(client_, buffer, size, 0);
    }
    void CloseClient()
    {
        session_.reset();
        if (client_ >= 0)
            ::close(client_);
        client_ = -1;
        received_.clear();
    }

    int listener_ = -1;
    int client_ = -1;
    unsigned short port_ = 0;
    ServerTls* tls_;
    std::unique_ptr<ServerTlsSession> session_;
    std::string received_;
};

} // namespace quillon::bench
