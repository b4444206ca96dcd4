#include "tests/tls/TlsTestServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace quillon::testing {

namespace {

std::string Hex(const unsigned char* data, unsigned int length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

// Waits until the socket (or the wake pipe) is ready for what OpenSSL asked; false on stop or fault.
bool WaitFor(int socket, int wake, int error, const std::atomic<bool>& stop)
{
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        return false;
    pollfd fds[2] = {{socket, static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0}, {wake, POLLIN, 0}};
    while (!stop) {
        if (poll(fds, 2, 100) < 0)
            return false;
        if (fds[0].revents)
            return true;
        if (fds[1].revents) {
            char drain[64];
            [[maybe_unused]] auto ignored = read(wake, drain, sizeof drain);
            fds[1].revents = 0;
        }
    }
    return false;
}

int AcceptAnyCertificate(int, X509_STORE_CTX*) { return 1; }

} // namespace

TlsTestServer::TlsTestServer(Options options) : options_(std::move(options))
{
    // OpenSSL writes to its socket with write(): a client that went away must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    [[maybe_unused]] int piped = pipe(wake_);
    fcntl(wake_[0], F_SETFL, O_NONBLOCK);
    listener_ = socket(options_.ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (options_.ipv6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin6_port);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    listen(listener_, 4);
    thread_ = std::thread([this] { Run(); });
}

TlsTestServer::~TlsTestServer()
{
    stop_ = true;
    [[maybe_unused]] auto ignored = write(wake_[1], "x", 1);
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void TlsTestServer::Send(std::string data)
{
    {
        std::lock_guard guard(lock_);
        outgoing_ += data;
    }
    [[maybe_unused]] auto ignored = write(wake_[1], "x", 1);
}

void TlsTestServer::SendRaw(std::string data)
{
    {
        std::lock_guard guard(lock_);
        outgoingRaw_ += data;
    }
    [[maybe_unused]] auto ignored = write(wake_[1], "x", 1);
}

void TlsTestServer::CloseCleanly()
{
    {
        std::lock_guard guard(lock_);
        closeRequested_ = true;
    }
    [[maybe_unused]] auto ignored = write(wake_[1], "x", 1);
}

std::string TlsTestServer::Received() const
{
    std::lock_guard guard(lock_);
    return received_;
}

std::size_t TlsTestServer::ReceivedSize() const
{
    std::lock_guard guard(lock_);
    return received_.size();
}

std::string TlsTestServer::ClientFingerprint() const
{
    std::lock_guard guard(lock_);
    return clientFingerprint_;
}

std::string TlsTestServer::ServerName() const
{
    std::lock_guard guard(lock_);
    return serverName_;
}

void TlsTestServer::Run()
{
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (!stop_) {
        if (poll(fds, 2, 100) > 0 && (fds[0].revents & POLLIN)) {
            int client = accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                Serve(client);
                close(client);
            }
            break;
        }
        if (fds[1].revents) {
            char drain[64];
            [[maybe_unused]] auto ignored = read(wake_[0], drain, sizeof drain);
        }
    }
    finished_ = true;
}

void TlsTestServer::Serve(int client)
{
    if (options_.mode == Mode::Plaintext) {
        const char notice[] = ":irc.test NOTICE * :*** Looking up your hostname...\r\n";
        [[maybe_unused]] auto sent = send(client, notice, sizeof notice - 1, MSG_NOSIGNAL);
        char buffer[4096];
        // A plaintext server takes the ClientHello for a line of garbage and waits for more.
        while (!stop_) {
            pollfd fd{client, POLLIN, 0};
            if (poll(&fd, 1, 100) > 0) {
                ssize_t length = recv(client, buffer, sizeof buffer, 0);
                if (length <= 0)
                    return;
                std::lock_guard guard(lock_);
                received_.append(buffer, static_cast<std::size_t>(length));
            }
        }
        return;
    }
    if (options_.mode == Mode::CloseMidHandshake) {
        char buffer[4096];
        pollfd fd{client, POLLIN, 0};
        if (poll(&fd, 1, 5000) > 0)
            [[maybe_unused]] auto length = recv(client, buffer, sizeof buffer, 0);
        return;
    }

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_chain_file(context, options_.certFile.c_str());
    SSL_CTX_use_PrivateKey_file(context, options_.keyFile.c_str(), SSL_FILETYPE_PEM);
    if (options_.maxVersion) {
        SSL_CTX_set_max_proto_version(context, options_.maxVersion);
        // Old versions need the old ciphers and signatures the default level forbids.
        if (options_.maxVersion < TLS1_2_VERSION) {
            SSL_CTX_set_min_proto_version(context, 0);
            SSL_CTX_set_cipher_list(context, "DEFAULT@SECLEVEL=0");
        }
    }
    if (options_.askClientCertificate)
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, AcceptAnyCertificate);
    SSL* ssl = SSL_new(context);
    fcntl(client, F_SETFL, O_NONBLOCK);
    SSL_set_fd(ssl, client);

    for (;;) {
        int result = SSL_accept(ssl);
        if (result == 1)
            break;
        if (!WaitFor(client, wake_[0], SSL_get_error(ssl, result), stop_)) {
            handshakeFailed_ = true;
            SSL_free(ssl);
            SSL_CTX_free(context);
            ERR_clear_error();
            return;
        }
    }
    if (const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) {
        std::lock_guard guard(lock_);
        serverName_ = name;
    }
    if (X509* cert = SSL_get0_peer_certificate(ssl)) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        X509_digest(cert, EVP_sha256(), digest, &length);
        std::lock_guard guard(lock_);
        clientFingerprint_ = Hex(digest, length);
    }
    handshakeDone_ = true;

    std::string writing;
    std::size_t written = 0;
    bool closing = false;
    std::vector<char> buffer(64 * 1024);
    while (!stop_) {
        {
            std::lock_guard guard(lock_);
            if (!outgoingRaw_.empty()) {
                [[maybe_unused]] auto sent = send(client, outgoingRaw_.data(), outgoingRaw_.size(), MSG_NOSIGNAL);
                outgoingRaw_.clear();
            }
            if (written == writing.size()) {
                writing = std::move(outgoing_);
                outgoing_.clear();
                written = 0;
                closing = closeRequested_;
            }
        }
        // Write what is queued as far as the socket takes it.
        bool blocked = false;
        while (written < writing.size()) {
            int piece = static_cast<int>(std::min<std::size_t>(16384, writing.size() - written));
            int result = SSL_write(ssl, writing.data() + written, piece);
            if (result > 0) {
                written += static_cast<std::size_t>(result);
                continue;
            }
            if (SSL_get_error(ssl, result) != SSL_ERROR_WANT_WRITE) {
                stop_ = true;
                break;
            }
            blocked = true;
            break;
        }
        if (closing && written == writing.size()) {
            SSL_shutdown(ssl);
            break;
        }
        pollfd fds[2] = {{client, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, 100) < 0)
            break;
        if (fds[1].revents) {
            char drain[64];
            [[maybe_unused]] auto ignored = read(wake_[0], drain, sizeof drain);
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        bool ended = false;
        for (;;) {
            int result = SSL_read(ssl, buffer.data(), static_cast<int>(buffer.size()));
            if (result > 0) {
                std::lock_guard guard(lock_);
                received_.append(buffer.data(), static_cast<std::size_t>(result));
                continue;
            }
            int error = SSL_get_error(ssl, result);
            if (error == SSL_ERROR_ZERO_RETURN) {
                clientClosedCleanly_ = true;
                ended = true;
            } else if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                ended = true;
            }
            break;
        }
        if (ended)
            break;
    }
    ERR_clear_error();
    SSL_free(ssl);
    SSL_CTX_free(context);
}

} // namespace quillon::testing
