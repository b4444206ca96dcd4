// The main window's side of secure connections, in the whole application on the headless screen:
// the target it builds from the stored server and from a start's connection, and the question
// about a refused certificate, whose answer decides whether the certificate is kept and the client
// connects again.

#include "src/app/Application.h"
#include "src/settings/Options.h"
#include "src/settings/store/CertificateTrustStore.h"
#include "src/tls/CertificateRefusal.h"

#include "tests/connection/ScriptedServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestCertificates.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/user/dialog/Dialog.h"
#include "platform/user/dialog/MessageBox.h"
#include "platform/user/MessageQueue.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Start is left to each test, because a start's connection has to be known before the application
// is initialised.
class SecureConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        win::gdi::SetDeviceScreenForTesting(win::gdi::DeviceScreenInfo{480, 640, 192});
        win::headless::Start();
        win::shell::Start();
        saved = g_options;
    }

    void TearDown() override
    {
        // The hook refers to variables of the test body, which are gone by now, so it is removed
        // before UnInit could show a box.
        win::SetModalDialogHookForTesting(nullptr);
        // Null when the test ended before calling Start.
        if (application) {
            application->UnInit();
            application.reset();
        }
        g_options = saved;
        win::shell::Stop();
        win::headless::Stop();
    }

    // Only initialises; the test calls the application's own Start later, once the stored servers
    // are set up. A failed ASSERT here leaves this helper but not the test.
    void Start(std::optional<StartConnection> start = std::nullopt)
    {
        application = std::make_unique<Application>();
        if (start)
            application->SetStartConnection(*start);
        ASSERT_EQ(application->Init(nullptr), win::S_OK);
    }

    ServerConnection& Connection() { return application->GetConnection(); }

    test::TempHome home;
    Options saved;
    std::unique_ptr<Application> application;
};

TEST_F(SecureConnect, TheTargetCarriesTheServersTlsAndLoginSettings)
{
    Start();
    // Nothing has to listen on this port: the test reads the target that was built, not the
    // outcome of the connection.
    HostEntry stored(u"127.0.0.1", 1, u"server-pass");
    stored.Tls = true;
    stored.ClientCert = u"/keys/client.pem";
    stored.ClientKey = u"/keys/client.key";
    stored.SaslAccount = u"alice";
    stored.SaslPassword = u"secret";
    stored.SaslMechanism = u"SCRAM-SHA-256";
    stored.SaslKey = u"/keys/ec.pem";
    stored.SaslContinue = true;
    g_options.hosts.Clear();
    // Append gives a reference to the entry inside the list, and its address becomes the current
    // host. The address of the local stored would not be an entry of the list.
    g_options.hosts.SetCurrent(&g_options.hosts.Append(stored));
    application->Start();
    application->GetMainWindow().Connect();
    const ServerTarget& target = Connection().Target();
    EXPECT_EQ(target.host, u"127.0.0.1");
    EXPECT_EQ(target.port, 1);
    EXPECT_EQ(target.password, u"server-pass");
    EXPECT_TRUE(target.tls);
    // The expected settings start from their defaults, so comparing whole objects also shows that
    // the fields not set here were left alone.
    TlsSettings tls;
    tls.certFile = u"/keys/client.pem";
    tls.keyFile = u"/keys/client.key";
    EXPECT_EQ(target.tlsSettings, tls);
    SaslCredentials sasl;
    // The one stored mechanism becomes a list with one element; an empty one becomes an empty
    // list, as checked at the end.
    sasl.mechanisms = {u"SCRAM-SHA-256"};
    sasl.account = u"alice";
    sasl.password = u"secret";
    sasl.keyFile = u"/keys/ec.pem";
    sasl.continueWithoutLogin = true;
    EXPECT_EQ(target.sasl, sasl);
    // The first connection is ended so that the next Connect builds a new target from the changed
    // entry.
    application->GetMainWindow().Disconnect();

    // With no mechanism stored the login's own order holds; a start's connection is taken whole.
    g_options.CurrentHost()->SaslMechanism.clear();
    application->GetMainWindow().Connect();
    EXPECT_TRUE(Connection().Target().sasl.mechanisms.empty());
    application->GetMainWindow().Disconnect();
}

TEST_F(SecureConnect, AStartsConnectionBringsItsOwnTlsLoginAndPassword)
{
    StartConnection start;
    start.host = u"127.0.0.1";
    start.port = 1;
    start.tls = true;
    start.tlsSettings.verify = false;
    start.tlsSettings.pinnedFingerprints = {std::string(64, 'b')};
    start.sasl.account = u"bob";
    start.sasl.password = u"hunter2";
    start.sasl.mechanisms = {u"PLAIN", u"EXTERNAL"};
    start.password = u"from-a-file";
    Start(start);
    // A stored server with settings of its own counts for nothing here.
    HostEntry stored(u"localhost", 6667, u"stored-pass");
    stored.SaslAccount = u"alice";
    // This server is current and differs in host, port, password and account, so any value taken
    // from it would show in the target.
    g_options.hosts.SetCurrent(&g_options.hosts.Append(stored));
    // Start connects by itself when a start's connection was given; the test makes no call to
    // Connect.
    application->Start();
    const ServerTarget& target = Connection().Target();
    EXPECT_EQ(target.host, u"127.0.0.1");
    EXPECT_EQ(target.port, 1);
    EXPECT_TRUE(target.tls);
    // Whole objects are compared, so the switched-off verification, the pinned fingerprint and the
    // order of the mechanisms must all arrive unchanged.
    EXPECT_EQ(target.tlsSettings, start.tlsSettings);
    EXPECT_EQ(target.sasl, start.sasl);
    EXPECT_EQ(target.password, u"from-a-file");
}

TEST_F(SecureConnect, ARefusedCertificateIsAskedAboutAndOnlyYesKeepsItAndConnects)
{
    struct Case {
        const char* what;
        int answer;
        bool connects;
    };
    // No has to come first: Yes stores the certificate, after which the same server would raise no
    // question.
    const Case cases[] = {
        {"no", win::IDNO, false},
        {"yes", win::IDYES, true},
    };
    testing::TestCertificates certificates(home.path());
    ASSERT_EQ(certificates.Error(), "");
    // Worked out from the certificate file itself, to be compared with both the box's text and the
    // stored value.
    const std::string fingerprint = testing::TestCertificates::Fingerprint(certificates.SelfSignedCert());
    testing::ScriptedServer server(certificates.SelfSignedCert(), certificates.SelfSignedKey());
    StartConnection start;
    start.host = u"127.0.0.1";
    start.port = server.Port();
    start.tls = true;
    Start(start);
    application->Start();
    // A store of the test's own on the same key, so it sees what the application saved there.
    CertificateTrustStore store(win::HKEY_CURRENT_USER, SettingsKey);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<std::u16string> asked;
        // The answer is posted, not sent, so the box takes it from its message loop after the hook
        // has returned.
        win::SetModalDialogHookForTesting([&](win::HWND box) {
            asked.push_back(win::GetMessageBoxText(box));
            win::PostMessage(box, win::WM_COMMAND, static_cast<win::WPARAM>(row.answer), 0);
        });
        // In the first pass Start has already begun a connection. After No the client is idle, so
        // the second pass has to ask for one.
        if (Connection().State() == ConnectionState::Idle)
            application->GetMainWindow().Connect();
        // The client refuses the self-signed certificate, so this handshake fails on the server's
        // side as well.
        EXPECT_FALSE(server.Accept());
        // The question can appear only while messages are handled, so the test pumps until the
        // hook has recorded it.
        ASSERT_TRUE(testing::PumpUntil([&] { return !asked.empty(); }));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].find(u"was refused: "), std::u16string::npos) << win::Utf16ToUtf8(asked[0]);
        // The box shows the fingerprint in its formatted form, while the store holds the plain
        // one.
        EXPECT_NE(asked[0].find(FormatFingerprint(fingerprint)), std::u16string::npos) << win::Utf16ToUtf8(asked[0]);
        if (row.connects) {
            // Nobody calls Connect here: the Yes alone must bring the client back, and this time
            // the handshake succeeds.
            ASSERT_TRUE(server.Accept()) << server.HandshakeError();
            EXPECT_EQ(store.Accepted(u"127.0.0.1", server.Port()), fingerprint);
            // The handshake alone does not prove a usable connection; a NICK line shows that the
            // client went on to log in.
            ASSERT_TRUE(server.WaitForLine("NICK"));
        } else {
            // Gives an unwanted second attempt time to show itself before the state is checked.
            testing::PumpFor(std::chrono::milliseconds(100));
            EXPECT_EQ(Connection().State(), ConnectionState::Idle);
            EXPECT_EQ(store.Accepted(u"127.0.0.1", server.Port()), "");
        }
        // The hook refers to asked, which ends with this pass.
        win::SetModalDialogHookForTesting(nullptr);
    }
}

} // namespace
} // namespace quillon
