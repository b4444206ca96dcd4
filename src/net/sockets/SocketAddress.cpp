/*
 * Turns numeric text, host names and raw socket addresses into SocketAddress values that can be
 * compared and printed. Parse and the resolver both build their results through From, which checks
 * family and length before it copies. Host lookups share one getaddrinfo wrapper, which is asked
 * for a numeric address first and for a name only when the host is not numeric.
 */
#include "src/net/sockets/SocketAddress.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quillon {

namespace {

struct AddrInfoFree {
    void operator()(win::addrinfo* list) const { win::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<win::addrinfo, AddrInfoFree>;

int Lookup(const std::string& host, std::uint16_t port, int flags, AddrInfoList& list)
{
    win::addrinfo hints{};
    // The port is passed as decimal digits, so the flag spares a search for a service name.
    hints.ai_flags = flags | win::AI_NUMERICSERV;
    hints.ai_family = win::AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = win::SOCK_STREAM;
    std::string service = std::to_string(port);
    win::addrinfo* found = nullptr;
    int error = win::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // A failed lookup leaves null here, and reset frees whatever list the caller held, so one list
    // can serve two lookups in a row.
    list.reset(found);
    return error;
}

} // namespace

std::optional<SocketAddress> SocketAddress::From(const win::sockaddr* address, std::size_t length)
{
    // The family has to be readable before it can tell how long the whole address must be.
    if (!address || length < sizeof(std::uint16_t))
        return std::nullopt;
    std::uint16_t family;
    std::memcpy(&family, address, sizeof family);
    std::size_t needed = family == win::AF_INET6 ? sizeof(win::sockaddr_in6)
                         : family == win::AF_INET ? sizeof(win::sockaddr_in)
                                                  : 0;
    if (needed == 0 || length < needed)
        return std::nullopt;
    SocketAddress result;
    // Copies the size of the family's structure, not the caller's length; the rest of the storage
    // stays zero.
    std::memcpy(&result.storage_, address, needed);
    result.length_ = static_cast<int>(needed);
    return result;
}

std::optional<SocketAddress> SocketAddress::Parse(std::string_view text, std::uint16_t port)
{
    // inet_pton needs a terminating null, which a string_view does not promise.
    std::string copy(text);
    win::sockaddr_in6 v6{};
    if (win::inet_pton(win::AF_INET6, copy.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = win::AF_INET6;
        v6.sin6_port = win::htons(port);
        return From(reinterpret_cast<const win::sockaddr*>(&v6), sizeof v6);
    }
    win::sockaddr_in v4{};
    if (win::inet_pton(win::AF_INET, copy.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = win::AF_INET;
        v4.sin_port = win::htons(port);
        return From(reinterpret_cast<const win::sockaddr*>(&v4), sizeof v4);
    }
    return std::nullopt;
}

std::uint16_t SocketAddress::Port() const
{
    // Both families keep the port right after the family.
    std::uint16_t port;
    // The port is stored in network byte order: 6667 is 0x1A0B and lies in memory as 1A 0B until
    // ntohs turns it round. A default-constructed address gives 0.
    std::memcpy(&port, reinterpret_cast<const char*>(&storage_) + sizeof(std::uint16_t), sizeof port);
    return win::ntohs(port);
}

std::string SocketAddress::Text() const
{
    // Sized for the longer IPv6 form, and returned empty when the family is neither of the two.
    char text[win::INET6_ADDRSTRLEN] = "";
    if (Family() == win::AF_INET6) {
        win::sockaddr_in6 v6;
        std::memcpy(&v6, &storage_, sizeof v6);
        win::inet_ntop(win::AF_INET6, &v6.sin6_addr, text, sizeof text);
    } else if (Family() == win::AF_INET) {
        win::sockaddr_in v4;
        std::memcpy(&v4, &storage_, sizeof v4);
        win::inet_ntop(win::AF_INET, &v4.sin_addr, text, sizeof text);
    }
    return text;
}

bool SocketAddress::operator==(const SocketAddress& other) const
{
    // Compares the port and the structure's other fields too, so one host on two ports makes two
    // different addresses.
    return length_ == other.length_ && std::memcmp(&storage_, &other.storage_, static_cast<std::size_t>(length_)) == 0;
}

bool IsNumericHost(const std::string& host)
{
    AddrInfoList list;
    // The numeric-only flag makes a name fail without a resolver query; port 1 merely fills the
    // argument and does not affect the answer.
    return !host.empty() && Lookup(host, 1, win::AI_NUMERICHOST, list) == 0;
}

int ResolveSocketAddresses(const std::string& host, std::uint16_t port, std::vector<SocketAddress>& addresses)
{
    addresses.clear();
    // An empty node would mean this machine's own addresses: never what a user asked for.
    if (host.empty())
        return win::WSAHOST_NOT_FOUND;
    AddrInfoList list;
    int error = Lookup(host, port, win::AI_NUMERICHOST, list);
    // Only "host not found" from the numeric try leads to a name lookup; any other error goes
    // straight back to the caller.
    if (error == win::WSAHOST_NOT_FOUND)
        error = Lookup(host, port, 0, list);
    if (error)
        return error;
    for (const win::addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
        std::optional<SocketAddress> address = SocketAddress::From(entry->ai_addr, entry->ai_addrlen);
        // The linear search keeps the resolver's order, which sorting to remove duplicates would
        // lose.
        if (address && std::find(addresses.begin(), addresses.end(), *address) == addresses.end())
            addresses.push_back(*address);
    }
    // A list with no usable entry becomes an error, so a result of 0 promises at least one
    // address.
    return addresses.empty() ? win::WSANO_DATA : 0;
}

} // namespace quillon
