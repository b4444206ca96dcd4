// The only file of the socket layer that includes the host's socket headers; it must not include
// Winsock.h, whose names the host's macros (AF_INET, SOL_SOCKET ...) would rewrite.
#include "platform/net/HostSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace win::host {

namespace {

::sockaddr_in ToHost(Endpoint endpoint)
{
    ::sockaddr_in address{};
    // No htons or htonl on the way through: the fields already have the order the host wants, and
    // on a little-endian machine a swap would turn port 80 into 20480.
    address.sin_family = AF_INET;
    address.sin_port = endpoint.port;
    address.sin_addr.s_addr = endpoint.address;
    return address;
}

Endpoint FromHost(const ::sockaddr_in& address)
{
    return Endpoint{address.sin_addr.s_addr, address.sin_port};
}

struct OptionRow {
    Option option;
    int level;
    int name;
};

// Each Option needs a row here, since Row has no way to report that one is missing. The level and
// name are the host's own numbers, which this layer keeps out of the Winsock code.
constexpr OptionRow optionTable[] = {
    {Option::ReuseAddress, SOL_SOCKET, SO_REUSEADDR},
    {Option::KeepAlive, SOL_SOCKET, SO_KEEPALIVE},
    {Option::Linger, SOL_SOCKET, SO_LINGER},
    {Option::SendBuffer, SOL_SOCKET, SO_SNDBUF},
    {Option::ReceiveBuffer, SOL_SOCKET, SO_RCVBUF},
    {Option::Error, SOL_SOCKET, SO_ERROR},
    {Option::Type, SOL_SOCKET, SO_TYPE},
    {Option::AcceptsConnections, SOL_SOCKET, SO_ACCEPTCONN},
    {Option::NoDelay, IPPROTO_TCP, TCP_NODELAY},
};

const OptionRow& Row(Option option)
{
    for (const OptionRow& row : optionTable) {
        if (row.option == option)
            return row;
    }
    // Reached only for a value without a row; the table covers each enumerator of Option.
    return optionTable[0];
}

} // namespace

int OpenStream()
{
    // Both flags are set as the socket is made, so a program started by another thread can't
    // inherit the descriptor in between. Non-blocking mode leaves waiting to SocketObject::Wait,
    // which closesocket can end.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

int Connect(int fd, Endpoint peer)
{
    ::sockaddr_in address = ToHost(peer);
    return ::connect(fd, reinterpret_cast<const ::sockaddr*>(&address), sizeof address);
}

int TakePendingError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so the reason for a failed connect can be fetched only
    // once. If getsockopt itself fails, its errno is returned the same way and the caller has a
    // single number to translate.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int Bind(int fd, Endpoint local)
{
    ::sockaddr_in address = ToHost(local);
    return ::bind(fd, reinterpret_cast<const ::sockaddr*>(&address), sizeof address);
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog); }

int Accept(int fd, Endpoint* peer)
{
    ::sockaddr_in address{};
    socklen_t length = sizeof address;
    // The flags are given again because an accepted descriptor doesn't inherit them from the
    // listening one.
    int accepted = ::accept4(fd, reinterpret_cast<::sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // A null peer is allowed, and on failure the caller's Endpoint keeps its old value.
    if (accepted >= 0 && peer)
        *peer = FromHost(address);
    return accepted;
}

ssize_t Receive(int fd, char* buffer, std::size_t length, bool peek)
{
    return ::recv(fd, buffer, length, MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
}

ssize_t Send(int fd, const char* buffer, std::size_t length)
{
    // Without MSG_NOSIGNAL, writing to a connection that is gone would raise SIGPIPE, which by
    // default ends the process. With it the call fails with EPIPE, which win::send examines.
    return ::send(fd, buffer, length, MSG_DONTWAIT | MSG_NOSIGNAL);
}

int Shutdown(int fd, bool receive, bool send)
{
    // With both arguments false this would still shut down sending, so callers must ask for at
    // least one direction.
    return ::shutdown(fd, receive && send ? SHUT_RDWR : receive ? SHUT_RD : SHUT_WR);
}

int LocalEndpoint(int fd, Endpoint* local)
{
    ::sockaddr_in address{};
    socklen_t length = sizeof address;
    // For a socket that was never bound this succeeds with address 0 and port 0; win::listen and
    // win::getsockname recognise an unbound socket by that.
    if (::getsockname(fd, reinterpret_cast<::sockaddr*>(&address), &length) != 0)
        return -1;
    *local = FromHost(address);
    return 0;
}

int PeerEndpoint(int fd, Endpoint* peer)
{
    ::sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<::sockaddr*>(&address), &length) != 0)
        return -1;
    *peer = FromHost(address);
    return 0;
}

int SetOption(int fd, Option option, int value, int seconds)
{
    const OptionRow& row = Row(option);
    // Linger is the one option the host takes as a struct, an on/off value and a time; the others
    // are a plain int.
    if (option == Option::Linger) {
        ::linger setting{value, seconds};
        return ::setsockopt(fd, row.level, row.name, &setting, sizeof setting);
    }
    return ::setsockopt(fd, row.level, row.name, &value, sizeof value);
}

int GetOption(int fd, Option option, int* value, int* seconds)
{
    const OptionRow& row = Row(option);
    if (option == Option::Linger) {
        ::linger setting{};
        socklen_t length = sizeof setting;
        if (::getsockopt(fd, row.level, row.name, &setting, &length) != 0)
            return -1;
        *value = setting.l_onoff;
        *seconds = setting.l_linger;
        return 0;
    }
    // Only the linger branch writes seconds; here it keeps the value the caller gave it.
    socklen_t length = sizeof *value;
    return ::getsockopt(fd, row.level, row.name, value, &length);
}

ResolveStatus ResolveHost(const char* name, HostAddresses& result)
{
    ::addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list each address once per type, and the result would
    // hold duplicates.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    ::addrinfo* list = nullptr;
    int status = ::getaddrinfo(name, nullptr, &hints, &list);
    switch (status) {
    case 0:
        break;
    case EAI_NONAME:
        return ResolveStatus::NotFound;
    case EAI_AGAIN:
        return ResolveStatus::TryAgain;
    // The name exists but has no IPv4 address, which callers see as a different error from an
    // unknown name.
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return ResolveStatus::NoData;
    case EAI_MEMORY:
        return ResolveStatus::NoMemory;
    case EAI_SYSTEM:
        return ResolveStatus::SystemError;
    default:
        return ResolveStatus::NoRecovery;
    }
    // The canonical name hangs on the first entry only. It is copied because the text belongs to
    // the list, which is freed below.
    result.name = list->ai_canonname ? list->ai_canonname : name;
    result.addresses.clear();
    for (::addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(::sockaddr_in))
            result.addresses.push_back(reinterpret_cast<const ::sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    // Found therefore means that there is at least one address.
    return result.addresses.empty() ? ResolveStatus::NoData : ResolveStatus::Found;
}

} // namespace win::host
