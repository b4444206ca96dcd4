// The connection's TLS, SASL and STS against scripted servers on loopback (in plaintext or inside
// TLS with the test CA's certificates), with the timers on the test clock, the STS clock the test's
// own and the stores in a private settings file.

#include "tests/connection/ConnectionFixture.h"
#include "tests/connection/ScriptedServer.h"

#include "src/connection/StsValue.h"
#include "src/settings/store/CertificateTrustStore.h"
#include "src/settings/store/StsPolicyStore.h"
#include "src/tls/CertificateRefusal.h"

#include "tests/support/IrcServer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestCertificates.h"

#include "platform/registry/Registry.h"

#include <string>

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;

// Both stores below keep their values under this one key.
constexpr const char16_t* StoreKey = u"Software\\Quillon tests";

// Gives the base fixture's connection two real stores and a clock that stands still until a test
// changes unixNow.
class SecureConnectionTest : public ConnectionTest {
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        // Stops here if the certificates could not be made, so that this does not show up later as
        // a puzzling handshake failure.
        ASSERT_EQ(certificates.Error(), "");
        connection.SetStores(&policies, &accepted);
        // The lambda reads unixNow at every call, so a test moves the connection's clock just by
        // adding to it.
        connection.SetUnixClock([this] { return unixNow; });
    }

    // With the test CA as its CA file, the client verifies the certificate from ServerCert, while
    // the self-signed one is still refused.
    ServerTarget TlsTarget(unsigned short port) const
    {
        ServerTarget target = Target(port);
        target.tls = true;
        target.tlsSettings.caFile = win::Utf8ToUtf16(certificates.CaFile());
        return target;
    }

    // Registers on a server that has answered nothing yet, without capabilities.
    bool RegisterOn(ScriptedServer& server)
    {
        if (!server.WaitForLine("NICK"))
            return false;
        // Answering CAP with 421, as a server that does not know the command does, saves playing a
        // capability exchange before the 001.
        server.Say(":srv 421 * CAP :Unknown command");
        server.Say(":srv 001 quill :Welcome");
        return WaitForState(ConnectionState::Registered);
    }

    // Declared first because members are built in order: certificates needs its path, and home is
    // destroyed after the members below it.
    test::TempHome home;
    TestCertificates certificates{home.path()};
    StsPolicyStore policies{win::HKEY_CURRENT_USER, StoreKey};
    CertificateTrustStore accepted{win::HKEY_CURRENT_USER, StoreKey};
    // Unix time in seconds; a policy's duration is added to it directly.
    std::int64_t unixNow = 1'800'000'000;
};

// --- TLS ----------------------------------------------------------------------------------------

TEST_F(SecureConnectionTest, ATlsConnectionRegistersAndSaysHowItIsSecured)
{
    ScriptedServer server(certificates.ServerCert(), certificates.ServerKey());
    connection.Connect(TlsTarget(server.Port()), options);
    // If this fails, both accounts are printed: OpenSSL's error on the server's side and the
    // client's progress.
    ASSERT_TRUE(server.Accept()) << server.HandshakeError() << Progress();
    ASSERT_TRUE(RegisterOn(server)) << Progress();
    ASSERT_NE(connection.CurrentTransport(), nullptr);
    EXPECT_TRUE(connection.CurrentTransport()->IsSecure());
    EXPECT_EQ(connection.LocalAddress(), u"127.0.0.1");
    EXPECT_TRUE(SaidProgress("TLS handshake with 127.0.0.1")) << Progress();
    EXPECT_TRUE(SaidProgress("certificate verified")) << Progress();
    // The handshake's sentences come before the registration's.
    EXPECT_LT(Progress().find("TLS handshake"), Progress().find("Connected; logging in...")) << Progress();
}

// Takes one server through three stages: refused as self-signed, connected once the fingerprint is
// accepted, and refused as changed after the certificate is swapped. Accepted fingerprints are
// looked up by host and port, so all three stages have to use the same listener.
TEST_F(SecureConnectionTest, ARefusedCertificateIsSaidAndOnceAcceptedConnectsUntilItChanges)
{
    ScriptedServer server(certificates.SelfSignedCert(), certificates.SelfSignedKey());
    // Worked out from the certificate file, not taken from the connection, so the checks below
    // have a value of their own to compare with.
    const std::string selfSigned = TestCertificates::Fingerprint(certificates.SelfSignedCert());
    connection.Connect(TlsTarget(server.Port()), options);
    // The client breaks off the handshake when it refuses the certificate. Step then closes that
    // client, which leaves the server free to take the next one.
    EXPECT_FALSE(server.Accept());
    ASSERT_TRUE(WaitForState(ConnectionState::Idle)) << Progress();
    ASSERT_EQ(states.refusals.size(), 1u);
    // The second half of the pair says whether the user may accept the certificate: true here,
    // false for a pin mismatch or where STS asks for TLS.
    EXPECT_TRUE(states.refusals[0].second);
    EXPECT_EQ(states.refusals[0].first.fault, CertificateFault::SelfSigned);
    EXPECT_EQ(states.refusals[0].first.fingerprint, selfSigned);
    EXPECT_EQ(connection.Final(), FinalReason::CertificateRefused);
    const std::string server16 = "127.0.0.1 port " + std::to_string(server.Port());
    EXPECT_TRUE(SaidProgress("The certificate of " + server16 + " was refused: ")) << Progress();
    EXPECT_TRUE(SaidProgress("Subject: ")) << Progress();
    EXPECT_TRUE(SaidProgress("Valid from ")) << Progress();
    EXPECT_TRUE(SaidProgress("SHA-256: " + win::Utf16ToUtf8(FormatFingerprint(selfSigned)))) << Progress();
    // A refusal is no loss to retry.
    Advance(10min);
    // Ten minutes is far longer than the first back-off waits of 2 and 4 seconds, so a planned
    // retry would have run by now and raised the attempt count.
    EXPECT_EQ(connection.State(), ConnectionState::Idle);
    EXPECT_EQ(connection.Attempt(), 1);

    // Accepting stores the fingerprint and also connects again by itself: there is no Connect call
    // before the server's next Accept. The second call returns false because no refusal is waiting
    // any more.
    ASSERT_TRUE(connection.AcceptRefusedCertificate());
    EXPECT_FALSE(connection.AcceptRefusedCertificate()) << "accepted once";
    EXPECT_EQ(accepted.Accepted(u"127.0.0.1", server.Port()), selfSigned);
    ASSERT_TRUE(server.Accept()) << server.HandshakeError() << Progress();
    ASSERT_TRUE(RegisterOn(server)) << Progress();
    // The client leaves first, so the server's close is not a lost connection to retry. The
    // server's Close is needed too, since Step holds on to its client until then.
    connection.Disconnect(u"");
    server.Close();

    // Another certificate on the same server: refused with both fingerprints.
    server.UseCertificate(certificates.ExpiredCert(), certificates.ExpiredKey());
    // Drops the events so far, so that the progress checked below comes from this connect. The
    // refusals are kept, which is why the new one is the second.
    events.events.clear();
    connection.Connect(TlsTarget(server.Port()), options);
    EXPECT_FALSE(server.Accept());
    ASSERT_TRUE(WaitForState(ConnectionState::Idle)) << Progress();
    ASSERT_EQ(states.refusals.size(), 2u);
    const CertificateRefusal& changed = states.refusals[1].first;
    // The server now shows the certificate from ExpiredCert, but the fault reported is the
    // difference from the accepted fingerprint.
    EXPECT_EQ(changed.fault, CertificateFault::Changed);
    EXPECT_EQ(changed.previousFingerprint, selfSigned);
    EXPECT_TRUE(states.refusals[1].second);
    EXPECT_TRUE(SaidProgress("Accepted before: " + win::Utf16ToUtf8(FormatFingerprint(selfSigned)))) << Progress();
    EXPECT_TRUE(SaidProgress("SHA-256: " + win::Utf16ToUtf8(FormatFingerprint(changed.fingerprint)))) << Progress();
}

TEST_F(SecureConnectionTest, APinnedCertificateThatDiffersCannotBeAccepted)
{
    ScriptedServer server(certificates.ServerCert(), certificates.ServerKey());
    ServerTarget target = TlsTarget(server.Port());
    // Has the length of a SHA-256 in hex (32 bytes, 64 digits) but belongs to no certificate here.
    // The server's certificate would verify against the test CA, so the pin alone causes the
    // refusal.
    target.tlsSettings.pinnedFingerprints = {std::string(64, 'a')};
    connection.Connect(target, options);
    EXPECT_FALSE(server.Accept());
    ASSERT_TRUE(WaitForState(ConnectionState::Idle)) << Progress();
    ASSERT_EQ(states.refusals.size(), 1u);
    EXPECT_EQ(states.refusals[0].first.fault, CertificateFault::PinMismatch);
    EXPECT_FALSE(states.refusals[0].second);
    EXPECT_FALSE(connection.AcceptRefusedCertificate());
    // The refused call must not have left a fingerprint in the store either.
    EXPECT_EQ(accepted.Accepted(u"127.0.0.1", server.Port()), "");
}

TEST_F(SecureConnectionTest, TlsAndThePortThatDoesNotFitItAreSaid)
{
    struct Case {
        const char* what;
        bool tls;
        // The server: plaintext, or TLS with the test CA's certificate.
        bool tlsServer;
        // What the plaintext server sends once the client's first bytes came; empty: it closes.
        std::string answer;
        // One of these is said (a real TLS server may close at once or send an alert first).
        std::vector<std::string> sentences;
        // Idle where the client can tell that TLS and port do not fit, WaitingToReconnect where a
        // bare close might also be an ordinary loss.
        ConnectionState ending;
    };
    // The length is given because the bytes contain a zero: built from the literal alone, the
    // string would end after three bytes.
    const std::string alert("\x15\x03\x03\x00\x02\x02\x46", 7);
    const Case cases[] = {
        {"TLS to a plaintext port", true, false, ":srv NOTICE * :*** Looking up your hostname...\r\n",
         {"did not answer in TLS"}, ConnectionState::Idle},
        {"plaintext answered with a TLS alert", false, false, alert, {"The server answered in TLS: turn on Use TLS for port"},
         ConnectionState::Idle},
        {"plaintext closed before a line", false, false, "",
         {"Connection lost: the server closed the connection before logging in; if port "},
         ConnectionState::WaitingToReconnect},
        {"plaintext to a real TLS server", false, true, "",
         {"The server answered in TLS: turn on Use TLS for port", "expects TLS, turn on Use TLS"}, ConnectionState::Idle},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        events.events.clear();
        // A new server for each row, so a client or bytes left from the row before cannot satisfy
        // this one's waits.
        std::unique_ptr<ScriptedServer> server =
            row.tlsServer ? std::make_unique<ScriptedServer>(certificates.ServerCert(), certificates.ServerKey())
                          : std::make_unique<ScriptedServer>();
        ServerTarget target = row.tls ? TlsTarget(server->Port()) : Target(server->Port());
        connection.Connect(target, options);
        if (row.tlsServer) {
            // The client opens with a plaintext line, which is no TLS handshake, so SSL_accept
            // fails.
            EXPECT_FALSE(server->Accept());
            // Whether or not the server's library sent an alert first.
            server->Close();
        } else {
            // A plaintext server has accepted as soon as the TCP connection stands, even if the
            // client goes on to speak TLS.
            ASSERT_TRUE(server->Accept());
            // The ClientHello, or CAP LS.
            ASSERT_TRUE(PumpUntil([&] {
                // Waits for bytes, not for a line: a ClientHello need not contain a CR LF, and
                // WaitForLine could then wait in vain.
                server->ReadAvailable();
                return !server->Received().empty();
            }));
            if (row.answer.empty())
                server->Close();
            else
                server->SendBytes(row.answer);
        }
        // Waits until the attempt is over in whatever way, not for row.ending, because the last
        // row may end in more than one state.
        ASSERT_TRUE(PumpUntil([&] {
            return connection.State() != ConnectionState::Connecting &&
                   connection.State() != ConnectionState::Registering;
        })) << Progress();
        bool said = false;
        for (const std::string& sentence : row.sentences)
            said = said || SaidProgress(sentence);
        EXPECT_TRUE(said) << Progress();
        // The real TLS server is left out: how that row ends can depend on whether an alert
        // arrived before the close.
        if (row.ending == ConnectionState::Idle && !row.tlsServer) {
            EXPECT_EQ(connection.State(), ConnectionState::Idle);
            EXPECT_EQ(connection.Final(), FinalReason::TlsMismatch);
        }
        if (row.ending == ConnectionState::WaitingToReconnect) {
            EXPECT_EQ(connection.State(), ConnectionState::WaitingToReconnect);
        }
        // A mismatch of TLS and port is not a refused certificate, so nothing may be offered for
        // acceptance.
        EXPECT_TRUE(states.refusals.empty());
        // Also ends the reconnect that the third row leaves waiting, before the next row connects.
        connection.Disconnect(u"");
    }
}

// --- SASL ---------------------------------------------------------------------------------------

TEST_F(SecureConnectionTest, SaslLoginEndsRegistrationOrStopsWithoutRetry)
{
    struct Case {
        const char* what;
        // The server's answer to CAP LS.
        std::string offer;
        // The mechanism the client names, the answer it gives to "AUTHENTICATE +", and the server's
        // verdict (903 or 904); no mechanism when no exchange comes.
        std::string mechanism;
        // Compared with the client's whole line; a lone + is the empty answer, which EXTERNAL
        // gives.
        std::string answer;
        std::string verdict;
        bool continueWithoutLogin;
        // Over TLS with the client certificate, and EXTERNAL in place of the password.
        bool external;
        // True when the client goes on to CAP END and is welcomed; false when it must quit and
        // stay idle.
        bool registers;
        std::string sentence;
    };
    // What the client has to send for the account and password set on the target below; changing
    // either means changing this too.
    const std::string plain = "YWxpY2UAYWxpY2UAc2VjcmV0";
    const Case cases[] = {
        {"PLAIN accepted", ":srv CAP * LS :sasl=PLAIN,EXTERNAL multi-prefix", "PLAIN", plain, "903", false, false, true,
         "Logged in as alice"},
        {"PLAIN refused", ":srv CAP * LS :sasl=PLAIN", "PLAIN", plain, "904", false, false, false, "; not reconnecting"},
        {"refused, going on without", ":srv CAP * LS :sasl=PLAIN", "PLAIN", plain, "904", true, false, true,
         "; going on without logging in"},
        {"no sasl offered", ":srv CAP * LS :multi-prefix", "", "", "", false, false, false,
         "Login failed: the server offers no SASL login; not reconnecting"},
        {"no sasl offered, going on without", ":srv CAP * LS :multi-prefix", "", "", "", true, false, true,
         "going on without logging in"},
        {"no CAP at all", ":srv 421 * CAP :Unknown command", "", "", "", false, false, false,
         "Login failed: the server offers no SASL login; not reconnecting"},
        {"EXTERNAL with the client certificate", ":srv CAP * LS :sasl=EXTERNAL,PLAIN", "EXTERNAL", "+", "903", false, true, true,
         "Logged in as alice"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        events.events.clear();
        std::unique_ptr<ScriptedServer> server =
            row.external ? std::make_unique<ScriptedServer>(certificates.ServerCert(), certificates.ServerKey())
                         : std::make_unique<ScriptedServer>();
        // EXTERNAL takes the identity from the client certificate, which can be shown only inside
        // TLS, so that row needs a TLS server and target.
        ServerTarget target = row.external ? TlsTarget(server->Port()) : Target(server->Port());
        target.sasl.account = u"alice";
        if (row.external) {
            target.tlsSettings.certFile = win::Utf8ToUtf16(certificates.ClientCombined());
            target.sasl.mechanisms = {u"EXTERNAL"};
        } else {
            target.sasl.password = u"secret";
            target.sasl.mechanisms = {u"PLAIN"};
        }
        target.sasl.continueWithoutLogin = row.continueWithoutLogin;
        connection.Connect(target, options);
        ASSERT_TRUE(server->Accept()) << server->HandshakeError();
        ASSERT_TRUE(server->WaitForLine("NICK"));
        server->Say(row.offer);
        if (!row.mechanism.empty()) {
            // Matches the start of the line, so capabilities requested after sasl do not disturb
            // it.
            ASSERT_TRUE(server->WaitForLine("CAP REQ :sasl")) << server->Received();
            server->Say(":srv CAP quill ACK :sasl");
            ASSERT_TRUE(server->WaitForLine("AUTHENTICATE " + row.mechanism)) << server->Received();
            EXPECT_TRUE(SaidProgress("Logging in as alice (" + row.mechanism + ")...")) << Progress();
            server->Say("AUTHENTICATE +");
            // The "\r" makes the whole line count, so a longer answer would fail. The server's own
            // "AUTHENTICATE +" cannot match, as Received holds just what the client sent.
            ASSERT_TRUE(server->WaitForLine("AUTHENTICATE " + row.answer + "\r")) << server->Received();
            // 900 names the account and 903 ends the exchange with success; a failure is the 904
            // alone.
            if (row.verdict == "903") {
                server->Say(":srv 900 quill quill!quill@127.0.0.1 alice :You are now logged in as alice");
                server->Say(":srv 903 quill :SASL authentication successful");
            } else {
                server->Say(":srv 904 quill :SASL authentication failed");
            }
        }
        if (row.registers) {
            // CAP END is what lets a server finish registration, so the 001 is held back until it
            // has come.
            ASSERT_TRUE(server->WaitForLine("CAP END")) << server->Received() << Progress();
            server->Say(":srv 001 quill :Welcome");
            ASSERT_TRUE(WaitForState(ConnectionState::Registered)) << Progress();
        } else {
            // A failed login makes the client quit by itself; the server neither closes nor sends
            // an error.
            ASSERT_TRUE(server->WaitForLine("QUIT")) << server->Received() << Progress();
            ASSERT_TRUE(WaitForState(ConnectionState::Idle)) << Progress();
            EXPECT_EQ(connection.Final(), FinalReason::LoginFailed);
            EXPECT_TRUE(SaidProgress("Login failed: ")) << Progress();
            // The server would have registered a client that never logged in.
            EXPECT_FALSE(server->HasLine("CAP END")) << server->Received();
            // Long enough for any early back-off to run out, so a retry would show as a change of
            // state.
            Advance(10min);
            EXPECT_EQ(connection.State(), ConnectionState::Idle);
        }
        EXPECT_TRUE(SaidProgress(row.sentence)) << Progress();
        connection.Disconnect(u"");
    }
}

// The target has no account, so sasl must stay out of the request although the server offers it,
// while cap-notify is still asked for.
TEST_F(SecureConnectionTest, WithoutLoginDetailsSaslIsNeverAskedFor)
{
    ScriptedServer server;
    Connect(server.Port());
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(server.WaitForLine("NICK"));
    server.Say(":srv CAP * LS :sasl=PLAIN cap-notify");
    ASSERT_TRUE(server.WaitForLine("CAP REQ :")) << server.Received();
    // With the "\r" this is the full request; "cap-notify sasl" would not match.
    EXPECT_TRUE(server.HasLine("CAP REQ :cap-notify\r")) << server.Received();
    server.Say(":srv CAP quill ACK :cap-notify");
    ASSERT_TRUE(server.WaitForLine("CAP END")) << server.Received();
    // Searches all the text received, not just line starts, so the word may not turn up anywhere.
    EXPECT_EQ(server.Received().find("AUTHENTICATE"), std::string::npos) << server.Received();
}

// --- STS ----------------------------------------------------------------------------------------

TEST_F(SecureConnectionTest, AnStsPortMovesThePlaintextConnectionToTlsAndItsPolicyIsKeptUntilRemoved)
{
    // Follows one policy from its offer in plaintext through its storing over TLS and its use by a
    // later connect to its removal. The plaintext server names the other one's port, so both have
    // to exist before the first connect.
    ScriptedServer plain;
    ScriptedServer secure(certificates.ServerCert(), certificates.ServerKey());
    const auto securePort = secure.Port();
    // A plaintext target; its TLS settings are what an upgrade uses.
    ServerTarget target = TlsTarget(plain.Port());
    target.tls = false;
    connection.Connect(target, options);
    ASSERT_TRUE(plain.Accept());
    ASSERT_TRUE(plain.WaitForLine("NICK"));
    plain.Say(":srv CAP * LS :multi-prefix sts=port=" + std::to_string(securePort) + ",duration=300");
    // The client must leave as soon as it reads the offer: no capability is requested and no
    // registration finished in plaintext.
    ASSERT_TRUE(plain.WaitForLine("QUIT")) << plain.Received();
    EXPECT_FALSE(plain.HasLine("CAP REQ")) << plain.Received();
    EXPECT_TRUE(plain.WaitForClientClose());
    EXPECT_TRUE(SaidProgress("The server asks for TLS on port " + std::to_string(securePort) +
                             " (STS); reconnecting with TLS"))
        << Progress();
    // At once: no back-off, no time passes.
    ASSERT_TRUE(secure.Accept()) << secure.HandshakeError() << Progress();
    EXPECT_FALSE(SaidProgress("Reconnecting in")) << Progress();
    // The target handed to Connect stays plaintext; the move to TLS and the new port show in the
    // target of this attempt.
    EXPECT_TRUE(connection.AttemptTarget().tls);
    EXPECT_EQ(connection.AttemptTarget().port, securePort);
    // A policy was only offered in plaintext: nothing is kept yet.
    EXPECT_FALSE(policies.Find(u"127.0.0.1", unixNow));
    ASSERT_TRUE(secure.WaitForLine("NICK"));
    // Over TLS only the duration counts.
    secure.Say(":srv CAP * LS :sts=port=1,duration=300");
    // By the time CAP END arrives the client has dealt with the offer, so the store can be read.
    ASSERT_TRUE(secure.WaitForLine("CAP END")) << secure.Received();
    std::optional<StsPolicy> policy = policies.Find(u"127.0.0.1", unixNow);
    ASSERT_TRUE(policy);
    // The port kept is the one connected to, not the 1 just offered. The end is the clock plus the
    // duration: 1,800,000,000 + 300 = 1,800,000,300.
    EXPECT_EQ(*policy, (StsPolicy{securePort, unixNow + 300}));
    secure.Say(":srv 001 quill :Welcome");
    ASSERT_TRUE(WaitForState(ConnectionState::Registered)) << Progress();
    connection.Disconnect(u"");
    secure.Close();

    // A later plaintext connect goes to TLS on the policy's port; a duration of 0 removes it.
    events.events.clear();
    // 200 of the 300 seconds pass, so the policy is still in force.
    unixNow += 200;
    connection.Connect(target, options);
    ASSERT_TRUE(secure.Accept()) << secure.HandshakeError() << Progress();
    EXPECT_TRUE(SaidProgress("Using TLS on port " + std::to_string(securePort))) << Progress();
    // Close keeps the received text, so the NICK and CAP END of the first connection would satisfy
    // the waits below at once. Accept does not add to that text, so nothing of the new client is
    // lost here.
    secure.Forget();
    ASSERT_TRUE(secure.WaitForLine("NICK"));
    secure.Say(":srv CAP * LS :sts=duration=0");
    ASSERT_TRUE(secure.WaitForLine("CAP END")) << secure.Received();
    EXPECT_FALSE(policies.Find(u"127.0.0.1", unixNow));
    connection.Disconnect(u"");
    secure.Close();

    // A policy that has ended moves nothing.
    ASSERT_EQ(policies.Store(u"127.0.0.1", {securePort, unixNow + 10}), win::S_OK);
    // The policy just stored ends 10 seconds on, so 11 puts the clock one second past its end.
    unixNow += 11;
    connection.Connect(target, options);
    ASSERT_TRUE(plain.Accept());
    ASSERT_TRUE(plain.WaitForLine("CAP LS 302"));
    EXPECT_FALSE(connection.AttemptTarget().tls);
}

TEST_F(SecureConnectionTest, StsValuesThatMoveNothing)
{
    struct Case {
        const char* what;
        bool tls;
        std::string value;
    };
    // In plaintext the port is what counts, over TLS the duration, and each row leaves out or
    // spoils the one its transport needs. 66000 is above 65535, the highest port there is.
    const Case cases[] = {
        {"plaintext, a duration without a port", false, "duration=300"},
        {"plaintext, a malformed port", false, "port=66000,duration=300"},
        {"TLS, a port without a duration", true, "port=6697"},
        {"TLS, a malformed duration", true, "duration=soon"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<ScriptedServer> server =
            row.tls ? std::make_unique<ScriptedServer>(certificates.ServerCert(), certificates.ServerKey())
                    : std::make_unique<ScriptedServer>();
        connection.Connect(row.tls ? TlsTarget(server->Port()) : Target(server->Port()), options);
        ASSERT_TRUE(server->Accept()) << server->HandshakeError();
        ASSERT_TRUE(server->WaitForLine("NICK"));
        server->Say(":srv CAP * LS :sts=" + row.value);
        // Reaching CAP END shows that the client carries on with registration as if no sts had
        // been offered.
        ASSERT_TRUE(server->WaitForLine("CAP END")) << server->Received();
        server->Say(":srv 001 quill :Welcome");
        ASSERT_TRUE(WaitForState(ConnectionState::Registered)) << Progress();
        EXPECT_FALSE(server->HasLine("QUIT"));
        EXPECT_EQ(connection.AttemptTarget().tls, row.tls);
        // The rows share one store, so a policy kept by mistake would also redirect the plaintext
        // connects after it.
        EXPECT_FALSE(policies.Find(u"127.0.0.1", unixNow));
        connection.Disconnect(u"");
    }
}

TEST_F(SecureConnectionTest, AfterAnStsUpgradeEveryRetryStaysOnTls)
{
    ScriptedServer plain;
    // Nothing listens on the port the server names.
    const unsigned short securePort = FindFreePort();
    connection.Connect(Target(plain.Port()), options);
    ASSERT_TRUE(plain.Accept());
    ASSERT_TRUE(plain.WaitForLine("NICK"));
    // A port without a duration is enough to move a plaintext connection. Since a plaintext offer
    // stores no policy, the retries can stay on TLS only if the connection itself remembers the
    // move.
    plain.Say(":srv CAP * LS :sts=port=" + std::to_string(securePort));
    // The TLS connect finds nobody listening, and this failure, unlike the move itself, goes into
    // back-off.
    ASSERT_TRUE(WaitForState(ConnectionState::WaitingToReconnect)) << Progress();
    EXPECT_TRUE(plain.WaitForClientClose());
    // Lets go of the first client; otherwise the last Accept would report it again instead of
    // waiting for a new one.
    plain.Close();
    for (int retry = 0; retry < 2; ++retry) {
        // The wait doubles: 2 << 0 is 2 seconds and leads to attempt 2, 2 << 1 is 4 seconds and
        // leads to attempt 3.
        Advance(std::chrono::seconds(2 << retry));
        ASSERT_TRUE(PumpUntil([&] { return connection.Attempt() == retry + 2; })) << Progress();
        EXPECT_TRUE(connection.AttemptTarget().tls);
        EXPECT_EQ(connection.AttemptTarget().port, securePort);
        // The next timer has to be set before the clock moves again, or the next Advance would
        // come too early for it.
        ASSERT_TRUE(WaitForState(ConnectionState::WaitingToReconnect)) << Progress();
    }
    // Here the wait is expected to run out, so it is kept short instead of the default ten
    // seconds.
    EXPECT_FALSE(plain.Accept(100ms)) << "never plaintext again";
}

TEST_F(SecureConnectionTest, ACertificateRefusedWhereStsAsksForTlsCannotBeAccepted)
{
    ScriptedServer secure(certificates.SelfSignedCert(), certificates.SelfSignedKey());
    // Stored before the connect, so that the very first attempt is already bound to TLS on this
    // port.
    ASSERT_EQ(policies.Store(u"127.0.0.1", {secure.Port(), unixNow + 300}), win::S_OK);
    // Even a certificate accepted before for the port counts for nothing there.
    ASSERT_EQ(accepted.Accept(u"127.0.0.1", secure.Port(),
                              TestCertificates::Fingerprint(certificates.SelfSignedCert())),
              win::S_OK);
    // Port 6667 is not the one dialled: the policy sends the connect to the secure server's port,
    // which is why that server sees a handshake.
    connection.Connect(Target(6667), options);
    EXPECT_FALSE(secure.Accept());
    ASSERT_TRUE(WaitForState(ConnectionState::Idle)) << Progress();
    ASSERT_EQ(states.refusals.size(), 1u);
    // The same self-signed certificate could be accepted on an ordinary TLS target; under a policy
    // the user gets no such choice.
    EXPECT_FALSE(states.refusals[0].second);
    EXPECT_FALSE(connection.AcceptRefusedCertificate());
    EXPECT_TRUE(SaidProgress("cannot be accepted")) << Progress();
}

} // namespace
} // namespace quillon::testing
