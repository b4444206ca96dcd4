/*
 * Runs a loopback server for one client at a time on non-blocking sockets, with OpenSSL on top
 * when a certificate was given. Step moves the accept and the handshake a little further on each
 * call, so a message pump can repeat it while the client runs on the same thread. What
 * ReadAvailable takes in gathers in received_, which HasLine searches. Close ends the client but
 * keeps the listener and received_, so a later client's lines are added to the earlier ones unless
 * Forget is called.
 */
#include "tests/connection/ScriptedServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quillon::testing {

// The context serves all clients, while a session belongs to one. Close frees the session and
// nulls the pointer, so the destructor does not free it twice.
struct ScriptedServer::Tls {
    SSL_CTX* context = nullptr;
    SSL* session = nullptr;
    ~Tls()
    {
        if (session)
            SSL_free(session);
        if (context)
            SSL_CTX_free(context);
    }
};

namespace {

// A blocking call would stop the one thread that also has to serve the client, and neither side
// would move.
void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Empties OpenSSL's error queue, oldest first, joined by "; ". The result is empty when nothing
// was queued.
std::string OpenSslError()
{
    std::string text;
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += text.empty() ? buffer : std::string("; ") + buffer;
    }
    return text;
}

} // namespace

ScriptedServer::ScriptedServer()
{
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one, which getsockname reads back below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    SetNonBlocking(listener_);
}

// Once the delegated constructor has finished, a throw in this body still runs the destructor,
// which closes the listener.
ScriptedServer::ScriptedServer(const std::string& certFile, const std::string& keyFile) : ScriptedServer()
{
    tls_ = std::make_unique<Tls>();
    tls_->context = SSL_CTX_new(TLS_server_method());
    if (!tls_->context)
        throw std::runtime_error("no TLS context: " + OpenSslError());
    UseCertificate(certFile, keyFile);
}

void ScriptedServer::UseCertificate(const std::string& certFile, const std::string& keyFile)
{
    // The certificate goes in before the key because OpenSSL checks a key against the certificate
    // already loaded.
    if (SSL_CTX_use_certificate_chain_file(tls_->context, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot load the server certificate: " + OpenSslError());
}

ScriptedServer::~ScriptedServer()
{
    Close();
    if (listener_ >= 0)
        close(listener_);
}

unsigned short ScriptedServer::Port() const { return port_; }

// Returns false while another call is needed. A client once taken is kept until Close, so later
// calls go straight to the handshake.
bool ScriptedServer::Step(bool& accepted)
{
    if (client_ < 0) {
        client_ = accept(listener_, nullptr, nullptr);
        if (client_ < 0)
            return false;
        SetNonBlocking(client_);
        clientClosed_ = false;
        if (tls_) {
            tls_->session = SSL_new(tls_->context);
            SSL_set_fd(tls_->session, client_);
        }
    }
    if (!tls_) {
        accepted = true;
        return true;
    }
    // SSL_get_error also looks at the error queue, so an old entry could make a handshake that
    // only needs more data look failed.
    ERR_clear_error();
    int result = SSL_accept(tls_->session);
    if (result == 1) {
        accepted = true;
        return true;
    }
    int error = SSL_get_error(tls_->session, result);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
        return false;
    handshakeError_ = OpenSslError();
    // The queue can be empty, for instance when the client just hangs up; the error number then
    // stands in.
    if (handshakeError_.empty())
        handshakeError_ = "SSL_accept failed (" + std::to_string(error) + ")";
    // The next Accept waits for a new client.
    Close();
    accepted = false;
    return true;
}

void ScriptedServer::SendBytes(const std::string& bytes)
{
    if (client_ < 0)
        return;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        long written;
        if (tls_ && tls_->session) {
            // When OpenSSL asks to wait, offset has not moved, so the next round repeats the write
            // with the same bytes and length, as it requires.
            written = SSL_write(tls_->session, bytes.data() + offset, static_cast<int>(bytes.size() - offset));
            if (written <= 0) {
                int error = SSL_get_error(tls_->session, static_cast<int>(written));
                if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ)
                    return;
            }
        } else {
            // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and end
            // the test process.
            written = send(client_, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return;
        }
        if (written > 0) {
            offset += static_cast<std::size_t>(written);
            continue;
        }
        pollfd wait{client_, POLLOUT, 0};
        poll(&wait, 1, 10);
    }
}

void ScriptedServer::ReadAvailable()
{
    if (client_ < 0 || clientClosed_)
        return;
    char buffer[16384];
    for (;;) {
        long length;
        if (tls_ && tls_->session) {
            length = SSL_read(tls_->session, buffer, sizeof buffer);
            if (length <= 0) {
                int error = SSL_get_error(tls_->session, static_cast<int>(length));
                if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
                    clientClosed_ = true;
                return;
            }
        } else {
            length = recv(client_, buffer, sizeof buffer, 0);
            // 0 is an orderly close; an error other than "nothing there yet", such as a reset,
            // counts as closed too.
            if (length == 0 || (length < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                clientClosed_ = true;
            if (length <= 0)
                return;
        }
        received_.append(buffer, static_cast<std::size_t>(length));
    }
}

// Looks at finished lines alone: with "NICK a\r\nUSE" received, "USE" is not found yet. A start
// that ends in "\r" has to match the whole line.
bool ScriptedServer::HasLine(const std::string& start) const
{
    std::size_t pos = 0;
    while (pos < received_.size()) {
        std::size_t end = received_.find("\r\n", pos);
        if (end == std::string::npos)
            return false;
        if (received_.compare(pos, start.size(), start) == 0)
            return true;
        pos = end + 2;
    }
    return false;
}

void ScriptedServer::Close()
{
    // The session goes before the socket, since close_notify is still sent through it.
    if (tls_ && tls_->session) {
        SSL_shutdown(tls_->session);
        SSL_free(tls_->session);
        tls_->session = nullptr;
    }
    if (client_ >= 0)
        close(client_);
    client_ = -1;
}

} // namespace quillon::testing
