#pragma once
// The host's socket calls, wrapped so that the Winsock layer never includes the host's socket
// headers (whose macros, AF_INET, SOL_SOCKET and htons among them, would clash with its names).
// Every descriptor here is non-blocking; waiting is the caller's business. Failures return -1 and
// leave errno.

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace win::host {

// An IPv4 address and port, both in network byte order.
struct Endpoint {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
};

enum class Option { ReuseAddress, KeepAlive, Linger, SendBuffer, ReceiveBuffer, Error, Type, AcceptsConnections, NoDelay };

int OpenStream();
int Connect(int fd, Endpoint peer);   // EINPROGRESS while the connection is being made
int TakePendingError(int fd);         // the errno a finished connect left, or 0
int Bind(int fd, Endpoint local);
int Listen(int fd, int backlog);
int Accept(int fd, Endpoint* peer);   // the new descriptor
ssize_t Receive(int fd, char* buffer, std::size_t length, bool peek);
ssize_t Send(int fd, const char* buffer, std::size_t length);
int Shutdown(int fd, bool receive, bool send);
int LocalEndpoint(int fd, Endpoint* local);
int PeerEndpoint(int fd, Endpoint* peer);
// `seconds` is the linger time for Option::Linger and unused otherwise.
int SetOption(int fd, Option option, int value, int seconds);
int GetOption(int fd, Option option, int* value, int* seconds);

struct HostAddresses {
    std::string name;
    std::vector<std::uint32_t> addresses; // network byte order, in the resolver's order
};

enum class ResolveStatus { Found, NotFound, TryAgain, NoRecovery, NoData, NoMemory, SystemError };

// SystemError leaves errno.
ResolveStatus ResolveHost(const char* name, HostAddresses& result);

} // namespace win::host
