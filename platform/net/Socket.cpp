// The socket calls. Host descriptors are non-blocking; a call that must wait polls the descriptor
// together with the socket's wake-up descriptor, which is how closesocket ends it.
#include "platform/net/Winsock.h"

#include "platform/net/EndpointAddress.h"
#include "platform/net/HostSocket.h"
#include "platform/net/SocketErrors.h"
#include "platform/net/SocketTable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace win {

namespace {

// Lets a call set the last error and return its failure value in one statement; FailSocket does
// the same for calls that return a socket.
int Fail(int error)
{
    SetLastError(error);
    return SOCKET_ERROR;
}

// Must directly follow the failed host call, because any other call in between may overwrite
// errno.
int FailFromErrno() { return Fail(net::WinsockErrorFromErrno(errno)); }

SOCKET FailSocket(int error)
{
    SetLastError(error);
    return INVALID_SOCKET;
}

// POSIX allows the two names to have different values, so both are tested.
bool WouldBlock(int number) { return number == EAGAIN || number == EWOULDBLOCK; }

int AddressLength(int family)
{
    return family == AF_INET6 ? static_cast<int>(sizeof(sockaddr_in6)) : static_cast<int>(sizeof(sockaddr_in));
}

// 0, or the Winsock error for a bad address argument to a socket of `family`.
int ReadEndpoint(const sockaddr* name, int length, int family, host::Endpoint& endpoint)
{
    // The buffer must at least hold the family field, which decides how long the rest has to be.
    if (!name || length < static_cast<int>(sizeof(std::uint16_t)))
        return WSAEFAULT;
    std::uint16_t given;
    std::memcpy(&given, name, sizeof given);
    if (given != AF_INET && given != AF_INET6)
        return WSAEAFNOSUPPORT;
    // The length is checked against the family the address states and only then is that family
    // compared with the socket's. A complete IPv4 address given to an IPv6 socket is thus a family
    // error, not a length error.
    if (length < AddressLength(given))
        return WSAEFAULT;
    if (given != family)
        return WSAEAFNOSUPPORT;
    endpoint = host::Endpoint{};
    if (given == AF_INET6) {
        sockaddr_in6 address;
        std::memcpy(&address, name, sizeof address);
        endpoint.family = host::Family::V6;
        endpoint.port = address.sin6_port;
        endpoint.flowInfo = address.sin6_flowinfo;
        std::memcpy(endpoint.address6, address.sin6_addr.s6_addr, sizeof endpoint.address6);
        endpoint.scopeId = address.sin6_scope_id;
    } else {
        sockaddr_in address;
        std::memcpy(&address, name, sizeof address);
        endpoint.address = address.sin_addr.s_addr;
        endpoint.port = address.sin_port;
    }
    return 0;
}

// Does not check the room itself: callers must have passed HasRoomForAddress first. The length is
// replaced by the size actually written.
int WriteEndpoint(const host::Endpoint& endpoint, sockaddr* name, int* length)
{
    *length = net::StoreEndpoint(endpoint, name);
    return 0;
}

bool IsUnspecified(const host::Endpoint& endpoint)
{
    if (endpoint.family == host::Family::V4)
        return endpoint.address == INADDR_ANY;
    return std::all_of(std::begin(endpoint.address6), std::end(endpoint.address6), [](std::uint8_t b) { return b == 0; });
}

bool HasRoomForAddress(const sockaddr* name, const int* length, int family)
{
    return name && length && *length >= AddressLength(family);
}

// Turns a host descriptor into a socket handle. Family and connection state are set before the
// object goes into the table, since from then on other threads can find it.
SOCKET Register(int fd, bool connected, int family)
{
    auto object = net::SocketObject::Create(fd);
    if (!object)
        return FailSocket(net::WinsockErrorFromErrno(errno));
    object->family = family;
    object->connected = connected;
    return net::InsertSocket(std::move(object));
}

// What is left of a send or receive time-out (SO_SNDTIMEO, SO_RCVTIMEO) across the waits of one
// call: -1 for no limit.
class WaitLimit {
public:
    // The end is fixed once, so several waits share one budget: of 500 ms, a first wait of 200 ms
    // leaves 300 ms for the next. Zero milliseconds means no limit.
    explicit WaitLimit(DWORD milliseconds)
        : limited(milliseconds != 0), deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds))
    {
    }
    int Left() const
    {
        if (!limited)
            return -1;
        // Rounded up, because rounding down would report 0 while part of a millisecond is left and
        // end the wait too early.
        auto rest = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline the result must be 0, as a negative number would mean no limit. The
        // upper bound keeps a large DWORD within int.
        return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(rest.count(), 0, 0x7FFFFFFF));
    }

private:
    bool limited;
    std::chrono::steady_clock::time_point deadline;
};

// Decides how a value is converted: a Flag is reduced to 0 or 1, a Number passes as it is, Linger
// uses a structure, and a Timeout never reaches the host.
enum class OptionKind { Flag, Number, Linger, Timeout };

struct OptionRow {
    int level;
    int name;
    host::Option option;
    OptionKind kind;
    bool readOnly;
};

// Maps a Winsock level and name to the host option. In the two time-out rows the host option is
// only a filler: setsockopt and getsockopt return before they would use it.
constexpr OptionRow optionTable[] = {
    {SOL_SOCKET, SO_REUSEADDR, host::Option::ReuseAddress, OptionKind::Flag, false},
    {SOL_SOCKET, SO_KEEPALIVE, host::Option::KeepAlive, OptionKind::Flag, false},
    {SOL_SOCKET, SO_LINGER, host::Option::Linger, OptionKind::Linger, false},
    {SOL_SOCKET, SO_SNDBUF, host::Option::SendBuffer, OptionKind::Number, false},
    {SOL_SOCKET, SO_RCVBUF, host::Option::ReceiveBuffer, OptionKind::Number, false},
    {SOL_SOCKET, SO_ERROR, host::Option::Error, OptionKind::Number, true},
    {SOL_SOCKET, SO_TYPE, host::Option::Type, OptionKind::Number, true},
    {SOL_SOCKET, SO_ACCEPTCONN, host::Option::AcceptsConnections, OptionKind::Flag, true},
    {IPPROTO_TCP, TCP_NODELAY, host::Option::NoDelay, OptionKind::Flag, false},
    {IPPROTO_IPV6, IPV6_V6ONLY, host::Option::V6Only, OptionKind::Flag, false},
    // Kept by this layer, not the host: the waits here are its own.
    {SOL_SOCKET, SO_SNDTIMEO, host::Option::Error, OptionKind::Timeout, false},
    {SOL_SOCKET, SO_RCVTIMEO, host::Option::Error, OptionKind::Timeout, false},
};

// Null means the pair is not supported, which both option calls report as WSAENOPROTOOPT.
const OptionRow* FindOption(int level, int name)
{
    for (const OptionRow& row : optionTable) {
        if (row.level == level && row.name == name)
            return &row;
    }
    return nullptr;
}

} // namespace

SOCKET socket(int af, int type, int protocol)
{
    // Only TCP over IPv4 or IPv6 exists here. The checks go from family to type to protocol, so
    // the first one that does not fit determines the error.
    if (af != AF_INET && af != AF_INET6)
        return FailSocket(WSAEAFNOSUPPORT);
    if (type != SOCK_STREAM)
        return FailSocket(WSAESOCKTNOSUPPORT);
    if (protocol != 0 && protocol != IPPROTO_TCP)
        return FailSocket(WSAEPROTONOSUPPORT);
    int fd = host::OpenStream(af == AF_INET6 ? host::Family::V6 : host::Family::V4);
    if (fd < 0)
        return FailSocket(net::WinsockErrorFromErrno(errno));
    // The host's default may let an IPv6 socket carry IPv4 too; Winsock's does not.
    if (af == AF_INET6 && host::SetOption(fd, host::Option::V6Only, 1, 0) != 0) {
        // Saved before close, which may change errno.
        int error = net::WinsockErrorFromErrno(errno);
        ::close(fd);
        return FailSocket(error);
    }
    return Register(fd, false, af);
}

int connect(SOCKET s, const sockaddr* name, int nameLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    host::Endpoint peer;
    if (int error = ReadEndpoint(name, nameLength, socket->family, peer))
        return Fail(error);
    // Refused here because hosts such as Linux take the unspecified address as the local machine
    // and would try to connect to it.
    if (IsUnspecified(peer) || peer.port == 0)
        return Fail(WSAEADDRNOTAVAIL);
    // Protocol lines are small and must leave at once.
    host::SetOption(socket->Fd(), host::Option::NoDelay, 1, 0);
    if (host::Connect(socket->Fd(), peer) != 0) {
        // On a non-blocking descriptor EINPROGRESS is the normal start of a connection; any other
        // error is final.
        if (errno != EINPROGRESS)
            return FailFromErrno();
        // The descriptor becomes writable when the attempt ends, whether it worked or not, so the
        // outcome has to be fetched afterwards with TakePendingError. No time-out is passed for
        // this wait.
        if (int error = socket->Wait(POLLOUT))
            return Fail(error);
        // closesocket may be what ended the wait, so this comes before the connection's own result
        // is looked at.
        if (socket->IsClosed())
            return Fail(WSAEINTR);
        if (int pending = host::TakePendingError(socket->Fd()))
            return Fail(net::WinsockErrorFromErrno(pending));
    }
    // send reads this to tell a connection that has broken from one that never existed.
    socket->connected = true;
    return 0;
}

int bind(SOCKET s, const sockaddr* name, int nameLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    host::Endpoint local;
    if (int error = ReadEndpoint(name, nameLength, socket->family, local))
        return Fail(error);
    // Lets a port whose last connections wait in TIME_WAIT be listened on again at once; the host
    // still refuses a port that another socket is listening on.
    host::SetOption(socket->Fd(), host::Option::ReuseAddress, 1, 0);
    // Port 0 is allowed and lets the host choose a free port, which getsockname then reports.
    if (host::Bind(socket->Fd(), local) != 0)
        return FailFromErrno();
    return 0;
}

int listen(SOCKET s, int backlog)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    // The host would bind an unbound socket to some port; Winsock refuses.
    host::Endpoint local;
    if (host::LocalEndpoint(socket->Fd(), &local) != 0)
        return FailFromErrno();
    // A bound socket has a nonzero port, even when the host chose it, so 0 means that bind was not
    // called.
    if (local.port == 0)
        return Fail(WSAEINVAL);
    // A negative backlog is raised to 0 before it reaches the host.
    if (host::Listen(socket->Fd(), std::max(backlog, 0)) != 0)
        return FailFromErrno();
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return INVALID_SOCKET;
    // The address is optional, but its buffer is checked before a connection is taken, so that a
    // bad argument does not cost the caller a connection.
    if (address && !HasRoomForAddress(address, addressLength, socket->family))
        return FailSocket(WSAEFAULT);
    host::Endpoint peer;
    int fd;
    // Tries first and waits only when nothing is queued. After a wait it tries again, since
    // another thread may have taken the connection in the meantime.
    for (;;) {
        if (socket->IsClosed())
            return FailSocket(WSAEINTR);
        fd = host::Accept(socket->Fd(), &peer);
        if (fd >= 0)
            break;
        // A connection that was reset while it waited in the backlog is simply gone.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (!WouldBlock(errno))
            return FailSocket(net::WinsockErrorFromErrno(errno));
        if (int error = socket->Wait(POLLIN))
            return FailSocket(error);
    }
    // The listener was closed while the connection was being taken. The new descriptor is in no
    // table yet, so it has to be closed here or it would leak.
    if (socket->IsClosed()) {
        ::close(fd);
        return FailSocket(WSAEINTR);
    }
    // Set on each new connection, so both ends made by this layer, through connect or accept, send
    // small writes without delay.
    host::SetOption(fd, host::Option::NoDelay, 1, 0);
    SOCKET accepted = Register(fd, true, socket->family);
    // The address is written only once the socket is registered; on failure the caller's buffer
    // stays as it was.
    if (accepted != INVALID_SOCKET && address)
        WriteEndpoint(peer, address, addressLength);
    return accepted;
}

int recv(SOCKET s, char* buffer, int length, int flags)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    // A null buffer is accepted only together with a length of 0.
    if (length < 0 || (!buffer && length > 0))
        return Fail(WSAEFAULT);
    if ((flags & ~MSG_PEEK) != 0)
        return Fail(WSAEOPNOTSUPP);
    // The time-out is read once, so a change through setsockopt applies to later calls and not to
    // this one.
    const WaitLimit limit(socket->receiveTimeout.load());
    for (;;) {
        // Both states are checked on each round, because a wait can end through closesocket or
        // shutdown as well as through data.
        if (socket->IsClosed())
            return Fail(WSAEINTR);
        if (socket->receiveShutDown)
            return Fail(WSAESHUTDOWN);
        ssize_t n = host::Receive(socket->Fd(), buffer, static_cast<std::size_t>(length), (flags & MSG_PEEK) != 0);
        // Returns as soon as anything has arrived, possibly less than `length`; 0 tells the caller
        // that the peer has finished sending.
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (!WouldBlock(errno))
            return FailFromErrno();
        // Only the time left is passed on, so wake-ups without data don't extend the total. The
        // loop then reads again.
        if (int error = socket->Wait(POLLIN, limit.Left()))
            return Fail(error);
    }
}

int send(SOCKET s, const char* buffer, int length, int flags)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (length < 0 || (!buffer && length > 0))
        return Fail(WSAEFAULT);
    // Of the flags only MSG_OOB is looked at; the others are not passed on to the host.
    if ((flags & MSG_OOB) != 0)
        return Fail(WSAEOPNOTSUPP);
    // The time-out counts from the call, so waiting for another sender's turn is part of it.
    const WaitLimit limit(socket->sendTimeout.load());
    // One sender at a time: a large buffer may go out in several host calls, and without turns the
    // pieces of two threads could mix in the stream.
    if (!socket->TakeSendTurn(limit.Left()))
        return Fail(WSAETIMEDOUT);
    // Gives the turn back on every way out, including the error returns in the loop. It is created
    // only after the turn was obtained, so a timed-out call does not end someone else's turn.
    struct EndTurn {
        net::SocketObject& socket;
        ~EndTurn() { socket.EndSendTurn(); }
    } endTurn{*socket};
    int done = 0;
    // The body runs at least once, so a send of 0 bytes still reports a closed or shut-down
    // socket. Each `continue` goes to the condition at the end, not straight back to the top.
    do {
        if (socket->IsClosed())
            return Fail(WSAEINTR);
        if (socket->sendShutDown)
            return Fail(WSAESHUTDOWN);
        ssize_t n = host::Send(socket->Fd(), buffer + done, static_cast<std::size_t>(length - done));
        if (n >= 0) {
            // The host may take only a part: of 1000 bytes it takes 600, `done` becomes 600, and
            // the next round offers the remaining 400 from buffer + 600.
            done += static_cast<int>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        // The host gives EPIPE for a socket that was never connected too; the flag set by connect
        // and accept separates the two cases.
        if (errno == EPIPE && !socket->connected)
            return Fail(WSAENOTCONN);
        if (!WouldBlock(errno))
            return FailFromErrno();
        if (int error = socket->Wait(POLLOUT, limit.Left()))
            return Fail(error);
    } while (done < length);
    // Reached only when the host has taken the whole buffer, so a successful call returns
    // `length`.
    return done;
}

int shutdown(SOCKET s, int how)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH)
        return Fail(WSAEINVAL);
    // Each direction is included unless the other one alone was asked for, so at least one is
    // true, as host::Shutdown requires.
    bool receive = how != SD_SEND;
    bool send = how != SD_RECEIVE;
    // Raised before the host call, so that a recv or send it wakes sees why.
    bool receiveBefore = receive ? socket->receiveShutDown.exchange(true) : socket->receiveShutDown.load();
    // The exchange returns the earlier state, which is needed to undo the change; a direction not
    // asked for is only read.
    bool sendBefore = send ? socket->sendShutDown.exchange(true) : socket->sendShutDown.load();
    if (host::Shutdown(socket->Fd(), receive, send) != 0) {
        int error = net::WinsockErrorFromErrno(errno);
        // The host refused, for instance because there is no connection. The earlier values are
        // put back and not simply cleared, so a direction shut down before stays so.
        socket->receiveShutDown = receiveBefore;
        socket->sendShutDown = sendBefore;
        return Fail(error);
    }
    return 0;
}

int closesocket(SOCKET s)
{
    // Taken out of the table before it is closed, so new calls no longer find the handle while
    // Close ends the waits of those already running.
    auto socket = net::RemoveSocket(s);
    if (!socket)
        return Fail(WSAENOTSOCK);
    socket->Close();
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!HasRoomForAddress(name, nameLength, socket->family))
        return Fail(WSAEFAULT);
    host::Endpoint local;
    if (host::LocalEndpoint(socket->Fd(), &local) != 0)
        return FailFromErrno();
    // Neither port nor address means the socket was never bound. One bound to all addresses has
    // the unspecified address too, but a nonzero port.
    if (local.port == 0 && IsUnspecified(local))
        return Fail(WSAEINVAL);
    return WriteEndpoint(local, name, nameLength);
}

int getpeername(SOCKET s, sockaddr* name, int* nameLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!HasRoomForAddress(name, nameLength, socket->family))
        return Fail(WSAEFAULT);
    host::Endpoint peer;
    // The host itself refuses when there is no peer, so `connected` need not be consulted.
    if (host::PeerEndpoint(socket->Fd(), &peer) != 0)
        return FailFromErrno();
    return WriteEndpoint(peer, name, nameLength);
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    const OptionRow* row = FindOption(level, name);
    // Options that can only be read are refused with the same error as unknown ones.
    if (!row || row->readOnly)
        return Fail(WSAENOPROTOOPT);
    if (!value || length <= 0)
        return Fail(WSAEFAULT);
    // Stored in the socket and not given to the host, because its descriptors never block; recv
    // and send apply the value through WaitLimit, where 0 means no limit.
    if (row->kind == OptionKind::Timeout) {
        if (length < static_cast<int>(sizeof(DWORD)))
            return Fail(WSAEFAULT);
        DWORD milliseconds;
        std::memcpy(&milliseconds, value, sizeof milliseconds);
        (name == SO_SNDTIMEO ? socket->sendTimeout : socket->receiveTimeout).store(milliseconds);
        return 0;
    }
    int number = 0;
    int seconds = 0;
    if (row->kind == OptionKind::Linger) {
        if (length < static_cast<int>(sizeof(linger)))
            return Fail(WSAEFAULT);
        linger setting;
        std::memcpy(&setting, value, sizeof setting);
        // Any nonzero switch becomes 1. The fields are converted one by one because the host's
        // structure is not the Winsock one.
        number = setting.l_onoff != 0;
        seconds = setting.l_linger;
    } else if (length >= static_cast<int>(sizeof(int))) {
        std::memcpy(&number, value, sizeof number);
    } else {
        // A one-byte flag, as some callers pass a char.
        number = value[0];
    }
    if (row->kind == OptionKind::Flag)
        number = number != 0;
    // Flags have been reduced to 0 or 1 by now, whatever nonzero value and width the caller used.
    if (host::SetOption(socket->Fd(), row->option, number, seconds) != 0)
        return FailFromErrno();
    return 0;
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    const OptionRow* row = FindOption(level, name);
    if (!row)
        return Fail(WSAENOPROTOOPT);
    // The full size is required even for flags, although setsockopt also accepts a single byte.
    int size = row->kind == OptionKind::Linger ? static_cast<int>(sizeof(linger)) : static_cast<int>(sizeof(int));
    if (!value || !length || *length < size)
        return Fail(WSAEFAULT);
    if (row->kind == OptionKind::Timeout) {
        // Returns the stored milliseconds, 0 when no limit applies.
        DWORD milliseconds = (name == SO_SNDTIMEO ? socket->sendTimeout : socket->receiveTimeout).load();
        std::memcpy(value, &milliseconds, sizeof milliseconds);
        *length = sizeof milliseconds;
        return 0;
    }
    int number = 0;
    int seconds = 0;
    if (host::GetOption(socket->Fd(), row->option, &number, &seconds) != 0)
        return FailFromErrno();
    // Values with the host's numbering are translated: a pending errno becomes a Winsock error,
    // with 0 kept as no error, and the type becomes Winsock's own constant, as only streams are
    // ever opened. Reading the pending error also clears it.
    if (row->option == host::Option::Error && number != 0)
        number = net::WinsockErrorFromErrno(number);
    else if (row->option == host::Option::Type)
        number = SOCK_STREAM;
    else if (row->kind == OptionKind::Flag)
        number = number != 0;
    if (row->kind == OptionKind::Linger) {
        // The Winsock structure has 16-bit fields, so the host's int values are narrowed here.
        linger setting{static_cast<std::uint16_t>(number != 0), static_cast<std::uint16_t>(seconds)};
        std::memcpy(value, &setting, sizeof setting);
    } else {
        std::memcpy(value, &number, sizeof number);
    }
    *length = size;
    return 0;
}

} // namespace win
