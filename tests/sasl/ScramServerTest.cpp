// The login exchange over a real loopback socket against the scripted SCRAM server, whose side of
// SCRAM is OpenSSL's own code: the right password, a wrong one, a server that cannot prove it knows
// the password, and PLAIN where the server lists it.

#include "src/irc/Reader.h"
#include "src/sasl/SaslAuthentication.h"

#include "platform/base/Utf16.h"
#include "tests/support/IrcServer.h"
#include "tests/support/ScramServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace quillon {
namespace {

using testing::LineClient;
using testing::ScramServer;
using testing::ScramServerOptions;

// Plays the connection's part in a login over a socket. LogIn registers, hands the mechanisms from
// the server's CAP LS to SaslAuthentication and passes it the lines that follow, until the welcome
// arrives. The exchange's callback fills an Outcome and sends CAP END, which lets registration go
// on, so the outcome normally precedes the welcome and the account is added last. The test
// compares that Outcome with the server's own record of logins and lines.
struct Outcome {
    bool succeeded;
    std::string reason;
    std::string account;
};

// Registers with CAP and SASL as the connection does, feeding the server's lines to the exchange;
// the outcome once it finished and the welcome came.
std::optional<Outcome> LogIn(ScramServer& server, const SaslCredentials& credentials)
{
    LineClient client;
    if (!client.Connect(server.Port()))
        return std::nullopt;
    std::optional<Outcome> outcome;
    SaslAuthentication sasl([&](std::u16string_view line) { client.SendLine(win::Utf16ToUtf8(line)); },
                            [&](bool succeeded, std::u16string_view reason) {
                                outcome = Outcome{succeeded, win::Utf16ToUtf8(reason), {}};
                                // Sent after a failure as well: the server holds registration open
                                // until CAP END, so without it no welcome would come and the loop
                                // would keep reading.
                                client.SendLine("CAP END");
                            });
    // Version 302 makes the server list capability values, and the mechanisms come as the value of
    // sasl.
    client.SendLine("CAP LS 302");
    client.SendLine("NICK alice");
    client.SendLine("USER alice 0 * :Alice");
    std::string line;
    // Ends when no more lines can be read; a login without a welcome then counts as no outcome,
    // even if the callback ran.
    while (client.ReadLine(line)) {
        NetworkEvent event;
        event.fIncoming = 1;
        if (!Reader::ParseEvent(event, win::Utf8ToUtf16(line)))
            continue;
        if (event.strCommand == u"CAP" && event.Param(1) == u"LS") {
            const std::u16string offer = event.Param(2);
            // "sasl=PLAIN,SCRAM-SHA-256" gives "PLAIN,SCRAM-SHA-256". The case without "=" needs
            // its own branch: npos + 1 wraps to 0, and the whole offer would pass for a mechanism
            // list. An empty list leaves the exchange to its default order.
            const std::size_t equals = offer.find(u'=');
            client.SendLine("CAP REQ :sasl");
            // Reads the reply here, outside the loop, so the server's next line has to be the
            // answer to the request. Begin must wait for the ACK, as AUTHENTICATE is only valid
            // once sasl is enabled.
            client.ReadLine(line);
            if (line.find("ACK") == std::string::npos)
                return std::nullopt;
            sasl.Begin(credentials, false, equals == std::u16string::npos ? u"" : offer.substr(equals + 1));
        } else if (event.idEvent == RplWelcome) {
            // Guards against a welcome that comes before the exchange has finished; the caller
            // then gets nullopt.
            if (outcome)
                outcome->account = win::Utf16ToUtf8(sasl.Account());
            return outcome;
        } else {
            // Gets every other parsed line. The result is not needed, since lines that are not
            // SASL are simply declined.
            sasl.OnEvent(event);
        }
    }
    return std::nullopt;
}

SaslCredentials Credentials(const char16_t* account, const char16_t* password, std::vector<std::u16string> names = {})
{
    SaslCredentials credentials;
    credentials.account = account;
    credentials.password = password;
    credentials.mechanisms = std::move(names);
    return credentials;
}

TEST(ScramServer, LogsInWithTheRightPasswordOnly)
{
    struct Row {
        const char* description;
        ScramServerOptions options;
        SaslCredentials credentials;
        bool succeeded;
        const char* reason;
    };
    ScramServerOptions iterations;
    iterations.iterations = 10000;
    // Both characters are special in SCRAM's messages, so the login works only if the client
    // escapes them and the server undoes it.
    iterations.account = "a=b,c";
    ScramServerOptions both;
    both.mechanisms = "PLAIN,SCRAM-SHA-256";
    ScramServerOptions liar;
    liar.wrongServerSignature = true;
    const Row rows[] = {
        {"the right password", {}, Credentials(u"alice", u"secret"), true, ""},
        {"an escaped name, more iterations", iterations, Credentials(u"a=b,c", u"secret"), true, ""},
        {"a wrong password", {}, Credentials(u"alice", u"wrong"), false, "the server refused the password for alice"},
        {"another account", {}, Credentials(u"bob", u"secret"), false, "the server refused the password for bob"},
        {"PLAIN first where both are listed", both, Credentials(u"alice", u"secret", {u"PLAIN", u"SCRAM-SHA-256"}), true,
         ""},
        {"a wrong password falls through to PLAIN", both, Credentials(u"alice", u"wrong"), false,
         "the server refused the password for alice"},
        {"a server that cannot prove itself", liar, Credentials(u"alice", u"secret"), false,
         "the server could not prove that it knows the password: it may not be the real server"},
    };
    for (const Row& row : rows) {
        // A new server for each row, so that its login count and received lines cover that login
        // alone.
        ScramServer server(row.options);
        ASSERT_EQ(server.Error(), "") << row.description;
        const std::optional<Outcome> outcome = LogIn(server, row.credentials);
        ASSERT_TRUE(outcome) << row.description;
        EXPECT_EQ(outcome->succeeded, row.succeeded) << row.description;
        EXPECT_EQ(outcome->reason, row.reason) << row.description;
        EXPECT_EQ(outcome->account, row.succeeded ? row.options.account : "") << row.description;
        // The server's own count backs up the client's claim: a success reported by just one side
        // fails here.
        EXPECT_EQ(server.Logins(), row.succeeded ? 1 : 0) << row.description;
        const std::vector<std::string> received = server.Received();
        const bool aborted = std::find(received.begin(), received.end(), "AUTHENTICATE *") != received.end();
        // The client sends the abort only when it is the one to give up, over a false signature. A
        // login that the server refuses has already ended and needs none.
        EXPECT_EQ(aborted, row.options.wrongServerSignature) << row.description;
        EXPECT_TRUE(server.WaitForLine("CAP END")) << row.description;
    }
}

} // namespace
} // namespace quillon
