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

enum class Family { V4, V6 };

// An address and port of either family; numbers in network byte order.
struct Endpoint {
    Family family = Family::V4;
    std::uint32_t address = 0;      // IPv4
    std::uint8_t address6[16] = {}; // IPv6
    std::uint16_t port = 0;
    std::uint32_t flowInfo = 0;     // IPv6
    std::uint32_t scopeId = 0;      // IPv6, host byte order
};

enum class Option {
    ReuseAddress, KeepAlive, Linger, SendBuffer, ReceiveBuffer, Error, Type, AcceptsConnections, NoDelay, V6Only
};

int OpenStream(Family family);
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

enum class FamilyFilter { Any, V4, V6 };

struct ResolveRequest {
    const char* node = nullptr;
    const char* service = nullptr;
    FamilyFilter family = FamilyFilter::Any;
    bool passive = false;
    bool canonicalName = false;
    bool numericHost = false;
    bool numericService = false;
    bool addressConfig = false;
};

struct Resolution {
    std::string canonicalName; // only when asked for
    std::vector<Endpoint> endpoints; // stream entries, in the resolver's order
};

enum class AddressStatus {
    Found, NotFound, NoData, TryAgain, NoRecovery, NoMemory, BadFamily, BadService, BadFlags, SystemError
};

// SystemError leaves errno.
AddressStatus ResolveAddresses(const ResolveRequest& request, Resolution& result);

// Text to 4 or 16 bytes: false when the text is no address of that family.
bool ParseAddress(Family family, const char* text, void* address);
// Null when the buffer is too small.
const char* FormatAddress(Family family, const void* address, char* buffer, std::size_t size);

} // namespace win::host
