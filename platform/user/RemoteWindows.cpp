/*
 * Lets a process find top-level windows of the same user's other processes and act on them through
 * handles of its own. Listen starts one thread on a Unix socket named after the process id; it
 * reads a single text line per connection, and Answer turns it into local window calls. On the
 * asking side, Find queries the peers in turn and HandleFor records the match as a local handle.
 * Later calls go through AskAbout, which turns that handle back into process, window and token.
 * The handle map is shared under State's lock; the socket path and token are written once, before
 * the listener thread starts.
 */
#include "platform/user/RemoteWindows.h"

#include "platform/user/MessageQueue.h"
#include "platform/user/Messages.h"
#include "platform/user/WindowTable.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace win::user::remote {

namespace {

// Limits each single send or receive, not the whole exchange, so a peer that keeps trickling bytes
// can take longer in total.
constexpr int IoTimeoutSeconds = 2;
// Room for the largest copydata request, every byte escaped.
constexpr std::size_t MaxLineLength = 3 * MaxCopyDataBytes + 256;

// A window as its own process knows it. The token is the random number that process drew when it
// began listening, so a handle kept here stops matching once the process id has passed to another
// process.
struct PeerWindow {
    pid_t pid;
    std::uint64_t window;
    std::uint64_t token;
};

// Never destroyed: the listener thread runs until the process ends.
struct State {
    // Guards handles and nextSerial only. It is not held during socket traffic, since PeerOf hands
    // out a copy.
    std::mutex lock;
    std::map<std::uintptr_t, PeerWindow> handles;
    std::uint64_t nextSerial = 1;
    std::once_flag listening;
    std::string socketPath;
    std::uint64_t token = 0;
};

State& TheState()
{
    static State* state = new State;
    return *state;
}

// Returns an empty string on failure, which StartListening and Find take as a sign to do nothing.
// A relative XDG_RUNTIME_DIR is ignored in favour of the /tmp name, which carries the user id to
// keep users apart.
std::string MakeDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string directory = runtime && runtime[0] == '/' ? std::string(runtime) + "/quillon"
                                                         : "/tmp/quillon-" + std::to_string(getuid());
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Anyone may have made the directory first where it is shared (/tmp): use it only when it is
    // a real directory of ours that nobody else can enter.
    struct stat status {};
    // With lstat a symbolic link is judged as a link and fails the directory test, whatever it
    // points to.
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid())
        return {};
    if ((status.st_mode & 077) != 0 && chmod(directory.c_str(), 0700) != 0)
        return {};
    return directory;
}

std::string SocketPath(pid_t pid) { return Directory() + "/" + std::to_string(pid) + ".sock"; }

// Fails when the path and its terminating zero do not fit. On Linux sun_path has 108 bytes, so 107
// characters is the longest path accepted.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void SetTimeouts(int fd)
{
    timeval timeout{IoTimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

bool SendAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        // MSG_NOSIGNAL turns writing to a peer that has closed into an ordinary error; otherwise
        // SIGPIPE could end the process. A send may take only part of the text, hence the loop.
        ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Returns the text before the first newline and drops what follows it, as a connection carries one
// line each way. A timeout, a close before the newline or a line past the limit gives nothing,
// never a partial line.
std::optional<std::string> ReadLine(int fd)
{
    std::string line;
    char buffer[256];
    while (line.size() < MaxLineLength) {
        ssize_t received = recv(fd, buffer, sizeof buffer, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received <= 0)
            return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(received));
        if (auto end = line.find('\n'); end != std::string::npos) {
            line.resize(end);
            return line;
        }
    }
    return std::nullopt;
}

// The views point into the caller's line, which must outlive them. Two spaces in a row give an
// empty word between them, which Number and DecodeBytes both refuse; a trailing space adds none.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    while (!line.empty()) {
        auto end = line.find(' ');
        words.push_back(line.substr(0, end));
        if (end == std::string_view::npos)
            break;
        line.remove_prefix(end + 1);
    }
    return words;
}

// The whole word must be decimal digits: an empty word, a sign, trailing characters or a value
// beyond 64 bits gives nothing.
std::optional<std::uint64_t> Number(std::string_view word)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// Keeps spaces and newlines out of the line, as they separate words and requests. The leading "="
// tells an empty text ("=") from a null one ("-"); "a b" becomes "=a%20b".
std::string EncodeBytes(std::string_view bytes)
{
    std::string encoded = "=";
    for (unsigned char byte : bytes) {
        if (std::isalnum(byte)) {
            encoded += static_cast<char>(byte);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            encoded += escaped;
        }
    }
    return encoded;
}

std::string EncodeField(const char16_t* text) { return text ? EncodeBytes(Utf16ToUtf8(text)) : "-"; }

std::optional<std::string> DecodeBytes(std::string_view word)
{
    if (word.empty() || word[0] != '=')
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (word[i] != '%') {
            bytes += word[i];
            continue;
        }
        unsigned value = 0;
        // Both hex digits must be there and be valid. In "=%2" the escape starts at 1, and 1 + 2
        // reaches the size of 3, so the word is refused.
        if (i + 2 >= word.size() || std::from_chars(word.data() + i + 1, word.data() + i + 3, value, 16).ptr != word.data() + i + 3)
            return std::nullopt;
        bytes += static_cast<char>(value);
        i += 2;
    }
    return bytes;
}

// A search criterion that may be absent: any stands for a null pointer, which differs from an
// empty text. Pointer refers into this object, so the Field must live through the call it is
// passed to.
struct Field {
    bool any = true;
    std::u16string text;
    const char16_t* Pointer() const { return any ? nullptr : text.c_str(); }
};

std::optional<Field> DecodeField(std::string_view word)
{
    if (word == "-")
        return Field{};
    std::optional<std::string> utf8 = DecodeBytes(word);
    if (!utf8)
        return std::nullopt;
    return Field{false, Utf8ToUtf16(*utf8)};
}

// The answering side: requests name local top-level windows only.
HWND LocalTopLevel(std::string_view windowWord, std::string_view tokenWord)
{
    auto window = Number(windowWord);
    auto token = Number(tokenWord);
    // Refuses a request meant for an earlier process that had the same id, whose window values
    // could match windows here by chance.
    if (!window || !token || *token != TheState().token)
        return nullptr;
    auto hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*window));
    std::lock_guard guard(TableLock());
    WindowRecord* record = FindRecord(hwnd);
    // This holds only while the table is locked. The window may be destroyed before the caller
    // uses the handle, so the calls that follow still need their own failure paths.
    return record && !record->IsChild() && !record->destroying ? hwnd : nullptr;
}

// Sent like any message from another thread: the window's thread runs its procedure while this
// listener waits, and a window destroyed meanwhile answers 0.
std::string AnswerCopyData(const std::vector<std::string_view>& words)
{
    HWND hwnd = LocalTopLevel(words[1], words[2]);
    auto tag = Number(words[3]);
    std::optional<std::string> bytes = DecodeBytes(words[4]);
    // The size is checked again because the line limit allows for escapes: unescaped bytes could
    // fit into a line and still exceed the maximum.
    if (!hwnd || !tag || !bytes || bytes->size() > MaxCopyDataBytes)
        return "no";
    // Points into bytes, which stays alive until SendMessage returns.
    COPYDATASTRUCT data{static_cast<UINT_PTR>(*tag), static_cast<DWORD>(bytes->size()), bytes->data()};
    LRESULT result = SendMessage(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return "ok " + std::to_string(static_cast<long long>(result));
}

// Builds the reply to one request; the word count is checked before any word is indexed. An
// unknown verb, a malformed field and a missing window all get "no", so the asker cannot tell them
// apart.
std::string Answer(std::string_view line)
{
    auto words = Words(line);
    if (words.size() == 3 && words[0] == "find") {
        auto className = DecodeField(words[1]);
        auto windowName = DecodeField(words[2]);
        if (!className || !windowName)
            return "no";
        HWND found = FindLocalTopLevel(className->Pointer(), windowName->Pointer());
        if (!found)
            return "no";
        // The token travels with the window value, since the asker must send both back in later
        // requests.
        return "yes " + std::to_string(reinterpret_cast<std::uintptr_t>(found)) + " " + std::to_string(TheState().token);
    }
    if (words.size() == 3 && words[0] == "alive")
        return LocalTopLevel(words[1], words[2]) ? "yes" : "no";
    if (words.size() == 4 && words[0] == "show") {
        HWND hwnd = LocalTopLevel(words[1], words[2]);
        auto command = Number(words[3]);
        bool wasVisible = false;
        // Number takes no sign, so a negative command is refused here along with those above
        // SW_SHOWDEFAULT.
        if (!hwnd || !command || *command > SW_SHOWDEFAULT ||
            !PostRequest(hwnd, Request::Show, static_cast<int>(*command), &wasVisible))
            return "no";
        return wasVisible ? "ok 1" : "ok 0";
    }
    if (words.size() == 3 && words[0] == "foreground") {
        HWND hwnd = LocalTopLevel(words[1], words[2]);
        return hwnd && PostRequest(hwnd, Request::Foreground, 0, nullptr) ? "ok" : "no";
    }
    if (words.size() == 5 && words[0] == "copydata")
        return AnswerCopyData(words);
    return "no";
}

// Handles one connection at a time: while a window procedure works on a copydata request, other
// peers wait in the backlog. An accept error not listed below ends the thread, and with it all
// answering.
void Serve(int listener)
{
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors for now; try again shortly instead of spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            return;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        // A peer running as another user is closed without a reply, which Ask reports as
        // Unreachable.
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid()) {
            SetTimeouts(fd);
            if (auto request = ReadLine(fd))
                SendAll(fd, Answer(*request) + "\n");
        }
        close(fd);
    }
}

void RemoveSocket() { unlink(TheState().socketPath.c_str()); }

// Any failure just leaves this process without a socket, so others cannot find its windows; it can
// still look for theirs. Both names are checked for length first, as the final one is a character
// longer than the temporary one.
void StartListening()
{
    const std::string& directory = Directory();
    if (directory.empty())
        return;
    pid_t pid = getpid();
    std::string path = SocketPath(pid);
    std::string fresh = directory + "/" + std::to_string(pid) + ".new";
    sockaddr_un address{};
    sockaddr_un finalAddress{};
    if (!FillAddress(fresh, address) || !FillAddress(path, finalAddress))
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A file left by an earlier process with the same id would make bind fail.
    unlink(fresh.c_str());
    // Listening before it takes its real name: a peer that finds the name and is refused knows
    // the process behind it is gone.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
        rename(fresh.c_str(), path.c_str()) != 0) {
        close(fd);
        unlink(fresh.c_str());
        return;
    }
    State& state = TheState();
    // The name is already visible, but connections wait in the backlog until Serve runs. Path and
    // token are therefore set before any request is answered, and the path before RemoveSocket is
    // registered.
    state.socketPath = path;
    std::random_device random;
    state.token = (static_cast<std::uint64_t>(random()) << 32) ^ random();
    std::atexit(RemoveSocket);
    std::thread(Serve, fd).detach();
}

// Gone means nothing listens behind the name, so Find may delete the socket file. Unreachable
// covers failures that do not prove this, such as a timeout, and leaves the file alone.
enum class Reached { Answered, Gone, Unreachable };

Reached Ask(pid_t pid, const std::string& request, std::string& answer)
{
    sockaddr_un address{};
    if (!FillAddress(SocketPath(pid), address))
        return Reached::Unreachable;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Reached::Unreachable;
    SetTimeouts(fd);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved at once, because close may change errno.
        int error = errno;
        close(fd);
        return error == ECONNREFUSED || error == ENOENT ? Reached::Gone : Reached::Unreachable;
    }
    std::optional<std::string> line;
    if (SendAll(fd, request + "\n"))
        line = ReadLine(fd);
    close(fd);
    if (!line)
        return Reached::Unreachable;
    answer = *line;
    return Reached::Answered;
}

std::optional<PeerWindow> PeerOf(HWND hwnd)
{
    State& state = TheState();
    std::lock_guard guard(state.lock);
    auto found = state.handles.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (found == state.handles.end())
        return std::nullopt;
    return found->second;
}

// The same peer window always gets the same handle here, and no other window ever gets it.
HWND HandleFor(const PeerWindow& peer)
{
    State& state = TheState();
    std::lock_guard guard(state.lock);
    // Entries are never erased, so a handle keeps its meaning even after its window is gone, and
    // the search grows with the number of windows found.
    for (const auto& [value, known] : state.handles) {
        if (known.pid == peer.pid && known.window == peer.window && known.token == peer.token)
            return reinterpret_cast<HWND>(value);
    }
    // The serial starts at 1 and is shifted by two bits, so the first handle is RemoteHandleBit |
    // 4 and the second RemoteHandleBit | 8.
    std::uintptr_t value = RemoteHandleBit | static_cast<std::uintptr_t>(state.nextSerial++ << 2);
    state.handles.emplace(value, peer);
    return reinterpret_cast<HWND>(value);
}

// Sends "verb window token", plus extra if given, such as "show 123 456 5". An unknown handle and
// a peer that does not answer both give nothing; a refusal comes back as the text "no".
std::optional<std::string> AskAbout(HWND hwnd, std::string_view verb, std::string_view extra = {})
{
    auto peer = PeerOf(hwnd);
    if (!peer)
        return std::nullopt;
    std::string request(verb);
    request.append(" ").append(std::to_string(peer->window)).append(" ").append(std::to_string(peer->token));
    if (!extra.empty())
        request.append(" ").append(extra);
    std::string answer;
    if (Ask(peer->pid, request, answer) != Reached::Answered)
        return std::nullopt;
    return answer;
}

// Takes the ids from file names, so "4321.sock" gives 4321, while ".new" files still being set up
// are passed over. The list is complete before Find starts deleting stale files.
std::vector<pid_t> PeerProcesses()
{
    std::vector<pid_t> peers;
    DIR* directory = opendir(Directory().c_str());
    if (!directory)
        return peers;
    while (dirent* entry = readdir(directory)) {
        std::string_view name = entry->d_name;
        if (!name.ends_with(".sock"))
            continue;
        auto pid = Number(name.substr(0, name.size() - 5));
        // Zero must not get through: kill with process id 0 addresses the caller's own group and
        // would seem to find a live process.
        if (pid && *pid > 0 && static_cast<pid_t>(*pid) != getpid())
            peers.push_back(static_cast<pid_t>(*pid));
    }
    closedir(directory);
    return peers;
}

} // namespace

// Made and checked on the first call and kept from then on. A failure is kept too, as an empty
// string, and not tried again.
const std::string& Directory()
{
    static const std::string directory = MakeDirectory();
    return directory;
}

// Later calls do nothing, even if the first one gave up before a socket was in place.
void Listen() { std::call_once(TheState().listening, StartListening); }

// The first peer to answer "yes" wins, in the order the directory lists them, which is not
// defined. Sockets of ended processes are removed on the way, since a process that was killed does
// not run its exit handler.
HWND Find(const char16_t* className, const char16_t* windowName)
{
    // Class atoms mean something inside one process only.
    if ((className && IS_INTRESOURCE(className)) || (windowName && IS_INTRESOURCE(windowName)) || Directory().empty())
        return nullptr;
    std::string request = "find " + EncodeField(className) + " " + EncodeField(windowName);
    for (pid_t pid : PeerProcesses()) {
        std::string path = SocketPath(pid);
        // Signal 0 only tests whether the process exists. Other errors, such as lacking
        // permission, do not show that it has ended, so the file stays.
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            unlink(path.c_str());
            continue;
        }
        std::string answer;
        Reached reached = Ask(pid, request, answer);
        if (reached == Reached::Gone) {
            unlink(path.c_str());
            continue;
        }
        auto words = Words(answer);
        if (reached != Reached::Answered || words.size() != 3 || words[0] != "yes")
            continue;
        auto window = Number(words[1]);
        auto token = Number(words[2]);
        if (window && token)
            return HandleFor(PeerWindow{pid, *window, *token});
    }
    return nullptr;
}

BOOL IsAlive(HWND hwnd) { return AskAbout(hwnd, "alive") == "yes" ? TRUE : FALSE; }

// Returns whether the window was visible before, so FALSE alone is not a failure: "ok 0" also
// gives FALSE, but without setting the last error.
BOOL Show(HWND hwnd, int command)
{
    auto answer = AskAbout(hwnd, "show", std::to_string(command));
    if (!answer || !answer->starts_with("ok")) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return *answer == "ok 1" ? TRUE : FALSE;
}

// A procedure that returns 0 and a failed request both give 0; only the failure sets the last
// error. The data is copied into the request as text, so the caller's buffer is not needed after
// the return.
LRESULT CopyData(HWND hwnd, const COPYDATASTRUCT& data)
{
    if (data.cbData > MaxCopyDataBytes || (data.cbData > 0 && !data.lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string_view bytes(static_cast<const char*>(data.lpData), data.lpData ? data.cbData : 0);
    std::string answer = AskAbout(hwnd, "copydata", std::to_string(data.dwData) + " " + EncodeBytes(bytes)).value_or("");
    auto words = Words(answer);
    long long result = 0;
    // The whole second word must parse, and a minus sign is allowed: "ok -1" gives -1, while "no"
    // or an empty answer counts as failure.
    bool answered = words.size() == 2 && words[0] == "ok" &&
                    std::from_chars(words[1].data(), words[1].data() + words[1].size(), result).ptr ==
                        words[1].data() + words[1].size();
    if (!answered) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<LRESULT>(result);
}

BOOL Foreground(HWND hwnd)
{
    if (AskAbout(hwnd, "foreground") == "ok")
        return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

} // namespace win::user::remote
