#include "src/app/CommandLine.h"

#include "platform/base/Utf16.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

void PrintTo(const StartConnection& start, std::ostream* out)
{
    *out << win::Utf16ToUtf8(start.host) << ":" << start.port << " nick \"" << win::Utf16ToUtf8(start.nick) << "\"";
    for (const StartJoin& join : start.channels)
        *out << " join " << win::Utf16ToUtf8(join.channel) << (join.needKey ? " (needs a key)" : "")
             << (join.key.empty() ? "" : " key " + win::Utf16ToUtf8(join.key));
    for (const std::u16string& nick : start.queries)
        *out << " query " << win::Utf16ToUtf8(nick);
    *out << (start.tls ? " tls" : "") << (start.tlsSettings.verify ? "" : " no-verify");
    for (const std::string& pin : start.tlsSettings.pinnedFingerprints)
        *out << " pin " << pin;
    *out << " ca \"" << win::Utf16ToUtf8(start.tlsSettings.caFile) << "\" cert \""
         << win::Utf16ToUtf8(start.tlsSettings.certFile) << "\" key \"" << win::Utf16ToUtf8(start.tlsSettings.keyFile)
         << "\" sasl";
    for (const std::u16string& mechanism : start.sasl.mechanisms)
        *out << " " << win::Utf16ToUtf8(mechanism);
    *out << " user \"" << win::Utf16ToUtf8(start.sasl.account) << "\" password \""
         << win::Utf16ToUtf8(start.sasl.password) << "\" key \"" << win::Utf16ToUtf8(start.sasl.keyFile)
         << "\" server password \"" << win::Utf16ToUtf8(start.password) << '"';
}

namespace {

using Action = CommandLine::Action;

TEST(CommandLine, WhatAStartIsAskedToDo)
{
    struct Row {
        const char* description;
        std::vector<std::string> arguments;
        std::optional<StartConnection> start;
        int quitAfter = 0;
    };
    const Row rows[] = {
        {"nothing: the settings' server", {}, std::nullopt},
        {"a server with its port, a nick and channels",
         {"--server", "irc.example.org:7000", "--nick", "bob", "--join", "#a", "--join", "#b"},
         StartConnection{u"irc.example.org", 7000, u"bob", {{u"#a", {}, false}, {u"#b", {}, false}}, {}, false, {}, {}, {}}},
        {"a link to a channel needing a key, with a nick and another channel",
         {"--nick", "bob", "irc://127.0.0.1:16667/secret,needkey", "--join", "#more"},
         StartConnection{u"127.0.0.1", 16667, u"bob", {{u"#secret", {}, true}, {u"#more", {}, false}}, {}, false, {}, {}, {}}},
        {"a link with its key", {"irc://host/%23c?k"}, StartConnection{u"host", 6667, {}, {{u"#c", u"k", false}}, {}, false, {}, {}, {}}},
        {"a link to a nickname", {"irc://host/alice,isnick"}, StartConnection{u"host", 6667, {}, {}, {u"alice"}, false, {}, {}, {}}},
        {"a link to a server only", {"irc://host"}, StartConnection{u"host", 6667, {}, {}, {}, false, {}, {}, {}}},
        {"an IPv6 server in brackets with its port", {"--server", "[::1]:6697"},
         StartConnection{u"::1", 6697, {}, {}, {}, false, {}, {}, {}}},
        {"a bare IPv6 server", {"--server", "2001:db8::5"}, StartConnection{u"2001:db8::5", 6667, {}, {}, {}, false, {}, {}, {}}},
        {"a link to an IPv6 server", {"irc://[::1]:6697/c"},
         StartConnection{u"::1", 6697, {}, {{u"#c", {}, false}}, {}, false, {}, {}, {}}},
        {"a time to close", {"--quit-after", "250"}, std::nullopt, 250},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        CommandLine line = ParseCommandLine(row.arguments);
        EXPECT_EQ(line.action, Action::Run) << line.error;
        EXPECT_EQ(line.start, row.start);
        EXPECT_EQ(line.quitAfter, row.quitAfter);
    }
}

TEST(CommandLine, HelpAndVersionWinOverTheRest)
{
    EXPECT_EQ(ParseCommandLine({"--server", "h", "--help"}).action, Action::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"-h"}).action, Action::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"--version", "--frobnicate"}).action, Action::ShowVersion);
}

TEST(CommandLine, RefusedArgumentsSayWhy)
{
    struct Row {
        std::vector<std::string> arguments;
        const char* errorHas;
        bool showUsage = false;
    };
    const Row rows[] = {
        {{"--frobnicate"}, "unknown argument", true},
        {{"--server"}, "missing value", true},
        {{"--server", "host:x"}, "--server wants HOST"},
        {{"--server", "host:70000"}, "a port from 1 to 65535"},
        {{"--server", "[::1"}, "[ADDRESS]:PORT"},
        {{"--server", "[::1]6667"}, "--server wants HOST"},
        {{"--join", "#c"}, "--join needs --server or an irc:// link"},
        {{"--nick", "bob"}, "--nick needs --server or an irc:// link"},
        {{"--quit-after", "soon"}, "milliseconds"},
        {{"--quit-after", "-5"}, "milliseconds"},
        {{"irc://host/a", "irc://host/b"}, "one irc:// link at a time"},
        {{"--server", "a", "irc://b/c"}, "either an irc:// link or --server"},
        {{"irc://host/a", "ircs://host/b"}, "one irc:// link at a time"},
        {{"irc://host/c,wat"}, "cannot open the irc:// link: the flag \"wat\""},
        {{"irc://host:99999/c?secret"}, "cannot open the irc:// link: "},
        {{"IRC:oops"}, "starts with irc://"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.front());
        CommandLine line = ParseCommandLine(row.arguments);
        EXPECT_EQ(line.action, Action::Refuse);
        EXPECT_NE(line.error.find(row.errorHas), std::string::npos) << line.error;
        EXPECT_EQ(line.error.find("secret"), std::string::npos) << "a key in a link is never repeated";
        EXPECT_EQ(line.showUsage, row.showUsage);
    }
}

// The TLS and login options, with the files they name in a folder of their own.
class CommandLineFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& content)
    {
        const std::string path = folder.File(name);
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    test::TempDirectory folder;
};

StartConnection Start(std::u16string host, std::uint16_t port, bool tls = false)
{
    StartConnection start;
    start.host = std::move(host);
    start.port = port;
    start.tls = tls;
    return start;
}

TEST_F(CommandLineFiles, TlsAndLoginOptionsFillTheStart)
{
    const std::string password = Write("password", "s3cret pass\n");
    const std::string crlf = Write("crlf", "p\xC3\xA4ss\r\nsecond line\n");
    const std::string bare = Write("bare", "no line end");
    const std::string cert = Write("client.pem", "-----BEGIN CERTIFICATE-----\n");
    const std::string key = Write("client.key", "-----BEGIN PRIVATE KEY-----\n");
    const std::string ca = Write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
    const std::string pin = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    const std::string pinWithColons = "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                      "00:11:22:33:44:55:66:77:88:99:Aa:bB:cc:DD:ee:FF";
    const std::string other = std::string(64, 'f');

    struct Row {
        const char* description;
        std::vector<std::string> arguments;
        std::function<void(StartConnection&)> expect;
        StartConnection base;
    };
    const Row rows[] = {
        {"--tls takes 6697 when no port is named", {"--server", "irc.example.org", "--tls"},
         [](StartConnection&) {}, Start(u"irc.example.org", 6697, true)},
        {"--tls before the server, which names its port", {"--tls", "--server", "irc.example.org:6667"},
         [](StartConnection&) {}, Start(u"irc.example.org", 6667, true)},
        {"an ircs:// server", {"--server", "ircs://irc.example.org"}, [](StartConnection&) {},
         Start(u"irc.example.org", 6697, true)},
        {"an ircs:// server with its port and a channel", {"--server", "ircs://[::1]:6698/quillon"},
         [](StartConnection& s) { s.channels.push_back({u"#quillon", {}, false}); }, Start(u"::1", 6698, true)},
        {"an irc:// server is plain", {"--server", "irc://irc.example.org:7000"}, [](StartConnection&) {},
         Start(u"irc.example.org", 7000)},
        {"an ircs:// link", {"ircs://irc.example.org/c"},
         [](StartConnection& s) { s.channels.push_back({u"#c", {}, false}); }, Start(u"irc.example.org", 6697, true)},
        {"--tls with an irc:// link without a port", {"--tls", "irc://irc.example.org"}, [](StartConnection&) {},
         Start(u"irc.example.org", 6697, true)},
        {"--tls with an irc:// link naming 6667", {"irc://irc.example.org:6667", "--tls"}, [](StartConnection&) {},
         Start(u"irc.example.org", 6667, true)},
        {"pins in any case, with colons, each once; they do not turn TLS on",
         {"--server", "h", "--tls-fingerprint", pin, "--tls-fingerprint", pinWithColons, "--tls-fingerprint",
          "FF" + other.substr(2)},
         [&](StartConnection& s) { s.tlsSettings.pinnedFingerprints = {pin, other}; }, Start(u"h", 6667)},
        {"no verification", {"--server", "h", "--tls", "--tls-no-verify"},
         [](StartConnection& s) { s.tlsSettings.verify = false; }, Start(u"h", 6697, true)},
        {"a trust file and a client certificate in two files",
         {"--tls-ca", ca, "--tls-cert", cert, "--tls-key", key, "--server", "ircs://h"},
         [&](StartConnection& s) {
             s.tlsSettings.caFile = win::Utf8ToUtf16(ca);
             s.tlsSettings.certFile = win::Utf8ToUtf16(cert);
             s.tlsSettings.keyFile = win::Utf8ToUtf16(key);
         },
         Start(u"h", 6697, true)},
        {"mechanisms in order, upper case, each once",
         {"--server", "h", "--sasl-mechanism", "scram-sha-256", "--sasl-mechanism", "Plain", "--sasl-mechanism",
          "SCRAM-SHA-256", "--sasl-mechanism", "external", "--sasl-mechanism", "ecdsa-nist256p-challenge"},
         [](StartConnection& s) {
             s.sasl.mechanisms = {u"SCRAM-SHA-256", u"PLAIN", u"EXTERNAL", u"ECDSA-NIST256P-CHALLENGE"};
         },
         Start(u"h", 6667)},
        {"an account with its password file and a key", {"--server", "h", "--sasl-user", "\xC3\xA4lice",
                                                          "--sasl-password-file", password, "--sasl-key", key},
         [&](StartConnection& s) {
             s.sasl.account = u"\u00e4lice";
             s.sasl.password = u"s3cret pass";
             s.sasl.keyFile = win::Utf8ToUtf16(key);
         },
         Start(u"h", 6667)},
        {"a server password: the first line without CR LF", {"--server", "h", "--password-file", crlf},
         [](StartConnection& s) { s.password = u"p\u00e4ss"; }, Start(u"h", 6667)},
        {"a server password without a line end", {"--password-file", bare, "--server", "h"},
         [](StartConnection& s) { s.password = u"no line end"; }, Start(u"h", 6667)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        CommandLine line = ParseCommandLine(row.arguments);
        ASSERT_EQ(line.action, Action::Run) << line.error;
        StartConnection expected = row.base;
        row.expect(expected);
        EXPECT_EQ(line.start, expected);
    }
}

TEST_F(CommandLineFiles, RelativeFilesBecomeAbsolute)
{
    Write("client.pem", "x");
    Write("password", "pw\n");
    char* here = ::getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    const std::string previous = here;
    std::free(here);
    ASSERT_EQ(::chdir(folder.path().c_str()), 0);
    const std::vector<std::string> arguments = {"--server", "h", "--tls-cert", "client.pem", "--nick",
                                                "--password-file", "--password-file", "password"};
    CommandLine line = ParseCommandLine(arguments);
    const std::vector<std::string> handed = HandOverArguments(arguments, line);
    ASSERT_EQ(::chdir(previous.c_str()), 0);
    ASSERT_EQ(line.action, Action::Run) << line.error;
    const std::string canonical = std::filesystem::canonical(folder.path()).string();
    EXPECT_EQ(std::filesystem::path(win::Utf16ToUtf8(line.start->tlsSettings.certFile)),
              std::filesystem::path(folder.path()) / "client.pem");
    EXPECT_EQ(line.start->nick, u"--password-file") << "a value is never taken for an option";
    // Read from another folder, the handed-over arguments still name the same files; the password
    // travels as a file of this process's, read before it ends.
    ASSERT_EQ(handed.size(), arguments.size());
    EXPECT_EQ(std::vector<std::string>(handed.begin(), handed.end() - 1),
              (std::vector<std::string>{"--server", "h", "--tls-cert", folder.File("client.pem"), "--nick",
                                        "--password-file", "--password-file"}));
    EXPECT_TRUE(handed.back().starts_with("/proc/" + std::to_string(::getpid()) + "/fd/")) << handed.back();
    CommandLine again = ParseCommandLine(handed);
    ASSERT_EQ(again.action, Action::Run) << again.error;
    EXPECT_EQ(again.start, line.start);
}

TEST(CommandLine, APasswordFromAPipeIsHandedOverAsRead)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "piped pw\n", 9), 9);
    ::close(ends[1]);
    const std::vector<std::string> arguments = {"--server", "h", "--sasl-user", "me", "--sasl-password-file",
                                                "/dev/fd/" + std::to_string(ends[0])};
    CommandLine line = ParseCommandLine(arguments);
    ::close(ends[0]);
    ASSERT_EQ(line.action, Action::Run) << line.error;
    EXPECT_EQ(line.start->sasl.password, u"piped pw");
    // The pipe is drained and closed: only the handed-over copy can still give the password.
    CommandLine again = ParseCommandLine(HandOverArguments(arguments, line));
    ASSERT_EQ(again.action, Action::Run) << again.error;
    EXPECT_EQ(again.start, line.start);
}

TEST_F(CommandLineFiles, RefusedTlsAndLoginOptionsSayWhy)
{
    const std::string empty = Write("empty", "");
    const std::string blank = Write("blank", "\r\nsecond\n");
    const std::string longLine = Write("long", std::string(5000, 'x'));
    const std::string unreadable = Write("unreadable", "pw\n");
    ::chmod(unreadable.c_str(), 0);
    const bool root = ::geteuid() == 0;
    const std::string missing = folder.File("missing");
    struct Row {
        std::vector<std::string> arguments;
        std::string errorHas;
        bool showUsage = false;
    };
    std::vector<Row> rows = {
        {{"--tls"}, "--tls needs --server or an irc:// link"},
        {{"--sasl-user", "alice", "--join", "#c"}, "--sasl-user needs --server or an irc:// link"},
        {{"--tls-fingerprint", std::string(64, 'a')}, "--tls-fingerprint needs --server"},
        {{"--server", "h", "--tls-fingerprint", std::string(63, 'a')}, "64 hex digits"},
        {{"--server", "h", "--tls-fingerprint", std::string(62, 'a') + "zz"}, "64 hex digits"},
        {{"--server", "h", "--tls-fingerprint", std::string(66, 'a')}, "64 hex digits"},
        {{"--server", "h", "--tls-fingerprint", ""}, "64 hex digits"},
        {{"--server", "h", "--sasl-mechanism", "SCRAM-SHA-1"},
         "PLAIN, EXTERNAL, SCRAM-SHA-256 or ECDSA-NIST256P-CHALLENGE"},
        {{"--server", "h", "--sasl-mechanism", ""}, "--sasl-mechanism wants"},
        {{"--server", "h", "--sasl-user", ""}, "--sasl-user wants an account"},
        {{"--server", "h", "--password-file", missing}, "--password-file: cannot read " + missing},
        {{"--server", "h", "--sasl-password-file", folder.path()},
         "--sasl-password-file: cannot read " + folder.path()},
        {{"--server", "h", "--sasl-password-file", empty}, "the first line of " + empty + " is empty"},
        {{"--server", "h", "--password-file", blank}, "the first line of " + blank + " is empty"},
        {{"--server", "h", "--password-file", longLine}, "longer than a password"},
        {{"--server", "h", "--tls-cert", missing}, "--tls-cert: cannot read " + missing},
        {{"--server", "h", "--tls-key", missing}, "--tls-key: cannot read"},
        {{"--server", "h", "--tls-ca", missing}, "--tls-ca: cannot read"},
        {{"--server", "h", "--sasl-key", missing}, "--sasl-key: cannot read"},
        {{"--server", "ircs://h:0/"}, "--server: cannot open the link: "},
        {{"--server", "h", "--sasl-password"}, "unknown argument", true},
        {{"--server", "h", "--password", "pw"}, "unknown argument", true},
        {{"--server", "h", "--tls-cert"}, "missing value", true},
    };
    if (!root)
        rows.push_back({{"--server", "h", "--password-file", unreadable}, "cannot read " + unreadable});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.back());
        CommandLine line = ParseCommandLine(row.arguments);
        EXPECT_EQ(line.action, Action::Refuse);
        EXPECT_NE(line.error.find(row.errorHas), std::string::npos) << line.error;
        EXPECT_EQ(line.showUsage, row.showUsage);
    }
}

TEST(CommandLine, HelpNamesEveryOptionAndMechanism)
{
    const std::string usage = UsageText;
    for (const char* word : {"--server", "--nick", "--join", "--password-file", "--quit-after", "--tls ",
                             "--tls-no-verify", "--tls-fingerprint HEX", "--tls-ca FILE", "--tls-cert FILE",
                             "--tls-key FILE", "--sasl-mechanism MECH", "--sasl-user NAME",
                             "--sasl-password-file FILE", "--sasl-key FILE", "PLAIN", "EXTERNAL", "SCRAM-SHA-256",
                             "ECDSA-NIST256P-CHALLENGE", "ircs://HOST[:PORT]", "irc://HOST[:PORT]"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    // The manual page takes an entry as two spaces, the option, two or more spaces and its text.
    std::istringstream lines(usage);
    for (std::string entry; std::getline(lines, entry);) {
        if (entry.starts_with("  -")) {
            EXPECT_NE(entry.find("  ", 3), std::string::npos) << "an entry without its text: " << entry;
        }
        EXPECT_LE(entry.size(), 100u) << entry;
    }
}

} // namespace
} // namespace quillon
