#include "src/app/CommandLine.h"

#include "src/irc/IrcLink.h"
#include "src/irc/ServerAddress.h"
#include "src/settings/HostName.h"

#include "platform/base/Utf16.h"

#include <charconv>

namespace quillon {

const char* const UsageText =
    "Usage: quillon [OPTION]... [irc://HOST[:PORT][/CHANNEL]]\n"
    "\n"
    "Quillon is an IRC client for small touch screens. It shows the device screen in a window of\n"
    "its own: the mouse is the stylus (the right button a tap-and-hold), the keyboard the device's.\n"
    "One Quillon runs for each settings folder: a second start with the same folder brings the\n"
    "running one to the front and hands it the link or server it was given.\n"
    "\n"
    "Options:\n"
    "  --server HOST[:PORT]   connect to this server at start (port 6667 unless given), for this run\n"
    "                         only: the saved settings stay as they are; an IPv6 address as\n"
    "                         [ADDRESS]:PORT, or bare (::1) for port 6667\n"
    "  --nick NAME            the nickname to use on that server\n"
    "  --join CHANNEL         join this channel once connected (may be given more than once)\n"
    "  --quit-after MS        close the client after MS milliseconds (for scripts and tests)\n"
    "  --help                 show this text and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "Links:\n"
    "  irc://HOST[:PORT]/CHANNEL           connect and join CHANNEL; a name without a channel\n"
    "                                      prefix gets \"#\", and %23CHANNEL or #CHANNEL work too\n"
    "  irc://HOST[:PORT]/CHANNEL,needkey   the channel needs a key: the favourite's stored key is\n"
    "                                      used, else Quillon asks for it\n"
    "  irc://HOST[:PORT]/CHANNEL?KEY       join with the key given in the link\n"
    "  irc://HOST[:PORT]/NICK,isnick       connect and open a query with NICK\n"
    "  irc://HOST[:PORT]                   connect only\n"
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

CommandLine Refuse(std::string error, bool showUsage = false)
{
    CommandLine refused;
    refused.action = CommandLine::Action::Refuse;
    refused.error = std::move(error);
    refused.showUsage = showUsage;
    return refused;
}

StartConnection& StartOf(CommandLine& line)
{
    if (!line.start)
        line.start.emplace();
    return *line.start;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool server = false;
    bool link = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::ShowHelp;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::ShowVersion;
            return line;
        }
        if (LooksLikeIrcLink(argument)) {
            if (link)
                return Refuse("one irc:// link at a time");
            IrcLinkParse parsed = ParseIrcLink(argument);
            if (!parsed.link)
                // The link is not repeated: it may carry a channel key, or bytes meant for no terminal.
                return Refuse("cannot open the irc:// link: " + parsed.error);
            link = true;
            StartConnection& start = StartOf(line);
            start.host = parsed.link->host;
            start.port = parsed.link->port;
            if (parsed.link->kind == IrcLink::Kind::Channel)
                start.channels.push_back(StartJoin{parsed.link->target, parsed.link->key, parsed.link->needKey});
            else if (parsed.link->kind == IrcLink::Kind::Nick)
                start.queries.push_back(parsed.link->target);
            continue;
        }
        bool hasValue = i + 1 < arguments.size();
        if (argument == "--server" && hasValue) {
            const std::u16string typed = win::Utf8ToUtf16(arguments[++i]);
            // The name itself is not repeated: it may hold control characters meant for no terminal.
            if (HostNameFault fault = CheckServerTextCharacters(typed); fault != HostNameFault::None)
                return Refuse("--server: " + win::Utf16ToUtf8(HostNameFaultText(fault)));
            ServerAddressText address = ParseServerText(typed);
            if (!address.Usable())
                return Refuse("--server wants HOST or HOST:PORT, an IPv6 address as [ADDRESS]:PORT, with a port "
                              "from 1 to 65535");
            if (HostNameFault fault = CheckHostName(address.host); fault != HostNameFault::None)
                return Refuse("--server: " + win::Utf16ToUtf8(HostNameFaultText(fault)));
            server = true;
            StartOf(line).host = address.host;
            StartOf(line).port = address.port;
            continue;
        }
        if (argument == "--nick" && hasValue) {
            StartOf(line).nick = win::Utf8ToUtf16(arguments[++i]);
            continue;
        }
        if (argument == "--join" && hasValue) {
            StartOf(line).channels.push_back(StartJoin{win::Utf8ToUtf16(arguments[++i]), {}, false});
            continue;
        }
        if (argument == "--quit-after" && hasValue) {
            const std::string& value = arguments[++i];
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), line.quitAfter);
            if (error != std::errc() || end != value.data() + value.size() || line.quitAfter < 0)
                return Refuse("--quit-after wants a number of milliseconds");
            continue;
        }
        return Refuse("unknown argument or missing value " + argument, true);
    }
    if (server && link)
        return Refuse("give either an irc:// link or --server, not both");
    if (line.start && line.start->host.empty())
        return Refuse("--nick and --join need --server or an irc:// link");
    return line;
}

} // namespace quillon
