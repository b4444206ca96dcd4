#pragma once
// Inside the socket calls: an endpoint written out as the Winsock address of its family.

#include "platform/net/HostSocket.h"
#include "platform/net/Winsock.h"

namespace win::net {

// Writes a sockaddr_in or sockaddr_in6 to `name`, which has room for a sockaddr_in6; returns the
// length written.
int StoreEndpoint(const host::Endpoint& endpoint, sockaddr* name);

} // namespace win::net
