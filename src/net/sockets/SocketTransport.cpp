#include "src/net/sockets/SocketTransport.h"

#include "src/net/sockets/AddressConnector.h"
#include "src/net/sockets/ConnectionBringUp.h"
#include "src/net/sockets/SocketAddress.h"

#include "platform/base/CodePage.h"
#include "platform/base/Format.h"
#include "platform/base/LastError.h"
#include "platform/base/Trace.h"
#include "platform/kernel/Thread.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

using ConnectionPtr = std::shared_ptr<SocketTransport::Connection>;

// To be called right after the failing Winsock call, since a later one may replace the thread's
// error number.
win::HRESULT LastSocketError() { return win::HRESULT_FROM_WIN32(static_cast<long>(win::WSAGetLastError())); }

// Starts a worker that owns one reference to the connection for as long as it runs.
win::HRESULT StartWorker(win::LPTHREAD_START_ROUTINE procedure, const ConnectionPtr& connection)
{
    auto reference = std::make_unique<ConnectionPtr>(connection);
    win::HANDLE thread = win::CreateThread(nullptr, 0, procedure, reference.get(), 0, nullptr);
    if (!thread)
        return win::HRESULT_FROM_WIN32(static_cast<long>(win::GetLastError()));
    // From here the new thread owns the heap copy. Until the thread exists the copy belongs to
    // this function, which frees it when CreateThread fails.
    reference.release();
    win::CloseHandle(thread);
    return win::S_OK;
}

// Called once at the start of a worker: moves the shared reference out and frees the heap holder
// that StartWorker made. A second call with the same parameter would read freed memory.
ConnectionPtr TakeReference(void* parameter)
{
    std::unique_ptr<ConnectionPtr> reference(static_cast<ConnectionPtr*>(parameter));
    return std::move(*reference);
}

void CloseSocketOf(SocketTransport::Connection& connection)
{
    // The exchange hands the real handle to one caller only, so when this runs at the same time as
    // Close, the socket is still closed once.
    win::SOCKET socket = connection.socket.exchange(win::INVALID_SOCKET);
    if (socket != win::INVALID_SOCKET)
        win::closesocket(socket);
}

// A sink takes at most this many bytes per OnRead.
constexpr int ChunkBytes = 510;
// One receive takes what has arrived, up to this many chunks, so that a fast stream costs one
// hand-over to the user-interface thread per batch instead of one per chunk.
constexpr int BatchChunks = 32;

win::DWORD ReceiveThreadProc(void* parameter)
{
    ConnectionPtr connection = TakeReference(parameter);
    // A copy of the handle: Close replaces the shared value and closes the handle, which makes a
    // waiting recv return with an error and lets this thread end.
    const win::SOCKET socket = connection->socket.load();
    const NotifyTarget target = connection->target;
    char buffer[ChunkBytes * BatchChunks];
    for (;;) {
        int length = win::recv(socket, buffer, static_cast<int>(sizeof buffer), 0);
        if (length > 0) {
            // The report returns only after the sink has taken the bytes, so the next recv may
            // overwrite the buffer. True asks this thread to end.
            if (target.RecvNotify(connection.get(), length, reinterpret_cast<std::intptr_t>(buffer)))
                break;
            continue;
        }
        // Length is 0 when the peer finished sending and -1 on failure; the receiver looks at the
        // error number only for -1.
        target.RecvNotify(connection.get(), length, static_cast<std::intptr_t>(win::WSAGetLastError()));
        break;
    }
    return 0;
}

// A send thread writes at most this much per call, so that SentBytes moves while a slow peer reads.
constexpr std::size_t SendSliceBytes = 16 * 1024;

win::DWORD SendThreadProc(void* parameter)
{
    ConnectionPtr connection = TakeReference(parameter);
    const win::SOCKET socket = connection->sendSocket;
    const NotifyTarget target = connection->target;
    SendQueue& queue = connection->sendQueue;
    std::string batch;
    while (queue.Take(batch)) {
        for (std::size_t offset = 0; offset < batch.size(); offset += SendSliceBytes) {
            const std::size_t slice = std::min(SendSliceBytes, batch.size() - offset);
            if (win::send(socket, batch.data() + offset, static_cast<int>(slice), 0) == win::SOCKET_ERROR) {
                const auto error = static_cast<long>(win::WSAGetLastError());
                // A failure the owner's close caused (the socket closed under the send) is no news.
                if (queue.Fail(error))
                    target.RecvNotify(connection.get(), win::SOCKET_ERROR, error);
                return 0;
            }
            queue.Written(slice);
        }
    }
    return 0;
}

// The send thread first: bytes queued before the connection was up go out while receiving starts.
win::HRESULT StartTransferWorkers(const ConnectionPtr& connection)
{
    connection->sendSocket = connection->socket.load();
    connection->sendQueue.SetWriter();
    win::HRESULT result = StartWorker(SendThreadProc, connection);
    if (win::SUCCEEDED(result))
        result = StartWorker(ReceiveThreadProc, connection);
    // A connection that cannot receive is given up: a send thread already started ends too.
    if (win::FAILED(result))
        connection->sendQueue.Fail(win::WSAENOTCONN);
    return result;
}

void ReportProgress(SocketTransport::Connection& connection, const std::u16string& text)
{
    connection.target.ConnectNotify(&connection, 1, text.c_str());
}

std::u16string ConnectingText(const SocketAddress& address)
{
    return win::Format(u"Connecting to %s port %u...", win::DecodeBytes(win::CP_ACP, address.Text()), address.Port());
}

// The host's addresses in the order to try them; a numeric address needs no lookup.
win::HRESULT ResolveHost(SocketTransport::Connection& connection, std::vector<SocketAddress>& addresses)
{
    std::string host = win::EncodeText(win::CP_ACP, connection.host);
    if (!host.empty() && !IsNumericHost(host))
        ReportProgress(connection, win::Format(u"Looking up %s...", connection.host));
    if (int error = ResolveSocketAddresses(host, connection.port, addresses))
        return win::HRESULT_FROM_WIN32(static_cast<long>(error));
    addresses = InterleaveFamilies(addresses);
    return win::S_OK;
}

// Tries the addresses until one connects; a Close on the user-interface thread cancels them all.
win::HRESULT ConnectToAddresses(SocketTransport::Connection& connection, const std::vector<SocketAddress>& addresses)
{
    AddressConnector connector([&](const SocketAddress& address) { ReportProgress(connection, ConnectingText(address)); });
    {
        std::lock_guard guard(connection.connectorLock);
        if (connection.cancelled.load())
            return win::HRESULT_FROM_WIN32(win::WSAECANCELLED);
        connection.connector = &connector;
    }
    AddressConnector::Result result = connector.Connect(addresses);
    {
        std::lock_guard guard(connection.connectorLock);
        connection.connector = nullptr;
    }
    if (result.socket == win::INVALID_SOCKET)
        return win::HRESULT_FROM_WIN32(static_cast<long>(result.error));
    connection.socket.store(result.socket);
    // A Close that came after the connector finished found nothing to close: honour it here.
    if (connection.cancelled.load()) {
        CloseSocketOf(connection);
        return win::HRESULT_FROM_WIN32(win::WSAECANCELLED);
    }
    return win::S_OK;
}

win::DWORD ConnectThreadProc(void* parameter)
{
    ConnectionPtr connection = TakeReference(parameter);
    std::u16string bringUpFailure;
    win::HRESULT bringUp = AutoConnect(bringUpFailure);
    TRACE(u"SocketTransport: AutoConnect() returned 0x%08X", bringUp);
    // Loopback and other networks may still work without the device's data connection: go on.
    if (win::FAILED(bringUp))
        ReportProgress(*connection, bringUpFailure);
    std::vector<SocketAddress> addresses;
    win::HRESULT result = ResolveHost(*connection, addresses);
    if (win::SUCCEEDED(result))
        result = ConnectToAddresses(*connection, addresses);
    if (win::SUCCEEDED(result))
        result = StartTransferWorkers(connection);
    if (win::FAILED(result))
        CloseSocketOf(*connection);
    connection->connecting.store(false);
    connection->target.ConnectNotify(connection.get(), result, connection->host.c_str());
    return 0;
}

} // namespace

void SocketTransport::Connection::Cancel()
{
    std::lock_guard guard(connectorLock);
    cancelled.store(true);
    if (connector)
        connector->Cancel();
}

int SocketTransport::Connection::OnNotify(std::intptr_t value1, std::intptr_t value2)
{
    if (!owner)
        return 1;
    return owner->OnConnectNotify(*this, static_cast<win::HRESULT>(value1), reinterpret_cast<const char16_t*>(value2));
}

int SocketTransport::Connection::OnRecvNotify(std::intptr_t length, std::intptr_t dataOrError)
{
    if (!owner)
        return 1;
    return owner->OnRecvNotify(*this, length, dataOrError);
}

// The local reference keeps the connection alive throughout. Unregistering comes first, so that no
// further report is delivered to this transport. The owner is cleared last, for DeliverChunks and
// OnRecvNotify, which may be running further up the stack when a sink deletes the transport from a
// callback.
SocketTransport::~SocketTransport()
{
    TRACE(u"SocketTransport(0x%08X)::~SocketTransport()", this);
    ConnectionPtr connection = connection_.load();
    if (connection && notifier_)
        notifier_->Unregister(connection.get());
    if (IsOpen())
        Close();
    if (connection)
        connection->owner = nullptr;
}

void SocketTransport::SetNotify(SocketNotify* notifier)
{
    ConnectionPtr connection = connection_.load();
    if (notifier_ && connection)
        notifier_->Unregister(connection.get());
    notifier_ = notifier;
    if (notifier_ && connection) {
        connection->target = notifier_->Target();
        notifier_->Register(connection.get());
    }
}

std::shared_ptr<SocketTransport::Connection> SocketTransport::NewConnection(win::SOCKET socket)
{
    ConnectionPtr old = connection_.load();
    if (old) {
        if (notifier_)
            notifier_->Unregister(old.get());
        old->owner = nullptr;
        // Its send thread would otherwise wait for bytes for ever.
        old->sendQueue.End(false);
    }
    auto connection = std::make_shared<Connection>();
    connection->owner = this;
    connection->socket.store(socket);
    if (notifier_) {
        connection->target = notifier_->Target();
        notifier_->Register(connection.get());
    }
    connection_.store(connection);
    return connection;
}

void SocketTransport::SetSocket(win::SOCKET socket)
{
    TRACE(u"SocketTransport(0x%08X)::SetSocket()", this);
    ConnectionPtr connection = NewConnection(socket);
    // Linger on with a time of zero makes closesocket reset the connection and discard unsent
    // data. SetResetOnClose(false) returns to an ordinary close.
    win::linger reset{1, 0};
    win::setsockopt(socket, win::SOL_SOCKET, win::SO_LINGER, reinterpret_cast<const char*>(&reset), sizeof reset);
}

win::HRESULT SocketTransport::RunRecvNotifyThread()
{
    TRACE(u"SocketTransport(0x%08X)::RunRecvNotifyThread()", this);
    ConnectionPtr connection = connection_.load();
    if (!connection)
        return win::E_UNEXPECTED;
    return StartTransferWorkers(connection);
}

win::HRESULT SocketTransport::SetResetOnClose(bool reset)
{
    ConnectionPtr connection = connection_.load();
    // Without an open connection INVALID_SOCKET goes to setsockopt, which fails, so the caller
    // gets an error instead of a silent success.
    win::SOCKET socket = connection ? connection->socket.load() : win::INVALID_SOCKET;
    win::linger linger{static_cast<std::uint16_t>(reset ? 1 : 0), 0};
    if (win::setsockopt(socket, win::SOL_SOCKET, win::SO_LINGER, reinterpret_cast<const char*>(&linger), sizeof linger) != 0)
        return LastSocketError();
    return win::S_OK;
}

win::HRESULT SocketTransport::SetNoDelay(bool noDelay)
{
    ConnectionPtr connection = connection_.load();
    win::SOCKET socket = connection ? connection->socket.load() : win::INVALID_SOCKET;
    // 1 switches off the Nagle algorithm, so small sends are not held back to be joined.
    int value = noDelay ? 1 : 0;
    if (win::setsockopt(socket, win::IPPROTO_TCP, win::TCP_NODELAY, reinterpret_cast<const char*>(&value), sizeof value) != 0)
        return LastSocketError();
    return win::S_OK;
}

win::HRESULT SocketTransport::Connect(std::u16string_view host, std::uint16_t port)
{
    TRACE(u"SocketTransport(0x%08X)::Connect(\"%s\", %u)", this, host, port);
    ConnectionPtr connection = NewConnection(win::INVALID_SOCKET);
    connection->host = host;
    connection->port = port;
    connection->connecting.store(true);
    win::HRESULT result = StartWorker(ConnectThreadProc, connection);
    if (win::FAILED(result))
        connection->connecting.store(false);
    return result;
}

win::HRESULT SocketTransport::Close()
{
    TRACE(u"SocketTransport(0x%08X)::Close()", this);
    ConnectionPtr connection = connection_.load();
    if (connection)
        connection->Cancel();
    win::SOCKET socket = connection ? connection->socket.exchange(win::INVALID_SOCKET) : win::INVALID_SOCKET;
    // The bytes sent before the close (a QUIT, a last acknowledgement, an ident reply) go out
    // first, whether the close then ends the connection in order or resets it; the send thread
    // writes with a handle of its own.
    if (connection)
        connection->sendQueue.End(socket != win::INVALID_SOCKET);
    win::HRESULT result = win::S_OK;
    if (win::shutdown(socket, win::SD_BOTH) != 0)
        result = LastSocketError();
    win::closesocket(socket);
    // The sink may delete this transport from OnClose: nothing touches it afterwards.
    if (sink_)
        sink_->OnClose();
    return result;
}

bool SocketTransport::IsOpen() const
{
    ConnectionPtr connection = connection_.load();
    if (!connection || connection->cancelled.load())
        return false;
    return connection->connecting.load() || connection->socket.load() != win::INVALID_SOCKET;
}

std::optional<SocketAddress> SocketTransport::LocalSocketAddress() const
{
    ConnectionPtr connection = connection_.load();
    if (!connection || connection->socket.load() == win::INVALID_SOCKET)
        return std::nullopt;
    win::sockaddr_storage local{};
    int length = sizeof local;
    if (win::getsockname(connection->socket.load(), reinterpret_cast<win::sockaddr*>(&local), &length) != 0)
        return std::nullopt;
    return SocketAddress::From(reinterpret_cast<const win::sockaddr*>(&local), static_cast<std::size_t>(length));
}

std::u16string SocketTransport::GetLocalAddress() const
{
    // DCC offers carry IPv4 addresses only: an IPv6 connection has none to give.
    std::optional<SocketAddress> local = LocalSocketAddress();
    if (!local || local->Family() != win::AF_INET)
        return {};
    return win::DecodeBytes(win::CP_ACP, local->Text());
}

bool SocketTransport::IsIpv6() const
{
    std::optional<SocketAddress> local = LocalSocketAddress();
    return local && local->Family() == win::AF_INET6;
}

win::HRESULT SocketTransport::Send(const char* data, win::DWORD length)
{
    if (!sink_)
        return win::E_UNEXPECTED;
    ConnectionPtr connection = connection_.load();
    if (!connection || connection->socket.load() == win::INVALID_SOCKET || !connection->sendQueue.Push(data, length))
        return win::HRESULT_FROM_WIN32(win::WSAENOTCONN);
    return win::S_OK;
}

win::HRESULT SocketTransport::SendWhenRoom(const char* data, win::DWORD length, std::size_t maxQueued)
{
    ConnectionPtr connection = connection_.load();
    if (!connection || connection->socket.load() == win::INVALID_SOCKET ||
        !connection->sendQueue.PushWhenRoom(data, length, maxQueued))
        return win::HRESULT_FROM_WIN32(win::WSAENOTCONN);
    return win::S_OK;
}

std::size_t SocketTransport::QueuedBytes() const
{
    ConnectionPtr connection = connection_.load();
    return connection ? connection->sendQueue.QueuedBytes() : 0;
}

std::uint64_t SocketTransport::SentBytes() const
{
    ConnectionPtr connection = connection_.load();
    return connection ? connection->sendQueue.SentBytes() : 0;
}

int SocketTransport::OnConnectNotify(Connection& connection, win::HRESULT code, const char16_t* text)
{
    TRACE(u"SocketTransport(0x%08X)::OnConnectNotify(0x%08X)", this, code);
    // The owner closed this connection: it has already been told, and wants nothing more of it.
    if (connection.cancelled.load())
        return 1;
    if (sink_)
        sink_->OnConnect(code, text ? std::u16string_view(text) : std::u16string_view());
    return 1;
}

// Cuts a batch into pieces for the sink: 1,200 bytes arrive as 510, 510 and 180, followed by one
// OnReadDone. Owner and sink are read anew for every piece, since any callback may change them.
// The answer is 1, which ends the receive thread, once the connection is closed or has lost its
// owner.
int SocketTransport::DeliverChunks(Connection& connection, const char* data, std::intptr_t length)
{
    for (std::intptr_t offset = 0; offset < length; offset += ChunkBytes) {
        // The sink may have closed or even deleted this transport: ask only the connection.
        if (!connection.owner || connection.socket.load() == win::INVALID_SOCKET)
            return 1;
        auto chunk = static_cast<win::DWORD>(std::min<std::intptr_t>(ChunkBytes, length - offset));
        if (TransportSink* sink = connection.owner->sink_)
            sink->OnRead(data + offset, chunk);
    }
    if (!connection.owner || connection.socket.load() == win::INVALID_SOCKET)
        return 1;
    if (TransportSink* sink = connection.owner->sink_)
        sink->OnReadDone();
    return connection.owner && connection.socket.load() != win::INVALID_SOCKET ? 0 : 1;
}

int SocketTransport::OnRecvNotify(Connection& connection, std::intptr_t length, std::intptr_t dataOrError)
{
    // Reports of an earlier connection, or after the owner's Close, stop their thread silently.
    if (&connection != connection_.load().get() || connection.socket.load() == win::INVALID_SOCKET)
        return 1;
    if (length > 0)
        return DeliverChunks(connection, reinterpret_cast<const char*>(dataOrError), length);
    // The system tells a reset once: when a send saw it first, receiving only finds the end.
    const long sendFailure = connection.sendQueue.Failure();
    if (length == 0 && sendFailure == 0) {
        Close();
        return 1;
    }
    auto error = length == 0 ? sendFailure : static_cast<long>(dataOrError);
    if (error != win::WSAESHUTDOWN && sink_) {
        sink_->OnError(win::HRESULT_FROM_WIN32(error));
        if (!connection.owner)
            return 1;
    }
    if (IsOpen())
        Close();
    return 1;
}

} // namespace quillon
