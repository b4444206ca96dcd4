#pragma once
// One address to connect to, of either family, with its port: what the resolver gives and what a
// connect attempt takes.

#include "platform/net/Winsock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class SocketAddress {
public:
    SocketAddress() = default;
    // Null for a family the sockets don't carry or too short an address.
    static std::optional<SocketAddress> From(const win::sockaddr* address, std::size_t length);
    // A numeric address of either family ("203.0.113.5", "2001:db8::5"); nothing for anything else.
    static std::optional<SocketAddress> Parse(std::string_view text, std::uint16_t port);

    int Family() const { return storage_.ss_family; }
    std::uint16_t Port() const;
    const win::sockaddr* Get() const { return reinterpret_cast<const win::sockaddr*>(&storage_); }
    int Length() const { return length_; }
    // The address without its port, as inet_ntop writes it ("2001:db8::5").
    std::string Text() const;

    bool operator==(const SocketAddress& other) const;

private:
    win::sockaddr_storage storage_{};
    int length_ = 0;
};

// The addresses of a host name or numeric address for `port`, in the resolver's order (stream
// entries only, each once). Returns 0 or the Winsock error of the lookup (WSAHOST_NOT_FOUND for
// an empty host). Blocks while a name is looked up: worker threads only.
int ResolveSocketAddresses(const std::string& host, std::uint16_t port, std::vector<SocketAddress>& addresses);

// Whether the host is a numeric address of either family, which needs no lookup.
bool IsNumericHost(const std::string& host);

} // namespace quillon
