/*
 * Turns the program's arguments into a CommandLine and rewrites those arguments for handing to a
 * Quillon that is already running. ParseCommandLine walks them once from left to right; connection
 * options write into the start connection that StartOf makes on first use, while rules that span
 * several options wait until the loop has ended. The file helpers return an error text, empty on
 * success, and the parser turns a text into a refusal. HandOverArguments runs after a parse and
 * needs its result, because a password read from a pipe exists only there by then.
 */
#include "src/app/CommandLine.h"

#include "src/irc/IrcLink.h"
#include "src/irc/ServerAddress.h"
#include "src/settings/HostName.h"
#include "src/tls/CertificateRefusal.h"

#include "platform/base/Utf16.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

// The option names, the port 6697 and the SASL mechanism names are written out again in the parser
// and the tables below. Nothing ties the two together, so a change to one has to be made in the
// other as well.
const char* const UsageText =
    "Usage: quillon [OPTION]... [irc://HOST[:PORT][/CHANNEL] | ircs://HOST[:PORT][/CHANNEL]]\n"
    "\n"
    "Quillon is an IRC client for small touch screens. It shows the device screen in a window of\n"
    "its own: the mouse is the stylus (the right button a tap-and-hold), the keyboard the device's.\n"
    "One Quillon runs for each settings folder: a second start with the same folder brings the\n"
    "running one to the front and hands it the link or server it was given.\n"
    "\n"
    "Options:\n"
    "  --server HOST[:PORT]   connect to this server at start (port 6667 unless given, 6697 with\n"
    "                         --tls), for this run only: the saved settings stay as they are; an\n"
    "                         IPv6 address as [ADDRESS]:PORT, or bare (::1); an irc:// or ircs://\n"
    "                         link works here too\n"
    "  --nick NAME            the nickname to use on that server\n"
    "  --join CHANNEL         join this channel once connected (may be given more than once)\n"
    "  --password-file FILE   the server password: the first line of FILE\n"
    "  --quit-after MS        close the client after MS milliseconds (for scripts and tests)\n"
    "  --help                 show this text and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "TLS:\n"
    "  --tls                  connect with TLS (port 6697 unless given); the certificate must verify\n"
    "                         against the system's trust store and name the server, or Quillon asks\n"
    "                         whether to accept it\n"
    "  --tls-no-verify        take any certificate the server shows (the status tab says so)\n"
    "  --tls-fingerprint HEX  take only a certificate with this SHA-256 fingerprint (64 hex digits,\n"
    "                         any case, colons allowed; may be given more than once); a mismatch\n"
    "                         closes the connection without asking. It does not turn TLS on by\n"
    "                         itself: it also holds when the server asks for TLS (STS)\n"
    "  --tls-ca FILE          trust the certificates in FILE (PEM) in place of the system's store\n"
    "  --tls-cert FILE        present this client certificate (PEM, maybe with its key), for CertFP\n"
    "                         and SASL EXTERNAL\n"
    "  --tls-key FILE         the client certificate's key when it is in a file of its own\n"
    "\n"
    "Login:\n"
    "  --sasl-user NAME       log in to this account with SASL while connecting\n"
    "  --sasl-password-file FILE  the account's password: the first line of FILE\n"
    "  --sasl-mechanism MECH  try MECH, one of PLAIN, EXTERNAL, SCRAM-SHA-256 and\n"
    "                         ECDSA-NIST256P-CHALLENGE (any case; may be given more than once, in\n"
    "                         order of preference); without it: EXTERNAL for a client certificate\n"
    "                         without password, ECDSA-NIST256P-CHALLENGE with --sasl-key, else\n"
    "                         SCRAM-SHA-256, then PLAIN\n"
    "  --sasl-key FILE        the EC private key (PEM) for ECDSA-NIST256P-CHALLENGE\n"
    "\n"
    "Passwords are never given on the command line itself, where other users could see them; a\n"
    "failed login disconnects. These options, like --server, are for this run only.\n"
    "\n"
    "Links:\n"
    "  irc://HOST[:PORT]/CHANNEL           connect and join CHANNEL; a name without a channel\n"
    "                                      prefix gets \"#\", and %23CHANNEL or #CHANNEL work too\n"
    "  irc://HOST[:PORT]/CHANNEL,needkey   the channel needs a key: the favourite's stored key is\n"
    "                                      used, else Quillon asks for it\n"
    "  irc://HOST[:PORT]/CHANNEL?KEY       join with the key given in the link\n"
    "  irc://HOST[:PORT]/NICK,isnick       connect and open a query with NICK\n"
    "  irc://HOST[:PORT]                   connect only\n"
    "  ircs://HOST[:PORT]/...              the same over TLS, on port 6697 unless given\n"
    "\n"
    "Environment:\n"
    "  QUILLON_HOME           the settings folder (default $XDG_CONFIG_HOME/quillon, or\n"
    "                         ~/.config/quillon)\n"
    "  QUILLON_SCREEN=WxH     the device screen's size in pixels (default 480x640)\n"
    "  QUILLON_DPI=N          its resolution in dots per inch (default 192)\n"
    "  QUILLON_BACKEND=headless   run without a window\n"
    "\n"
    "Exit status:\n"
    "  0                      the client ran and was closed, or a second start handed its link or\n"
    "                         server to the running one\n"
    "  1                      a second start found Quillon running with the same settings and only\n"
    "                         brought it to the front, or the window could not be made\n"
    "  2                      the arguments were refused\n";

namespace {

// Upper case is required here: SaslMechanismName folds what was typed to upper case before it
// compares, so an entry with a small letter would never match.
constexpr std::array<std::string_view, 4> SaslMechanismNames = {"PLAIN", "EXTERNAL", "SCRAM-SHA-256",
                                                                 "ECDSA-NIST256P-CHALLENGE"};
// Longer than any password a server takes; a file without a line end in that much is no password file.
constexpr std::size_t MaxSecretLength = 1024;
// The options whose value names a file: handed over to a running Quillon, whose working folder may
// be another, they travel as absolute paths.
constexpr std::array<std::string_view, 6> FileOptions = {"--password-file", "--sasl-password-file", "--sasl-key",
                                                         "--tls-ca",        "--tls-cert",           "--tls-key"};
// The other options that take a value.
constexpr std::array<std::string_view, 7> ValueOptions = {"--server",          "--nick",          "--join",
                                                          "--quit-after",      "--tls-fingerprint", "--sasl-mechanism",
                                                          "--sasl-user"};

// Starts from a fresh CommandLine, so nothing parsed before the bad argument, a password for
// instance, travels in the refusal.
CommandLine Refuse(std::string error, bool showUsage = false)
{
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.error = std::move(error);
    refused.showUsage = showUsage;
    return refused;
}

// A start connection that exists means that some option asked for one: the checks after the loop
// then insist on a host. An option that makes sense without a server, such as --quit-after, must
// therefore not call this.
StartConnection& StartOf(CommandLine& line)
{
    if (!line.start)
        line.start.emplace();
    return *line.start;
}

// Opens `path` for reading; -1 with errno set when it cannot be, a folder included.
int OpenForReading(const std::string& path)
{
    // Close-on-exec keeps the descriptor out of any program started while the file is open.
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    struct stat status{};
    // Opening a folder read-only succeeds on Linux and only a later read fails, so folders are
    // turned away here.
    if (::fstat(file, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(file);
        // Set after the close, which may itself change errno; callers build their message from
        // this value.
        errno = EISDIR;
        return -1;
    }
    return file;
}

// Reads errno, so it has to be called straight after the failure, before another system call can
// overwrite it.
std::string CannotRead(std::string_view option, const std::string& path)
{
    return std::string(option) + ": cannot read " + path + ": " + std::strerror(errno);
}

// Empty when the file can be read; else why not, naming it.
std::string CheckReadable(std::string_view option, const std::string& path)
{
    // Opening the file is the whole test. What is in it is not looked at, so a file that is not
    // PEM passes here.
    int file = OpenForReading(path);
    if (file < 0)
        return CannotRead(option, path);
    ::close(file);
    return {};
}

// The first line of the file without its line end (LF or CR LF), or why it cannot be had. Only so
// much is read that a line fits: a pipe or a device is read no further than that.
std::string ReadFirstLine(std::string_view option, const std::string& path, std::u16string& secret)
{
    int file = OpenForReading(path);
    if (file < 0)
        return CannotRead(option, path);
    std::array<char, 256> buffer{};
    // Room for all that is read, so no copy of the secret is left behind in freed memory.
    std::string bytes;
    // The loop below reads on with at most 1024 bytes held and adds at most 256, so 1280 is the
    // most that is ever stored. That fits the 1281 reserved, and append never has to move the text
    // to a new block.
    bytes.reserve(MaxSecretLength + buffer.size() + 1);
    bool ended = false;
    // The limit itself still allows another read: a password of exactly 1024 bytes may have its
    // line end in the next chunk. Reading stops at a line feed, at the end of the file, or once
    // more than 1024 bytes are held.
    while (!ended && bytes.size() <= MaxSecretLength) {
        ssize_t got = ::read(file, buffer.data(), buffer.size());
        // A signal that interrupts the read is no failure; nothing was read, so the same read is
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The message is made before the close, which could replace the errno it reports.
            std::string error = CannotRead(option, path);
            ::close(file);
            std::fill(bytes.begin(), bytes.end(), '\0');
            return error;
        }
        // The end of the file also ends the line, so a password file without a final line feed is
        // accepted.
        if (got == 0)
            break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
        ended = bytes.find('\n') != std::string::npos;
    }
    ::close(file);
    std::fill(buffer.begin(), buffer.end(), '\0');
    // Without a line feed find gives npos, the largest value, and the minimum is then all that was
    // read. For "abc" followed by CR LF, find gives 4, the CR at index 3 is dropped and the length
    // becomes 3.
    std::size_t length = std::min(bytes.find('\n'), bytes.size());
    if (length > 0 && bytes[length - 1] == '\r')
        --length;
    // The length counts UTF-8 bytes, not characters. The caller's secret is written only when the
    // line is accepted; after an error it keeps its former value.
    std::string error;
    if (length == 0)
        error = std::string(option) + ": the first line of " + path + " is empty";
    else if (length > MaxSecretLength)
        error = std::string(option) + ": the first line of " + path + " is longer than a password";
    else
        secret = win::Utf8ToUtf16(std::string_view(bytes).substr(0, length));
    std::fill(bytes.begin(), bytes.end(), '\0');
    return error;
}

// Gives the name in the spelling of the table, or nothing for a name that is not in it, the empty
// one included.
std::optional<std::u16string> SaslMechanismName(std::string_view text)
{
    std::string upper(text);
    // Only a to z are changed, whatever the locale, so digits and hyphens stay: "scram-sha-256"
    // becomes "SCRAM-SHA-256".
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    for (std::string_view name : SaslMechanismNames) {
        if (upper == name)
            return win::Utf8ToUtf16(upper);
    }
    return std::nullopt;
}

// Whether an irc:// or ircs:// link names its port: only a link without one gets each scheme's
// own default.
bool LinkNamesPort(std::string_view text)
{
    // Everything from the colon on is parsed under both schemes. With "//host:7000" both give
    // 7000, so the port was named; with "//host" the two defaults, 6667 and 6697, differ. The text
    // must hold a colon, since substr throws when find gives npos; both callers pass a link that
    // has already been parsed.
    std::string_view rest = text.substr(text.find(':'));
    IrcLinkParse plain = ParseIrcLink("irc" + std::string(rest));
    IrcLinkParse secure = ParseIrcLink("ircs" + std::string(rest));
    return plain.link && secure.link && plain.link->port == secure.link->port;
}

void ApplyLink(const IrcLink& link, StartConnection& start)
{
    start.host = link.host;
    start.port = link.port;
    start.tls = start.tls || link.tls;
    if (link.kind == IrcLink::Kind::Channel)
        start.channels.push_back(StartJoin{link.target, link.key, link.needKey});
    else if (link.kind == IrcLink::Kind::Nick)
        start.queries.push_back(link.target);
}

// The password this start read, in a memory file the running Quillon opens through /proc while
// this start waits for its answer: a pipe (`--password-file <(pass irc)`) cannot be read twice,
// and the file itself may be gone by then. Nothing when there is no password or no memory file.
std::optional<std::string> HandedSecret(std::string_view option, const CommandLine& parsed)
{
    if (!parsed.start || (option != "--password-file" && option != "--sasl-password-file"))
        return std::nullopt;
    // Taken from the parse result rather than the file, which may have been a pipe that is now
    // empty.
    const std::u16string& secret = option == "--password-file" ? parsed.start->password : parsed.start->sasl.password;
    if (secret.empty())
        return std::nullopt;
    // Left open: it must outlive the hand-over, and this start ends soon after.
    int file = ::memfd_create("quillon-password", MFD_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    std::string bytes = win::Utf16ToUtf8(secret) + "\n";
    // A short write counts as a failure, since part of a password would only make the login fail.
    bool written = ::write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (!written) {
        ::close(file);
        // The caller then hands over the file's absolute path instead.
        return std::nullopt;
    }
    // Process 4711 with descriptor 5 gives "/proc/4711/fd/5". The process number is needed because
    // another process opens the path, where /proc/self would mean the reader. Opening it starts at
    // the beginning of the memory file, so the write above needs no rewind.
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(file);
}

} // namespace

// Each branch that knows its argument either returns or takes its value with ++i and continues;
// what reaches the bottom of the loop is refused. The first fault ends the parse, so of two bad
// arguments only the earlier is reported.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // Server and link are noted apart so that giving both is caught in either order. Whether a
    // port was named is kept for the TLS default, which can only be settled once all arguments are
    // known.
    bool server = false;
    bool link = false;
    bool portNamed = false;
    // The first option that means nothing without a server to connect to.
    std::string needsServer;
    // Only the first such option is kept, to be named in the refusal after the loop.
    auto needs = [&](const std::string& option) {
        if (needsServer.empty())
            needsServer = option;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Returns at once, so later arguments are not checked. It counts only where an option is
        // expected: in "--nick --help" the nick branch has already taken "--help" as the name.
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        }
        if (LooksLikeIrcLink(argument)) {
            // ApplyLink adds channels but replaces the host, so a second link would leave the
            // first one's channel to be joined on the wrong server.
            if (link)
                return Refuse("one irc:// link at a time");
            IrcLinkParse parsed = ParseIrcLink(argument);
            if (!parsed.link)
                // The link is not repeated: it may carry a channel key, or bytes meant for no terminal.
                return Refuse("cannot open the irc:// link: " + parsed.error);
            link = true;
            portNamed = LinkNamesPort(argument);
            ApplyLink(*parsed.link, StartOf(line));
            continue;
        }
        // An option standing last has no value. It then matches none of the branches that need one
        // and falls through to the refusal at the end of the loop, whose text covers both cases.
        bool hasValue = i + 1 < arguments.size();
        if (argument == "--server" && hasValue) {
            const std::string& value = arguments[++i];
            if (LooksLikeIrcLink(value)) {
                IrcLinkParse parsed = ParseIrcLink(value);
                if (!parsed.link)
                    return Refuse("--server: cannot open the link: " + parsed.error);
                // A link given this way counts as --server, so a further link standing on its own
                // is still refused after the loop.
                server = true;
                portNamed = LinkNamesPort(value);
                ApplyLink(*parsed.link, StartOf(line));
                continue;
            }
            const std::u16string typed = win::Utf8ToUtf16(value);
            // The name itself is not repeated: it may hold control characters meant for no terminal.
            if (HostNameFault fault = CheckServerTextCharacters(typed); fault != HostNameFault::None)
                return Refuse("--server: " + win::Utf16ToUtf8(HostNameFaultText(fault)));
            // The order matters for the messages: characters are checked on the whole text first,
            // then the shape of host and port, and last the host name by itself.
            ServerAddressText address = ParseServerText(typed);
            if (!address.Usable())
                return Refuse("--server wants HOST or HOST:PORT, an IPv6 address as [ADDRESS]:PORT, with a port "
                              "from 1 to 65535");
            if (HostNameFault fault = CheckHostName(address.host); fault != HostNameFault::None)
                return Refuse("--server: " + win::Utf16ToUtf8(HostNameFaultText(fault)));
            server = true;
            portNamed = address.hasPort;
            StartOf(line).host = address.host;
            StartOf(line).port = address.port;
            continue;
        }
        if (argument == "--nick" && hasValue) {
            needs(argument);
            StartOf(line).nick = win::Utf8ToUtf16(arguments[++i]);
            continue;
        }
        if (argument == "--join" && hasValue) {
            needs(argument);
            // A channel from this option carries no key and is not marked as needing one; only a
            // link can set either.
            StartOf(line).channels.push_back(StartJoin{win::Utf8ToUtf16(arguments[++i]), {}, false});
            continue;
        }
        if (argument == "--quit-after" && hasValue) {
            const std::string& value = arguments[++i];
            // The number must fill the whole value: for "500ms" the conversion stops at the "m"
            // and the end does not match. An empty value or one too large for the field sets the
            // error, and "-5" converts but is refused as negative.
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), line.quitAfter);
            if (error != std::errc() || end != value.data() + value.size() || line.quitAfter < 0)
                return Refuse("--quit-after wants a number of milliseconds");
            continue;
        }
        if (argument == "--tls" || argument == "--tls-no-verify") {
            needs(argument);
            if (argument == "--tls")
                StartOf(line).tls = true;
            else
                StartOf(line).tlsSettings.verify = false;
            continue;
        }
        if (argument == "--tls-fingerprint" && hasValue) {
            needs(argument);
            std::optional<std::string> fingerprint = NormaliseFingerprint(win::Utf8ToUtf16(arguments[++i]));
            if (!fingerprint)
                return Refuse("--tls-fingerprint wants a SHA-256 fingerprint: 64 hex digits, colons allowed");
            // Duplicates are looked for in the normalised form. TLS is left as it was: a
            // fingerprint only restricts which certificate is taken.
            std::vector<std::string>& pins = StartOf(line).tlsSettings.pinnedFingerprints;
            if (std::find(pins.begin(), pins.end(), *fingerprint) == pins.end())
                pins.push_back(*fingerprint);
            continue;
        }
        if (argument == "--sasl-mechanism" && hasValue) {
            needs(argument);
            std::optional<std::u16string> name = SaslMechanismName(arguments[++i]);
            if (!name)
                return Refuse("--sasl-mechanism wants PLAIN, EXTERNAL, SCRAM-SHA-256 or ECDSA-NIST256P-CHALLENGE");
            // The list is in order of preference, and a repeated name keeps its first place:
            // plain, external, PLAIN gives PLAIN, EXTERNAL.
            std::vector<std::u16string>& mechanisms = StartOf(line).sasl.mechanisms;
            if (std::find(mechanisms.begin(), mechanisms.end(), *name) == mechanisms.end())
                mechanisms.push_back(*name);
            continue;
        }
        if (argument == "--sasl-user" && hasValue) {
            needs(argument);
            const std::string& value = arguments[++i];
            if (value.empty())
                return Refuse("--sasl-user wants an account name");
            StartOf(line).sasl.account = win::Utf8ToUtf16(value);
            continue;
        }
        if ((argument == "--password-file" || argument == "--sasl-password-file") && hasValue) {
            needs(argument);
            StartConnection& start = StartOf(line);
            // Refers to the field itself, so ReadFirstLine fills the start connection directly. If
            // the option is repeated, the last file wins.
            std::u16string& secret = argument == "--password-file" ? start.password : start.sasl.password;
            if (std::string error = ReadFirstLine(argument, arguments[++i], secret); !error.empty())
                return Refuse(error);
            continue;
        }
        if ((argument == "--tls-ca" || argument == "--tls-cert" || argument == "--tls-key" ||
             argument == "--sasl-key") &&
            hasValue) {
            needs(argument);
            const std::string& path = arguments[++i];
            if (std::string error = CheckReadable(argument, path); !error.empty())
                return Refuse(error);
            // Absolute, so that the connection finds the file wherever it reads it from.
            std::error_code ignored;
            // This overload reports failure through the error code instead of throwing and gives
            // an empty path, in which case the path is kept as typed. Started in /srv/irc,
            // "ca.pem" becomes "/srv/irc/ca.pem".
            std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
            const std::u16string file = win::Utf8ToUtf16(absolute.empty() ? path : absolute.string());
            StartConnection& start = StartOf(line);
            if (argument == "--tls-ca")
                start.tlsSettings.caFile = file;
            else if (argument == "--tls-cert")
                start.tlsSettings.certFile = file;
            else if (argument == "--tls-key")
                start.tlsSettings.keyFile = file;
            else
                start.sasl.keyFile = file;
            continue;
        }
        return Refuse("unknown argument or missing value " + argument, true);
    }
    if (server && link)
        return Refuse("give either an irc:// link or --server, not both");
    if (line.start && line.start->host.empty())
        return Refuse(needsServer + " needs --server or an irc:// link");
    // Done last because --tls may follow the server it applies to. "--server host --tls" gets
    // 6697, while "--server host:6667 --tls" keeps the port that was typed.
    if (line.start && line.start->tls && !portNamed)
        line.start->port = 6697;
    return line;
}

// The result has the same arguments in the same order; only values of file options differ. The
// second parameter must come from parsing these very arguments, or a password would be missed or
// mixed up.
std::vector<std::string> HandOverArguments(const std::vector<std::string>& arguments, const CommandLine& parsed)
{
    std::vector<std::string> handed = arguments;
    // Steps over values as the parser does, so a new option that takes a value must be added to
    // one of the two tables, or its value could be read as an option here. Comparing i + 1 also
    // keeps an empty list from wrapping below zero.
    for (std::size_t i = 0; i + 1 < handed.size(); ++i) {
        const std::string& option = handed[i];
        if (std::find(FileOptions.begin(), FileOptions.end(), option) != FileOptions.end()) {
            std::string& value = handed[i + 1];
            // Gives nothing for the certificate and key options, which always travel as absolute
            // paths.
            if (std::optional<std::string> secret = HandedSecret(option, parsed))
                value = *secret;
            else if (std::error_code ignored; !std::filesystem::absolute(value, ignored).empty())
                value = std::filesystem::absolute(value, ignored).string();
            ++i;
        } else if (std::find(ValueOptions.begin(), ValueOptions.end(), option) != ValueOptions.end()) {
            // Its value is no option, whatever it reads like.
            ++i;
        }
    }
    return handed;
}

} // namespace quillon
