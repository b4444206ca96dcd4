/*
 * Lays an endpoint out as the Winsock address of its family. The structure is built in a zeroed
 * local and then copied, so `name` needs no special alignment; port and address are already in
 * network byte order and go over unswapped.
 */
#include "platform/net/EndpointAddress.h"

#include <cstring>

namespace win::net {

int StoreEndpoint(const host::Endpoint& endpoint, sockaddr* name)
{
    if (endpoint.family == host::Family::V6) {
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = endpoint.port;
        address.sin6_flowinfo = endpoint.flowInfo;
        std::memcpy(address.sin6_addr.s6_addr, endpoint.address6, sizeof endpoint.address6);
        address.sin6_scope_id = endpoint.scopeId;
        std::memcpy(name, &address, sizeof address);
        return sizeof address;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = endpoint.port;
    address.sin_addr.s_addr = endpoint.address;
    std::memcpy(name, &address, sizeof address);
    return sizeof address;
}

} // namespace win::net
