/*
 * Drives a real irssi in a private tmux session and lets a test steer and watch it through files.
 * Start writes a configuration and a Perl script into a temporary home, launches irssi in a tmux
 * pane and waits until the script reports the registration. From then on Command leaves numbered
 * files for the script to run, and the script appends tab-separated lines to events.log, which
 * ReadNewEvents moves into events_ with a matching flag in consumed_. The WaitForEvent calls take
 * lines from there and carry both Command and WaitForFetchedFile. Stop ends irssi before tmux, and
 * only then is the home removed.
 */
#include "tests/support/IrssiPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quillon::testing {

namespace {

constexpr const char* IrssiProgram = "/usr/bin/irssi";
constexpr const char* TmuxProgram = "/usr/bin/tmux";
constexpr const char* SessionName = "irssi";

// Runs inside irssi: reports events to events.log in irssi's home and runs the commands the harness
// leaves in commands/<n>.cmd, in order. The numbered names keep the order without listing the folder.
constexpr const char* EventScript = R"perl(use strict;
use warnings;
use Irssi;
use IO::Handle;
use Time::HiRes;

our $VERSION = '1.0';
our %IRSSI = (name => 'quillon_harness', description => 'Reports DCC events and runs commands for tests');

my $home = Irssi::get_irssi_dir();
open(my $events, '>>', "$home/events.log") or die "events.log: $!";
$events->autoflush(1);
my $next_command = 1;

sub escape {
    my ($text) = @_;
    $text = '' unless defined $text;
    $text =~ s/([\\\x00-\x1f\x7f])/sprintf('\\x%02x', ord($1))/ge;
    return $text;
}

sub report {
    my ($kind, @fields) = @_;
    my $time = sprintf('%.3f', Time::HiRes::time());
    print $events join("\t", $kind, "time=$time", map { $_->[0] . '=' . escape($_->[1]) } @fields), "\n";
}

sub describe {
    my ($dcc) = @_;
    my @fields = (['type', lc($dcc->{type})], ['nick', $dcc->{nick}]);
    if ($dcc->{type} =~ /^(GET|SEND)$/i) {
        push @fields, ['transferred', $dcc->{transfd}], ['size', $dcc->{size}], ['skipped', $dcc->{skipped}];
        push @fields, ['path', $dcc->{file}] if defined $dcc->{file};
    }
    push @fields, ['addr', $dcc->{addr}], ['port', $dcc->{port}], ['file', $dcc->{arg}];
    return @fields;
}

# 'server connected' comes with the TCP connection; the welcome is what makes commands work.
Irssi::signal_add('event 001', sub { report('registered', ['nick', $_[0]->{nick}]); });
Irssi::signal_add('server disconnected', sub { report('disconnected', ['nick', $_[0]->{nick}]); });
Irssi::signal_add('dcc request', sub { report('request', describe($_[0]), ['from', $_[1]]); });
Irssi::signal_add('dcc created', sub { report('created', describe($_[0])); });
Irssi::signal_add('dcc connected', sub { report('connected', describe($_[0])); });
Irssi::signal_add('dcc closed', sub { report('closed', describe($_[0])); });
Irssi::signal_add('dcc rejecting', sub { report('rejecting', describe($_[0])); });

# First, so that the raw line is seen before irssi takes a CTCP apart.
Irssi::signal_add_first('dcc chat message', sub {
    my ($dcc, $message) = @_;
    if ($message =~ /^(?:CTCP_MESSAGE )?\x01?ACTION (.*?)\x01?$/) {
        report('action', ['nick', $dcc->{nick}], ['text', $1], ['raw', $message]);
    } elsif ($message =~ /^\x01|^CTCP_(?:MESSAGE|REPLY) /) {
        report('chat-ctcp', ['nick', $dcc->{nick}], ['raw', $message]);
    } else {
        report('chat', ['nick', $dcc->{nick}], ['text', $message]);
    }
});
Irssi::signal_add_first('ctcp msg', sub {
    my ($server, $args, $nick, $address, $target) = @_;
    report('ctcp', ['nick', $nick], ['target', $target], ['text', $args]);
});
Irssi::signal_add_first('ctcp reply', sub {
    my ($server, $args, $nick, $address, $target) = @_;
    report('ctcp-reply', ['nick', $nick], ['target', $target], ['text', $args]);
});

Irssi::signal_add('dcc error connect', sub { report('error', ['what', 'connect'], describe($_[0])); });
Irssi::signal_add('dcc error file create', sub { report('error', ['what', 'file create'], describe($_[0]), ['name', $_[1]]); });
Irssi::signal_add('dcc error file open', sub { report('error', ['what', 'file open'], ['nick', $_[0]], ['file', $_[1]], ['errno', $_[2]]); });
Irssi::signal_add('dcc error get not found', sub { report('error', ['what', 'get not found'], ['nick', $_[0]]); });
Irssi::signal_add('dcc error send exists', sub { report('error', ['what', 'send exists'], ['nick', $_[0]], ['file', $_[1]]); });
Irssi::signal_add('dcc error close not found', sub { report('error', ['what', 'close not found'], ['type', $_[0]], ['nick', $_[1]], ['file', $_[2]]); });
Irssi::signal_add('dcc error unknown type', sub { report('error', ['what', 'unknown type'], ['type', $_[0]]); });

sub run_commands {
    for (;;) {
        my $path = "$home/commands/$next_command.cmd";
        open(my $in, '<', $path) or return;
        my @lines = <$in>;
        close($in);
        unlink($path);
        chomp(@lines);
        for my $line (@lines) {
            next if $line eq '';
            my ($server) = Irssi::servers();
            eval { $server ? $server->command($line) : Irssi::command($line); 1 }
                or report('script-error', ['command', $line], ['error', $@]);
        }
        report('done', ['id', $next_command], ['command', join(' / ', @lines)]);
        $next_command++;
    }
}
Irssi::timeout_add(10, \&run_commands, undef);
)perl";

// Quotes a value for irssi's configuration: a"b becomes "a\"b". Without the backslashes a quote in
// a nick or a path would end the string early.
std::string ConfigString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        // With no further tab, tab is npos and the count is larger than the text, which substr
        // cuts to the rest of the line. An empty line thus gives one empty field.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Undoes the script's escape, so \x09 becomes a tab again. The script sends a backslash itself as
// \x5c. The length check makes sure both hex digits are there; anything else is copied as it is.
std::string Unescape(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            plain += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// A process that is gone or only waits to be reaped by a parent that is not us.
bool ProcessGone(pid_t pid)
{
    // Signal 0 delivers nothing and only tests the pid. It still succeeds for a zombie, hence the
    // look at the state in /proc below.
    if (::kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or a ")", so the last
    // one is taken. In "12 (irssi) Z" the state letter is two characters after it.
    std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Polls, because waitpid works only for children of the caller, and irssi is a child of the tmux
// server.
bool WaitGone(pid_t pid, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ProcessGone(pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Each peer gets its own block of ports, apart from other peers of this and other test programs;
// irssi moves on to the next port of the block when one is taken.
std::pair<unsigned short, unsigned short> ChoosePortRange()
{
    static std::atomic<unsigned> made{0};
    // For pid 1000 the first peer gets block 7000 % 300 = 100 and ports 32800 to 32863, the second
    // block 113 and ports from 34464. The highest block, 299, ends at 58335, so the casts to
    // unsigned short lose nothing.
    unsigned block = (static_cast<unsigned>(::getpid()) * 7u + made++ * 13u) % 300u;
    auto first = static_cast<unsigned short>(20000u + block * 128u);
    return {first, static_cast<unsigned short>(first + 63u)};
}

} // namespace

IrssiPeer::IrssiPeer(unsigned short serverPort, std::string nick, std::string downloadDir, IrssiPeerOptions options)
    : nick_(std::move(nick)), downloadDir_(std::move(downloadDir))
{
    Start(serverPort, options);
}

IrssiPeer::~IrssiPeer()
{
    // irssi and tmux must be gone first, or they could still write into the folder while it is
    // removed. The error_code overload reports a failed removal without throwing from the
    // destructor.
    Stop();
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

void IrssiPeer::Start(unsigned short serverPort, const IrssiPeerOptions& options)
{
    // Checked before home_ is set: an empty home_ makes Command, ReadNewEvents and Screen return
    // early.
    for (const char* program : {IrssiProgram, TmuxProgram}) {
        if (::access(program, X_OK) != 0) {
            error_ = std::string(program) + " is not installed (scripts/install-deps.sh installs it)";
            return;
        }
    }
    char pattern[] = "/tmp/quillon-irssi-XXXXXX";
    if (!::mkdtemp(pattern)) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    home_ = pattern;
    std::error_code failed;
    std::filesystem::create_directories(home_ + "/scripts/autorun", failed);
    std::filesystem::create_directories(home_ + "/commands", failed);
    if (failed) {
        error_ = "cannot make irssi's home folder: " + failed.message();
        return;
    }
    // Chosen before WriteConfig, which puts the range into dcc_port.
    dccPorts_ = ChoosePortRange();
    WriteConfig(serverPort, EventScript, options);

    // tmux with no configuration of the user's, on a socket in the private home: no other tmux
    // server is ever touched. The pane runs irssi directly (no shell), so its pid is irssi's.
    std::string pids;
    // -d keeps tmux from attaching to a terminal, so the pane size is given here. -P with -F
    // prints the two pids once the session exists.
    if (!RunTmux({"new-session", "-d", "-P", "-F", "#{pid} #{pane_pid}", "-s", SessionName, "-x", "160", "-y", "50",
                  "-e", "LANG=C.UTF-8", IrssiProgram, "--home=" + home_},
                 &pids)) {
        error_ = "tmux could not start irssi: " + pids;
        return;
    }
    // Output such as "4001 4003" fills both pids. A failed read stores 0, which the check below
    // catches.
    std::istringstream(pids) >> tmuxPid_ >> irssiPid_;
    if (tmuxPid_ <= 0 || irssiPid_ <= 0) {
        error_ = "tmux did not report its process ids: " + pids;
        return;
    }
    // Success from tmux only means that the pane exists. Commands need a registered connection, so
    // the peer counts as started only after the server's welcome.
    if (!WaitForEvent("registered", options.startTimeout))
        error_ = "irssi did not register with the server on port " + std::to_string(serverPort) + ":\n" + Describe();
}

void IrssiPeer::WriteConfig(unsigned short serverPort, const std::string& script, const IrssiPeerOptions& options) const
{
    // The temporary stream closes at the end of the statement, so the script is on disk before
    // irssi starts; config closes when the method returns.
    std::ofstream(home_ + "/scripts/autorun/quillon_harness.pl") << script;
    std::ofstream config(home_ + "/config");
    // Automatic resume and rename are switched off, so a test has to ask for them with a command;
    // autoGet is left to the caller. Uploads and downloads share downloadDir_.
    config << "servers = (\n"
           << "  { address = \"127.0.0.1\"; chatnet = \"quillontest\"; port = \"" << serverPort
           << "\"; use_tls = \"no\"; autoconnect = \"yes\"; }\n"
           << ");\n"
           << "chatnets = { quillontest = { type = \"IRC\"; }; };\n"
           << "settings = {\n"
           << "  core = {\n"
           << "    real_name = " << ConfigString(nick_) << ";\n"
           << "    user_name = " << ConfigString(nick_) << ";\n"
           << "    nick = " << ConfigString(nick_) << ";\n"
           << "    autoload_modules = \"perl\";\n"
           << "    settings_autosave = \"no\";\n"
           << "  };\n"
           // irssi holds back commands past a burst of five for 2.2 seconds each, and the server
           // delays the next command by a second for a MODE: offers and chat lines would wait.
           << "  \"irc/core\" = { cmd_queue_speed = \"0\"; usermode = \"\"; };\n"
           << "  \"irc/dcc\" = {\n"
           << "    dcc_download_path = " << ConfigString(downloadDir_) << ";\n"
           << "    dcc_upload_path = " << ConfigString(downloadDir_) << ";\n"
           << "    dcc_own_ip = \"127.0.0.1\";\n"
           << "    dcc_port = \"" << dccPorts_.first << " " << dccPorts_.second << "\";\n"
           << "    dcc_file_create_mode = \"644\";\n"
           << "    dcc_autoget = \"" << (options.autoGet ? "yes" : "no") << "\";\n"
           << "    dcc_autoresume = \"no\";\n"
           << "    dcc_autorename = \"no\";\n"
           << "    dcc_autochat_masks = \"\";\n"
           << "  };\n"
           << "  \"fe-common/core\" = { theme = \"default\"; autolog = \"no\"; };\n"
           << "};\n";
}

bool IrssiPeer::RunTmux(const std::vector<std::string>& arguments, std::string* output) const
{
    std::vector<std::string> words = {TmuxProgram, "-S", home_ + "/tmux.sock", "-f", "/dev/null"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers refer to the strings in words, so words must be complete before they are
    // taken and must outlive the spawn.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // O_CLOEXEC closes the original pipe ends in the child. The copies made by dup2 do not carry
    // the flag and stay open as its stdout and stderr.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, TmuxProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string text;
    char chunk[4096];
    ssize_t n;
    // The parent closed its own write end above, since read would otherwise not see the end of the
    // output. Reading comes before waitpid so that a child with more output than the pipe holds
    // cannot block while the parent waits for it.
    while ((n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    if (output)
        *output = text;
    // Without a child there is nothing to reap; output has been set by then, to an empty text.
    if (spawned != 0)
        return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Hands one line to the script and waits until it was worked through. True does not mean that
// irssi carried the command out with success: after a script-error the script reports done as
// well.
bool IrssiPeer::Command(const std::string& line, std::chrono::milliseconds timeout)
{
    if (home_.empty() || irssiPid_ <= 0)
        return false;
    // The script counts from 1 in the same way and looks only for the file with the next number,
    // so the ids must have no gaps.
    unsigned id = ++commandCount_;
    std::string base = home_ + "/commands/" + std::to_string(id);
    {
        std::ofstream out(base + ".tmp");
        out << line << "\n";
    }
    // The script reads a command file only once it is whole.
    if (::rename((base + ".tmp").c_str(), (base + ".cmd").c_str()) != 0)
        return false;
    // The match is by whole fields, so id=1 is not satisfied by the event of command 12.
    return WaitForEvent("done\tid=" + std::to_string(id), timeout);
}

void IrssiPeer::ReadNewEvents() const
{
    if (home_.empty())
        return;
    int fd = ::open((home_ + "/events.log").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[8192];
    ssize_t n;
    // eventOffset_ lasts between calls, so each call continues where the one before ended,
    // although the file is opened anew.
    while ((n = ::pread(fd, chunk, sizeof chunk, eventOffset_)) > 0) {
        eventOffset_ += n;
        partial_.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t start = 0;
    // A read may end in the middle of a line: "a\nbc" yields the event "a" and keeps "bc" in
    // partial_ until its newline arrives. events_ and consumed_ must grow together, because they
    // share their index.
    for (std::size_t end; (end = partial_.find('\n', start)) != std::string::npos; start = end + 1) {
        events_.push_back(partial_.substr(start, end - start));
        consumed_.push_back(false);
    }
    partial_.erase(0, start);
}

bool IrssiPeer::WaitForEvent(const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
                             std::string* line)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ReadNewEvents();
        // The scan starts from the oldest event and takes the first match not yet consumed. Events
        // that do not match stay available, so waits may come in another order than the events,
        // and two equal events satisfy two waits.
        for (std::size_t i = 0; i < events_.size(); ++i) {
            if (!consumed_[i] && match(events_[i])) {
                consumed_[i] = true;
                if (line)
                    *line = events_[i];
                return true;
            }
        }
        // Tested after the scan, so an event already in the log is found even with a zero timeout
        // or after irssi has ended.
        if (std::chrono::steady_clock::now() > deadline || irssiPid_ <= 0 || ProcessGone(irssiPid_))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

bool IrssiPeer::WaitForEvent(const std::string& text, std::chrono::milliseconds timeout, std::string* line)
{
    return WaitForEvent([&](const std::string& event) { return Matches(event, text); }, timeout, line);
}

// Waits for irssi to report the download as closed. If the file stands at its full size for
// StandingComplete without that report, irssi is told to close the transfer, and the closed event
// that follows is waited for instead.
bool IrssiPeer::WaitForFetchedFile(const std::string& sender, const std::string& name, std::uintmax_t size,
                                   std::chrono::milliseconds timeout, std::string* closed)
{
    using namespace std::chrono_literals;
    constexpr auto StandingComplete = 1s;
    const std::string closedEvent = "closed\ttype=get\tnick=" + sender + "\tfile=" + name;
    const std::string path = downloadDir_ + "/" + name;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // When the file was first seen whole; the epoch while it is not.
    std::chrono::steady_clock::time_point completeSince{};
    // The 50 ms wait also sets the pace at which the file size is looked at.
    while (!WaitForEvent(closedEvent, 50ms, closed)) {
        auto now = std::chrono::steady_clock::now();
        if (now > deadline || irssiPid_ <= 0 || ProcessGone(irssiPid_))
            return false;
        std::error_code error;
        // file_size does not throw here: for a missing file it sets error and returns the largest
        // uintmax_t, so error has to be tested too.
        bool complete = std::filesystem::file_size(path, error) == size && !error;
        // A file first seen whole at 200 ms is stamped then and closed at the first look from 1200
        // ms on. Any look that finds another size clears the stamp and starts the second anew.
        if (!complete)
            completeSince = {};
        else if (completeSince == std::chrono::steady_clock::time_point{})
            completeSince = now;
        else if (now - completeSince >= StandingComplete) {
            std::fprintf(stderr, "irssi %s holds all of %s and waits for its sender; closing it\n", nick_.c_str(),
                         name.c_str());
            // Both waits get the full timeout again, so this call may last beyond the deadline
            // above.
            return Command("/dcc close get " + sender + " \"" + name + "\"")
                && WaitForEvent(closedEvent, timeout, closed);
        }
    }
    return true;
}

std::vector<std::string> IrssiPeer::Events() const
{
    ReadNewEvents();
    // Returns a copy of the whole history, including events that a wait has consumed.
    return events_;
}

std::string IrssiPeer::Screen() const
{
    std::string screen;
    // -p prints the pane to stdout, where RunTmux collects it, and -S -200 starts 200 lines back
    // in the scrollback. On failure tmux's error text is dropped.
    if (home_.empty() || !RunTmux({"capture-pane", "-p", "-t", SessionName, "-S", "-200"}, &screen))
        return {};
    return screen;
}

std::string IrssiPeer::Describe() const
{
    std::string text = "events of irssi " + nick_ + ":\n";
    for (const auto& event : Events())
        text += "  " + event + "\n";
    return text + "screen of irssi " + nick_ + ":\n" + Screen();
}

void IrssiPeer::Stop()
{
    // irssi gets 3 seconds to end after SIGTERM before it is killed. Resetting the pid keeps a
    // second Stop from signalling a reused number and makes later Command calls return false.
    if (irssiPid_ > 0) {
        ::kill(irssiPid_, SIGTERM);
        if (!WaitGone(irssiPid_, std::chrono::seconds(3)))
            ::kill(irssiPid_, SIGKILL);
        irssiPid_ = -1;
    }
    if (tmuxPid_ > 0) {
        // With its only pane gone the server ends by itself; kill-server covers the case it did not.
        if (!WaitGone(tmuxPid_, std::chrono::milliseconds(500))) {
            RunTmux({"kill-server"});
            if (!WaitGone(tmuxPid_, std::chrono::seconds(2)))
                ::kill(tmuxPid_, SIGKILL);
        }
        tmuxPid_ = -1;
    }
}

std::optional<std::string> IrssiPeer::Field(const std::string& line, const std::string& key)
{
    auto fields = SplitFields(line);
    // Field 0 is the kind and has no key. The size test protects the index at key.size(), and the
    // "=" there keeps the key "nic" from matching "nick=bob". Of repeated keys the first one
    // counts.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        if (fields[i].size() > key.size() && fields[i].compare(0, key.size(), key) == 0 && fields[i][key.size()] == '=')
            return Unescape(fields[i].substr(key.size() + 1));
    }
    return std::nullopt;
}

std::string IrssiPeer::Kind(const std::string& line)
{
    // A line without a tab is returned whole, since find then gives npos.
    return line.substr(0, line.find('\t'));
}

bool IrssiPeer::Matches(const std::string& line, const std::string& text)
{
    auto fields = SplitFields(line);
    // Each field of text must equal some field of the line, in any order. "done\tid=1" thus
    // matches "done\ttime=5.000\tid=1", where a plain search would fail at the time between them.
    // Fields are compared as logged, with their escapes still in place.
    for (const auto& part : SplitFields(text)) {
        bool found = false;
        for (const auto& field : fields)
            found = found || field == part;
        if (!found)
            return false;
    }
    return true;
}

} // namespace quillon::testing
