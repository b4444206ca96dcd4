// The whole client over TLS and with SASL login against real servers: InspIRCd with its GnuTLS
// listeners and Atheme's SaslServ, and the scripted SCRAM server. The client runs on the headless
// screen and is asked to connect as a start from the command line asks it; the certificate
// question is answered as a person answers it, and what the person reads (the status sentences and
// the message box) is checked, with the servers' own view (WHOIS) where it tells more.

#include "tests/integration/QuillonDriver.h"
#include "tests/support/InspircdServer.h"
#include "tests/support/IrcServer.h"
#include "tests/support/ScramServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestCertificates.h"

#include "src/connection/ServerConnection.h"
#include "src/net/Transport.h"
#include "src/tls/CertificateRefusal.h"

#include "platform/base/Utf16.h"
#include "platform/user/dialog/MessageBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillon::testing {
namespace {

std::u16string U16(const std::string& text) { return win::Utf8ToUtf16(text); }
std::string U8(const std::u16string& text) { return win::Utf16ToUtf8(text); }

// Every status sentence the session reports, in order.
class StatusRecorder final : public EventSink {
public:
    void OnEvent(NetworkEvent& event) override
    {
        if (!IsStatusId(event.idEvent))
            return;
        for (std::size_t i = 0; i < event.ParamCount(); ++i)
            text += event.Param(i) + u" ";
        text += u"\n";
    }
    bool Has(std::u16string_view part) const { return text.find(part) != std::u16string::npos; }
    std::u16string text;
};

class SecureClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(certificates.Error(), ""); }

    void TearDown() override
    {
        if (client)
            client->App().GetSession().RemoveSink(&status);
        client.reset();
    }

    InspircdServer& StartServer(InspircdOptions options = {})
    {
        if (options.certFile.empty()) {
            options.certFile = certificates.ServerCert();
            options.keyFile = certificates.ServerKey();
        }
        server = std::make_unique<InspircdServer>(options);
        return *server;
    }

    void StartClient()
    {
        client = std::make_unique<QuillonDriver>();
        ASSERT_TRUE(client->Started());
        // The test clock stands still: without pacing every line goes at once.
        g_options.FloodIntervalMs = 0;
        client->App().GetSession().AddSink(&status);
    }

    // What --server HOST:PORT (with --tls) and --tls-ca make of a start.
    StartConnection Start(const std::string& host, unsigned short port, bool tls, bool trustTestCa = true)
    {
        StartConnection start;
        start.host = U16(host);
        start.port = port;
        start.nick = u"quill";
        start.tls = tls;
        if (trustTestCa)
            start.tlsSettings.caFile = U16(certificates.CaFile());
        return start;
    }

    ServerConnection& Connection() { return client->App().GetConnection(); }
    bool Secure() { return Connection().CurrentTransport() && Connection().CurrentTransport()->IsSecure(); }

    // Opens the connection and serves the client until it is registered or has stopped trying.
    void Open(const StartConnection& start)
    {
        status.text.clear();
        client->Main().OpenConnection(start);
        client->Pump([&] { return Connection().IsRegistered() || Connection().State() == ConnectionState::Idle; },
                     std::chrono::seconds(30));
    }

    void Close()
    {
        client->Main().Disconnect();
        client->Pump([&] { return Connection().State() == ConnectionState::Idle; }, std::chrono::seconds(5));
    }

    // Stopped for good: idle, for the reason, with no retry planned.
    void ExpectStopped(FinalReason reason)
    {
        EXPECT_FALSE(Connection().IsRegistered());
        EXPECT_EQ(Connection().State(), ConnectionState::Idle) << "no reconnect is planned";
        EXPECT_EQ(Connection().Final(), reason);
    }

    // A message box answered with `button`, its text kept.
    QuillonDriver::Step Answer(int button, std::u16string* text)
    {
        return [=](win::HWND box) {
            *text = win::GetMessageBoxText(box);
            win::SendMessage(box, win::WM_COMMAND, static_cast<win::WPARAM>(button), 0);
        };
    }

    // The server's WHOIS of the client, as another user on it sees it (one watcher for the test:
    // each registration with the server takes up to a second).
    std::string Whois(const std::string& nick)
    {
        if (!watcher) {
            watcher = std::make_unique<LineClient>();
            if (!watcher->Connect(server->PlainPort()) || !watcher->Register("watcher")) {
                watcher.reset();
                return "watcher not registered";
            }
        }
        watcher->SendLine("WHOIS " + nick);
        std::string all;
        std::string line;
        while (watcher->ReadLine(line) && line.find(" 318 ") == std::string::npos)
            all += line + "\n";
        return all;
    }

    test::TempHome home;
    test::TempDirectory folder;
    TestCertificates certificates{folder.path()};
    std::unique_ptr<InspircdServer> server;
    std::unique_ptr<QuillonDriver> client;
    StatusRecorder status;
    std::unique_ptr<LineClient> watcher;
};

TEST_F(SecureClientTest, VerifiesTheServerByNameAndAddressOverIpv4AndIpv6)
{
    StartServer();
    ASSERT_EQ(server->Error(), "");
    StartClient();
    struct Row {
        std::string host;
        unsigned short port;
    };
    const Row rows[] = {{"localhost", server->TlsPort()}, {"127.0.0.1", server->TlsPort()}, {"::1", server->Tls6Port()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        Open(Start(row.host, row.port, true));
        ASSERT_TRUE(Connection().IsRegistered()) << U8(status.text);
        EXPECT_TRUE(Secure());
        EXPECT_TRUE(status.Has(u"certificate verified for " + U16(row.host))) << U8(status.text);
        EXPECT_NE(Whois("quill").find(" 671 "), std::string::npos) << "the server sees a secure connection";
        EXPECT_EQ(client->UnexpectedDialogs(), u"");
        Close();
    }
}

// An unknown issuer is asked about; the accepted certificate is kept, and a later change of
// certificate is refused with both fingerprints until the user accepts that one too.
TEST_F(SecureClientTest, RefusedCertificateIsAcceptedByTheUserThenAChangeIsRefusedAgain)
{
    StartServer();
    ASSERT_EQ(server->Error(), "");
    StartClient();
    const std::u16string first = FormatFingerprint(TestCertificates::Fingerprint(certificates.ServerCert()));
    const std::u16string second = FormatFingerprint(TestCertificates::Fingerprint(certificates.OtherServerCert()));

    // The system's trust store does not know the test CA.
    const StartConnection start = Start("localhost", server->TlsPort(), true, false);
    std::u16string question;
    client->ExpectDialogs({Answer(win::IDYES, &question)});
    Open(start);
    // The refusal ends the first attempt; the answer starts another.
    client->Pump([&] { return Connection().IsRegistered(); }, std::chrono::seconds(30));
    ASSERT_TRUE(Connection().IsRegistered()) << U8(status.text);
    EXPECT_TRUE(Secure());
    EXPECT_NE(question.find(first), std::u16string::npos) << U8(question);
    EXPECT_NE(question.find(u"the certificate's issuer is not trusted"), std::u16string::npos) << U8(question);
    EXPECT_NE(question.find(u"Accept this certificate"), std::u16string::npos) << U8(question);
    EXPECT_TRUE(status.Has(u"SHA-256: " + first)) << U8(status.text);
    Close();

    // Kept: the next connection takes it without asking.
    Open(start);
    EXPECT_TRUE(Connection().IsRegistered()) << U8(status.text);
    EXPECT_EQ(client->UnexpectedDialogs(), u"");
    Close();

    ASSERT_TRUE(server->Start(certificates.OtherServerCert(), certificates.OtherServerKey())) << server->Error();
    question.clear();
    client->ExpectDialogs({Answer(win::IDNO, &question)});
    Open(start);
    client->Pump([&] { return client->PendingDialogSteps() == 0; }, std::chrono::seconds(10));
    ExpectStopped(FinalReason::CertificateRefused);
    for (const std::u16string& text : {question, status.text}) {
        EXPECT_NE(text.find(second), std::u16string::npos) << U8(text);
        EXPECT_NE(text.find(u"Accepted before: " + first), std::u16string::npos) << U8(text);
    }
    EXPECT_EQ(client->UnexpectedDialogs(), u"");
}

// GnuTLS presenting each kind of bad certificate: the reason is said and the user is asked.
TEST_F(SecureClientTest, EachFaultOfTheServersCertificateIsSaidAndAskedAbout)
{
    StartServer();
    ASSERT_EQ(server->Error(), "");
    StartClient();
    struct Row {
        std::string cert;
        std::string key;
        bool trustTestCa;
        std::u16string reason;
    };
    const Row rows[] = {
        {certificates.ServerCert(), certificates.ServerKey(), false, u"the certificate's issuer is not trusted"},
        {certificates.ExpiredCert(), certificates.ExpiredKey(), true, u"the certificate expired on "},
        {certificates.WrongNameCert(), certificates.WrongNameKey(), true, u"the certificate is for wrong.example, not localhost"},
        {certificates.SelfSignedCert(), certificates.SelfSignedKey(), true, u"the certificate is self-signed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.reason));
        ASSERT_TRUE(server->Start(row.cert, row.key)) << server->Error();
        std::u16string question;
        client->ExpectDialogs({Answer(win::IDNO, &question)});
        Open(Start("localhost", server->TlsPort(), true, row.trustTestCa));
        client->Pump([&] { return client->PendingDialogSteps() == 0; }, std::chrono::seconds(10));
        ExpectStopped(FinalReason::CertificateRefused);
        EXPECT_TRUE(status.Has(row.reason)) << U8(status.text);
        EXPECT_NE(question.find(row.reason), std::u16string::npos) << U8(question);
        EXPECT_NE(question.find(FormatFingerprint(TestCertificates::Fingerprint(row.cert))), std::u16string::npos)
            << U8(question);
    }
    EXPECT_EQ(client->UnexpectedDialogs(), u"");
}

TEST_F(SecureClientTest, APinnedCertificateIsTakenWithoutTheCaAndAMismatchIsRefusedWithoutAsking)
{
    StartServer();
    ASSERT_EQ(server->Error(), "");
    StartClient();
    struct Row {
        const char* what;
        std::string pin;
        bool connects;
    };
    const Row rows[] = {
        {"the server's own", TestCertificates::Fingerprint(certificates.ServerCert()), true},
        {"another one", TestCertificates::Fingerprint(certificates.OtherServerCert()), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StartConnection start = Start("localhost", server->TlsPort(), true, false);
        start.tlsSettings.pinnedFingerprints = {row.pin};
        Open(start);
        client->Pump([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(client->UnexpectedDialogs(), u"") << "a pin is never overridden by a question";
        if (row.connects) {
            EXPECT_TRUE(Connection().IsRegistered()) << U8(status.text);
            EXPECT_TRUE(status.Has(u"certificate pinned for localhost")) << U8(status.text);
            Close();
        } else {
            ExpectStopped(FinalReason::CertificateRefused);
            EXPECT_TRUE(status.Has(u"none of the pinned certificates")) << U8(status.text);
        }
    }
}

// Atheme logs the client in with each mechanism it offers, the mechanism chosen by what the user
// gave (a password, a client certificate alone, a key file alone).
TEST_F(SecureClientTest, LogsInThroughAthemeWithEachMechanism)
{
    StartServer();
    ASSERT_EQ(server->Error(), "");
    ASSERT_TRUE(server->Register({"alice", "alice-secret", TestCertificates::Fingerprint(certificates.ClientCert()),
                                  AthemePublicKey(certificates.EcKey())}))
        << server->Error();
    StartClient();
    struct Row {
        const char* mechanism;
        bool tls;
        std::u16string account;
        std::u16string password;
        std::string certFile;
        std::string keyFile;
        std::string ecKey;
        // Named by the user; none: the default order for what was given.
        std::vector<std::u16string> mechanisms;
    };
    const Row rows[] = {
        {"PLAIN", false, u"alice", u"alice-secret", "", "", "", {}},
        {"PLAIN", true, u"alice", u"alice-secret", "", "", "", {}},
        {"EXTERNAL", true, u"alice", u"", certificates.ClientCert(), certificates.ClientKey(), "", {}},
        // The certificate names the account.
        {"EXTERNAL", true, u"", u"", certificates.ClientCombined(), "", "", {u"EXTERNAL"}},
        {"ECDSA-NIST256P-CHALLENGE", false, u"alice", u"", "", "", certificates.EcKey(), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mechanism) + (row.tls ? " over TLS" : " in plaintext") + " " + row.certFile);
        StartConnection start = Start("127.0.0.1", row.tls ? server->TlsPort() : server->PlainPort(), row.tls);
        start.sasl.account = row.account;
        start.sasl.password = row.password;
        start.sasl.keyFile = U16(row.ecKey);
        start.sasl.mechanisms = row.mechanisms;
        start.tlsSettings.certFile = U16(row.certFile);
        start.tlsSettings.keyFile = U16(row.keyFile);
        Open(start);
        ASSERT_TRUE(Connection().IsRegistered()) << U8(status.text) << server->ServicesLog();
        EXPECT_TRUE(status.Has(u"(" + U16(row.mechanism) + u")...")) << U8(status.text);
        EXPECT_TRUE(status.Has(u"Logged in as alice")) << U8(status.text);
        const std::string whois = Whois("quill");
        EXPECT_NE(whois.find(" quill alice :is logged in as"), std::string::npos) << whois;
        if (!row.certFile.empty()) {
            EXPECT_NE(whois.find(TestCertificates::Fingerprint(certificates.ClientCert())), std::string::npos)
                << whois << "the server saw the client certificate";
        }
        Close();
    }
}

TEST_F(SecureClientTest, AFailedLoginSaysWhyAndDoesNotReconnect)
{
    StartServer();
    ASSERT_EQ(server->Error(), "");
    ASSERT_TRUE(server->Register({"alice", "alice-secret", "", AthemePublicKey(certificates.EcKey())})) << server->Error();
    InspircdOptions bare;
    bare.certFile = certificates.ServerCert();
    bare.keyFile = certificates.ServerKey();
    bare.services = false;
    InspircdServer withoutServices(bare);
    ASSERT_EQ(withoutServices.Error(), "");
    StartClient();
    struct Row {
        const char* what;
        unsigned short port;
        std::u16string password;
        // A P-256 key that is not alice's.
        std::string ecKey;
        std::u16string reason;
    };
    const Row rows[] = {
        {"a wrong password", server->PlainPort(), u"wrong", "", u"Login failed: "},
        {"another key", server->PlainPort(), u"", certificates.ServerKey(), u"Login failed: "},
        {"no services", withoutServices.PlainPort(), u"alice-secret", "", u"the server offers no SASL login"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StartConnection start = Start("127.0.0.1", row.port, false);
        start.sasl.account = u"alice";
        start.sasl.password = row.password;
        start.sasl.keyFile = U16(row.ecKey);
        Open(start);
        ExpectStopped(FinalReason::LoginFailed);
        EXPECT_TRUE(status.Has(row.reason)) << U8(status.text);
        EXPECT_TRUE(status.Has(u"not reconnecting")) << U8(status.text);
    }
}

TEST_F(SecureClientTest, ScramLogsInAndAServerWithAWrongSignatureIsLeft)
{
    StartClient();
    struct Row {
        const char* what;
        std::u16string password;
        bool wrongSignature;
    };
    const Row rows[] = {
        {"the real server", u"secret", false},
        {"a wrong password", u"wrong", false},
        {"a server that does not know the password", u"secret", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScramServerOptions options;
        options.mechanisms = "PLAIN,SCRAM-SHA-256";
        options.wrongServerSignature = row.wrongSignature;
        ScramServer scram(options);
        ASSERT_EQ(scram.Error(), "");
        StartConnection start = Start("127.0.0.1", scram.Port(), false);
        start.sasl.account = u"alice";
        start.sasl.password = row.password;
        Open(start);
        EXPECT_TRUE(status.Has(u"(SCRAM-SHA-256)...")) << U8(status.text) << "SCRAM is preferred to PLAIN";
        if (row.password == u"secret" && !row.wrongSignature) {
            EXPECT_TRUE(Connection().IsRegistered()) << U8(status.text);
            EXPECT_TRUE(status.Has(u"Logged in as alice")) << U8(status.text);
            Close();
            continue;
        }
        ExpectStopped(FinalReason::LoginFailed);
        EXPECT_TRUE(status.Has(u"Login failed: ")) << U8(status.text);
        EXPECT_FALSE(status.Has(u"Logged in as")) << U8(status.text);
        if (row.wrongSignature) {
            EXPECT_TRUE(scram.WaitForLine("AUTHENTICATE *")) << "the exchange was aborted";
        }
        for (const std::string& line : scram.Received())
            EXPECT_EQ(line.find("CAP END"), std::string::npos) << "registration did not go on: " << line;
    }
}

// The wrong kind of port for the connection: each end is told apart and said, and not retried.
TEST_F(SecureClientTest, PlaintextToTheTlsPortAndTlsToThePlaintextPortSaySo)
{
    InspircdOptions options;
    // A TLS hello on the plaintext port is answered only when registration times out.
    options.registrationTimeout = 2;
    options.services = false;
    StartServer(options);
    ASSERT_EQ(server->Error(), "");
    StartClient();
    // GnuTLS answers the plaintext with an alert and closes. When its close overtakes the alert (a
    // reset drops what the client had yet to read), all the client can know is that the server
    // closed before any line: it says so with the same advice, and tries again.
    Open(Start("127.0.0.1", server->TlsPort(), false));
    const std::u16string tlsPort = U16(std::to_string(server->TlsPort()));
    if (Connection().State() == ConnectionState::WaitingToReconnect) {
        EXPECT_TRUE(status.Has(u"before logging in; if port " + tlsPort + u" expects TLS, turn on Use TLS"))
            << U8(status.text);
        Close();
    } else {
        ExpectStopped(FinalReason::TlsMismatch);
        EXPECT_TRUE(status.Has(u"answered in TLS: turn on Use TLS for port " + tlsPort)) << U8(status.text);
    }

    Open(Start("127.0.0.1", server->PlainPort(), true));
    ExpectStopped(FinalReason::TlsMismatch);
    EXPECT_TRUE(status.Has(u"did not answer in TLS: port " + U16(std::to_string(server->PlainPort())) +
                           u" may be a plaintext port"))
        << U8(status.text);
}

// A plaintext connection to a server with a policy moves to TLS on the policy's port at once.
TEST_F(SecureClientTest, AnStsPolicyMovesAPlaintextConnectionToTls)
{
    InspircdOptions options;
    options.stsDuration = 600;
    StartServer(options);
    ASSERT_EQ(server->Error(), "");
    StartClient();
    Open(Start("localhost", server->PlainPort(), false));
    ASSERT_TRUE(Connection().IsRegistered()) << U8(status.text);
    EXPECT_TRUE(Secure());
    EXPECT_EQ(Connection().AttemptTarget().port, server->TlsPort());
    EXPECT_TRUE(status.Has(U16("The server asks for TLS on port " + std::to_string(server->TlsPort()) +
                               " (STS); reconnecting with TLS")))
        << U8(status.text);
    EXPECT_NE(Whois("quill").find(" 671 "), std::string::npos);
    Close();

    // The policy lasts: the next plaintext connect goes to TLS from the start.
    Open(Start("localhost", server->PlainPort(), false));
    EXPECT_TRUE(Connection().IsRegistered()) << U8(status.text);
    EXPECT_TRUE(status.Has(U16("Using TLS on port " + std::to_string(server->TlsPort())))) << U8(status.text);
    EXPECT_FALSE(status.Has(u"reconnecting with TLS")) << U8(status.text);
    Close();

    // While it lasts a bad certificate there is refused without a question.
    ASSERT_TRUE(server->Start(certificates.SelfSignedCert(), certificates.SelfSignedKey())) << server->Error();
    Open(Start("localhost", server->PlainPort(), false));
    client->Pump([] { return false; }, std::chrono::milliseconds(50));
    ExpectStopped(FinalReason::CertificateRefused);
    EXPECT_TRUE(status.Has(u"it cannot be accepted")) << U8(status.text);
    EXPECT_EQ(client->UnexpectedDialogs(), u"");
}

} // namespace
} // namespace quillon::testing
