/*
 * Runs an Atheme services process next to the IRC server of a test. The constructor writes a
 * complete configuration into the given directory, and Start launches the program on it, with its
 * data, log, pid file and output in the same directory. Both build their paths from directory_, so
 * the names in the two places must agree.
 */
#include "tests/support/AthemeServices.h"

#include <sys/stat.h>

#include <fstream>

namespace quillon::testing {

namespace {

constexpr const char* Program = "/usr/bin/atheme-services";

} // namespace

// The directory must already exist, as mkdir adds just the one level for the data. The uplink
// name, port and password have to match the link block of the IRC server; the same password serves
// for both directions.
AthemeServices::AthemeServices(std::string directory, const std::string& uplinkName, unsigned short linkPort,
                               const std::string& password)
    : directory_(std::move(directory))
{
    ::mkdir((directory_ + "/atheme-data").c_str(), 0755);
    // The stream is closed when the constructor returns, so the file is complete before Start can
    // be called.
    std::ofstream out(directory_ + "/atheme.conf");
    // Only what the tests log in with; the registration limits are lifted so that a test may register
    // its accounts in a burst.
    for (const char* module :
         {"protocol/inspircd", "backend/opensex", "crypto/pbkdf2v2", "nickserv/main", "nickserv/register",
          "nickserv/identify", "nickserv/cert", "nickserv/set_core", "nickserv/set_pubkey", "nickserv/set_password",
          "nickserv/info", "saslserv/main", "saslserv/plain", "saslserv/external", "saslserv/ecdsa-nist256p-challenge"})
        out << "loadmodule \"modules/" << module << "\";\n";
    out << "pbkdf2v2 { };\n"
        << "serverinfo {\n"
        << "  name = \"" << ServerName << "\";\n"
        << "  desc = \"Quillon test services\";\n"
        << "  numeric = \"0AS\";\n"
        // Back at once when the test restarts the IRC server under it.
        << "  recontime = 1;\n"
        << "  netname = \"QuillonTest\";\n"
        << "  hidehostsuffix = \"users.test\";\n"
        << "  adminname = \"Quillon tests\";\n"
        << "  adminemail = \"tests@quillon.invalid\";\n"
        << "  registeremail = \"tests@quillon.invalid\";\n"
        << "  mta = \"/bin/false\";\n"
        << "  loglevel = { error; info; admin; network; };\n"
        << "  maxlogins = 50;\n  maxusers = 50;\n  mdlimit = 30;\n  emaillimit = 10;\n  emailtime = 300;\n"
        << "  auth = none;\n"
        << "  casemapping = rfc1459;\n"
        << "};\n"
        << "uplink \"" << uplinkName << "\" {\n"
        << "  host = \"127.0.0.1\";\n"
        << "  send_password = \"" << password << "\";\n"
        << "  receive_password = \"" << password << "\";\n"
        << "  port = " << linkPort << ";\n"
        << "};\n"
        << "nickserv {\n  nick = \"NickServ\";\n  user = \"NickServ\";\n  host = \"" << ServerName
        << "\";\n  real = \"Nickname Services\";\n  maxnicks = 5;\n  expire = 30;\n};\n"
        << "saslserv {\n  nick = \"SaslServ\";\n  user = \"SaslServ\";\n  host = \"" << ServerName
        << "\";\n  real = \"SASL Authentication Agent\";\n};\n"
        << "general {\n  ratelimit_uses = 1000;\n  ratelimit_period = 1;\n  commit_interval = 5;\n"
        << "  language = \"en\";\n  uplink_sendq_limit = 1048576;\n  kline_time = 7;\n  flood_msgs = 0;\n"
        << "  flood_time = 10;\n  default_clone_allowed = 50;\n  default_clone_warn = 40;\n};\n";
}

// With -n Atheme stays in the foreground, so process_ holds the services themselves and not a
// parent that exits at once. A true result speaks for the launch, not for a finished link to the
// server.
bool AthemeServices::Start()
{
    return process_.Start({Program, "-n", "-c", directory_ + "/atheme.conf", "-D", directory_ + "/atheme-data", "-l",
                           directory_ + "/atheme.log", "-p", directory_ + "/atheme.pid"},
                          directory_ + "/atheme.out");
}

} // namespace quillon::testing
