// The exchange through the parser's events: the mechanism chosen from the offer, PLAIN's bytes,
// RFC 7677's SCRAM exchange line by line, the server that cannot prove it knows the password, 904
// falling through to the next mechanism, 908 narrowing the choice, and how each numeric ends it.

#include "tests/sasl/LoginFixture.h"

#include "src/sasl/MechanismChoice.h"
#include "src/sasl/ScramSha256Mechanism.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillon {
namespace {

using testing::LoginFixture;
using testing::Password;
using Lines = std::vector<std::string>;


// Drives a SaslAuthentication from both ends without a socket: Begin picks a mechanism and sends
// its name, Server or ServerSays feeds the replies, and the fixture's sent and outcomes lists show
// what came of it. Both lists persist within a test, so TakeSent empties one and the loops over
// rows clear the other before the next Begin. ScramExchange adds a SetUp that plays SCRAM up to
// the client's proof, so its tests start with only the server's signature outstanding. The last
// test calls PreferredMechanisms directly, with no exchange at all.
class SaslAuthenticationTest : public LoginFixture {};

TEST_F(SaslAuthenticationTest, PlainSendsTheAccountTwiceAndThePassword)
{
    SaslCredentials credentials = Password(u"alice", u"s\u00e9cret");
    // Lower case on purpose: the name must still match the offer and go out as PLAIN.
    credentials.mechanisms = {u"plain"};
    sasl.Begin(credentials, false, u"EXTERNAL,PLAIN");
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE PLAIN"});
    EXPECT_EQ(sasl.Mechanism(), u"PLAIN");
    EXPECT_TRUE(sasl.InProgress());
    ServerSays("");
    // The length is given because the string holds NULs: 5+1+5+1 bytes up to the second NUL, then
    // 7 for the password, as é takes two bytes in UTF-8, makes 19. The literal is split so that
    // the hex escape does not swallow the c of "cret".
    EXPECT_EQ(TakeAnswer(), std::string("alice\0alice\0s\xc3\xa9" "cret", 19));
    // 900 names the account but does not finish the login; the outcome waits for 903.
    EXPECT_TRUE(Server(":irc.test 900 alice alice!a@h alice :You are now logged in as alice"));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(Server(":irc.test 903 alice :SASL authentication successful"));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].succeeded);
    EXPECT_EQ(sasl.Account(), u"alice");
    EXPECT_FALSE(sasl.InProgress());
}

// RFC 7677's exchange with the RFC's client nonce.
class ScramExchange : public SaslAuthenticationTest {
protected:
    void SetUp() override
    {
        // The expected lines are fixed bytes, so the client's nonce must be fixed too; left to
        // itself the mechanism draws a random one. Other names go to MakeMechanism as usual. The
        // factory has to be set before Begin, which creates the mechanism.
        sasl.SetMechanismFactory([](std::u16string_view name, const SaslCredentials& credentials) {
            std::unique_ptr<SaslMechanism> mechanism;
            if (name == u"SCRAM-SHA-256")
                mechanism = std::make_unique<ScramSha256Mechanism>(credentials.account, credentials.password,
                                                                   "rOprNGfwEbeRWgbNEkqO");
            else
                mechanism = MakeMechanism(name, credentials);
            return mechanism;
        });
        sasl.Begin(Password(u"user", u"pencil"), false, u"PLAIN,SCRAM-SHA-256");
        EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE SCRAM-SHA-256"});
        // SCRAM has the client speak first, so the server's opening challenge is empty and sent as
        // "+".
        Server("AUTHENTICATE +");
        EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE biwsbj11c2VyLHI9ck9wck5HZndFYmVSV2diTkVrcU8="});
        Server("AUTHENTICATE "
               "cj1yT3ByTkdmd0ViZVJXZ2JORWtxTyVodllEcFdVYTJSYVRDQWZ1eEZJbGopaE5sRiRrMCxzPVcyMlphSjBTTlk3c29Fc1VFamI2Z1E9"
               "PSxpPTQwOTY=");
        // By now the client has sent its proof but has seen none from the server. Each test of
        // this fixture begins in that state, with no outcome reported and the sent list empty.
        EXPECT_EQ(TakeAnswer(), "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=");
    }
};

TEST_F(ScramExchange, Rfc7677ExampleLogsIn)
{
    // The right signature leaves the client nothing to say, but the server still waits for a line,
    // so an empty answer goes out as "+". Only then may 903 count as success.
    ServerSays("v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=");
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE +"});
    Server(":irc.test 900 user user!u@h user :You are now logged in as user");
    Server(":irc.test 903 user :SASL authentication successful");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].succeeded);
    EXPECT_EQ(sasl.Account(), u"user");
}

TEST_F(ScramExchange, AWrongServerSignatureAbortsAndFails)
{
    ServerSays("v=AAAATRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=");
    // The failure is reported together with the abort, without waiting for the server's numeric.
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE *"});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].succeeded);
    EXPECT_NE(outcomes[0].reason.find("could not prove that it knows the password"), std::string::npos)
        << outcomes[0].reason;
    // The server's answer to the abort, or a success it claims anyway, changes nothing.
    Server(":irc.test 906 user :SASL authentication aborted");
    // An exchange that has ended must stay ended: if this 903 were still acted on, a server that
    // failed its proof could turn the failure into a success.
    Server(":irc.test 903 user :SASL authentication successful");
    EXPECT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(ScramExchange, SuccessBeforeTheServerProvedItselfIsAFailure)
{
    // The server skips its signature and claims success. The client cannot tell that such a server
    // knows the password, so the 903 has to end the login as a failure.
    Server(":irc.test 903 user :SASL authentication successful");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].succeeded);
    EXPECT_NE(outcomes[0].reason.find("before proving"), std::string::npos) << outcomes[0].reason;
}

TEST_F(SaslAuthenticationTest, ARefusalFallsThroughToTheNextOfferedMechanism)
{
    std::vector<std::u16string> started;
    // Records each mechanism as it starts, so the end of the test can check that the fallback
    // reports itself as well as the first choice.
    sasl.SetMechanismStarted([&](std::u16string_view name) { started.emplace_back(name); });
    // Both named by the user, in this order; EXTERNAL is not the user's.
    SaslCredentials credentials = Password(u"alice", u"wrong");
    credentials.mechanisms = {u"SCRAM-SHA-256", u"PLAIN"};
    // The certificate flag is true and EXTERNAL is offered, so only the user's list keeps it out.
    // The offer also has PLAIN ahead of SCRAM-SHA-256, which shows that the user's order wins over
    // the server's.
    sasl.Begin(credentials, true, u"EXTERNAL,PLAIN,SCRAM-SHA-256");
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE SCRAM-SHA-256"});
    ServerSays("");
    EXPECT_TRUE(TakeAnswer().starts_with("n,,n=alice,r="));
    Server(":irc.test 904 alice :SASL authentication failed");
    // A 904 with a mechanism left to try is not an outcome; the owner hears nothing until the last
    // one is refused.
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE PLAIN"});
    EXPECT_EQ(sasl.Mechanism(), u"PLAIN");
    ServerSays("");
    // 5+1+5+1+5 = 17 bytes, counted because of the NULs.
    EXPECT_EQ(TakeAnswer(), std::string("alice\0alice\0wrong", 17));
    Server(":irc.test 904 alice :SASL authentication failed");
    EXPECT_TRUE(TakeSent().empty());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].succeeded);
    EXPECT_EQ(outcomes[0].reason, "the server refused the password for alice");
    EXPECT_EQ(started, (std::vector<std::u16string>{u"SCRAM-SHA-256", u"PLAIN"}));
}

TEST_F(SaslAuthenticationTest, ARefusedScramLoginNeverSendsThePasswordInPlain)
{
    // The default order for a password is SCRAM-SHA-256, then PLAIN: PLAIN is for a server without
    // SCRAM, not for one that refused it.
    sasl.Begin(Password(u"alice", u"secret"), false, u"PLAIN,SCRAM-SHA-256");
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE SCRAM-SHA-256"});
    ServerSays("");
    EXPECT_TRUE(TakeAnswer().starts_with("n,,n=alice,r="));
    Server(":irc.test 904 alice :SASL authentication failed");
    // The contrast with the test above is the empty mechanisms list: there the user named PLAIN
    // and so agreed to it, here it is only a default. A server could otherwise obtain the readable
    // password just by refusing SCRAM.
    EXPECT_TRUE(TakeSent().empty());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].succeeded);
    EXPECT_EQ(outcomes[0].reason, "the server refused the password for alice");

    outcomes.clear();
    // The refusal belongs to the exchange that ended. A new Begin chooses afresh from its own
    // offer and may use PLAIN.
    sasl.Begin(Password(u"alice", u"secret"), false, u"PLAIN");
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE PLAIN"}) << "a server that offers only PLAIN gets PLAIN";
}

TEST_F(SaslAuthenticationTest, AnOwnerThatStartsOverFromTheCallbackIsNotOverruled)
{
    bool again = true;
    sasl.SetMechanismStarted([&](std::u16string_view) {
        // Begin runs this callback itself, so the flag lets only the first call start over;
        // without it the nested Begin calls would never stop.
        if (std::exchange(again, false))
            sasl.Begin(Password(u"bob", u"secret"), false, u"PLAIN");
    });
    sasl.Begin(Password(u"alice", u"secret"), false, u"SCRAM-SHA-256");
    // The inner Begin for bob happens while the outer one for alice is still running. When control
    // returns, the outer call must notice that it was replaced and send nothing, or a stray
    // AUTHENTICATE SCRAM-SHA-256 would follow and break bob's login.
    EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE PLAIN"});
    ServerSays("");
    EXPECT_EQ(TakeAnswer(), std::string("bob\0bob\0secret", 14));
}

TEST_F(SaslAuthenticationTest, TheServersListNarrowsTheChoice)
{
    struct Row {
        const char* description;
        const char16_t* offered;
        const char* list;
        // After the 904 for SCRAM-SHA-256: the next line, or the reason it failed.
        Lines next;
        const char* reason;
    };
    // With an empty offer the client tries SCRAM-SHA-256 blind, so a 904 may only mean that the
    // server lacks it. The 908 before it settles that: a list without SCRAM-SHA-256 lets PLAIN
    // follow or gives a reason about the offer, while a list with it makes the 904 a refusal of
    // the password, and PLAIN stays unsent.
    const Row rows[] = {
        {"PLAIN listed", u"", "EXTERNAL,PLAIN", {"AUTHENTICATE PLAIN"}, ""},
        {"nothing the user has", u"", "EXTERNAL", {}, "the server does not offer SCRAM-SHA-256 (only EXTERNAL)"},
        {"SCRAM-SHA-256 listed: a refusal", u"SCRAM-SHA-256", "SCRAM-SHA-256", {},
         "the server refused the password for alice"},
    };
    for (const Row& row : rows) {
        // The first row ends with PLAIN still under way, so the next Begin also has to replace an
        // unfinished exchange.
        sent.clear();
        outcomes.clear();
        sasl.Begin(Password(u"alice", u"secret"), false, row.offered);
        EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE SCRAM-SHA-256"}) << row.description;
        // The 908 is taken but must come before the 904, since the 904 is what makes the client
        // choose again.
        EXPECT_TRUE(Server(std::string(":irc.test 908 alice ") + row.list + " :are available SASL mechanisms"));
        Server(":irc.test 904 alice :SASL authentication failed");
        EXPECT_EQ(TakeSent(), row.next) << row.description;
        // An empty next stands for a row that ends in failure; otherwise the login goes on and no
        // outcome may be there yet.
        if (row.next.empty()) {
            ASSERT_EQ(outcomes.size(), 1u) << row.description;
            EXPECT_FALSE(outcomes[0].succeeded);
            EXPECT_EQ(outcomes[0].reason, row.reason) << row.description;
        } else {
            EXPECT_TRUE(outcomes.empty()) << row.description;
        }
    }
}

TEST_F(SaslAuthenticationTest, NothingToTryFailsAtOnce)
{
    struct Row {
        const char* description;
        SaslCredentials credentials;
        bool certificate;
        const char16_t* offered;
        const char* reason;
    };
    SaslCredentials unknown = Password(u"alice", u"secret");
    unknown.mechanisms = {u"DIGEST-MD5"};
    // The empty password leaves EXTERNAL as the sole way in, and the row's certificate flag is
    // false, so it fails although the server offers it.
    SaslCredentials external = Password(u"alice", u"");
    external.mechanisms = {u"EXTERNAL"};
    // No password here either, so the unreadable key file cannot be covered up by a fall back to
    // SCRAM or PLAIN.
    SaslCredentials key = Password(u"alice", u"");
    key.keyFile = u"/nonexistent/quillon-test.pem";
    SaslCredentials nothing;
    nothing.account = u"alice";
    const Row rows[] = {
        {"none offered that fit", Password(u"alice", u"secret"), false, u"EXTERNAL,ECDSA-NIST256P-CHALLENGE",
         "the server offers none of SCRAM-SHA-256 and PLAIN (only EXTERNAL and ECDSA-NIST256P-CHALLENGE)"},
        {"an unknown mechanism named", unknown, false, u"DIGEST-MD5,PLAIN", "Quillon cannot log in with DIGEST-MD5"},
        {"EXTERNAL without a certificate", external, false, u"EXTERNAL", "EXTERNAL needs a client certificate"},
        {"a key file that cannot be read", key, false, u"ECDSA-NIST256P-CHALLENGE",
         "the key file /nonexistent/quillon-test.pem cannot be read"},
        {"an account alone", nothing, false, u"PLAIN",
         "no account, password, client certificate or key file is set for the login"},
    };
    for (const Row& row : rows) {
        outcomes.clear();
        sasl.Begin(row.credentials, row.certificate, row.offered);
        // Begin reports these failures before it returns: no AUTHENTICATE line goes out and the
        // exchange is not left in progress, so the owner need not wait for a server that was never
        // asked.
        EXPECT_TRUE(TakeSent().empty()) << row.description;
        ASSERT_EQ(outcomes.size(), 1u) << row.description;
        EXPECT_FALSE(outcomes[0].succeeded);
        EXPECT_EQ(outcomes[0].reason, row.reason) << row.description;
        EXPECT_FALSE(sasl.InProgress()) << row.description;
    }
}

TEST_F(SaslAuthenticationTest, NumericsEndTheExchange)
{
    struct Row {
        const char* line;
        bool succeeded;
        const char* reason;
    };
    // 907 counts as success, since the connection is already logged in. The failing numerics each
    // get a reason of their own in place of the server's text.
    const Row rows[] = {
        {":irc.test 902 alice :You must use a nick assigned to you", false,
         "the server holds the account alice locked or otherwise unavailable"},
        {":irc.test 905 alice :SASL message too long", false, "the server found the login message too long"},
        {":irc.test 906 alice :SASL authentication aborted", false, "the server aborted the login"},
        {":irc.test 907 alice :You have already authenticated using SASL", true, ""},
        {":irc.test 903 alice :SASL authentication successful", true, ""},
    };
    for (const Row& row : rows) {
        outcomes.clear();
        SaslCredentials credentials = Password(u"alice", u"secret");
        // PLAIN has no server proof to wait for, so a bare 903 is enough for success here, unlike
        // in the SCRAM tests.
        credentials.mechanisms = {u"PLAIN"};
        sasl.Begin(credentials, false, u"PLAIN");
        ServerSays("");
        // Drops the mechanism name and the PLAIN answer, so the last check sees only what the
        // numeric caused: no abort and no further mechanism.
        sent.clear();
        EXPECT_TRUE(Server(row.line));
        ASSERT_EQ(outcomes.size(), 1u) << row.line;
        EXPECT_EQ(outcomes[0].succeeded, row.succeeded) << row.line;
        EXPECT_EQ(outcomes[0].reason, row.reason) << row.line;
        EXPECT_TRUE(TakeSent().empty()) << row.line;
    }
}

TEST_F(SaslAuthenticationTest, BadServerMessagesAbort)
{
    // A piece of exactly 400 characters means that more follows, so lines of this length never
    // complete a message. 25 of them come to 10000 characters, which has to run into the client's
    // limit.
    const std::string full(400, 'A');
    struct Row {
        const char* description;
        Lines lines;
        const char* reason;
    };
    const Row rows[] = {
        {"not base64", {"AUTHENTICATE Zm9v!"}, "the server's login message is not base64"},
        {"too long", Lines(25, "AUTHENTICATE " + full), "the server's login message is too long"},
        {"a second challenge to PLAIN", {"AUTHENTICATE +"}, "the server asked for more than PLAIN has to say"},
    };
    for (const Row& row : rows) {
        outcomes.clear();
        SaslCredentials credentials = Password(u"alice", u"secret");
        credentials.mechanisms = {u"PLAIN"};
        sasl.Begin(credentials, false, u"PLAIN");
        // Takes PLAIN past its only answer. That makes the "+" of the last row a second challenge,
        // and the other rows bad input in its place.
        ServerSays("");
        sent.clear();
        for (const std::string& line : row.lines)
            Server(line);
        // Exactly one abort per row: in the long row, pieces that arrive after the limit was
        // crossed must not cause another.
        EXPECT_EQ(TakeSent(), Lines{"AUTHENTICATE *"}) << row.description;
        ASSERT_EQ(outcomes.size(), 1u) << row.description;
        EXPECT_FALSE(outcomes[0].succeeded);
        EXPECT_EQ(outcomes[0].reason, row.reason) << row.description;
    }
}

TEST_F(SaslAuthenticationTest, TheServersPiecesAreJoinedBeforeTheMechanismSeesThem)
{
    sasl.Begin(Password(u"alice", u"secret"), false, u"SCRAM-SHA-256");
    TakeSent();
    ServerSays("");
    const std::string first = TakeAnswer();
    // The client's nonce is random here, and the server's nonce must begin with it, so it is cut
    // out of the first message; the 3 skips ",r=".
    const std::string nonce = first.substr(first.find(",r=") + 3);
    // An extension the client ignores makes the message span three pieces.
    const std::string serverFirst =
        "r=" + nonce + "server,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096,x=" + std::string(700, 'x');
    const std::string text = Base64Encode(serverFirst);
    // Even without the nonce the message has 745 bytes, which is 996 characters of base64, so it
    // needs more than two pieces of 400. The last one is shorter, and that marks the end.
    ASSERT_GT(text.size(), 800u);
    for (std::size_t pos = 0; pos < text.size(); pos += 400) {
        Server("AUTHENTICATE " + text.substr(pos, 400));
        if (pos + 400 < text.size()) {
            EXPECT_TRUE(sent.empty()) << "answered before the last piece";
        }
    }
    // The answer repeats the joined nonce, so the pieces were decoded as one message and the long
    // x= attribute did no harm.
    EXPECT_TRUE(TakeAnswer().starts_with("c=biws,r=" + nonce + "server,p="));
    EXPECT_TRUE(outcomes.empty());
}

TEST_F(SaslAuthenticationTest, ResetForgetsTheExchangeAndOtherEventsAreNotTaken)
{
    sasl.Begin(Password(u"alice", u"secret"), false, u"PLAIN");
    // Sets the account, so that the check after Reset has something to see cleared.
    Server(":irc.test 900 alice alice!a@h alice :You are now logged in as alice");
    sasl.Reset();
    EXPECT_FALSE(sasl.InProgress());
    EXPECT_EQ(sasl.Account(), u"");
    TakeSent();
    // SASL lines are still taken with no exchange running, so they go no further, but they neither
    // send a line nor report an outcome.
    EXPECT_TRUE(Server("AUTHENTICATE +"));
    EXPECT_TRUE(Server(":irc.test 903 alice :SASL authentication successful"));
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(Server(":irc.test 001 alice :Welcome"));
    EXPECT_FALSE(Server(":irc.test 909 alice :not ours"));
    // The command decides, not the text: a chat message that quotes AUTHENTICATE belongs to
    // someone else.
    EXPECT_FALSE(Server(":bob!b@h PRIVMSG alice :AUTHENTICATE +"));
}

TEST(MechanismChoice, DefaultOrderFollowsWhatWasGiven)
{
    struct Row {
        const char* description;
        bool certificate;
        const char16_t* password;
        const char16_t* keyFile;
        std::vector<std::u16string> named;
        std::vector<std::u16string> expected;
    };
    // A key file comes first, then the password; a certificate counts only when neither is set,
    // which is why the second row has no EXTERNAL. A named list replaces all of this: plain,
    // External, PLAIN becomes PLAIN, EXTERNAL, with capitals applied before the duplicate is
    // dropped.
    const Row rows[] = {
        {"a password", false, u"pw", u"", {}, {u"SCRAM-SHA-256", u"PLAIN"}},
        {"a certificate and a password", true, u"pw", u"", {}, {u"SCRAM-SHA-256", u"PLAIN"}},
        {"a certificate alone", true, u"", u"", {}, {u"EXTERNAL"}},
        {"a key file", false, u"", u"key.pem", {}, {u"ECDSA-NIST256P-CHALLENGE"}},
        {"a key file and a password", false, u"pw", u"key.pem", {}, {u"ECDSA-NIST256P-CHALLENGE", u"SCRAM-SHA-256", u"PLAIN"}},
        {"the user's order, in capitals, each once", true, u"pw", u"", {u"plain", u"External", u"PLAIN"},
         {u"PLAIN", u"EXTERNAL"}},
    };
    for (const Row& row : rows) {
        SaslCredentials credentials = Password(u"alice", row.password);
        credentials.keyFile = row.keyFile;
        credentials.mechanisms = row.named;
        EXPECT_EQ(PreferredMechanisms(credentials, row.certificate), row.expected) << row.description;
    }
}

} // namespace
} // namespace quillon
