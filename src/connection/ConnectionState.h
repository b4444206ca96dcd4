#pragma once
// Where the connection to the IRC server stands. A lost connection goes to WaitingToReconnect when a
// retry may help, and to Idle otherwise.

#include <string_view>

namespace quillon {

enum class ConnectionState {
    // No connection and none planned.
    Idle,
    // Resolving the server's name and connecting to its addresses.
    Connecting,
    // The socket is up: capability negotiation, PASS, USER and NICK, until the welcome.
    Registering,
    // Welcomed by the server.
    Registered,
    // Lost; the next attempt is due when the back-off delay has passed.
    WaitingToReconnect,
};

constexpr std::u16string_view NameOfState(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Idle: return u"Idle";
    case ConnectionState::Connecting: return u"Connecting";
    case ConnectionState::Registering: return u"Registering";
    case ConnectionState::Registered: return u"Registered";
    case ConnectionState::WaitingToReconnect: return u"WaitingToReconnect";
    }
    return u"?";
}

// The socket is up (or being brought up): sending makes sense, Disconnect has something to end.
constexpr bool IsActive(ConnectionState state)
{
    return state == ConnectionState::Connecting || state == ConnectionState::Registering ||
           state == ConnectionState::Registered;
}

} // namespace quillon
