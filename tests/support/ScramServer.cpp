/*
 * Plays the server's half of an IRC login on the loopback address so a client's SASL code can be
 * tested end to end. The constructor opens the listener and starts a thread; Run accepts a
 * connection and hands it to Serve, which cuts the bytes into lines, records each one and passes
 * it to the Client struct. Client is a state machine: its login value says which AUTHENTICATE
 * message is due next, and the texts kept from the first SCRAM exchange are needed to check the
 * second. The mutex guards the received lines and the login count, which tests read from their own
 * threads. One byte in the stop pipe ends both polling loops.
 */
#include "tests/support/ScramServer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace quillon::testing {

namespace {

// Longest piece of base64 text in one AUTHENTICATE line. A piece of exactly this length says that
// more follows, so sender and receiver both have to test for it.
constexpr std::size_t Piece = 400;

std::string Encode(const std::string& bytes)
{
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. 16 bytes give 4 * 6 + 1 = 25, and the resize below cuts that to 24.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Gives nothing when the length is no multiple of four or OpenSSL rejects the text. Empty text is
// valid and gives an empty string, which the last step of a SCRAM login relies on.
std::optional<std::string> Decode(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string bytes(text.size() / 4 * 3 + 1, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t size = static_cast<std::size_t>(length);
    // "YWI=" comes back as 3 bytes, one of them padding, so 2 are kept.
    if (text.ends_with("=="))
        size -= 2;
    else if (text.ends_with("="))
        size -= 1;
    bytes.resize(size);
    return bytes;
}

std::string Random(std::size_t count)
{
    std::string bytes(count, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count));
    return bytes;
}

// HMAC-SHA-256 as raw bytes, not hex: 32 of them, though the buffer has room for the longest
// digest OpenSSL knows.
std::string Hmac(const std::string& key, const std::string& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string Hash(const std::string& data)
{
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// PBKDF2 with HMAC-SHA-256. The client reaches the same 32 bytes only with the same password and
// the salt and iteration count that OnClientFirst sent it.
std::string SaltedPassword(const std::string& password, const std::string& salt, std::uint32_t iterations)
{
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                      static_cast<int>(iterations), EVP_sha256(), sizeof out, out);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// Works on its own copy of `a`, whose length the result keeps; bytes past the end of `b` stay
// unchanged. OnClientFinal makes sure that both sides have 32 bytes.
std::string Xor(std::string a, const std::string& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] = static_cast<char>(a[i] ^ b[i]);
    return a;
}

// "=2C" and "=3D" back to "," and "="; nothing for any other "=".
std::optional<std::string> Unescape(const std::string& name)
{
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '=') {
            plain += name[i];
        } else if (name.compare(i, 3, "=2C") == 0) {
            // In "a=2Cb" the escape starts at index 1: adding 2 here and 1 in the loop header goes
            // on at index 4, the "b". Only upper-case hex digits match, so "=2c" is refused.
            plain += ',';
            i += 2;
        } else if (name.compare(i, 3, "=3D") == 0) {
            plain += '=';
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return plain;
}

struct Message {
    std::string command;
    std::vector<std::string> params;
};

// Splits a line into command and parameters, dropping a leading ":prefix". "USER a 0 * :Real Name"
// gives USER with "a", "0", "*" and "Real Name". A line holding only a prefix, or nothing, gives
// an empty command, which OnLine ignores.
Message Parse(const std::string& line)
{
    Message message;
    std::size_t pos = 0;
    if (line.starts_with(":"))
        pos = line.find(' ') == std::string::npos ? line.size() : line.find(' ') + 1;
    while (pos < line.size()) {
        if (line[pos] == ' ') {
            ++pos;
            continue;
        }
        // A colon opens the trailing parameter only once there is a command. It takes the rest of
        // the line, spaces included, and may be empty.
        if (line[pos] == ':' && !message.command.empty()) {
            message.params.push_back(line.substr(pos + 1));
            break;
        }
        std::size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        std::string word = line.substr(pos, end - pos);
        if (message.command.empty())
            message.command = word;
        else
            message.params.push_back(word);
        pos = end;
    }
    // OnLine compares with upper-case names, so "nick" works like "NICK". The cast to unsigned
    // char matters because toupper is undefined for negative values.
    for (char& c : message.command)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return message;
}

// Empty items are dropped: "a,,b" gives two items, and an empty list gives none. Setting the
// position one past the end of the last item is what ends the loop.
std::vector<std::string> Split(const std::string& list, char separator)
{
    std::vector<std::string> items;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t end = list.find(separator, pos);
        if (end == std::string::npos)
            end = list.size();
        if (end > pos)
            items.push_back(list.substr(pos, end - pos));
        pos = end + 1;
    }
    return items;
}

bool Contains(const std::vector<std::string>& items, const std::string& item)
{
    for (const std::string& each : items) {
        if (each == item)
            return true;
    }
    return false;
}

} // namespace

// One client's connection: its registration and its login.
struct ScramServer::Client {
    // Says which message is due next. None waits for a mechanism name, Scram for the client's
    // first message, ScramFinal for its proof, ScramVerified for its empty answer to the server's
    // signature, and Plain for the single PLAIN message. Done refuses another login.
    enum class Login { None, Scram, ScramFinal, ScramVerified, Plain, Done };

    Client(ScramServer& owner, int socket) : server(owner), fd(socket), options(owner.options_) {}

    ScramServer& server;
    int fd;
    const ScramServerOptions& options;
    // "*" means that no nick has been given: replies are addressed to it, and TryRegister waits
    // while it stands.
    std::string nick = "*";
    bool user = false;
    // Set by CAP LS, and from then on the welcome is held back until CAP END. A client that never
    // asks for capabilities registers with NICK and USER alone.
    bool negotiating = false;
    bool capEnded = false;
    bool registered = false;
    bool open = true;
    Login login = Login::None;
    // Base64 text gathered over several AUTHENTICATE lines until a piece shorter or longer than
    // Piece completes it.
    std::string pieces;
    // This and the next field are kept byte for byte as they were exchanged, because the proof is
    // computed over them; any reformatting would make a correct password fail.
    std::string clientFirstBare;
    std::string serverFirst;
    // The client's nonce followed by the server's part; the final message has to repeat the whole
    // of it.
    std::string nonce;
    // The name the client's first SCRAM message gave, unescaped.
    std::string account;

    // Loops because the socket may take only part of the bytes. MSG_NOSIGNAL turns a vanished
    // client into an error instead of a SIGPIPE that would end the test program, and the cleared
    // flag then ends the loop in Serve.
    void Send(const std::string& line)
    {
        const std::string bytes = line + "\r\n";
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (put <= 0) {
                open = false;
                return;
            }
            done += static_cast<std::size_t>(put);
        }
    }
    void Numeric(const std::string& number, const std::string& rest) { Send(":" + options.name + " " + number + " " + nick + " " + rest); }
    void Authenticate(const std::string& message)
    {
        const std::string text = Encode(message);
        for (std::size_t pos = 0; pos < text.size(); pos += Piece)
            Send("AUTHENTICATE " + text.substr(pos, Piece));
        // Text that fills its last piece needs a "+" to mark the end. 400 characters go out as one
        // piece and "+", while 900 go out as 400, 400 and 100 with no "+".
        if (text.size() % Piece == 0)
            Send("AUTHENTICATE +");
    }
    // Going back to None lets the client name a mechanism again on the same connection.
    void Fail()
    {
        login = Login::None;
        pieces.clear();
        Numeric("904", ":SASL authentication failed");
    }
    void Succeed()
    {
        login = Login::Done;
        Numeric("900", nick + "!user@127.0.0.1 " + options.account + " :You are now logged in as " + options.account);
        Numeric("903", ":SASL authentication successful");
        // Locked only after the replies, so the mutex is not held during socket writes and the
        // count rises only after 903 has been passed to Send.
        std::lock_guard lock(server.mutex_);
        ++server.logins_;
        server.changed_.notify_all();
    }
    // Called after NICK, USER and CAP END, since they may arrive in different orders; whichever
    // completes the conditions triggers the welcome. The registered flag keeps it from being sent
    // twice.
    void TryRegister()
    {
        if (registered || nick == "*" || !user || (negotiating && !capEnded))
            return;
        registered = true;
        Numeric("001", ":Welcome to the SCRAM test server " + nick);
        Numeric("422", ":MOTD File is missing");
    }

    // Commands not listed here get no reply, and neither does a JOIN before registration. A
    // missing parameter reads as an empty string.
    void OnLine(const std::string& line)
    {
        const Message message = Parse(line);
        const auto param = [&](std::size_t i) { return i < message.params.size() ? message.params[i] : std::string(); };
        if (message.command == "CAP") {
            OnCap(param(0), param(1));
        } else if (message.command == "NICK") {
            nick = param(0).empty() ? "*" : param(0);
            TryRegister();
        } else if (message.command == "USER") {
            user = true;
            TryRegister();
        } else if (message.command == "AUTHENTICATE") {
            OnAuthenticate(param(0));
        } else if (message.command == "PING") {
            Send(":" + options.name + " PONG " + options.name + " :" + param(0));
        } else if (message.command == "QUIT") {
            Send("ERROR :Closing link (" + nick + ")");
            open = false;
        } else if (registered && message.command == "JOIN") {
            Send(":" + nick + "!user@127.0.0.1 JOIN " + param(0));
        }
    }

    void OnCap(const std::string& subcommand, const std::string& list)
    {
        if (subcommand == "LS") {
            negotiating = true;
            Send(":" + options.name + " CAP " + nick + " LS :sasl" +
                 (options.mechanisms.empty() ? "" : "=" + options.mechanisms));
        } else if (subcommand == "REQ") {
            // Only sasl is offered: a request for anything else is refused whole, as servers do.
            const std::vector<std::string> names = Split(list, ' ');
            // An empty request is refused too, and one foreign name is enough to refuse the list.
            bool known = !names.empty();
            for (const std::string& name : names)
                known = known && name == "sasl";
            Send(":" + options.name + " CAP " + nick + (known ? " ACK :" : " NAK :") + list);
        } else if (subcommand == "END") {
            capEnded = true;
            TryRegister();
        }
    }

    // The first piece names the mechanism, later ones are joined and decoded, and the complete
    // message goes to the step that the login state calls for. "*" is tested first, so a client
    // can abort in the middle of a message.
    void OnAuthenticate(const std::string& piece)
    {
        if (piece == "*") {
            login = Login::None;
            pieces.clear();
            Numeric("906", ":SASL authentication aborted");
            return;
        }
        if (login == Login::None || login == Login::Done) {
            const std::vector<std::string> offered = Split(options.mechanisms, ',');
            // With no list advertised, both mechanisms are accepted.
            const bool listed = options.mechanisms.empty() || Contains(offered, piece);
            if (login == Login::Done) {
                Numeric("907", ":You have already authenticated using SASL");
            } else if (listed && piece == "SCRAM-SHA-256") {
                login = Login::Scram;
                Send("AUTHENTICATE +");
            } else if (listed && piece == "PLAIN") {
                login = Login::Plain;
                Send("AUTHENTICATE +");
            } else {
                // 908 tells the client what it could use instead; the 904 from Fail still follows,
                // so the attempt ends like other failures.
                Numeric("908", (options.mechanisms.empty() ? "SCRAM-SHA-256" : options.mechanisms) +
                                   " :are available SASL mechanisms");
                Fail();
            }
            return;
        }
        // "+" stands for an empty piece. It adds nothing, but being shorter than Piece it
        // completes the message.
        if (piece != "+")
            pieces += piece;
        if (piece.size() == Piece)
            return;
        const std::optional<std::string> message = Decode(pieces);
        // Cleared before the message is handled, so the next one starts from nothing whatever the
        // outcome.
        pieces.clear();
        if (!message) {
            Fail();
            return;
        }
        switch (login) {
        case Login::Scram:
            OnClientFirst(*message);
            break;
        case Login::ScramFinal:
            OnClientFinal(*message);
            break;
        // The client's empty answer shows that it accepted the server's signature. Only then does
        // the login count, so a client that turns down a wrong signature does not raise Logins().
        case Login::ScramVerified:
            if (message->empty())
                Succeed();
            else
                Fail();
            break;
        case Login::Plain: {
            // Cuts at NUL bytes into the identity to act as, the account and the password. An
            // empty identity, then "alice" and "secret", each after a NUL, gives three parts; the
            // identity may be empty or equal to the account.
            const std::vector<std::string> parts = [&] {
                std::vector<std::string> items;
                std::size_t pos = 0;
                for (std::size_t nul; (nul = message->find('\0', pos)) != std::string::npos; pos = nul + 1)
                    items.push_back(message->substr(pos, nul - pos));
                items.push_back(message->substr(pos));
                return items;
            }();
            if (parts.size() == 3 && (parts[0].empty() || parts[0] == options.account) && parts[1] == options.account &&
                parts[2] == options.password)
                Succeed();
            else
                Fail();
            break;
        }
        default:
            Fail();
        }
    }

    void OnClientFirst(const std::string& message)
    {
        // Accepts only a client that uses no channel binding and asks for no separate identity.
        // The three characters are cut off because the proof covers just what follows them.
        if (!message.starts_with("n,,")) {
            Fail();
            return;
        }
        clientFirstBare = message.substr(3);
        const std::vector<std::string> parts = Split(clientFirstBare, ',');
        // Name and nonce have to come first, in this order. A size under 3 means "r=" with nothing
        // after it.
        if (parts.size() < 2 || !parts[0].starts_with("n=") || !parts[1].starts_with("r=") || parts[1].size() < 3) {
            Fail();
            return;
        }
        const std::optional<std::string> name = Unescape(parts[0].substr(2));
        if (!name) {
            Fail();
            return;
        }
        // Not compared with the expected account yet: an unknown name gets a normal challenge and
        // is refused in OnClientFinal.
        account = *name;
        // 18 is a multiple of 3, so the random part becomes 24 base64 characters without padding,
        // none of them a comma that would split the field.
        nonce = parts[1].substr(2) + Encode(Random(18));
        serverFirst = "r=" + nonce + ",s=" + Encode(server.salt_) + ",i=" + std::to_string(options.iterations);
        login = Login::ScramFinal;
        Authenticate(serverFirst);
    }

    void OnClientFinal(const std::string& message)
    {
        // The proof is the last field. Everything before it belongs to the text that the proof
        // covers.
        const std::size_t proofAt = message.rfind(",p=");
        if (proofAt == std::string::npos) {
            Fail();
            return;
        }
        const std::string withoutProof = message.substr(0, proofAt);
        const std::optional<std::string> proof = Decode(message.substr(proofAt + 3));
        // The rest has to match exactly, with the full nonce, so an answer to an earlier challenge
        // fails. The proof must be as long as a SHA-256 digest, or Xor would leave bytes
        // untouched.
        if (withoutProof != "c=biws,r=" + nonce || !proof || proof->size() != 32 ||
            account != options.account) {
            Fail();
            return;
        }
        const std::string salted = SaltedPassword(options.password, server.salt_, options.iterations);
        const std::string clientKey = Hmac(salted, "Client Key");
        const std::string storedKey = Hash(clientKey);
        const std::string authMessage = clientFirstBare + "," + serverFirst + "," + withoutProof;
        // The client sends its key XORed with an HMAC of the conversation. XOR with the same HMAC
        // gives the key back, and its hash equals storedKey only if the client derived it from the
        // same password.
        const std::string recoveredKey = Xor(*proof, Hmac(storedKey, authMessage));
        if (Hash(recoveredKey) != storedKey) {
            Fail();
            return;
        }
        std::string signature = Hmac(Hmac(salted, "Server Key"), authMessage);
        // XOR with a non-zero value is sure to change the byte, while the length stays at 32, so
        // only a client that really compares signatures notices.
        if (options.wrongServerSignature)
            signature[0] = static_cast<char>(signature[0] ^ 0x5A);
        login = Login::ScramVerified;
        Authenticate("v=" + Encode(signature));
    }
};

// The salt is drawn once per server, so clients of one server share it. On failure error_ is set
// and no thread starts.
ScramServer::ScramServer(ScramServerOptions options) : options_(std::move(options)), salt_(Random(16))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is zero, so the system picks a free one and getsockname writes it
    // back into the same struct. The chain stops at the first failing call, which leaves errno
    // describing that call.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stop_, O_CLOEXEC) != 0) {
        error_ = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        return;
    }
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses the listener, the pipe and the salt at once.
    thread_ = std::thread([this] { Run(); });
}

ScramServer::~ScramServer()
{
    if (thread_.joinable()) {
        // Nobody reads this byte, so the pipe stays readable: it ends a running Serve and then Run
        // as well.
        const char byte = 0;
        (void)!::write(stop_[1], &byte, 1);
        thread_.join();
    }
    // Closed only after the join, as the thread polls these descriptors. Those that were never
    // opened are still -1.
    for (int fd : {listener_, stop_[0], stop_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void ScramServer::Run()
{
    while (true) {
        pollfd waits[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0)
            continue;
        // Looked at before accepting, so a waiting client cannot delay the shutdown.
        if (waits[1].revents)
            return;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Serve(fd);
        ::close(fd);
    }
}

void ScramServer::Serve(int fd)
{
    Client client(*this, fd);
    // Holds an unfinished line between reads, since one recv may bring half a line or several.
    std::string buffer;
    while (client.open) {
        pollfd waits[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0)
            continue;
        if (waits[1].revents)
            return;
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return;
        buffer.append(chunk, static_cast<std::size_t>(got));
        // Checks the flag for each line, so lines that arrived together with a QUIT are neither
        // recorded nor answered after it.
        for (std::size_t end; client.open && (end = buffer.find('\n')) != std::string::npos;) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Recorded before it is handled: once a client sees a reply, the line that caused it
            // is already in Received().
            Record(line);
            client.OnLine(line);
        }
    }
}

void ScramServer::Record(const std::string& line)
{
    std::lock_guard lock(mutex_);
    received_.push_back(line);
    changed_.notify_all();
}

std::vector<std::string> ScramServer::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

// Searches from the first line received, so a line that came before the call satisfies it at once.
// The wait releases the mutex, which lets Record add lines meanwhile.
bool ScramServer::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        for (const std::string& line : received_) {
            if (line.starts_with(prefix))
                return true;
        }
        return false;
    });
}

int ScramServer::Logins() const
{
    std::lock_guard lock(mutex_);
    return logins_;
}

} // namespace quillon::testing
