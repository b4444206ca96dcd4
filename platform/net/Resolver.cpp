// Address conversion and the resolver.
#include "platform/net/Winsock.h"

#include "platform/net/EndpointAddress.h"
#include "platform/net/HostSocket.h"
#include "platform/net/SocketErrors.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

// One part of a dotted address: decimal, octal after a leading 0, hexadecimal after 0x.
bool ParsePart(std::string_view text, std::uint64_t& value)
{
    // A prefix counts only when something is left after it. "0" stays decimal and gives 0, "010"
    // gives 8, "0x10" gives 16, and "0x" alone fails because 'x' is no octal digit.
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    // An empty part, as between the dots of "1..2", is no number.
    if (text.empty())
        return false;
    value = 0;
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        // Letters are decoded for every base, so this is what rejects "1a" in decimal and "08" in
        // octal.
        if (digit >= base)
            return false;
        value = value * base + digit;
        // Checked after each digit, so the value before the next step is at most 0xFFFFFFFF and
        // the 64-bit multiplication can't overflow however long the text is.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    return true;
}

// Owns everything the returned hostent points to: the name, the addresses, the pointer array over
// them and an alias list holding only its terminating null.
struct HostEntry {
    host::HostAddresses data;
    std::vector<char*> addressPointers;
    char* aliases[1] = {nullptr};
    hostent entry{};
};

// One per thread: a later successful gethostbyname on the same thread overwrites the earlier
// result, while other threads keep theirs. Callers must not free it.
thread_local HostEntry hostEntry;

// Names under the reserved top-level domain "invalid" never exist: they are answered here instead
// of being sent to a name server.
bool IsUnderInvalidDomain(std::string_view name)
{
    // A fully qualified name may end in a dot, so "host.invalid." has to match as well.
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    constexpr std::string_view domain = "invalid";
    if (name.size() < domain.size())
        return false;
    std::string_view tail = name.substr(name.size() - domain.size());
    // Setting bit 0x20 turns an ASCII capital into its small letter, which makes the comparison
    // ignore case.
    for (std::size_t i = 0; i < domain.size(); ++i)
        if ((tail[i] | 0x20) != domain[i])
            return false;
    // The match must be the whole name or start right after a dot: "a.invalid" is under the
    // domain, "notinvalid" is not.
    return name.size() == domain.size() || name[name.size() - domain.size() - 1] == '.';
}
thread_local char dottedText[16];

// Found maps to 0, so the result can be tested directly as an error. SystemError reads errno, so
// the call must directly follow the lookup, before anything else can change it.
int ResolveError(host::ResolveStatus status)
{
    switch (status) {
    case host::ResolveStatus::NotFound:
        return WSAHOST_NOT_FOUND;
    case host::ResolveStatus::TryAgain:
        return WSATRY_AGAIN;
    case host::ResolveStatus::NoData:
        return WSANO_DATA;
    case host::ResolveStatus::NoMemory:
        return WSAENOBUFS;
    case host::ResolveStatus::SystemError:
        return net::WinsockErrorFromErrno(errno);
    case host::ResolveStatus::Found:
        return 0;
    case host::ResolveStatus::NoRecovery:
        break;
    }
    return WSANO_RECOVERY;
}

// The counterpart for getaddrinfo, with the same need to run before errno changes. Running out of
// memory has a different code here than in ResolveError.
int AddressError(host::AddressStatus status)
{
    switch (status) {
    case host::AddressStatus::Found:
        return 0;
    case host::AddressStatus::NotFound:
        return WSAHOST_NOT_FOUND;
    case host::AddressStatus::NoData:
        return WSANO_DATA;
    case host::AddressStatus::TryAgain:
        return WSATRY_AGAIN;
    case host::AddressStatus::NoMemory:
        return WSA_NOT_ENOUGH_MEMORY;
    case host::AddressStatus::BadFamily:
        return WSAEAFNOSUPPORT;
    case host::AddressStatus::BadService:
        return WSATYPE_NOT_FOUND;
    case host::AddressStatus::BadFlags:
        return WSAEINVAL;
    case host::AddressStatus::SystemError:
        return net::WinsockErrorFromErrno(errno);
    case host::AddressStatus::NoRecovery:
        break;
    }
    return WSANO_RECOVERY;
}

// One entry of a getaddrinfo list with the address it points to; freeaddrinfo takes it back.
struct AddressNode {
    // Zeroed, so a new node ends its list and has no canonical name until getaddrinfo fills these
    // in.
    addrinfo info{};
    sockaddr_storage address{};
};
// freeaddrinfo casts the addrinfo pointer back to the node, which works only while `info` is at
// its very start.
static_assert(offsetof(AddressNode, info) == 0);

// getaddrinfo reports an error both as its return value and through GetLastError; this keeps the
// two the same.
int ReturnError(int error)
{
    SetLastError(error);
    return error;
}

// 0, or the error for hints this layer can't answer.
int CheckHints(const addrinfo& hints)
{
    // A flag outside this set is refused, not ignored, so the caller learns that it would have had
    // no effect. A new flag also has to be carried over into the ResolveRequest.
    constexpr int KnownFlags = AI_PASSIVE | AI_CANONNAME | AI_NUMERICHOST | AI_NUMERICSERV | AI_ADDRCONFIG;
    if ((hints.ai_flags & ~KnownFlags) != 0)
        return WSAEINVAL;
    if (hints.ai_family != AF_UNSPEC && hints.ai_family != AF_INET && hints.ai_family != AF_INET6)
        return WSAEAFNOSUPPORT;
    // Zero leaves the choice open, here and for the protocol; anything else must describe a TCP
    // stream, the only kind this layer makes.
    if (hints.ai_socktype != 0 && hints.ai_socktype != SOCK_STREAM)
        return WSAESOCKTNOSUPPORT;
    if (hints.ai_protocol != 0 && hints.ai_protocol != IPPROTO_TCP)
        return WSAEPROTONOSUPPORT;
    return 0;
}

AddressNode* MakeNode(const host::Endpoint& endpoint)
{
    // Does not throw, so that getaddrinfo can free what it has built and return an error code.
    auto* node = new (std::nothrow) AddressNode;
    if (!node)
        return nullptr;
    node->info.ai_family = endpoint.family == host::Family::V6 ? AF_INET6 : AF_INET;
    auto* address = reinterpret_cast<sockaddr*>(&node->address);
    // The node's sockaddr_storage is large enough for either family, as StoreEndpoint requires,
    // and the returned length is the exact size for this one.
    node->info.ai_addrlen = static_cast<std::size_t>(net::StoreEndpoint(endpoint, address));
    node->info.ai_socktype = SOCK_STREAM;
    node->info.ai_protocol = IPPROTO_TCP;
    node->info.ai_addr = address;
    return node;
}

} // namespace

// Takes one to four parts. All but the last fill one byte each from the top, and the last fills
// all remaining bytes: "127.1" gives 0x7F000000 | 1, which is 127.0.0.1.
std::uint32_t inet_addr(const char* text)
{
    if (!text)
        return INADDR_NONE;
    std::string_view rest(text);
    std::uint64_t parts[4];
    int count = 0;
    for (;;) {
        auto dot = rest.find('.');
        // The count is tested first because ParsePart would otherwise write past parts[3] for a
        // fifth part. Without a further dot, substr takes the rest of the text.
        if (count == 4 || !ParsePart(rest.substr(0, dot), parts[count]))
            return INADDR_NONE;
        ++count;
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    std::uint64_t address = 0;
    for (int i = 0; i < count - 1; ++i) {
        if (parts[i] > 0xFF)
            return INADDR_NONE;
        // Parts 0, 1 and 2 are shifted by 24, 16 and 8 bits.
        address |= parts[i] << (24 - 8 * i);
    }
    // The largest value that fits the bytes left over: 0xFFFFFFFF for one part, 0xFFFFFF for two,
    // 0xFFFF for three and 0xFF for four.
    std::uint64_t lastLimit = 0xFFFFFFFFu >> (8 * (count - 1));
    if (parts[count - 1] > lastLimit)
        return INADDR_NONE;
    address |= parts[count - 1];
    return htonl(static_cast<std::uint32_t>(address));
}

char* inet_ntoa(in_addr address)
{
    // The address is stored in network byte order, so its bytes in memory are already in the order
    // they are printed.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    std::snprintf(dottedText, sizeof dottedText, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return dottedText;
}

hostent* gethostbyname(const char* name)
{
    char localName[256];
    // A null or empty name asks for the addresses of this machine.
    if (!name || !*name) {
        if (::gethostname(localName, sizeof localName) != 0) {
            SetLastError(WSANO_RECOVERY);
            return nullptr;
        }
        // The host need not terminate a name it had to cut, so the last byte is set in any case.
        localName[sizeof localName - 1] = '\0';
        name = localName;
    }
    if (IsUnderInvalidDomain(name)) {
        SetLastError(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    host::HostAddresses found;
    // A failure returns before the thread's entry is touched, so an earlier result stays valid.
    if (int error = ResolveError(host::ResolveHost(name, found))) {
        SetLastError(error);
        return nullptr;
    }
    // The data is moved into the thread's entry before any pointer is taken, because the pointers
    // have to refer to storage that outlives this call.
    HostEntry& result = hostEntry;
    result.data = std::move(found);
    result.addressPointers.clear();
    for (std::uint32_t& address : result.data.addresses)
        result.addressPointers.push_back(reinterpret_cast<char*>(&address));
    // Callers walk the list until a null pointer, so it must come last; after it the array may not
    // grow again, as that could move what `entry` points to.
    result.addressPointers.push_back(nullptr);
    // The 4 is the size in bytes of each IPv4 address in the list.
    result.entry = hostent{result.data.name.data(), result.aliases, static_cast<short>(AF_INET), 4,
                           result.addressPointers.data()};
    return &result.entry;
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    if (!result)
        return ReturnError(WSAEINVAL);
    *result = nullptr;
    // Missing hints are treated as all zero: any family, no flags.
    addrinfo asked{};
    if (hints)
        asked = *hints;
    if (int error = CheckHints(asked))
        return ReturnError(error);
    // A lookup needs a host or a service; an empty string counts as absent, just like null.
    if ((!node || !*node) && (!service || !*service))
        return ReturnError(WSAHOST_NOT_FOUND);
    if (node && IsUnderInvalidDomain(node))
        return ReturnError(WSAHOST_NOT_FOUND);

    // Winsock values are translated one by one, since the host's constants for the same flags and
    // families may differ. Empty strings become null, which is how the host expects an absent
    // name.
    host::ResolveRequest request;
    request.node = node && *node ? node : nullptr;
    request.service = service && *service ? service : nullptr;
    request.family = asked.ai_family == AF_INET    ? host::FamilyFilter::V4
                     : asked.ai_family == AF_INET6 ? host::FamilyFilter::V6
                                                   : host::FamilyFilter::Any;
    request.passive = (asked.ai_flags & AI_PASSIVE) != 0;
    request.canonicalName = (asked.ai_flags & AI_CANONNAME) != 0;
    request.numericHost = (asked.ai_flags & AI_NUMERICHOST) != 0;
    request.numericService = (asked.ai_flags & AI_NUMERICSERV) != 0;
    request.addressConfig = (asked.ai_flags & AI_ADDRCONFIG) != 0;
    host::Resolution found;
    if (int error = AddressError(host::ResolveAddresses(request, found)))
        return ReturnError(error);

    addrinfo* first = nullptr;
    // Points to the slot that the next node goes into, first the head and then each node's
    // ai_next, so the resolver's order is kept without a special case for the first entry.
    addrinfo** link = &first;
    for (const host::Endpoint& endpoint : found.endpoints) {
        AddressNode* made = MakeNode(endpoint);
        if (!made) {
            // Frees the nodes made so far; the last one's ai_next is still null, and an empty list
            // is fine too.
            freeaddrinfo(first);
            return ReturnError(WSA_NOT_ENOUGH_MEMORY);
        }
        *link = &made->info;
        link = &made->info.ai_next;
    }
    if (request.canonicalName) {
        // Falls back to the name asked for, or to an empty string when there was only a service.
        // Either way the expression yields a new string, which the reference keeps alive to the
        // end of the block.
        const std::string& name = found.canonicalName.empty() ? std::string(node ? node : "") : found.canonicalName;
        // Only the first entry carries the name; `first` is not null because Found implies at
        // least one endpoint. The array form of new matches the delete[] in freeaddrinfo.
        first->ai_canonname = new (std::nothrow) char[name.size() + 1];
        if (!first->ai_canonname) {
            freeaddrinfo(first);
            return ReturnError(WSA_NOT_ENOUGH_MEMORY);
        }
        std::memcpy(first->ai_canonname, name.c_str(), name.size() + 1);
    }
    *result = first;
    return 0;
}

void freeaddrinfo(addrinfo* list)
{
    // Accepts null and partly built lists. The next pointer is read before its node is deleted,
    // and only lists made by getaddrinfo may come here, since each entry is cast back to
    // AddressNode.
    while (list) {
        addrinfo* next = list->ai_next;
        delete[] list->ai_canonname;
        delete reinterpret_cast<AddressNode*>(list);
        list = next;
    }
}

int inet_pton(int family, const char* text, void* address)
{
    if (family != AF_INET && family != AF_INET6) {
        SetLastError(WSAEAFNOSUPPORT);
        return -1;
    }
    if (!text || !address) {
        SetLastError(WSAEFAULT);
        return -1;
    }
    // Text that is no address gives 0 and leaves the last error alone; only the bad arguments
    // above return -1 and set it.
    return host::ParseAddress(family == AF_INET6 ? host::Family::V6 : host::Family::V4, text, address) ? 1 : 0;
}

const char* inet_ntop(int family, const void* address, char* buffer, std::size_t size)
{
    if (family != AF_INET && family != AF_INET6) {
        SetLastError(WSAEAFNOSUPPORT);
        return nullptr;
    }
    if (!address || !buffer || size == 0) {
        SetLastError(WSA_INVALID_PARAMETER);
        return nullptr;
    }
    host::Family hostFamily = family == AF_INET6 ? host::Family::V6 : host::Family::V4;
    const char* text = host::FormatAddress(hostFamily, address, buffer, size);
    if (!text)
        SetLastError(WSA_INVALID_PARAMETER);
    return text;
}

int gethostname(char* name, int length)
{
    // Too small a buffer fails rather than returning a cut name.
    if (!name || length <= 0 || ::gethostname(name, static_cast<std::size_t>(length)) != 0 ||
        std::string_view(name, static_cast<std::size_t>(length)).find('\0') == std::string_view::npos) {
        // Bad arguments, a failed host call and a name without a terminator inside the buffer all
        // end in this one error.
        SetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    return 0;
}

} // namespace win
