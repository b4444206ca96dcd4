#pragma once
// A server as a person types it (--server, /server, the Options dialog): "host", "host:port",
// "[address]", "[address]:port", or a bare IPv6 address ("::1", "2001:db8::5"). A text with more
// than one colon and no brackets is taken whole as the host, since an IPv6 address cannot be told
// from one with a port after it.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::uint16_t DefaultServerPort = 6667;

struct ServerAddressText {
    // Without brackets; empty when the text names no host or its brackets do not pair.
    std::u16string host;
    // DefaultServerPort when the text names none; 0 when the port it names is no number from 1 to
    // 65535, or text other than a port follows the closing bracket.
    std::uint16_t port = DefaultServerPort;
    // The text named a port (usable or not).
    bool hasPort = false;

    bool Usable() const { return !host.empty() && port != 0; }
    bool operator==(const ServerAddressText&) const = default;
};

ServerAddressText ParseServerText(std::u16string_view text);

inline constexpr std::uint16_t DefaultTlsServerPort = 6697;

// Which scheme a server typed as an address names: none, "irc://" (plain) or "ircs://" (TLS).
enum class ServerScheme { None, Irc, Ircs };

struct ServerUrlText {
    ServerAddressText address;
    ServerScheme scheme = ServerScheme::None;

    bool operator==(const ServerUrlText&) const = default;
};

// The forms above, or one of them after "irc://" or "ircs://" (either in any case) with at most a
// "/" after it; with ircs:// a server without a port gets DefaultTlsServerPort. A path after the
// slash names no server here (the address is unusable).
ServerUrlText ParseServerUrl(std::u16string_view text);

// "host:port", or "[address]:port" for a host with a colon in it: the form ParseServerText reads
// back as the same host and port.
std::u16string FormatServerAddress(std::u16string_view host, std::uint16_t port);

} // namespace quillon
