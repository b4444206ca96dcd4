#pragma once
// A one-connection server on loopback for the TLS transport's tests, on a thread of its own: a TLS
// server made with OpenSSL (its SSL object never leaves that thread), a plaintext IRC server that
// greets with a NOTICE, or one that closes as soon as the ClientHello arrived.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quillon::testing {

class TlsTestServer {
public:
    enum class Mode { Tls, Plaintext, CloseMidHandshake };
    struct Options {
        Mode mode = Mode::Tls;
        std::string certFile;
        std::string keyFile;
        // Asks the client for a certificate (any is taken: the test checks its fingerprint).
        bool askClientCertificate = false;
        bool ipv6 = false;
        // The newest protocol version the server speaks (TLS1_2_VERSION ...); 0: any.
        int maxVersion = 0;
    };

    explicit TlsTestServer(Options options);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    std::uint16_t Port() const { return port_; }

    // Any thread. Queues bytes to send inside TLS (or as they are, for the plaintext server).
    void Send(std::string data);
    // Bytes written to the socket past TLS, as a broken peer would.
    void SendRaw(std::string data);
    // Sends close_notify after what was queued, then closes.
    void CloseCleanly();

    // What the server received (decrypted), so far.
    std::string Received() const;
    std::size_t ReceivedSize() const;
    bool HandshakeDone() const { return handshakeDone_; }
    bool HandshakeFailed() const { return handshakeFailed_; }
    // The client's close_notify arrived.
    bool ClientClosedCleanly() const { return clientClosedCleanly_; }
    // The connection ended, one way or another.
    bool Finished() const { return finished_; }
    // SHA-256 of the client's certificate, 64 lowercase hex digits; empty when it sent none.
    std::string ClientFingerprint() const;
    // The host name the client asked for (SNI); empty when it sent none.
    std::string ServerName() const;

private:
    void Run();
    void Serve(int socket);

    Options options_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;

    mutable std::mutex lock_;
    std::string outgoing_;
    std::string outgoingRaw_;
    bool closeRequested_ = false;
    std::string received_;
    std::string clientFingerprint_;
    std::string serverName_;

    std::atomic<bool> stop_{false};
    std::atomic<bool> handshakeDone_{false};
    std::atomic<bool> handshakeFailed_{false};
    std::atomic<bool> clientClosedCleanly_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

} // namespace quillon::testing
