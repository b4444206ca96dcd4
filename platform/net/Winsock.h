#pragma once
// Sockets with Winsock semantics over the host's TCP/IP stack: IPv4 and IPv6 stream sockets, the
// resolver and address conversion. Failures return SOCKET_ERROR, INVALID_SOCKET or null and leave a Winsock
// error number per thread in GetLastError (= WSAGetLastError).
//
// What callers may rely on beyond the calls themselves:
// - closesocket (or shutdown) from one thread ends a call blocked on that socket in another:
//   accept, recv, send and connect then fail (WSAEINTR after closesocket; WSAESHUTDOWN after a
//   shutdown of that direction; recv returns 0 only for the peer's orderly close).
// - A SOCKET value is never given out twice, so a closed one can't reach a newer socket.
// - connect and accept turn on TCP_NODELAY; send never raises SIGPIPE and sends all or fails.
// - bind sets SO_REUSEADDR, so a port left in TIME_WAIT can be bound again at once, while a port
//   another socket listens on still fails with WSAEADDRINUSE.
// - An IPv6 socket starts with IPV6_V6ONLY on, as on Windows: it never carries IPv4 unless turned off.
// - SO_SNDTIMEO and SO_RCVTIMEO (a DWORD of milliseconds, 0 for none) bound the time one send or
//   recv waits for room or data; past it the call fails with WSAETIMEDOUT.

// The host's socket headers define AF_INET, SOL_SOCKET, htons ... as macros with other values;
// a file that includes them must not include this one.
#if defined(SOL_SOCKET) || defined(AF_INET) || defined(INADDR_ANY)
#error "platform/net/Winsock.h can't share a file with the host's socket headers"
#endif

#include "platform/base/LastError.h"
#include "platform/base/Types.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace win {

using SOCKET = std::uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_INET6 = 23;
constexpr int SOCK_STREAM = 1;
constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_IPV6 = 41;

constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_ACCEPTCONN = 0x0002;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_SNDTIMEO = 0x1005;
constexpr int SO_RCVTIMEO = 0x1006;
constexpr int SO_ERROR = 0x1007;
constexpr int SO_TYPE = 0x1008;
constexpr int TCP_NODELAY = 0x0001;
constexpr int IPV6_V6ONLY = 27;

constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;

constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

constexpr int SOMAXCONN = 0x7FFFFFFF;

constexpr std::uint32_t INADDR_ANY = 0x00000000;
constexpr std::uint32_t INADDR_LOOPBACK = 0x7F000001;
constexpr std::uint32_t INADDR_BROADCAST = 0xFFFFFFFF;
constexpr std::uint32_t INADDR_NONE = 0xFFFFFFFF;

constexpr int INET_ADDRSTRLEN = 22;
constexpr int INET6_ADDRSTRLEN = 65;

constexpr int AI_PASSIVE = 0x1;
constexpr int AI_CANONNAME = 0x2;
constexpr int AI_NUMERICHOST = 0x4;
constexpr int AI_NUMERICSERV = 0x8;
constexpr int AI_ADDRCONFIG = 0x400;

constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
constexpr int WSA_INVALID_PARAMETER = 87;
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAEDISCON = 10101;
constexpr int WSAENOMORE = 10102;
constexpr int WSAECANCELLED = 10103;
constexpr int WSAEINVALIDPROCTABLE = 10104;
constexpr int WSAEINVALIDPROVIDER = 10105;
constexpr int WSAEPROVIDERFAILEDINIT = 10106;
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSASERVICE_NOT_FOUND = 10108;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSA_E_NO_MORE = 10110;
constexpr int WSA_E_CANCELLED = 10111;
constexpr int WSAEREFUSED = 10112;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

struct in_addr {
    std::uint32_t s_addr; // network byte order
};

struct sockaddr {
    std::uint16_t sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    std::int16_t sin_family;
    std::uint16_t sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);

struct in6_addr {
    std::uint8_t s6_addr[16];
};

inline constexpr in6_addr in6addr_any{};
inline constexpr in6_addr in6addr_loopback{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};

struct sockaddr_in6 {
    std::uint16_t sin6_family;
    std::uint16_t sin6_port;     // network byte order
    std::uint32_t sin6_flowinfo; // network byte order
    in6_addr sin6_addr;
    std::uint32_t sin6_scope_id; // the interface of a link-local address
};
static_assert(sizeof(sockaddr_in6) == 28);

// Room for an address of either family.
struct sockaddr_storage {
    std::uint16_t ss_family;
    char ss_pad1[6];
    std::int64_t ss_align;
    char ss_pad2[112];
};
static_assert(sizeof(sockaddr_storage) == 128);

struct addrinfo {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    std::size_t ai_addrlen;
    char* ai_canonname;
    sockaddr* ai_addr;
    addrinfo* ai_next;
};

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list; // null-terminated; each entry points to 4 bytes in network order
};

struct linger {
    std::uint16_t l_onoff;
    std::uint16_t l_linger; // seconds
};

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }

// Any version from 1.0 up is accepted; the answer is the asked version, capped at 2.2. Returns 0
// or an error number (it does not set the last error). Calls before it work all the same.
int WSAStartup(WORD version, WSADATA* data);
// Balances one WSAStartup; SOCKET_ERROR with WSANOTINITIALISED when there is none left.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// Stream sockets only: af AF_INET or AF_INET6, type SOCK_STREAM, protocol 0 or IPPROTO_TCP.
// The calls that take or give an address use the socket's family (sockaddr_in or sockaddr_in6);
// an address of the other family fails with WSAEAFNOSUPPORT, too short a buffer with WSAEFAULT.
SOCKET socket(int af, int type, int protocol);
int connect(SOCKET s, const sockaddr* name, int nameLength);
int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
// The bytes received, 0 when the peer closed in order. MSG_PEEK is honoured.
int recv(SOCKET s, char* buffer, int length, int flags);
// Sends the whole buffer, waiting as long as that takes, and returns its length.
int send(SOCKET s, const char* buffer, int length, int flags);
int shutdown(SOCKET s, int how);
// Closing a socket with SO_LINGER on and a time of 0 resets the connection.
int closesocket(SOCKET s);
int getsockname(SOCKET s, sockaddr* name, int* nameLength);
int getpeername(SOCKET s, sockaddr* name, int* nameLength);
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);

// Dotted text: one to four parts, each decimal, octal (leading 0) or hexadecimal (leading 0x);
// the last part fills the remaining bytes. The whole text must be the address; anything else
// gives INADDR_NONE.
std::uint32_t inet_addr(const char* text);
// The dotted form in a buffer of the calling thread, valid until its next call.
char* inet_ntoa(in_addr address);
// The IPv4 addresses of a host in the resolver's order. The result belongs to the calling thread
// and stays valid until its next call. A null or empty name means this host.
hostent* gethostbyname(const char* name);
int gethostname(char* name, int length);

// The addresses of a node (a name or a numeric address of either family) and service (a port
// number or a service name), as a list the caller frees with freeaddrinfo. Returns 0 or a Winsock
// error: WSAHOST_NOT_FOUND for a name nobody knows, WSANO_DATA for a name without an address of the
// family asked, WSATRY_AGAIN, WSANO_RECOVERY, WSAEAFNOSUPPORT, WSAESOCKTNOSUPPORT, WSATYPE_NOT_FOUND
// for a bad service, WSAEINVAL for unknown flags, WSA_NOT_ENOUGH_MEMORY. Only stream entries are
// given (SOCK_STREAM, IPPROTO_TCP). Safe on any number of threads at once.
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
void freeaddrinfo(addrinfo* list);
// Text to an address (in_addr or in6_addr): 1, 0 when the text is no address of that family, or -1
// with WSAEAFNOSUPPORT (another family) or WSAEFAULT (a null argument) as the last error.
int inet_pton(int family, const char* text, void* address);
// An address as text (IPv6 in its shortest form) in the caller's buffer; null with
// WSAEAFNOSUPPORT, or WSA_INVALID_PARAMETER when the buffer is null or too small.
const char* inet_ntop(int family, const void* address, char* buffer, std::size_t size);

constexpr std::uint16_t htons(std::uint16_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::uint16_t>((value >> 8) | (value << 8));
    return value;
}

constexpr std::uint32_t htonl(std::uint32_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
    return value;
}

constexpr std::uint16_t ntohs(std::uint16_t value) { return htons(value); }
constexpr std::uint32_t ntohl(std::uint32_t value) { return htonl(value); }

} // namespace win
