// A loopback IRC server stand-in for load measurements: listens on 127.0.0.1, accepts one client,
// sends it a number of typical channel lines as fast as the socket takes them, then closes.
//   line_server <port> <lines>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const TypicalLines[] = {
    ":alice!alice@host-1.example.net PRIVMSG #quillon :has anyone tried the new build on the handheld yet?\r\n",
    ":bob!~bob@192.0.2.15 PRIVMSG #quillon :yes, works fine here\r\n",
    ":carol!carol@users.example.org JOIN :#quillon\r\n",
    ":dave!d@host.example.com PART #quillon :see you\r\n",
    ":alice!alice@host-1.example.net MODE #quillon +v carol\r\n",
    ":frank!f@h NOTICE #quillon :the meeting starts in ten minutes\r\n",
    (":gina!g@h PRIVMSG #quillon :\x01" "ACTION waves\x01\r\n"),
    ":hank!h@h PRIVMSG #quillon :short\r\n",
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: line_server <port> <lines>\n");
        return 2;
    }
    int port = std::atoi(argv[1]);
    long lines = std::atol(argv[2]);

    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 1) != 0) {
        std::perror("line_server: listen");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    int client = ::accept(listener, nullptr, nullptr);
    ::close(listener);

    std::string batch;
    constexpr std::size_t count = sizeof TypicalLines / sizeof TypicalLines[0];
    for (long i = 0; i < lines; ++i) {
        batch += TypicalLines[i % count];
        if (batch.size() > 64 * 1024 || i + 1 == lines) {
            if (::send(client, batch.data(), batch.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(batch.size())) {
                std::perror("line_server: send");
                return 1;
            }
            batch.clear();
        }
    }
    ::shutdown(client, SHUT_WR);
    // Wait for the client to close, so that every byte is read before the connection goes.
    char sink[256];
    while (::recv(client, sink, sizeof sink, 0) > 0) {
    }
    ::close(client);
    return 0;
}
