#pragma once
// The far end of a test connection, over plain POSIX sockets on 127.0.0.1.

#include <chrono>
#include <string>

namespace quillon::testing {

class LoopbackPeer {
public:
    LoopbackPeer();  // listens on a free port
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    unsigned short Port() const { return port_; }
    // Waits for the client; false when none came within the time.
    bool AcceptClient(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool Send(const std::string& bytes);
    // Everything received until `count` bytes arrived, the peer closed, or the time ran out.
    std::string Receive(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True when the client closed its end (a read returns end of stream) within the time.
    bool WaitForClientClose(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void CloseClient();
    // Closes with a reset instead of an orderly close.
    void ResetClient();
    void StopListening();

    // Connects to a port as a client; returns the descriptor or -1.
    static int ConnectTo(unsigned short port);

private:
    int listener_ = -1;
    int client_ = -1;
    unsigned short port_ = 0;
};

// The near end of a test connection as a plain POSIX client, for tests whose own files speak
// Winsock and so cannot include the POSIX socket headers.
class LoopbackClient {
public:
    explicit LoopbackClient(unsigned short port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    bool Send(const std::string& bytes);
    // Everything received until `count` bytes arrived, the server closed, or the time ran out.
    std::string Receive(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything received until the server closed the connection.
    std::string ReceiveUntilClosed(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void Close();

private:
    int fd_ = -1;
};

} // namespace quillon::testing
