#pragma once
// irssi as the far end of a DCC test: a real, independent client with a private home folder,
// connected to a private IRC server on loopback and running in a detached tmux session of its own.
//
// A small Perl script inside irssi appends one line per event to a file, and runs the commands the
// harness drops into a folder. An event line is a kind and tab-separated key=value fields, e.g.
//   closed<TAB>type=get<TAB>nick=bob<TAB>transferred=1025<TAB>size=1025<TAB>skipped=0<TAB>...<TAB>file=a.bin
// Kinds: registered, disconnected, request, created, connected, closed, rejecting, chat, action,
// chat-ctcp, ctcp, ctcp-reply, error, done (a command ran), script-error. Every line has a time=
// field (irssi's clock, seconds). Values escape backslash and control bytes as \xHH; Field()
// undoes that.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace quillon::testing {

struct IrssiPeerOptions {
    // Accept every offered file at once (irssi's dcc_autoget).
    bool autoGet = false;
    // How long to wait for irssi to start and register with the server.
    std::chrono::milliseconds startTimeout = std::chrono::seconds(20);
};

class IrssiPeer {
public:
    IrssiPeer(unsigned short serverPort, std::string nick, std::string downloadDir, IrssiPeerOptions options = {});
    ~IrssiPeer();
    IrssiPeer(const IrssiPeer&) = delete;
    IrssiPeer& operator=(const IrssiPeer&) = delete;

    // Empty when irssi runs and is registered with the server; otherwise why it is not.
    const std::string& Error() const { return error_; }
    const std::string& Nick() const { return nick_; }
    const std::string& Home() const { return home_; }
    // The first and last port irssi listens on for DCC.
    std::pair<unsigned short, unsigned short> DccPorts() const { return dccPorts_; }

    // Runs an irssi command line ("/dcc send quillon /tmp/x/file", "/msg =bob hi") in the server's
    // context (several when `line` holds newlines, in order); returns once irssi has run it, false
    // when it did not take it within the time.
    bool Command(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Waits until an event line that has not been seen before satisfies the predicate (or contains
    // every one of the tab-separated parts of `text`, in any order). Each line is matched once:
    // a second wait for the same text needs a second event.
    bool WaitForEvent(const std::function<bool(const std::string&)>& match, std::chrono::milliseconds timeout,
                      std::string* line = nullptr);
    bool WaitForEvent(const std::string& text, std::chrono::milliseconds timeout, std::string* line = nullptr);

    // Waits for irssi to end fetching `name` from `sender` with every byte of `size` in it, the event
    // in `closed`. For an irssi sender only: two irssi instances now and then both hold the whole file
    // and then wait for each other (the sender misses the last acknowledgement, the receiver waits for
    // the sender to close), so once the file has stood complete for a second this side closes it.
    bool WaitForFetchedFile(const std::string& sender, const std::string& name, std::uintmax_t size,
                            std::chrono::milliseconds timeout, std::string* closed);

    // Every event line so far, oldest first.
    std::vector<std::string> Events() const;
    // Events() joined with newlines, and the last screen of irssi's window: for failure messages.
    std::string Describe() const;
    std::string Screen() const;

    // Ends irssi and its tmux server (also done by the destructor).
    void Stop();

    // The value of `key` in an event line, unescaped; nothing when the line has no such field.
    static std::optional<std::string> Field(const std::string& line, const std::string& key);
    static std::string Kind(const std::string& line);
    // True when the line contains every tab-separated part of `text`.
    static bool Matches(const std::string& line, const std::string& text);

private:
    void Start(unsigned short serverPort, const IrssiPeerOptions& options);
    void WriteConfig(unsigned short serverPort, const std::string& script, const IrssiPeerOptions& options) const;
    void ReadNewEvents() const;
    bool RunTmux(const std::vector<std::string>& arguments, std::string* output = nullptr) const;

    std::string nick_;
    std::string downloadDir_;
    std::string home_;
    std::string error_;
    std::pair<unsigned short, unsigned short> dccPorts_{0, 0};
    pid_t tmuxPid_ = -1;
    pid_t irssiPid_ = -1;
    unsigned commandCount_ = 0;
    // Lines read from the event file, and how far waits have consumed them.
    mutable std::vector<std::string> events_;
    mutable std::string partial_;
    mutable off_t eventOffset_ = 0;
    mutable std::vector<bool> consumed_;
};

} // namespace quillon::testing
