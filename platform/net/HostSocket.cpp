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

// A host address of either family, with its length.
struct HostAddress {
    ::sockaddr_storage storage{};
    // Starts as the full capacity, because accept4, getsockname and getpeername read it as the
    // room available and overwrite it with the size they used. ToHost sets the exact size of the
    // family instead.
    socklen_t length = sizeof storage;

    ::sockaddr* Get() { return reinterpret_cast<::sockaddr*>(&storage); }
};

// Builds the address for connect and bind. The storage starts zeroed, so fields not set here stay
// zero, and numbers are copied without swapping because Endpoint already holds them in the order
// the host expects.
HostAddress ToHost(const Endpoint& endpoint)
{
    HostAddress host;
    if (endpoint.family == Family::V6) {
        auto* address = reinterpret_cast<::sockaddr_in6*>(&host.storage);
        address->sin6_family = AF_INET6;
        address->sin6_port = endpoint.port;
        address->sin6_flowinfo = endpoint.flowInfo;
        std::memcpy(&address->sin6_addr, endpoint.address6, sizeof endpoint.address6);
        address->sin6_scope_id = endpoint.scopeId;
        host.length = sizeof(::sockaddr_in6);
    } else {
        auto* address = reinterpret_cast<::sockaddr_in*>(&host.storage);
        address->sin_family = AF_INET;
        address->sin_port = endpoint.port;
        address->sin_addr.s_addr = endpoint.address;
        host.length = sizeof(::sockaddr_in);
    }
    return host;
}

// False for a family this layer does not carry.
bool FromHost(const ::sockaddr* address, socklen_t length, Endpoint& endpoint)
{
    // Reset first, so that an address of another family or a short one leaves an empty V4 endpoint
    // and no stale values. Accept, LocalEndpoint and PeerEndpoint ignore the result and rely on
    // this.
    endpoint = Endpoint{};
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(::sockaddr_in6))) {
        ::sockaddr_in6 v6;
        // Copied out instead of read through a cast pointer, so the source needs no particular
        // alignment.
        std::memcpy(&v6, address, sizeof v6);
        endpoint.family = Family::V6;
        endpoint.port = v6.sin6_port;
        endpoint.flowInfo = v6.sin6_flowinfo;
        std::memcpy(endpoint.address6, &v6.sin6_addr, sizeof endpoint.address6);
        endpoint.scopeId = v6.sin6_scope_id;
        return true;
    }
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(::sockaddr_in))) {
        ::sockaddr_in v4;
        std::memcpy(&v4, address, sizeof v4);
        // The family needs no assignment: the reset above already made it V4.
        endpoint.address = v4.sin_addr.s_addr;
        endpoint.port = v4.sin_port;
        return true;
    }
    return false;
}

int HostFamily(Family family) { return family == Family::V6 ? AF_INET6 : AF_INET; }

// Ties one Option to the level and name that the host's setsockopt and getsockopt take.
struct OptionRow {
    Option option;
    int level;
    int name;
};

// Each enumerator of Option needs a row here, since Row does not report a missing one.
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
    {Option::V6Only, IPPROTO_IPV6, IPV6_V6ONLY},
};

// Linear search of the table. An option without a row would get the first row, so a new enumerator
// added without one would silently act on SO_REUSEADDR.
const OptionRow& Row(Option option)
{
    for (const OptionRow& row : optionTable) {
        if (row.option == option)
            return row;
    }
    return optionTable[0];
}

} // namespace

int OpenStream(Family family)
{
    // Both flags are set as the socket is made, so there is no moment in which it could block or
    // be inherited by a program started from another thread.
    return ::socket(HostFamily(family), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

int Connect(int fd, Endpoint peer)
{
    HostAddress address = ToHost(peer);
    return ::connect(fd, address.Get(), address.length);
}

int TakePendingError(int fd)
{
    // Reading SO_ERROR also clears it, so a second call returns 0 for the same failure. If
    // getsockopt itself fails, its errno is returned instead, and the caller has a single number
    // to check either way.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int Bind(int fd, Endpoint local)
{
    HostAddress address = ToHost(local);
    return ::bind(fd, address.Get(), address.length);
}

int Listen(int fd, int backlog) { return ::listen(fd, backlog); }

int Accept(int fd, Endpoint* peer)
{
    HostAddress address;
    // On Linux an accepted descriptor does not inherit the non-blocking state of its listener, so
    // both flags are asked for again here.
    int accepted = ::accept4(fd, address.Get(), &address.length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted >= 0 && peer)
        FromHost(address.Get(), address.length, *peer);
    return accepted;
}

ssize_t Receive(int fd, char* buffer, std::size_t length, bool peek)
{
    // With a nonzero length, 0 means that the peer has finished sending. MSG_PEEK leaves the bytes
    // queued for the next call.
    return ::recv(fd, buffer, length, MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
}

ssize_t Send(int fd, const char* buffer, std::size_t length)
{
    // Without MSG_NOSIGNAL, writing to a connection that is gone would raise SIGPIPE, which ends
    // the process by default; with it the call fails with EPIPE. The host may take fewer bytes
    // than asked, so the caller has to loop.
    return ::send(fd, buffer, length, MSG_DONTWAIT | MSG_NOSIGNAL);
}

int Shutdown(int fd, bool receive, bool send)
{
    // At least one of the two must be true: with neither, the expression falls through to SHUT_WR.
    return ::shutdown(fd, receive && send ? SHUT_RDWR : receive ? SHUT_RD : SHUT_WR);
}

int LocalEndpoint(int fd, Endpoint* local)
{
    HostAddress address;
    if (::getsockname(fd, address.Get(), &address.length) != 0)
        return -1;
    FromHost(address.Get(), address.length, *local);
    return 0;
}

int PeerEndpoint(int fd, Endpoint* peer)
{
    HostAddress address;
    if (::getpeername(fd, address.Get(), &address.length) != 0)
        return -1;
    FromHost(address.Get(), address.length, *peer);
    return 0;
}

int SetOption(int fd, Option option, int value, int seconds)
{
    // Linger is the one option the host takes as a structure; the rest are passed as a plain int,
    // and `seconds` is ignored for them.
    const OptionRow& row = Row(option);
    if (option == Option::Linger) {
        ::linger setting{value, seconds};
        return ::setsockopt(fd, row.level, row.name, &setting, sizeof setting);
    }
    return ::setsockopt(fd, row.level, row.name, &value, sizeof value);
}

int GetOption(int fd, Option option, int* value, int* seconds)
{
    // Mirrors SetOption: `seconds` is written only for Linger, so a caller should initialize it.
    // On failure neither output is set for Linger, and errno tells why.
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
    socklen_t length = sizeof *value;
    return ::getsockopt(fd, row.level, row.name, value, &length);
}

ResolveStatus ResolveHost(const char* name, HostAddresses& result)
{
    ::addrinfo hints{};
    // IPv4 only, because HostAddresses holds 32-bit addresses. Fixing the socket type keeps the
    // host from listing the same address once for each type.
    hints.ai_family = AF_INET;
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
    // The name exists but has no address of the wanted family, which is kept apart from a name
    // that does not exist.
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
    // The host puts the canonical name in the first entry only; the name asked for stands in when
    // there is none.
    result.name = list->ai_canonname ? list->ai_canonname : name;
    result.addresses.clear();
    for (::addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(::sockaddr_in))
            result.addresses.push_back(reinterpret_cast<const ::sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    // A list that held no usable IPv4 entry counts as NoData, so Found guarantees at least one
    // address.
    return result.addresses.empty() ? ResolveStatus::NoData : ResolveStatus::Found;
}

AddressStatus ResolveAddresses(const ResolveRequest& request, Resolution& result)
{
    ::addrinfo hints{};
    // Any becomes AF_UNSPEC, which lets the host return both IPv4 and IPv6 entries.
    hints.ai_family = request.family == FamilyFilter::V4   ? AF_INET
                      : request.family == FamilyFilter::V6 ? AF_INET6
                                                           : AF_UNSPEC;
    // Type and protocol are fixed to TCP streams, so each address comes back once and not again
    // for datagram and raw sockets.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = (request.passive ? AI_PASSIVE : 0) | (request.canonicalName ? AI_CANONNAME : 0) |
                     (request.numericHost ? AI_NUMERICHOST : 0) | (request.numericService ? AI_NUMERICSERV : 0) |
                     (request.addressConfig ? AI_ADDRCONFIG : 0);
    ::addrinfo* list = nullptr;
    switch (::getaddrinfo(request.node, request.service, &hints, &list)) {
    case 0:
        break;
    case EAI_NONAME:
        return AddressStatus::NotFound;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return AddressStatus::NoData;
    case EAI_AGAIN:
        return AddressStatus::TryAgain;
    case EAI_MEMORY:
        return AddressStatus::NoMemory;
    case EAI_FAMILY:
        return AddressStatus::BadFamily;
    case EAI_SERVICE:
        return AddressStatus::BadService;
    case EAI_BADFLAGS:
        return AddressStatus::BadFlags;
    case EAI_SYSTEM:
        return AddressStatus::SystemError;
    default:
        return AddressStatus::NoRecovery;
    }
    // Cleared only after the lookup succeeded; the failure returns above leave the caller's result
    // untouched.
    result = Resolution{};
    if (request.canonicalName && list->ai_canonname)
        result.canonicalName = list->ai_canonname;
    for (::addrinfo* entry = list; entry; entry = entry->ai_next) {
        Endpoint endpoint;
        // FromHost also acts as a filter: an entry of a family it does not carry is skipped
        // without failing the whole lookup.
        if (entry->ai_socktype == SOCK_STREAM && entry->ai_addr && FromHost(entry->ai_addr, entry->ai_addrlen, endpoint))
            result.endpoints.push_back(endpoint);
    }
    ::freeaddrinfo(list);
    // Found therefore means a non-empty list. The Winsock getaddrinfo depends on this when it
    // writes to the first entry without a null check.
    return result.endpoints.empty() ? AddressStatus::NoData : AddressStatus::Found;
}

bool ParseAddress(Family family, const char* text, void* address)
{
    // The host returns 1 for success, 0 for text that is no address and -1 for an unknown family;
    // all but 1 become false.
    return ::inet_pton(HostFamily(family), text, address) == 1;
}

const char* FormatAddress(Family family, const void* address, char* buffer, std::size_t size)
{
    // The address is read as bytes in network order, and the result is `buffer` itself, so it
    // lives as long as the caller's buffer.
    return ::inet_ntop(HostFamily(family), address, buffer, static_cast<socklen_t>(size));
}

} // namespace win::host
