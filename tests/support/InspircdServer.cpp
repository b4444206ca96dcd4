/*
 * Runs a real InspIRCd, with Atheme beside it when asked, for the length of a test. The
 * constructor draws ports, writes the configuration into a private folder and calls Launch, which
 * starts the processes and watches sockets, output and log until they are usable. A failure in
 * Launch goes through Fail, which records the reason with the logs and stops both processes, so
 * that the constructor and Start can try again. Register talks to the running pair as an ordinary
 * client would.
 */
#include "tests/support/InspircdServer.h"

#include "tests/support/IrcServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quillon::testing {

namespace {

constexpr const char* Program = "/usr/sbin/inspircd";
constexpr const char* LinkPassword = "quillon-link";

// Waits for `done` (a cheap look at a file or a socket) for up to `timeout`.
template <typename Condition>
bool WaitFor(Condition done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is asked before the clock is looked at, so it is tried at least once, and one
    // that comes true during the last sleep still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return true;
}

} // namespace

InspircdServer::InspircdServer(InspircdOptions options) : options_(std::move(options))
{
    // Returning here leaves directory_ empty, which is how Start and the destructor know that
    // there is nothing to run or delete.
    if (::access(Program, X_OK) != 0 || (options_.services && ::access("/usr/bin/atheme-services", X_OK) != 0)) {
        error_ = "InspIRCd or Atheme is not installed (scripts/install-deps.sh installs them)";
        return;
    }
    directory_ = MakeServerDirectory("quillon-inspircd");
    if (directory_.empty()) {
        error_ = "no folder for the server";
        return;
    }
    // Ports found free may be taken by another test before the server binds them: then it is tried
    // again on others.
    error_ = "no set of distinct free ports was found";
    for (int attempt = 0; attempt < 5; ++attempt) {
        plainPort_ = FindFreePort();
        tlsPort_ = FindFreePort();
        tls6Port_ = FindFreePort(true);
        linkPort_ = FindFreePort();
        if (plainPort_ == tlsPort_ || plainPort_ == linkPort_ || tlsPort_ == linkPort_)
            continue;
        // Made anew on each attempt, because its configuration holds the link port that was just
        // drawn.
        if (options_.services)
            services_ = std::make_unique<AthemeServices>(directory_, ServerName, linkPort_, LinkPassword);
        WriteConfiguration();
        // Emptied before the launch: a success then leaves Error() empty, and a failure leaves the
        // text from Fail.
        error_.clear();
        if (Launch())
            return;
    }
}

InspircdServer::~InspircdServer()
{
    // The processes end before the folder goes, as they keep their files in it. The error_code
    // form of remove_all reports a failure where the other form would throw out of the destructor.
    Stop();
    services_.reset();
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

void InspircdServer::WriteConfiguration()
{
    // Opening truncates the file, so Start can call this again to put in another certificate. The
    // stream closes on return, so the text is complete before Launch starts the server.
    std::ofstream out(directory_ + "/inspircd.conf");
    const std::string& d = directory_;
    out << "<server name=\"" << ServerName << "\" description=\"Quillon test server\" network=\"QuillonTest\" id=\"0QT\">\n"
        << "<admin name=\"Quillon tests\" nick=\"admin\" email=\"tests@quillon.invalid\">\n"
        << "<bind address=\"127.0.0.1\" port=\"" << plainPort_ << "\" type=\"clients\">\n"
        << "<bind address=\"127.0.0.1\" port=\"" << tlsPort_ << "\" type=\"clients\" sslprofile=\"Clients\">\n"
        << "<bind address=\"::1\" port=\"" << tls6Port_ << "\" type=\"clients\" sslprofile=\"Clients\">\n"
        << "<sslprofile name=\"Clients\" provider=\"gnutls\" certfile=\"" << options_.certFile << "\" keyfile=\""
        << options_.keyFile << "\" dhfile=\"\" requestclientcert=\"yes\" hash=\"sha256\">\n"
        // No host name lookups (they would hold every registration), no limits a test could meet.
        << "<connect allow=\"*\" timeout=\"" << options_.registrationTimeout << "\" pingfreq=\"120\" sendq=\"1048576\" recvq=\"65536\" threshold=\"1000\" "
           "commandrate=\"100000\" fakelag=\"off\" localmax=\"1000\" globalmax=\"1000\" useident=\"no\" "
           "limit=\"5000\" resolvehostnames=\"no\">\n"
        << "<pid file=\"" << d << "/inspircd.pid\">\n"
        << "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" flush=\"1\" target=\""
        << d << "/inspircd.log\">\n"
        << "<options defaultmodes=\"nt\">\n"
        << "<security runasuser=\"\" runasgroup=\"\">\n"
        << "<performance softlimit=\"1024\" somaxconn=\"128\" clonesonconnect=\"no\" timeskipwarn=\"0\">\n"
        << "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
        << "<path configdir=\"" << d << "\" datadir=\"" << d << "\" logdir=\"" << d
        << "\" moduledir=\"/usr/lib/inspircd/modules\" runtimedir=\"" << d << "\">\n";
    for (const char* module : {"ssl_gnutls", "cap", "ircv3", "ircv3_capnotify", "sslinfo", "services_account"})
        out << "<module name=\"" << module << "\">\n";
    // What counts is whether a duration was given, not its value: 0 still writes the policy.
    if (options_.stsDuration)
        out << "<module name=\"ircv3_sts\">\n<sts host=\"" << options_.stsHost << "\" port=\"" << tlsPort_
            << "\" duration=\"" << *options_.stsDuration << "\">\n";
    if (options_.services)
        out << "<bind address=\"127.0.0.1\" port=\"" << linkPort_ << "\" type=\"servers\">\n"
            << "<module name=\"spanningtree\">\n<module name=\"sasl\">\n"
            << "<sasl target=\"" << AthemeServices::ServerName << "\" requiressl=\"no\">\n"
            << "<link name=\"" << AthemeServices::ServerName << "\" ipaddr=\"127.0.0.1\" port=\"" << linkPort_
            << "\" allowmask=\"127.0.0.0/8\" sendpass=\"" << LinkPassword << "\" recvpass=\"" << LinkPassword
            << "\">\n"
            << "<uline server=\"" << AthemeServices::ServerName << "\" silent=\"yes\">\n";
}

// The result is false in every case, so that Launch can end with a single return. Stopping both
// processes matters for the retries: a half-started server would still hold its ports.
bool InspircdServer::Fail(const std::string& why)
{
    // The ends of the logs: what went wrong is said last.
    auto tail = [](const std::string& text) { return text.size() > 3000 ? text.substr(text.size() - 3000) : text; };
    error_ = why + "\n--- InspIRCd:\n" + tail(Log()) + (services_ ? "\n--- Atheme:\n" + tail(services_->Log()) : "");
    Stop();
    return false;
}

bool InspircdServer::Launch()
{
    // The files may still hold text of earlier runs in this folder. Searching from their present
    // ends keeps an old bind error or an old end of burst from being taken for this run's.
    const std::size_t logStart = Log().size();
    const std::string outputFile = directory_ + "/inspircd.out";
    const std::size_t outputStart = ReadWholeFile(outputFile).size();
    // A port taken since it was found free: the server says so and runs on without it (or ends).
    auto bindFailed = [&] { return ReadWholeFile(outputFile).find("failed to bind", outputStart) != std::string::npos; };
    // As root it would wait half a minute to let the person think again.
    if (!process_.Start({Program, "--nofork", "--runasroot", "--config=" + directory_ + "/inspircd.conf"}, outputFile))
        return Fail("InspIRCd could not be started");
    std::string status;
    // An early end and a bind error also finish the wait, so a true result does not yet mean
    // success; the checks below tell the cases apart.
    bool listening = WaitFor(
        [&] {
            return process_.Ended(&status) || bindFailed() || (AcceptsConnections(false, plainPort_) &&
                                               AcceptsConnections(false, tlsPort_) && AcceptsConnections(true, tls6Port_));
        },
        std::chrono::seconds(10));
    if (bindFailed())
        return Fail("InspIRCd could not listen on every port");
    if (!process_.Running())
        return Fail("InspIRCd ended at start (" + status + ")");
    if (!listening)
        return Fail("InspIRCd did not listen within 10 s");
    if (!services_)
        return true;
    if (!services_->Start())
        return Fail("Atheme could not be started");
    // The link is there, and SASL offered, once the services' burst has ended.
    bool linked = WaitFor(
        [&] {
            return services_->Ended(&status) || process_.Ended(&status) ||
                   Log().find("end of netburst from", logStart) != std::string::npos;
        },
        std::chrono::seconds(10));
    // linked is also true when one of the processes ended during the wait, so both are looked at
    // again.
    if (!linked || process_.Ended() || services_->Ended(nullptr))
        return Fail("Atheme did not link to InspIRCd");
    return true;
}

bool InspircdServer::Register(const ServicesAccount& account)
{
    LineClient client;
    std::string line;
    auto fail = [&](const std::string& step) {
        error_ = "NickServ did not confirm " + step + " for " + account.name + " (last line: " + line + ")";
        return false;
    };
    // NickServ registers the nickname in use as the account's name.
    if (!client.Connect(plainPort_) || !client.Register(account.name))
        return fail("the connection");
    // Each step waits for NickServ's notice that it is done.
    auto ask = [&](const std::string& command, const std::string& confirmation) {
        // Other lines are read and dropped until the confirmation comes. The next command needs
        // that wait, as CERT ADD and SET PUBKEY act on the account that REGISTER has just logged
        // in on this connection.
        return client.SendLine("PRIVMSG NickServ :" + command) &&
               client.WaitFor(confirmation, &line, std::chrono::seconds(5));
    };
    if (!ask("REGISTER " + account.password + " " + account.name + "@quillon.invalid", "is now registered"))
        return fail("REGISTER");
    if (!account.certFingerprint.empty() && !ask("CERT ADD " + account.certFingerprint, "Added fingerprint"))
        return fail("CERT ADD");
    if (!account.publicKey.empty() && !ask("SET PUBKEY " + account.publicKey, "public key is now set"))
        return fail("SET PUBKEY");
    client.SendLine("QUIT");
    return true;
}

void InspircdServer::Stop()
{
    // Atheme goes first, with a signal it can answer by writing its accounts; InspIRCd is simply
    // killed. The services_ object stays, ready for the next Launch.
    if (services_)
        services_->Stop();
    process_.Kill();
}

bool InspircdServer::Start(const std::string& certFile, const std::string& keyFile)
{
    if (directory_.empty())
        return false;
    Stop();
    // The key is taken only together with a certificate. Without one the configuration stays as it
    // was; the ports are kept either way.
    if (!certFile.empty()) {
        options_.certFile = certFile;
        options_.keyFile = keyFile;
        WriteConfiguration();
    }
    error_.clear();
    // A port the last run gave up may linger for a moment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // A failed try has already stopped both processes through Fail, so the next one begins
        // with nothing running. The 20 pauses of 50 ms add up to about a second.
        if (Launch())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string InspircdServer::Log() const { return ReadWholeFile(directory_ + "/inspircd.log"); }

std::string AthemePublicKey(const std::string& privateKeyFile)
{
    FILE* in = std::fopen(privateKeyFile.c_str(), "r");
    if (!in)
        return {};
    EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    if (!key)
        return {};
    std::string result;
    unsigned char point[65];
    std::size_t length = 0;
    // Compressed: what Atheme's own key tool prints.
    char form[] = "compressed";
    // The format is set before the point is read, because the encoding follows it. If a step
    // fails, the result stays empty and the key is still freed below.
    if (EVP_PKEY_is_a(key, "EC") &&
        EVP_PKEY_set_utf8_string_param(key, "point-format", form) == 1 &&
        EVP_PKEY_get_octet_string_param(key, "encoded-pub-key", point, sizeof point, &length) == 1) {
        // Base64 makes 4 characters of every 3 bytes begun, and EVP_EncodeBlock adds a terminating
        // zero. A full buffer of 65 bytes needs 88 + 1 = 89, and this gives 260 / 3 + 4 = 90. The
        // 33 bytes of a compressed P-256 point become 44 characters.
        unsigned char text[4 * sizeof point / 3 + 4];
        int written = EVP_EncodeBlock(text, point, static_cast<int>(length));
        result.assign(reinterpret_cast<char*>(text), static_cast<std::size_t>(written));
    }
    EVP_PKEY_free(key);
    return result;
}

} // namespace quillon::testing
