// The socket calls. Host descriptors are non-blocking; a call that must wait polls the descriptor
// together with the socket's wake-up descriptor, which is how closesocket ends it.
#include "platform/net/Winsock.h"

#include "platform/net/HostSocket.h"
#include "platform/net/SocketErrors.h"
#include "platform/net/SocketTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace win {

namespace {

int Fail(int error)
{
    SetLastError(error);
    return SOCKET_ERROR;
}

// Must directly follow the failed host call, before anything else can change errno.
int FailFromErrno() { return Fail(net::WinsockErrorFromErrno(errno)); }

SOCKET FailSocket(int error)
{
    SetLastError(error);
    return INVALID_SOCKET;
}

// POSIX allows the two numbers to differ, so both are tested.
bool WouldBlock(int number) { return number == EAGAIN || number == EWOULDBLOCK; }

// 0, or the Winsock error for a bad address argument.
int ReadEndpoint(const sockaddr* name, int length, host::Endpoint& endpoint)
{
    if (!name || length < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    sockaddr_in address;
    // Copied rather than cast, because the caller's pointer need not be aligned for a sockaddr_in.
    std::memcpy(&address, name, sizeof address);
    if (address.sin_family != AF_INET)
        return WSAEAFNOSUPPORT;
    endpoint = host::Endpoint{address.sin_addr.s_addr, address.sin_port};
    return 0;
}

// Expects HasRoomForAddress to have passed, as it writes 16 bytes unchecked. It returns 0 so that
// callers can return its result as their own success.
int WriteEndpoint(host::Endpoint endpoint, sockaddr* name, int* length)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = endpoint.port;
    address.sin_addr.s_addr = endpoint.address;
    std::memcpy(name, &address, sizeof address);
    *length = sizeof address;
    return 0;
}

bool HasRoomForAddress(const sockaddr* name, const int* length)
{
    return name && length && *length >= static_cast<int>(sizeof(sockaddr_in));
}

// Takes over fd whatever happens: if Create fails it has already closed it, so callers must not
// close it again. The connected flag is set before the object enters the table, where other
// threads could find it.
SOCKET Register(int fd, bool connected)
{
    auto object = net::SocketObject::Create(fd);
    if (!object)
        return FailSocket(net::WinsockErrorFromErrno(errno));
    object->connected = connected;
    return net::InsertSocket(std::move(object));
}

// Decides how a value travels: a Flag is reduced to 0 or 1, a Number passes as it is, and Linger
// uses a struct of its own.
enum class OptionKind { Flag, Number, Linger };

struct OptionRow {
    int level;
    int name;
    host::Option option;
    OptionKind kind;
    bool readOnly;
};

// Here the level and name are Winsock's numbers, matched as a pair against what the caller passes.
// An option without a row is refused with WSAENOPROTOOPT.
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
};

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
    if (af != AF_INET)
        return FailSocket(WSAEAFNOSUPPORT);
    if (type != SOCK_STREAM)
        return FailSocket(WSAESOCKTNOSUPPORT);
    if (protocol != 0 && protocol != IPPROTO_TCP)
        return FailSocket(WSAEPROTONOSUPPORT);
    int fd = host::OpenStream();
    if (fd < 0)
        return FailSocket(net::WinsockErrorFromErrno(errno));
    return Register(fd, false);
}

int connect(SOCKET s, const sockaddr* name, int nameLength)
{
    // The reference is held until the call returns. If closesocket runs meanwhile, the host
    // descriptor stays open, so its number can't be given to another socket while it is in use
    // here. FindSocket has already set the last error when it returns null.
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    host::Endpoint peer;
    if (int error = ReadEndpoint(name, nameLength, peer))
        return Fail(error);
    // The host would take address 0 to mean this machine; Winsock refuses it. Zero reads the same
    // in either byte order, so no conversion is needed.
    if (peer.address == INADDR_ANY || peer.port == 0)
        return Fail(WSAEADDRNOTAVAIL);
    // Protocol lines are small and must leave at once.
    host::SetOption(socket->Fd(), host::Option::NoDelay, 1, 0);
    if (host::Connect(socket->Fd(), peer) != 0) {
        if (errno != EINPROGRESS)
            return FailFromErrno();
        // A return of 0 means only that the attempt has ended, well or badly; the pending error
        // read below tells which.
        if (int error = socket->Wait(POLLOUT))
            return Fail(error);
        // The socket may have been closed just after the wait returned.
        if (socket->IsClosed())
            return Fail(WSAEINTR);
        if (int pending = host::TakePendingError(socket->Fd()))
            return Fail(net::WinsockErrorFromErrno(pending));
    }
    // Set only once the connection stands; send uses it to tell a lost connection from one that
    // never was.
    socket->connected = true;
    return 0;
}

int bind(SOCKET s, const sockaddr* name, int nameLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    host::Endpoint local;
    if (int error = ReadEndpoint(name, nameLength, local))
        return Fail(error);
    // Lets a port whose last connections wait in TIME_WAIT be listened on again at once; the host
    // still refuses a port that another socket is listening on.
    host::SetOption(socket->Fd(), host::Option::ReuseAddress, 1, 0);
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
    // An unbound socket reports port 0. One bound to port 0 passes, because the host picked a real
    // port during bind.
    if (host::LocalEndpoint(socket->Fd(), &local) != 0)
        return FailFromErrno();
    if (local.port == 0)
        return Fail(WSAEINVAL);
    // A negative backlog becomes 0. A huge one such as SOMAXCONN can go through, as the host
    // applies its own limit.
    if (host::Listen(socket->Fd(), std::max(backlog, 0)) != 0)
        return FailFromErrno();
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return INVALID_SOCKET;
    // Checked before waiting, so that no connection is taken from the backlog and then lost to a
    // bad argument.
    if (address && !HasRoomForAddress(address, addressLength))
        return FailSocket(WSAEFAULT);
    host::Endpoint peer;
    int fd;
    // Tries first and waits only when nothing is there. When several threads wake for one
    // connection, those that come too late get EAGAIN and wait again.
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
    // closesocket may have run while the host was accepting. The new connection is then dropped
    // instead of being handed out by a closed listener.
    if (socket->IsClosed()) {
        ::close(fd);
        return FailSocket(WSAEINTR);
    }
    host::SetOption(fd, host::Option::NoDelay, 1, 0);
    SOCKET accepted = Register(fd, true);
    // If Register failed, the caller's address and length stay untouched.
    if (accepted != INVALID_SOCKET && address)
        WriteEndpoint(peer, address, addressLength);
    return accepted;
}

int recv(SOCKET s, char* buffer, int length, int flags)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (length < 0 || (!buffer && length > 0))
        return Fail(WSAEFAULT);
    if ((flags & ~MSG_PEEK) != 0)
        return Fail(WSAEOPNOTSUPP);
    for (;;) {
        // Both flags are read again after each wait, because a shutdown or close in another thread
        // is what may have ended it.
        if (socket->IsClosed())
            return Fail(WSAEINTR);
        // Tested before the host call, which would return 0 after a local shutdown and look like
        // the peer's orderly close.
        if (socket->receiveShutDown)
            return Fail(WSAESHUTDOWN);
        ssize_t n = host::Receive(socket->Fd(), buffer, static_cast<std::size_t>(length), (flags & MSG_PEEK) != 0);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (!WouldBlock(errno))
            return FailFromErrno();
        if (int error = socket->Wait(POLLIN))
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
    // Other flag bits are accepted and have no effect.
    if ((flags & MSG_OOB) != 0)
        return Fail(WSAEOPNOTSUPP);
    // Held across the waits too, so a second sender stays blocked until the first has finished or
    // failed. Neither closesocket nor shutdown takes this lock, so both can still end a blocked
    // send.
    std::lock_guard guard(socket->sendLock);
    int done = 0;
    // The body runs once even for length 0, so a closed or shut-down socket is still reported.
    // Each continue goes to the test at the bottom. If the host takes 600 of 1000 bytes, done
    // becomes 600 and the next round offers the remaining 400.
    do {
        if (socket->IsClosed())
            return Fail(WSAEINTR);
        if (socket->sendShutDown)
            return Fail(WSAESHUTDOWN);
        ssize_t n = host::Send(socket->Fd(), buffer + done, static_cast<std::size_t>(length - done));
        if (n >= 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        // The host gives EPIPE both for a connection that broke and for a socket that was never
        // connected; Winsock has a separate number for the latter.
        if (errno == EPIPE && !socket->connected)
            return Fail(WSAENOTCONN);
        if (!WouldBlock(errno))
            return FailFromErrno();
        // Failing here after a partial send returns SOCKET_ERROR; the bytes already sent are not
        // reported.
        if (int error = socket->Wait(POLLOUT))
            return Fail(error);
    } while (done < length);
    return done;
}

int shutdown(SOCKET s, int how)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (how != SD_RECEIVE && how != SD_SEND && how != SD_BOTH)
        return Fail(WSAEINVAL);
    bool receive = how != SD_SEND;
    bool send = how != SD_RECEIVE;
    // Raised before the host call, so that a recv or send it wakes sees why.
    bool receiveBefore = receive ? socket->receiveShutDown.exchange(true) : socket->receiveShutDown.load();
    // exchange returns the old value in the same step, which the failure path below needs.
    bool sendBefore = send ? socket->sendShutDown.exchange(true) : socket->sendShutDown.load();
    if (host::Shutdown(socket->Fd(), receive, send) != 0) {
        int error = net::WinsockErrorFromErrno(errno);
        // The old values are put back, not simply false: after a successful SD_SEND, a failed
        // SD_BOTH must leave sending marked as shut down.
        socket->receiveShutDown = receiveBefore;
        socket->sendShutDown = sendBefore;
        return Fail(error);
    }
    return 0;
}

int closesocket(SOCKET s)
{
    // Taking the value out under the table's lock lets only one of two racing closes succeed; the
    // other gets WSAENOTSOCK. Unlike FindSocket, RemoveSocket sets no error itself.
    auto socket = net::RemoveSocket(s);
    if (!socket)
        return Fail(WSAENOTSOCK);
    // Wakes the blocked calls. The host descriptor closes later, when the last of them drops its
    // reference.
    socket->Close();
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!HasRoomForAddress(name, nameLength))
        return Fail(WSAEFAULT);
    host::Endpoint local;
    if (host::LocalEndpoint(socket->Fd(), &local) != 0)
        return FailFromErrno();
    // Not bound yet. A socket bound to any address passes, because its port is not 0.
    if (local.port == 0 && local.address == INADDR_ANY)
        return Fail(WSAEINVAL);
    return WriteEndpoint(local, name, nameLength);
}

int getpeername(SOCKET s, sockaddr* name, int* nameLength)
{
    auto socket = net::FindSocket(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!HasRoomForAddress(name, nameLength))
        return Fail(WSAEFAULT);
    host::Endpoint peer;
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
    // Unknown and read-only options give the same error.
    if (!row || row->readOnly)
        return Fail(WSAENOPROTOOPT);
    if (!value || length <= 0)
        return Fail(WSAEFAULT);
    int number = 0;
    int seconds = 0;
    if (row->kind == OptionKind::Linger) {
        if (length < static_cast<int>(sizeof(linger)))
            return Fail(WSAEFAULT);
        linger setting;
        std::memcpy(&setting, value, sizeof setting);
        // The Winsock struct has two 16-bit fields and the host's has two ints, so the values are
        // passed on singly. Any non-zero l_onoff counts as on.
        number = setting.l_onoff != 0;
        seconds = setting.l_linger;
    } else if (length >= static_cast<int>(sizeof(int))) {
        std::memcpy(&number, value, sizeof number);
    } else {
        // A one-byte flag, as some callers pass a char.
        number = value[0];
    }
    // Any non-zero value switches a flag on, so -1 reaches the host as 1.
    if (row->kind == OptionKind::Flag)
        number = number != 0;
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
    // Flags are returned as a full int too, so a one-byte buffer is refused here although
    // setsockopt accepts one.
    int size = row->kind == OptionKind::Linger ? static_cast<int>(sizeof(linger)) : static_cast<int>(sizeof(int));
    if (!value || !length || *length < size)
        return Fail(WSAEFAULT);
    int number = 0;
    int seconds = 0;
    if (host::GetOption(socket->Fd(), row->option, &number, &seconds) != 0)
        return FailFromErrno();
    // The host reports an errno value, which means nothing to a Winsock caller. Fetching it also
    // clears it on the socket.
    if (row->option == host::Option::Error && number != 0)
        number = net::WinsockErrorFromErrno(number);
    else if (row->option == host::Option::Type)
        number = SOCK_STREAM;
    else if (row->kind == OptionKind::Flag)
        number = number != 0;
    if (row->kind == OptionKind::Linger) {
        linger setting{static_cast<std::uint16_t>(number != 0), static_cast<std::uint16_t>(seconds)};
        std::memcpy(value, &setting, sizeof setting);
    } else {
        std::memcpy(value, &number, sizeof number);
    }
    *length = size;
    return 0;
}

} // namespace win
