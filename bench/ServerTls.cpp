/*
 * Runs the server's end of TLS on blocking sockets that the caller has already connected. One
 * context is built from a certificate and key, a successful handshake turns it into a session, and
 * the session moves plain bytes until its destructor sends the closing alert. Setup does not
 * throw, so a caller learns of a bad certificate or key from the error text. OpenSSL's per-thread
 * error queue is emptied after a failure, so that one fault is not taken for the next.
 */
#include "bench/ServerTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <csignal>

namespace quillon::bench {

namespace {

std::string LastError(const char* what)
{
    char text[256] = "";
    // Takes the oldest queued error and drops the rest; with an empty queue the result ends after
    // the colon.
    unsigned long code = ERR_get_error();
    if (code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return std::string(what) + ": " + text;
}

} // namespace

ServerTlsSession::~ServerTlsSession()
{
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
}

ssize_t ServerTlsSession::Read(char* buffer, std::size_t size)
{
    std::size_t got = 0;
    if (SSL_read_ex(ssl_, buffer, size, &got) == 1)
        return static_cast<ssize_t>(got);
    int error = SSL_get_error(ssl_, 0);
    // Must come after SSL_get_error, which looks at the queue itself to tell the kinds of failure
    // apart.
    ERR_clear_error();
    // Only the peer's closing alert counts as a clean end; a connection cut without one gives -1.
    return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

ssize_t ServerTlsSession::Write(const char* data, std::size_t size)
{
    std::size_t written = 0;
    if (SSL_write_ex(ssl_, data, size, &written) == 1)
        return static_cast<ssize_t>(written);
    ERR_clear_error();
    return -1;
}

std::string ServerTlsSession::Description() const
{
    std::string text = std::string(SSL_get_version(ssl_)) + " " + SSL_get_cipher_name(ssl_);
    // The key exchange's group: what the handshake's cost depends on most.
    int group = SSL_get_negotiated_group(ssl_);
    if (const char* name = group > 0 ? OBJ_nid2sn(group) : nullptr)
        text += std::string(" ") + name;
    return text;
}

ServerTls::ServerTls(const std::string& certFile, const std::string& keyFile)
{
    // OpenSSL's socket BIO writes with write(), which raises SIGPIPE when the client has gone.
    std::signal(SIGPIPE, SIG_IGN);
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_) {
        error_ = LastError("SSL_CTX_new");
        return;
    }
    SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(context_, certFile.c_str()) != 1)
        error_ = LastError(certFile.c_str());
    else if (SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        error_ = LastError(keyFile.c_str());
}

ServerTls::~ServerTls() { SSL_CTX_free(context_); }

std::unique_ptr<ServerTlsSession> ServerTls::Accept(int socket)
{
    if (!context_)
        return nullptr;
    SSL* ssl = SSL_new(context_);
    SSL_set_fd(ssl, socket);
    if (SSL_accept(ssl) != 1) {
        error_ = LastError("SSL_accept");
        SSL_free(ssl);
        return nullptr;
    }
    return std::make_unique<ServerTlsSession>(ssl);
}

} // namespace quillon::bench
