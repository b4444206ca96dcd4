#pragma once
// A server that speaks only what the test tells it, one client at a time, in plaintext or inside TLS
// with a certificate of the test's. Everything runs on the test's thread between the messages it
// serves, so the client's handshake and lines move while the test waits.

#include "tests/support/MessagePump.h"

#include <chrono>
#include <memory>
#include <string>

namespace quillon::testing {

class ScriptedServer {
public:
    // Plaintext.
    ScriptedServer();
    // TLS with the certificate (PEM, the chain) and its key.
    ScriptedServer(const std::string& certFile, const std::string& keyFile);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    unsigned short Port() const;
    // TLS: the certificate and key shown to the next client.
    void UseCertificate(const std::string& certFile, const std::string& keyFile);
    // Waits for a client and, on TLS, for its handshake; false when none came or the handshake
    // failed (the client refused the certificate, say).
    bool Accept(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        bool accepted = false;
        bool finished = PumpUntil([&] { return Step(accepted); }, timeout);
        return finished && accepted;
    }
    // A line with CR LF, or bytes as they are.
    void Say(const std::string& line) { SendBytes(line + "\r\n"); }
    void SendBytes(const std::string& bytes);
    // Reads, while the client's messages are served, until a line starting with `start` came;
    // false when none did. The lines read stay in Received().
    bool WaitForLine(const std::string& start, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return PumpUntil(
            [&] {
                ReadAvailable();
                return HasLine(start);
            },
            timeout);
    }
    // True once the client closed its end.
    bool WaitForClientClose(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return PumpUntil(
            [&] {
                ReadAvailable();
                return clientClosed_;
            },
            timeout);
    }
    bool HasLine(const std::string& start) const;
    const std::string& Received() const { return received_; }
    void Forget() { received_.clear(); }
    // Ends the client's connection (an orderly close; TLS says close_notify first).
    void Close();
    // Why the last TLS handshake failed, in OpenSSL's words.
    const std::string& HandshakeError() const { return handshakeError_; }

    // Takes what the client has sent so far into Received().
    void ReadAvailable();

private:
    // One step of accepting; true when done (`accepted` says how).
    bool Step(bool& accepted);

    struct Tls;
    std::unique_ptr<Tls> tls_;
    int listener_ = -1;
    int client_ = -1;
    unsigned short port_ = 0;
    bool clientClosed_ = false;
    std::string received_;
    std::string handshakeError_;
};

} // namespace quillon::testing
