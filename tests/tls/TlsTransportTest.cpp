/*
 * Drives a TlsTransport through real handshakes with a one-connection server on loopback and
 * checks both ends of each connection. The suite makes its certificates once; each test then
 * starts a server, points a transport at it and pumps events until the sink's log or the server's
 * flags show the outcome. The sink records the transport's reports as text, so results are
 * compared as strings such as "connect 0x00000000 localhost". One server takes one connection, so
 * a test with several cases starts a new server and empties the sink before each. The last test
 * needs no connection and checks the error texts alone.
 */
#include "src/tls/TlsTransport.h"

#include "src/net/ErrorTexts.h"
#include "src/net/TlsErrors.h"
#include "tests/support/SocketFixture.h"
#include "tests/support/TestCertificates.h"
#include "tests/tls/TlsTestServer.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace quillon::testing {
namespace {

// The transport takes and gives UTF-16, while the sink's log, the file paths and the expected
// texts are UTF-8; these two convert between them.
std::u16string U16(const std::string& text) { return win::Utf8ToUtf16(text); }
std::string U8(std::u16string_view text) { return win::Utf16ToUtf8(text); }

// Records like RecordingTransportSink, and the largest piece one OnRead brought.
class Sink final : public RecordingTransportSink {
public:
    // Replaces the base class's handler, so the bytes must be appended here as well for the tests
    // that compare received. The maximum is kept across calls until a test assigns a fresh Sink.
    void OnRead(const char* data, win::DWORD length) override
    {
        largestPiece = std::max<win::DWORD>(largestPiece, length);
        received.append(data, length);
    }
    void OnReadDone() override { ++batches; }
    win::DWORD largestPiece = 0;
    int batches = 0;
};

// A certificate's dates as the refusal shows them.
std::pair<std::string, std::string> DatesOf(const std::string& certFile)
{
    FILE* file = std::fopen(certFile.c_str(), "r");
    X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    auto text = [](const ASN1_TIME* time) {
        // ASN1_TIME_to_tm fills the fields in UTC whatever the machine's time zone, which is why
        // the format can end in a fixed "UTC".
        std::tm parts{};
        ASN1_TIME_to_tm(time, &parts);
        char buffer[64];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &parts);
        return std::string(buffer);
    };
    // Both getters return pointers into the certificate, so the texts are made before it is freed.
    auto dates = std::make_pair(text(X509_get0_notBefore(cert)), text(X509_get0_notAfter(cert)));
    X509_free(cert);
    return dates;
}

// A self-signed certificate for localhost valid only from tomorrow: trusted as its own anchor, its
// one fault is its dates.
void MakeFutureCertificate(const std::string& certFile, const std::string& keyFile)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 counts versions from zero: 2 means version 3.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    // The offsets are seconds from now: the certificate starts in 86,400 seconds (one day) and
    // ends in 2,592,000 (thirty days), so it is not yet valid however long the suite reasonably
    // runs.
    X509_gmtime_adj(X509_getm_notBefore(cert), 24 * 60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 30 * 24 * 60 * 60);
    X509_NAME* name = X509_get_subject_name(cert);
    // O is added before CN, each appended as an entry of its own. The refusal test expects the
    // name with the last entry first: "CN=localhost, O=Quillon Tests".
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Quillon Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    // Issuer equal to subject, together with a signature by the certificate's own key, makes it
    // self-signed.
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    // Signing comes last because the signature covers the fields set above; a change after it
    // would invalidate the certificate.
    X509_sign(cert, key, EVP_sha256());
    FILE* file = std::fopen(certFile.c_str(), "w");
    PEM_write_X509(file, cert);
    std::fclose(file);
    file = std::fopen(keyFile.c_str(), "w");
    // No cipher and no passphrase: the key is written unencrypted, so the server can load it
    // without a prompt.
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    X509_free(cert);
    EVP_PKEY_free(key);
}

// Certificates and their directory belong to the suite, while sink, server and transport are fresh
// for each test.
class TlsTransportTest : public SocketTest {
protected:
    static void SetUpTestSuite()
    {
        SocketTest::SetUpTestSuite();
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files. The path has to be set before FutureCert() and FutureKey() are called, as
        // both dereference it.
        directory_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("quillon-tls-" + std::to_string(getpid())));
        certs_ = new TestCertificates(directory_->string());
        MakeFutureCertificate(FutureCert(), FutureKey());
    }
    static std::string FutureCert() { return directory_->string() + "/future.pem"; }
    static std::string FutureKey() { return directory_->string() + "/future.key"; }
    static void TearDownTestSuite()
    {
        // The reverse of the setup: the path object goes after remove_all has used it.
        delete certs_;
        std::filesystem::remove_all(*directory_);
        delete directory_;
        SocketTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        SocketTest::SetUp();
        // Checked before each test, so a failure to make the certificates shows its own text and
        // the test body is skipped, instead of a confusing TLS failure later.
        ASSERT_EQ(certs_->Error(), "");
    }
    void TearDown() override
    {
        // The client side goes first, so the transport is taken down while its peer still exists.
        transport.reset();
        server.reset();
    }

    // Trusts the CA that signed the test certificates and leaves the other settings at their
    // defaults. Each call returns a new object, which a test may change freely.
    static TlsSettings TrustingTestCa()
    {
        TlsSettings settings;
        settings.caFile = U16(certs_->CaFile());
        return settings;
    }

    // Replaces the server of an earlier case. The new one is constructed before the assignment
    // destroys the old, so both exist for a moment. The arguments fill Options by position and
    // must follow the order of its fields.
    void StartServer(const std::string& cert, const std::string& key, TlsTestServer::Mode mode = TlsTestServer::Mode::Tls,
                     bool askClientCertificate = false, bool ipv6 = false, int maxVersion = 0)
    {
        server = std::make_unique<TlsTestServer>(
            TlsTestServer::Options{mode, cert, key, askClientCertificate, ipv6, maxVersion});
    }
    // For the modes that speak no TLS and so need no certificate.
    void StartServer(TlsTestServer::Mode mode) { StartServer("", "", mode); }

    // Connects and waits for the outcome: true when connected.
    bool Connect(TlsSettings settings, const char16_t* host = u"localhost")
    {
        // A server must have been started, since its port is read below. Assigning here destroys
        // the transport of an earlier case, along with any Refusal() a test still refers to.
        transport = std::make_unique<TlsTransport>(notifier, std::move(settings));
        transport->SetReader(&sink);
        EXPECT_EQ(transport->Connect(host, server->Port()), win::S_OK);
        // EXPECT, because an ASSERT cannot be used in a function that returns a value. After a
        // timeout Outcome() is still empty, the comparison below is false, and the caller sees a
        // failed connect.
        EXPECT_TRUE(PumpUntil([&] { return Outcome().has_value(); })) << ::testing::PrintToString(sink.log);
        return Outcome() == "connect 0x00000000 " + U8(host);
    }

    // The connect's outcome as the sink heard it.
    std::optional<std::string> Outcome() const
    {
        // Takes the first entry that is a result and skips progress, which is logged with code 1.
        // With "connect 1 TLS handshake with localhost..." followed by "connect 0x00000000
        // localhost" it returns the second. As the first match wins, a log left from an earlier
        // attempt would hide the new outcome; tests assign a fresh Sink before they connect again.
        for (const auto& entry : sink.log)
            if (entry.rfind("connect ", 0) == 0 && entry.rfind("connect 1 ", 0) != 0)
                return entry;
        return std::nullopt;
    }

    // Builds the log entry a failed connect leaves, for comparison with Outcome(): the code as
    // eight uppercase hex digits, then the host as the transport reports it.
    std::string ConnectFailure(win::HRESULT code, const char16_t* host = u"localhost") const
    {
        return U8(win::Format(u"connect 0x%08X %s", code, host));
    }

    // Static pointers, so that one set of certificates serves the whole suite; SetUpTestSuite
    // creates the objects and TearDownTestSuite deletes them.
    static std::filesystem::path* directory_;
    static TestCertificates* certs_;
    // Declared before the transport that is given its address: members are destroyed in reverse
    // order, so the sink outlives it. Assigning a new Sink keeps the address, so a reader already
    // set stays valid.
    Sink sink;
    std::unique_ptr<TlsTestServer> server;
    std::unique_ptr<TlsTransport> transport;
};

std::filesystem::path* TlsTransportTest::directory_ = nullptr;
TestCertificates* TlsTransportTest::certs_ = nullptr;

// Connects by hand instead of through the fixture's Connect, because it has to send a line while
// the handshake is still pending.
TEST_F(TlsTransportTest, VerifiedConnectionCarriesLinesBothWays)
{
    StartServer(certs_->ServerCert(), certs_->ServerKey());
    transport = std::make_unique<TlsTransport>(notifier, TrustingTestCa());
    transport->SetReader(&sink);
    ASSERT_EQ(transport->Connect(u"localhost", server->Port()), win::S_OK);
    // Sent before the handshake ended: it goes after it.
    ASSERT_EQ(transport->Send("CAP LS 302\r\n", 12), win::S_OK);
    // A transport counts as open from the start of the attempt, not from the end of the handshake.
    EXPECT_TRUE(transport->IsOpen());
    ASSERT_TRUE(PumpUntil([&] { return Outcome().has_value(); }));
    ASSERT_EQ(*Outcome(), "connect 0x00000000 localhost") << ::testing::PrintToString(sink.log) << U8(transport->FailureText());
    EXPECT_TRUE(sink.Saw("connect 1 TLS handshake with localhost..."));
    EXPECT_TRUE(transport->IsSecure());
    EXPECT_FALSE(transport->Refusal());
    EXPECT_EQ(transport->PeerFingerprint(), TestCertificates::Fingerprint(certs_->ServerCert()));
    std::string session = U8(transport->SessionText());
    // rfind with position 0 can match only at the start, so this is a prefix test; the cipher's
    // name after "TLS_" is left free.
    EXPECT_EQ(session.rfind("TLS 1.3, TLS_", 0), 0u) << session;
    EXPECT_NE(session.find("; certificate verified for localhost"), std::string::npos) << session;
    EXPECT_EQ(U8(transport->GetLocalAddress()), "127.0.0.1");
    // The client is through its handshake before the server has read the client's last message.
    ASSERT_TRUE(PumpUntil([&] { return server->HandshakeDone(); }));
    EXPECT_EQ(server->ServerName(), "localhost");

    ASSERT_EQ(transport->Send("NICK alice\r\n", 12), win::S_OK);
    // The early line and this one are 12 bytes each, hence 24; the comparison below then shows
    // that they arrived in the order they were sent.
    ASSERT_TRUE(PumpUntil([&] { return server->ReceivedSize() >= 24; }));
    EXPECT_EQ(server->Received(), "CAP LS 302\r\nNICK alice\r\n");
    server->Send(":irc.test 001 alice :Welcome\r\n");
    ASSERT_TRUE(PumpUntil([&] { return sink.received.size() >= 30; }));
    EXPECT_EQ(sink.received, ":irc.test 001 alice :Welcome\r\n");
    EXPECT_GT(sink.batches, 0);
    // More than the 24 bytes of the two lines: the count includes what TLS adds to them.
    EXPECT_GT(transport->SentBytes(), 24u);

    // Ours ends with close_notify, and the sink hears the close once.
    ASSERT_EQ(transport->Close(), win::S_OK);
    // No events are pumped between Close and these checks: the state changes and the sink is told
    // before Close returns. The server learns of it on its own thread, so that part is waited for.
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_EQ(sink.Count("close"), 1u);
    ASSERT_TRUE(PumpUntil([&] { return server->Finished(); }));
    EXPECT_TRUE(server->ClientClosedCleanly());
    EXPECT_NE(transport->Send("X\r\n", 3), win::S_OK);
}

// Many lines from many threads at once, and a large stream back: nothing lost, reordered or
// handed over in pieces larger than a line's limit.
TEST_F(TlsTransportTest, LargeDataBothWays)
{
    StartServer(certs_->ServerCert(), certs_->ServerKey());
    ASSERT_TRUE(Connect(TrustingTestCa(), u"127.0.0.1")) << ::testing::PrintToString(sink.log) << U8(transport->FailureText());
    // No SNI for an address.
    ASSERT_TRUE(PumpUntil([&] { return server->HandshakeDone(); }));
    EXPECT_EQ(server->ServerName(), "");

    constexpr int Threads = 4, LinesEach = 5000;
    std::vector<std::thread> senders;
    // The senders run while this thread pumps the incoming stream, so both directions are busy on
    // one TLS session at once.
    for (int t = 0; t < Threads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < LinesEach; ++i) {
                std::string line = "PRIVMSG #t :" + std::to_string(t) + " " + std::to_string(i) + "\r\n";
                EXPECT_EQ(transport->Send(line.data(), static_cast<win::DWORD>(line.size())), win::S_OK);
            }
        });
    std::string stream;
    // Grows to at least 4 MiB. The filler cycles from 0 to 299 characters, so line ends fall at
    // changing offsets within records and reads. The longest line is 25 + 5 + 1 + 299 + 2 = 332
    // bytes.
    for (int i = 0; stream.size() < (4u << 20); ++i)
        stream += ":server PRIVMSG #t :line " + std::to_string(i) + " " + std::string(i % 300, 'x') + "\r\n";
    server->Send(stream);
    ASSERT_TRUE(PumpUntil([&] { return sink.received.size() >= stream.size(); }, std::chrono::seconds(60)));
    for (auto& sender : senders)
        sender.join();
    // Compared inside EXPECT_TRUE, so that a failure prints two sizes instead of two strings of 4
    // MiB.
    EXPECT_TRUE(sink.received == stream) << "received " << sink.received.size() << " of " << stream.size();
    EXPECT_LE(sink.largestPiece, 510u);

    // Lines differ in length by the digits of i: 16 bytes plus 1 to 4 digits. That gives 98,890
    // bytes for a thread and 395,560 for the four.
    std::size_t expectedBytes = 0;
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < LinesEach; ++i)
            expectedBytes += ("PRIVMSG #t :" + std::to_string(t) + " " + std::to_string(i) + "\r\n").size();
    ASSERT_TRUE(PumpUntil([&] { return server->ReceivedSize() >= expectedBytes; }, std::chrono::seconds(60)));
    // Each thread's lines arrive whole and in its order.
    std::string received = server->Received();
    // next[t] is the number thread t's next line must carry. Threads may interleave in any way,
    // but a lost, repeated or swapped line within one thread breaks its count.
    std::vector<int> next(Threads, 0);
    std::size_t start = 0;
    while (start < received.size()) {
        std::size_t end = received.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        int t = 0, i = 0;
        ASSERT_EQ(std::sscanf(received.c_str() + start, "PRIVMSG #t :%d %d", &t, &i), 2) << received.substr(start, 40);
        ASSERT_EQ(i, next[t]) << "thread " << t;
        ++next[t];
        // Steps over the CR and LF to the start of the next line.
        start = end + 2;
    }
    // The loop finds gaps between lines; this finds lines missing at a thread's end.
    EXPECT_EQ(next, std::vector<int>(Threads, LinesEach));
}

// Each row is a certificate refused for a different reason. The test checks the report to the
// sink, the details kept in Refusal(), the text for the user, and that the server saw no
// application data.
TEST_F(TlsTransportTest, RefusesACertificateThatDoesNotVerify)
{
    struct Row {
        const char* description;
        std::string cert;
        std::string key;
        // Empty: the system's store.
        std::string caFile;
        CertificateFault fault;
        std::string reason;
        std::string issuer;
    } rows[] = {
        {"expired", certs_->ExpiredCert(), certs_->ExpiredKey(), certs_->CaFile(), CertificateFault::Expired,
         "the certificate expired on " + DatesOf(certs_->ExpiredCert()).second, "CN=Quillon Test CA, O=Quillon Tests"},
        {"wrong name", certs_->WrongNameCert(), certs_->WrongNameKey(), certs_->CaFile(), CertificateFault::WrongName,
         "the certificate is for wrong.example, not localhost", "CN=Quillon Test CA, O=Quillon Tests"},
        // The system's store, which knows nothing of the test CA.
        {"unknown issuer", certs_->ServerCert(), certs_->ServerKey(), "", CertificateFault::UnknownIssuer,
         "the certificate's issuer is not trusted", "CN=Quillon Test CA, O=Quillon Tests"},
        {"self-signed", certs_->SelfSignedCert(), certs_->SelfSignedKey(), certs_->CaFile(), CertificateFault::SelfSigned,
         "the certificate is self-signed", "CN=localhost, O=Quillon Tests"},
        {"not yet valid", FutureCert(), FutureKey(), FutureCert(), CertificateFault::NotYetValid,
         "the certificate is not valid before " + DatesOf(FutureCert()).first, "CN=localhost, O=Quillon Tests"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // Empties the log, as Outcome() would otherwise return the previous row's result.
        sink = Sink();
        StartServer(row.cert, row.key);
        TlsSettings settings;
        settings.caFile = U16(row.caFile);
        EXPECT_FALSE(Connect(settings));
        EXPECT_EQ(Outcome(), ConnectFailure(TLS_E_CERTIFICATE_REFUSED));
        // ASSERT, since the next line dereferences it. The reference points into the transport and
        // is good until the next row's Connect replaces that.
        ASSERT_TRUE(transport->Refusal());
        const CertificateRefusal& refusal = *transport->Refusal();
        EXPECT_EQ(refusal.fault, row.fault);
        EXPECT_EQ(U8(refusal.reason), row.reason);
        EXPECT_EQ(U8(refusal.subject), row.description == std::string("wrong name") ? "CN=wrong.example, O=Quillon Tests"
                                                                                       : "CN=localhost, O=Quillon Tests");
        EXPECT_EQ(U8(refusal.issuer), row.issuer);
        // The certificates are made when the suite runs, so the expected dates are read from the
        // file instead of being written out here.
        auto [notBefore, notAfter] = DatesOf(row.cert);
        EXPECT_EQ(U8(refusal.notBefore), notBefore);
        EXPECT_EQ(U8(refusal.notAfter), notAfter);
        EXPECT_EQ(refusal.fingerprint, TestCertificates::Fingerprint(row.cert));
        // These settings name no certificate accepted earlier, so there is none to report as the
        // previous one.
        EXPECT_EQ(refusal.previousFingerprint, "");
        EXPECT_EQ(U8(transport->FailureText()), "the server's certificate was refused: " + row.reason);
        EXPECT_FALSE(transport->IsOpen());
        // A failed attempt is reported once, through the connect result; "close" is kept for
        // connections that were established.
        EXPECT_FALSE(sink.Saw("close"));
        // The server saw the handshake fail (our alert), and nothing was ever sent in the clear.
        EXPECT_TRUE(PumpUntil([&] { return server->Finished(); }));
        EXPECT_TRUE(server->HandshakeFailed());
        EXPECT_EQ(server->ReceivedSize(), 0u);
    }
}

// A fingerprint the user accepted, the pins of a run, and verification off, each against the
// certificate it does or does not match.
TEST_F(TlsTransportTest, AcceptedPinnedAndUnverifiedCertificates)
{
    const std::string selfSigned = TestCertificates::Fingerprint(certs_->SelfSignedCert());
    const std::string server1 = TestCertificates::Fingerprint(certs_->ServerCert());
    const std::string other = TestCertificates::Fingerprint(certs_->OtherServerCert());
    // Takes the settings by value, changes the copy and returns it, so that a row can state its
    // settings in one expression.
    auto with = [](TlsSettings settings, auto change) {
        change(settings);
        return settings;
    };
    // Together the rows fix an order of precedence. Pins, when set, decide alone: a match connects
    // without a CA, and a mismatch refuses even a chain that verifies. Without pins a certificate
    // that verifies is taken, whatever was accepted before. The accepted fingerprint counts only
    // for one that does not verify, and a different certificate is then reported as changed.
    struct Row {
        const char* description;
        std::string cert;
        std::string key;
        TlsSettings settings;
        // Empty: connects, with this in the session text.
        std::optional<CertificateFault> fault;
        // Read in two ways: without a fault it is the expected piece of the session text, with one
        // it is the expected previousFingerprint.
        std::string sessionOrPrevious;
    } rows[] = {
        {"accepted before", certs_->SelfSignedCert(), certs_->SelfSignedKey(),
         with(TlsSettings(), [&](TlsSettings& s) { s.acceptedFingerprint = selfSigned; }), std::nullopt,
         "certificate accepted before for localhost"},
        {"changed since it was accepted", certs_->OtherServerCert(), certs_->OtherServerKey(),
         with(TlsSettings(), [&](TlsSettings& s) { s.acceptedFingerprint = selfSigned; }), CertificateFault::Changed,
         selfSigned},
        // Only a certificate that does not verify needs accepting.
        {"verifies although another was accepted", certs_->ServerCert(), certs_->ServerKey(),
         with(TrustingTestCa(), [&](TlsSettings& s) { s.acceptedFingerprint = selfSigned; }), std::nullopt,
         "certificate verified for localhost"},
        {"pin matched, no CA needed", certs_->SelfSignedCert(), certs_->SelfSignedKey(),
         with(TlsSettings(), [&](TlsSettings& s) { s.pinnedFingerprints = {server1, selfSigned}; }), std::nullopt,
         "certificate pinned for localhost"},
        {"pin mismatched although the chain verifies", certs_->OtherServerCert(), certs_->OtherServerKey(),
         with(TrustingTestCa(), [&](TlsSettings& s) { s.pinnedFingerprints = {server1}; }), CertificateFault::PinMismatch,
         ""},
        {"pin mismatched beats an accepted fingerprint", certs_->OtherServerCert(), certs_->OtherServerKey(),
         with(TlsSettings(), [&](TlsSettings& s) {
             // The server presents exactly the accepted certificate here, so the pin is the one
             // thing that can refuse it.
             s.pinnedFingerprints = {server1};
             s.acceptedFingerprint = other;
         }),
         CertificateFault::PinMismatch, ""},
        {"verification off", certs_->ExpiredCert(), certs_->ExpiredKey(),
         with(TlsSettings(), [&](TlsSettings& s) { s.verify = false; }), std::nullopt,
         "certificate not verified (verification is off)"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.description);
        sink = Sink();
        StartServer(row.cert, row.key);
        bool connected = Connect(row.settings);
        if (!row.fault) {
            ASSERT_TRUE(connected) << ::testing::PrintToString(sink.log) << U8(transport->FailureText());
            std::string session = U8(transport->SessionText());
            EXPECT_NE(session.find("; " + row.sessionOrPrevious), std::string::npos) << session;
            EXPECT_EQ(transport->PeerFingerprint(), TestCertificates::Fingerprint(row.cert));
            // A row that connects has no refusal, so the checks below do not apply to it.
            continue;
        }
        EXPECT_EQ(Outcome(), ConnectFailure(TLS_E_CERTIFICATE_REFUSED));
        ASSERT_TRUE(transport->Refusal());
        EXPECT_EQ(transport->Refusal()->fault, *row.fault);
        EXPECT_EQ(transport->Refusal()->fingerprint, TestCertificates::Fingerprint(row.cert));
        // Filled when the certificate changed since it was accepted; empty for a pin mismatch,
        // even in the row that also sets an accepted fingerprint.
        EXPECT_EQ(transport->Refusal()->previousFingerprint, row.sessionOrPrevious);
        // A refused certificate appears in Refusal() alone; PeerFingerprint() is set for a
        // connection that was accepted.
        EXPECT_EQ(transport->PeerFingerprint(), "");
    }
}

// The server asks for a certificate and takes any, so the proof is the fingerprint it saw. The
// second row leaves keyFile empty: the key is then looked for in the certificate file.
TEST_F(TlsTransportTest, PresentsTheClientCertificate)
{
    const std::string expected = TestCertificates::Fingerprint(certs_->ClientCert());
    struct Row {
        const char* description;
        std::string certFile;
        std::string keyFile;
    } rows[] = {
        {"certificate and key in two files", certs_->ClientCert(), certs_->ClientKey()},
        {"both in one file", certs_->ClientCombined(), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        sink = Sink();
        StartServer(certs_->ServerCert(), certs_->ServerKey(), TlsTestServer::Mode::Tls, true);
        TlsSettings settings = TrustingTestCa();
        settings.certFile = U16(row.certFile);
        settings.keyFile = U16(row.keyFile);
        ASSERT_TRUE(Connect(settings)) << ::testing::PrintToString(sink.log) << U8(transport->FailureText());
        // The client can report success before the server has processed its last messages, and the
        // certificate is among these; without the wait the fingerprint might still be empty.
        ASSERT_TRUE(PumpUntil([&] { return server->HandshakeDone(); }));
        EXPECT_EQ(server->ClientFingerprint(), expected);
    }
}

// Files that cannot be used end the attempt before any TLS is spoken.
TEST_F(TlsTransportTest, SettingsThatCannotBeUsedFailTheConnect)
{
    // The rows give two different codes: trouble with the client's own certificate or key is
    // TLS_E_CLIENT_CERTIFICATE, while a CA file with nothing usable is TLS_E_HANDSHAKE. The last
    // row passes a private key as the CA file: it exists and is readable but contains no
    // certificate.
    struct Row {
        const char* description;
        std::string certFile;
        std::string keyFile;
        std::string caFile;
        win::HRESULT code;
        const char* expectedInText;
    } rows[] = {
        {"no such certificate file", directory_->string() + "/absent.pem", "", certs_->CaFile(),
         TLS_E_CLIENT_CERTIFICATE, "the client certificate"},
        {"a key that belongs to another certificate", certs_->ClientCert(), certs_->EcKey(), certs_->CaFile(),
         TLS_E_CLIENT_CERTIFICATE, "holds no key that belongs"},
        {"a certificate file without its key", certs_->ClientCert(), "", certs_->CaFile(), TLS_E_CLIENT_CERTIFICATE,
         "holds no key that belongs"},
        {"no such key file", certs_->ClientCert(), directory_->string() + "/absent.key", certs_->CaFile(),
         TLS_E_CLIENT_CERTIFICATE, "holds no key"},
        {"a CA file without certificates", "", "", certs_->ServerKey(), TLS_E_HANDSHAKE, "holds no certificate"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        sink = Sink();
        StartServer(certs_->ServerCert(), certs_->ServerKey(), TlsTestServer::Mode::Tls, true);
        TlsSettings settings;
        settings.certFile = U16(row.certFile);
        settings.keyFile = U16(row.keyFile);
        settings.caFile = U16(row.caFile);
        EXPECT_FALSE(Connect(settings));
        EXPECT_EQ(Outcome(), ConnectFailure(row.code));
        EXPECT_NE(U8(transport->FailureText()).find(row.expectedInText), std::string::npos)
            << U8(transport->FailureText());
        EXPECT_FALSE(transport->IsOpen());
        // Waits for the end first: read too early, HandshakeDone() would be false merely because
        // the server had not got that far.
        EXPECT_TRUE(PumpUntil([&] { return server->Finished(); }));
        EXPECT_FALSE(server->HandshakeDone());
    }
}

// Limits the server's newest version, first to 1.2 and then to 1.1, and leaves the client's
// settings alone, so the lower limit shown is the client's own.
TEST_F(TlsTransportTest, SpeaksTls12ButNothingOlder)
{
    StartServer(certs_->ServerCert(), certs_->ServerKey(), TlsTestServer::Mode::Tls, false, false, TLS1_2_VERSION);
    ASSERT_TRUE(Connect(TrustingTestCa())) << U8(transport->FailureText());
    EXPECT_EQ(U8(transport->SessionText()).rfind("TLS 1.2, ", 0), 0u) << U8(transport->SessionText());

    sink = Sink();
    // Now the two sides have no version in common. The expected text names an alert, so the
    // refusal comes from the server and the client passes its reason on.
    StartServer(certs_->ServerCert(), certs_->ServerKey(), TlsTestServer::Mode::Tls, false, false, TLS1_1_VERSION);
    EXPECT_FALSE(Connect(TrustingTestCa()));
    EXPECT_EQ(Outcome(), ConnectFailure(TLS_E_HANDSHAKE));
    EXPECT_EQ(U8(transport->FailureText()), "the TLS handshake with localhost failed: tlsv1 alert protocol version");
}

// A server that greets in plain text gets a code of its own, so the user can be told that the port
// is probably wrong instead of seeing a general handshake failure.
TEST_F(TlsTransportTest, APlaintextServerIsToldApart)
{
    StartServer(TlsTestServer::Mode::Plaintext);
    EXPECT_FALSE(Connect(TrustingTestCa()));
    EXPECT_EQ(Outcome(), ConnectFailure(TLS_E_NOT_TLS));
    EXPECT_EQ(U8(transport->FailureText()), "the server did not answer in TLS: port " +
                                                 std::to_string(server->Port()) + " may be a plaintext port");
    // No certificate was ever seen, so there is nothing to offer the user for acceptance.
    EXPECT_FALSE(transport->Refusal());
    EXPECT_FALSE(transport->IsOpen());
    // The NOTICE never reaches the sink as data.
    EXPECT_EQ(sink.received, "");
}

// Shares TLS_E_HANDSHAKE with the version mismatch; the text is what tells the two apart.
TEST_F(TlsTransportTest, TheServerClosingMidHandshakeFailsTheConnect)
{
    StartServer(TlsTestServer::Mode::CloseMidHandshake);
    EXPECT_FALSE(Connect(TrustingTestCa()));
    EXPECT_EQ(Outcome(), ConnectFailure(TLS_E_HANDSHAKE));
    EXPECT_EQ(U8(transport->FailureText()), "the server closed the connection during the TLS handshake");
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_FALSE(sink.Saw("close"));
}

// Here the certificate is checked against an address instead of a host name, and the session text
// names that address.
TEST_F(TlsTransportTest, VerifiesTheAddressOverIpv6)
{
    StartServer(certs_->ServerCert(), certs_->ServerKey(), TlsTestServer::Mode::Tls, false, true);
    ASSERT_TRUE(Connect(TrustingTestCa(), u"::1")) << ::testing::PrintToString(sink.log) << U8(transport->FailureText());
    EXPECT_NE(U8(transport->SessionText()).find("certificate verified for ::1"), std::string::npos);
    server->Send("PING :x\r\n");
    ASSERT_TRUE(PumpUntil([&] { return sink.received == "PING :x\r\n"; }));
    // An address the certificate does not name is a wrong name, as a host name would be.
    sink = Sink();
    StartServer(certs_->WrongNameCert(), certs_->WrongNameKey(), TlsTestServer::Mode::Tls, false, true);
    // The brackets are dropped before the host is checked or reported: the outcome and the reason
    // below both say ::1.
    EXPECT_FALSE(Connect(TrustingTestCa(), u"[::1]"));
    EXPECT_EQ(Outcome(), ConnectFailure(TLS_E_CERTIFICATE_REFUSED, u"::1"));
    ASSERT_TRUE(transport->Refusal());
    EXPECT_EQ(transport->Refusal()->fault, CertificateFault::WrongName);
    EXPECT_EQ(U8(transport->Refusal()->reason), "the certificate is for wrong.example, not ::1");
}

// Two ways an established connection ends: an orderly close by the server, and damaged data. Both
// must give exactly one "close", and only the second an error before it.
TEST_F(TlsTransportTest, EndsOfAnEstablishedConnection)
{
    // The server's close_notify: the sink hears the close.
    StartServer(certs_->ServerCert(), certs_->ServerKey());
    ASSERT_TRUE(Connect(TrustingTestCa()));
    // Text and close are queued back to back, so the sink must get the text even when both arrive
    // together.
    server->Send("last words\r\n");
    server->CloseCleanly();
    ASSERT_TRUE(PumpUntil([&] { return sink.Saw("close"); }));
    EXPECT_EQ(sink.received, "last words\r\n");
    EXPECT_FALSE(sink.Saw("error"));
    EXPECT_FALSE(transport->IsOpen());
    EXPECT_EQ(sink.Count("close"), 1u);

    // A record that fails its check: a protocol fault, then the close.
    sink = Sink();
    StartServer(certs_->ServerCert(), certs_->ServerKey());
    ASSERT_TRUE(Connect(TrustingTestCa()));
    // A record header announcing 0x20 = 32 bytes, then 32 bytes that were not encrypted with the
    // session's keys and so fail authentication. The explicit length 5 is needed because the
    // header contains a zero byte, at which the string would otherwise end after three.
    server->SendRaw(std::string("\x17\x03\x03\x00\x20", 5) + std::string(32, '\x5a'));
    ASSERT_TRUE(PumpUntil([&] { return sink.Saw("close"); })) << ::testing::PrintToString(sink.log);
    // The error has to come directly before the close, which is the last entry. The index is valid
    // because the log holds at least the connect result and the close by now.
    EXPECT_EQ(sink.log[sink.log.size() - 2], U8(win::Format(u"error 0x%08X", TLS_E_PROTOCOL)));
    EXPECT_EQ(sink.Count("close"), 1u);
    EXPECT_NE(U8(transport->FailureText()).find("a fault in the TLS stream"), std::string::npos);
    EXPECT_FALSE(transport->IsOpen());
}

// The sink may delete the transport from any report.
TEST_F(TlsTransportTest, ASinkMayDeleteTheTransportInAReport)
{
    // Destroys the transport from inside one chosen report, while the transport's own code is
    // still on the call stack. After such a call the transport must not touch its members again.
    struct Deleter final : TransportSink {
        std::unique_ptr<TlsTransport>* owner = nullptr;
        std::string deleteOn;
        bool done = false;
        std::string received;
        // The flag is set after the reset and belongs to the sink, so it remains valid although
        // the transport is gone.
        void Maybe(const std::string& what)
        {
            if (what == deleteOn) {
                owner->reset();
                done = true;
            }
        }
        // The sign of the code tells the reports apart: 0 is success, a positive code such as 1 is
        // progress, and a failure is a negative HRESULT.
        void OnConnect(win::HRESULT code, std::u16string_view) override { Maybe(code == 0 ? "connected" : code > 0 ? "progress" : "failed"); }
        void OnError(win::HRESULT) override { Maybe("error"); }
        void OnClose() override { Maybe("close"); }
        void OnRead(const char* data, win::DWORD length) override
        {
            received.append(data, length);
            Maybe("read");
        }
    };
    for (const char* when : {"connected", "read", "close", "failed"}) {
        SCOPED_TRACE(when);
        StartServer(certs_->ServerCert(), certs_->ServerKey());
        Deleter deleter;
        deleter.owner = &transport;
        deleter.deleteOn = when;
        // "failed": the system's store does not know the test CA.
        transport = std::make_unique<TlsTransport>(notifier, deleter.deleteOn == "failed" ? TlsSettings() : TrustingTestCa());
        transport->SetReader(&deleter);
        ASSERT_EQ(transport->Connect(u"localhost", server->Port()), win::S_OK);
        // Either may come first: the "connected" and "failed" cases can finish before the server
        // is through its handshake, while the others need the server ready to send.
        ASSERT_TRUE(PumpUntil([&] { return deleter.done || server->HandshakeDone(); }));
        // Pieces are at most 510 bytes, so 3000 bytes take at least six reads. Deleting in the
        // first leaves data undelivered, which must not reach the sink through a dead transport.
        // The close queued after it serves the "close" case.
        server->Send(std::string(3000, 'x'));
        server->CloseCleanly();
        ASSERT_TRUE(PumpUntil([&] { return deleter.done; }));
        // The deleter lives only for this round of the loop, so the transport that points to it
        // must be gone before the round ends.
        EXPECT_FALSE(transport);
        // Gives notifications still queued for the deleted transport time to be dispatched, so
        // that a late use of it would show up here.
        PumpFor(std::chrono::milliseconds(20));
    }
}

// Needs neither server nor certificates, hence no fixture. A code without an entry would get the
// fallback "Unknown Error."; the text must also mention TLS, so that the user can tell it from a
// socket error.
TEST(TlsErrorTextsTest, EveryTlsCodeHasItsOwnText)
{
    for (win::HRESULT code : {TLS_E_CERTIFICATE_REFUSED, TLS_E_HANDSHAKE, TLS_E_NOT_TLS, TLS_E_LIBRARY,
                              TLS_E_CLIENT_CERTIFICATE, TLS_E_PROTOCOL}) {
        std::u16string text = GetTransportErrorText(code);
        EXPECT_NE(text, u"Unknown Error.") << std::hex << code;
        EXPECT_NE(text.find(u"TLS"), std::u16string::npos) << U8(text);
    }
    // Socket errors keep theirs.
    EXPECT_EQ(std::u16string(GetTransportErrorText(win::HRESULT_FROM_WIN32(10061))), u"The connection was refused.");
}

} // namespace
} // namespace quillon::testing
