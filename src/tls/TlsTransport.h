#pragma once
// A connection inside TLS (1.2 or later, with SNI and host name verification), behind the same
// interface as the plain one. It drives a plain SocketTransport of its own for the bytes on the wire
// and runs OpenSSL over memory buffers, so that the socket's threads never touch the TLS state; every
// use of one connection's TLS state is serialised by its lock (receiving on the user-interface
// thread, sending from any thread).
//
// A certificate that does not verify is refused during the handshake and the connection closed; the
// sink hears OnConnect(TLS_E_CERTIFICATE_REFUSED, host) and Refusal() tells why. Nothing ever falls
// back to plaintext.

#include "src/net/Transport.h"
#include "src/tls/CertificateRefusal.h"
#include "src/tls/TlsSettings.h"

#include <memory>
#include <optional>
#include <string>

namespace quillon {

class SocketNotify;

class TlsTransport final : public Transport {
public:
    TlsTransport(SocketNotify& notify, TlsSettings settings);
    ~TlsTransport() override;
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    void SetReader(TransportSink* sink) override;
    win::HRESULT Connect(std::u16string_view host, std::uint16_t port) override;
    win::HRESULT Close() override;
    bool IsOpen() const override;
    std::u16string GetLocalAddress() const override;
    // Any thread; queues (encrypted) and returns at once. Lines sent before the handshake ended go out
    // after it.
    win::HRESULT Send(const char* data, win::DWORD length) override;
    std::size_t QueuedBytes() const override;
    std::uint64_t SentBytes() const override;
    bool IsSecure() const override { return true; }

    // After OnConnect(TLS_E_CERTIFICATE_REFUSED): what was refused; nothing otherwise.
    const std::optional<CertificateRefusal>& Refusal() const;
    // After a failure reported with one of the TLS_E_ codes: why, in plain words ("the server did not
    // answer in TLS: port 6667 may be a plaintext port").
    const std::u16string& FailureText() const;
    // Once connected: the protocol and cipher and how the certificate was taken ("TLS 1.3,
    // TLS_AES_256_GCM_SHA384; certificate verified for irc.example.org").
    std::u16string SessionText() const;
    // Once connected: the server certificate's SHA-256, 64 lowercase hex digits.
    std::string PeerFingerprint() const;

    class Engine;

private:
    std::unique_ptr<Engine> engine_;
};

} // namespace quillon
