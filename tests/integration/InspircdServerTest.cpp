// The real servers the TLS, login and STS tests of the program stand on, checked with a raw client
// of the test's own (OpenSSL over a blocking socket): InspIRCd's TLS listeners present the test
// certificate, capabilities are offered as the program will see them, and Atheme logs accounts in
// with each mechanism the program speaks.

#include "tests/support/InspircdServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestCertificates.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quillon::testing {
namespace {

// EVP_EncodeBlock writes four characters for each started group of three bytes and then a
// terminating NUL, so the buffer has one byte more than the text. The return value leaves the NUL
// out, and the resize drops it. For the 5 bytes of "alice" the buffer is 4 * 2 + 1 = 9 and the
// result has 8 characters.
std::string Base64(const unsigned char* data, std::size_t length)
{
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data, static_cast<int>(length));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

std::string Base64(const std::string& bytes)
{
    return Base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Gives an empty string when the text is not valid Base64. The output buffer is as long as the
// input, which is more than enough, since four characters decode to three bytes. A 32-byte
// challenge arrives as 44 characters ending in one '=': the decoder reports 33 bytes, the padding
// is 1, and 32 bytes remain.
std::string Unbase64(const std::string& text)
{
    std::string bytes(text.size(), '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                 reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return {};
    // EVP_DecodeBlock counts the padding as bytes.
    std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

// An IRC connection over TCP, in TLS when asked: enough client for the servers' checks.
class RawClient {
public:
    // The client owns its socket and both OpenSSL handles, so it is handed on by reference.
    // SSL_set_fd leaves the descriptor's ownership with the caller, which is why the socket needs
    // its own close after SSL_free.
    ~RawClient()
    {
        if (ssl_)
            SSL_free(ssl_);
        if (context_)
            SSL_CTX_free(context_);
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Call once per client, before StartTls or Send. It reaches the loopback address only. If no
    // socket can be made, fd_ stays -1 and connect fails on it, so false covers that case too.
    bool Connect(bool ipv6, unsigned short port)
    {
        fd_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        if (ipv6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // INADDR_LOOPBACK is in host byte order and needs htonl, whereas in6addr_loopback above is
        // already in network order.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    // The handshake, verifying the server against `caFile` for `host` (sent by SNI when a name).
    // Returns the peer certificate's SHA-256 in hex, or empty when the handshake failed.
    std::string StartTls(const std::string& caFile, const std::string& host, const std::string& certFile = {},
                         const std::string& keyFile = {})
    {
        context_ = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
        // With SSL_VERIFY_PEER a bad chain or a name mismatch makes SSL_connect itself fail. A
        // client context left at its default would finish the handshake regardless.
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        // An empty certFile means no client certificate is offered. The early return leaves
        // context_ set, and the destructor frees it.
        if (!certFile.empty() && (SSL_CTX_use_certificate_file(context_, certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
                                  SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1))
            return {};
        ssl_ = SSL_new(context_);
        SSL_set_fd(ssl_, fd_);
        // The expected host has to be set before SSL_connect, because the name check is part of
        // verifying the certificate during the handshake.
        SSL_set1_host(ssl_, host.c_str());
        if (host.find_first_not_of("0123456789.:") != std::string::npos)
            SSL_set_tlsext_host_name(ssl_, host.c_str());
        if (SSL_connect(ssl_) != 1 || SSL_get_verify_result(ssl_) != X509_V_OK)
            return {};
        // The get1 form returns a reference of its own, which the X509_free below gives back.
        X509* peer = SSL_get1_peer_certificate(ssl_);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        X509_digest(peer, EVP_sha256(), digest, &length);
        X509_free(peer);
        std::string hex;
        // Two hex digits and the NUL. The %02x keeps leading zeros, so byte 10 becomes "0a" and a
        // SHA-256 digest always gives 64 lower-case digits, the form the tests compare with
        // TestCertificates::Fingerprint.
        char pair[3];
        for (unsigned int i = 0; i < length; ++i) {
            std::snprintf(pair, sizeof pair, "%02x", digest[i]);
            hex += pair;
        }
        return hex;
    }

    // Adds the CRLF itself, so callers pass the bare line. True means the whole line was written.
    // The tests ignore the result: a line that was not sent shows up as a reply that never comes.
    bool Send(const std::string& line)
    {
        const std::string bytes = line + "\r\n";
        if (ssl_)
            return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
        // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return,
        // where SIGPIPE would end the whole test process.
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // The next line, or nothing when none came within the time (a server without its CAP module
    // answers nothing to CAP at all).
    bool Read(std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        // The deadline is fixed once, so data that trickles in without completing a line does not
        // prolong the wait.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // Buffered lines are served before the socket is touched. If "A\r\nB\r\n" came in one
            // chunk, this call returns "A" and erases 3 bytes, and the next call returns "B"
            // without polling.
            if (std::size_t end = buffer_.find("\r\n"); end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return true;
            }
            // A TLS record can hold more than one chunk's worth, and what OpenSSL has already
            // decrypted is invisible to poll. Without the SSL_pending check the loop could wait
            // out the timeout with data at hand.
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd ready{fd_, POLLIN, 0};
                // The check for time left comes first because poll takes a negative timeout as
                // waiting for ever.
                if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                    return false;
            }
            char chunk[4096];
            int got = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
            // A closed connection and an error end the read just as a timeout does, and the caller
            // cannot tell them apart. An unfinished line stays in buffer_, and `line` keeps its
            // former value.
            if (got <= 0)
                return false;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Reads until a line holds `text`; that line, or empty.
    std::string WaitFor(const std::string& text)
    {
        // Lines that do not match are thrown away, so calls must follow the order in which the
        // server sends its replies. The time limit applies to each line, not to the whole search.
        std::string line;
        while (Read(line))
            if (line.find(text) != std::string::npos)
                return line;
        return {};
    }

private:
    // -1 marks that there is no socket, as 0 is a valid descriptor the destructor would close.
    int fd_ = -1;
    SSL_CTX* context_ = nullptr;
    // Null means plaintext: Send and Read choose between the TLS calls and the plain socket calls
    // by this pointer.
    SSL* ssl_ = nullptr;
    // Bytes received but not yet returned by Read, possibly ending in part of a line.
    std::string buffer_;
};

// The last word of an AUTHENTICATE line (the server may send it as a trailing parameter).
std::string AuthenticateArgument(const std::string& line)
{
    // Both "AUTHENTICATE +" and "AUTHENTICATE :+" give "+". With no space in the line, rfind
    // returns npos, the sum wraps to 0 and the whole line is taken, so an empty line gives an
    // empty argument.
    std::string argument = line.substr(line.rfind(' ') + 1);
    return argument.starts_with(':') ? argument.substr(1) : argument;
}

// The raw ECDSA signature (DER) of `challenge` with the key in the PEM file, as the mechanism signs.
std::string SignChallenge(const std::string& keyFile, const std::string& challenge)
{
    FILE* in = std::fopen(keyFile.c_str(), "r");
    // A file that cannot be opened or parsed leaves the key null, then the context null, and the
    // function returns an empty signature.
    EVP_PKEY* key = in ? PEM_read_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
    if (in)
        std::fclose(in);
    std::string signature;
    EVP_PKEY_CTX* context = key ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
    std::size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(challenge.data());
    // EVP_PKEY_sign signs its input as it stands, without hashing it first. This first call, with
    // no output buffer, only asks for the largest possible size.
    if (context && EVP_PKEY_sign_init(context) == 1 && EVP_PKEY_sign(context, nullptr, &length, data, challenge.size()) == 1) {
        signature.resize(length);
        // The length of a DER signature varies from one signing to the next, so the string is cut
        // to what was really written. A P-256 signature takes at most 72 bytes and is often a byte
        // or two shorter.
        if (EVP_PKEY_sign(context, reinterpret_cast<unsigned char*>(signature.data()), &length, data, challenge.size()) == 1)
            signature.resize(length);
        else
            signature.clear();
    }
    // Both free functions accept null, so the failure paths need no branches of their own.
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(key);
    return signature;
}

// GoogleTest builds a new fixture for each test, so each one gets its own folder and certificates.
class InspircdServerTest : public ::testing::Test {
protected:
    static InspircdOptions Options(const TestCertificates& certificates)
    {
        InspircdOptions options;
        options.certFile = certificates.ServerCert();
        options.keyFile = certificates.ServerKey();
        // The first test expects this value back in the capability list as "sts=duration=300", so
        // change the two together.
        options.stsDuration = 300;
        return options;
    }

    // Must stay declared before `certificates`, which is constructed from its path and, being
    // destroyed in reverse order, goes first.
    test::TempDirectory folder;
    TestCertificates certificates{folder.path()};
};

// The CAP LS 302 reply's capability list, with the client registered after it.
std::string CapabilitiesOf(RawClient& client, const std::string& nick)
{
    // Asking for the capabilities before NICK and USER holds registration open until CAP END, so
    // the welcome numeric comes after the list and is still unread when this returns.
    client.Send("CAP LS 302");
    client.Send("NICK " + nick);
    client.Send("USER " + nick + " 0 * :" + nick);
    std::string line = client.WaitFor(" LS :");
    client.Send("CAP END");
    // The 5 is the length of " LS :". The check for an empty line matters: with nothing found,
    // npos + 5 wraps to 4, and substr would throw on an empty string.
    return line.empty() ? line : line.substr(line.find(" LS :") + 5);
}

TEST_F(InspircdServerTest, TlsListenersPresentTheCertificateAndOfferLoginAndTheStsPolicy)
{
    ASSERT_EQ(certificates.Error(), "");
    InspircdServer server(Options(certificates));
    ASSERT_EQ(server.Error(), "");
    const std::string fingerprint = TestCertificates::Fingerprint(certificates.ServerCert());

    struct Row {
        const char* what;
        bool ipv6;
        std::string host;
        unsigned short port;
        // What the sts capability says there: the TLS port on plaintext, the duration on TLS by name.
        std::string sts;
    };
    const Row rows[] = {
        {"plaintext", false, "", server.PlainPort(), "sts=port=" + std::to_string(server.TlsPort())},
        {"TLS by name", false, "localhost", server.TlsPort(), "sts=duration=300"},
        {"TLS by address: no SNI, no policy", false, "127.0.0.1", server.TlsPort(), ""},
        {"TLS over IPv6", true, "::1", server.Tls6Port(), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RawClient client;
        ASSERT_TRUE(client.Connect(row.ipv6, row.port));
        // An empty host marks the plaintext row, which skips the handshake. In the others,
        // equality with the fingerprint also shows that the handshake succeeded, since a failed
        // one returns an empty string.
        if (!row.host.empty()) {
            ASSERT_EQ(client.StartTls(certificates.CaFile(), row.host), fingerprint);
        }
        const std::string capabilities = CapabilitiesOf(client, "probe");
        // One substring holds the whole mechanism list, so the order in which the server lists
        // them is checked as well.
        EXPECT_NE(capabilities.find("sasl=PLAIN,EXTERNAL,ECDSA-NIST256P-CHALLENGE"), std::string::npos) << capabilities;
        EXPECT_NE(capabilities.find("cap-notify"), std::string::npos) << capabilities;
        if (row.sts.empty()) {
            EXPECT_EQ(capabilities.find("sts="), std::string::npos) << capabilities;
        } else {
            EXPECT_NE(capabilities.find(row.sts), std::string::npos) << capabilities;
        }
        // CapabilitiesOf has sent CAP END by now, so the welcome numeric shows that registration
        // completes on this listener. The client is destroyed at the end of the row, closing its
        // connection before the next one takes the same nick.
        EXPECT_NE(client.WaitFor(" 001 probe "), "");
    }
}

TEST_F(InspircdServerTest, AthemeLogsInWithEachMechanismAndRefusesAWrongPassword)
{
    ASSERT_EQ(certificates.Error(), "");
    InspircdServer server(Options(certificates));
    ASSERT_EQ(server.Error(), "");
    // One account serves all the rows: its password for PLAIN, the client certificate's
    // fingerprint for EXTERNAL and the EC public key for the challenge.
    ASSERT_TRUE(server.Register({"alice", "alice-secret", TestCertificates::Fingerprint(certificates.ClientCert()),
                                 AthemePublicKey(certificates.EcKey())}))
        << server.Error();

    struct Row {
        const char* mechanism;
        std::string password;
        bool clientCertificate;
        // The numeric that ends the exchange: 903 for a successful login, 904 for a failed one.
        const char* outcome;
    };
    const Row rows[] = {
        {"PLAIN", "alice-secret", false, " 903 "},
        {"PLAIN", "wrong", false, " 904 "},
        {"EXTERNAL", "", true, " 903 "},
        {"EXTERNAL", "", false, " 904 "},
        {"ECDSA-NIST256P-CHALLENGE", "", false, " 903 "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mechanism) + (row.clientCertificate ? " with a certificate" : "") + " " + row.password);
        RawClient client;
        ASSERT_TRUE(client.Connect(false, server.TlsPort()));
        ASSERT_NE(row.clientCertificate
                      ? client.StartTls(certificates.CaFile(), "localhost", certificates.ClientCert(), certificates.ClientKey())
                      : client.StartTls(certificates.CaFile(), "localhost"),
                  "");
        client.Send("CAP REQ :sasl");
        ASSERT_NE(client.WaitFor(" ACK :sasl"), "");
        client.Send(std::string("AUTHENTICATE ") + row.mechanism);
        std::string line = client.WaitFor("AUTHENTICATE ");
        // A "+" is the server's empty prompt, saying that it takes the mechanism and awaits the
        // client's first message.
        ASSERT_EQ(AuthenticateArgument(line), "+");
        // The field is a const char*, so one side is made a std::string to compare the text and
        // not the pointers.
        if (row.mechanism == std::string("PLAIN")) {
            // PLAIN sends the authorization identity, the account and the password with NULs
            // between them. The length is given because a string built from the bare literal would
            // stop at the first NUL: 5 + 1 + 5 + 1 = 12.
            client.Send("AUTHENTICATE " + Base64(std::string("alice\0alice\0", 12) + row.password));
        } else if (row.mechanism == std::string("EXTERNAL")) {
            // EXTERNAL has nothing to send, as the identity comes from the TLS client certificate;
            // "+" stands for an empty message.
            client.Send("AUTHENTICATE +");
        } else {
            // This mechanism takes two steps: the account name first, then the signature over the
            // challenge the server sends in return.
            client.Send("AUTHENTICATE " + Base64("alice"));
            line = client.WaitFor("AUTHENTICATE ");
            const std::string challenge = Unbase64(AuthenticateArgument(line));
            ASSERT_EQ(challenge.size(), 32u) << line;
            client.Send("AUTHENTICATE " + Base64(SignChallenge(certificates.EcKey(), challenge)));
        }
        std::string outcome;
        // Stopping at either numeric lets a wrong outcome fail at once with the line that shows
        // it, where waiting for the expected one alone would run into the timeout. If neither
        // comes, `outcome` keeps the last line read and the check below fails.
        while (client.Read(outcome) && outcome.find(" 903 ") == std::string::npos &&
               outcome.find(" 904 ") == std::string::npos) {
        }
        EXPECT_NE(outcome.find(row.outcome), std::string::npos) << outcome << "\n" << server.ServicesLog();
    }
}

// A restart with another certificate: the same ports present the new one, and the accounts are kept.
TEST_F(InspircdServerTest, RestartsWithAnotherCertificateKeepingTheAccounts)
{
    ASSERT_EQ(certificates.Error(), "");
    InspircdServer server(Options(certificates));
    ASSERT_EQ(server.Error(), "");
    ASSERT_TRUE(server.Register({"carol", "carol-secret", "", ""})) << server.Error();
    // Taken before the restart, so that the comparison and the connection below use the port of
    // the first run.
    const unsigned short port = server.TlsPort();
    ASSERT_TRUE(server.Start(certificates.OtherServerCert(), certificates.OtherServerKey())) << server.Error();
    EXPECT_EQ(server.TlsPort(), port);
    RawClient client;
    ASSERT_TRUE(client.Connect(false, port));
    // The fingerprint is compared with the second certificate's, so a listener still presenting
    // the first one fails here even though its handshake would succeed.
    EXPECT_EQ(client.StartTls(certificates.CaFile(), "localhost"),
              TestCertificates::Fingerprint(certificates.OtherServerCert()));
    client.Send("CAP REQ :sasl");
    ASSERT_NE(client.WaitFor(" ACK :sasl"), "");
    client.Send("AUTHENTICATE PLAIN");
    ASSERT_NE(client.WaitFor("AUTHENTICATE "), "");
    client.Send("AUTHENTICATE " + Base64(std::string("carol\0carol\0carol-secret", 25)));
    EXPECT_NE(client.WaitFor(" 903 "), "") << server.ServicesLog();
}

} // namespace
} // namespace quillon::testing
