#pragma once
// The server's side of TLS for the load tools: one certificate and key, and blocking TLS sessions
// over accepted sockets. The tools link OpenSSL themselves; the program they measure loads it in its
// own way, and both end up with the same shared library.

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace quillon::bench {

class ServerTlsSession {
public:
    explicit ServerTlsSession(ssl_st* ssl) : ssl_(ssl) {}
    // Sends the closing alert; the socket stays its owner's.
    ~ServerTlsSession();
    ServerTlsSession(const ServerTlsSession&) = delete;
    ServerTlsSession& operator=(const ServerTlsSession&) = delete;

    // As recv and send on a blocking socket: the bytes moved, 0 at the peer's end, -1 on a fault.
    ssize_t Read(char* buffer, std::size_t size);
    ssize_t Write(const char* data, std::size_t size);
    // "TLSv1.3 TLS_AES_256_GCM_SHA384 X25519".
    std::string Description() const;

private:
    ssl_st* ssl_;
};

class ServerTls {
public:
    ServerTls(const std::string& certFile, const std::string& keyFile);
    ~ServerTls();
    ServerTls(const ServerTls&) = delete;
    ServerTls& operator=(const ServerTls&) = delete;

    // Empty when the certificate and key were taken.
    const std::string& Error() const { return error_; }
    // The handshake on a connected socket; null when it failed (the reason in Error()).
    std::unique_ptr<ServerTlsSession> Accept(int socket);

private:
    ssl_ctx_st* context_ = nullptr;
    std::string error_;
};

} // namespace quillon::bench
