// Address conversion and the resolver.
#include "platform/net/Winsock.h"

#include "platform/net/HostSocket.h"
#include "platform/net/SocketErrors.h"

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace win {

namespace {

// One part of a dotted address: decimal, octal after a leading 0, hexadecimal after 0x.
bool ParsePart(std::string_view text, std::uint64_t& value)
{
    unsigned base = 10;
    // 0x needs a digit after it to count as a prefix. A bare "0x" goes to the octal branch, which
    // strips the 0 and then fails on the x. A lone "0" stays decimal, while "010" gives 8 and
    // "0x10" gives 16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
        text.remove_prefix(1);
    }
    // An empty part comes from text such as "1..2" or from a dot at the end.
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
        if (digit >= base)
            return false;
        value = value * base + digit;
        // Tested after each digit, so the value is at most 32 bits wide before the next
        // multiplication and the 64-bit sum can't overflow, however long the text is.
        if (value > 0xFFFFFFFFu)
            return false;
    }
    return true;
}

// Storage behind the hostent that gethostbyname returns. The entry holds nothing but pointers into
// the other members, so they must stay unchanged for as long as the caller may read it.
struct HostEntry {
    host::HostAddresses data;
    std::vector<char*> addressPointers;
    char* aliases[1] = {nullptr};
    hostent entry{};
};

thread_local HostEntry hostEntry;

// Names under the reserved top-level domain "invalid" never exist: they are answered here instead
// of being sent to a name server.
bool IsUnderInvalidDomain(std::string_view name)
{
    // A fully qualified name may end in a dot, so "host.invalid." is treated like "host.invalid".
    while (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    constexpr std::string_view domain = "invalid";
    if (name.size() < domain.size())
        return false;
    std::string_view tail = name.substr(name.size() - domain.size());
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "INVALID" matches too.
    for (std::size_t i = 0; i < domain.size(); ++i)
        if ((tail[i] | 0x20) != domain[i])
            return false;
    // The tail must be a whole label: "a.invalid" has a dot at index 9 - 7 - 1 = 1 and matches,
    // while "xinvalid" doesn't.
    return name.size() == domain.size() || name[name.size() - domain.size() - 1] == '.';
}
thread_local char dottedText[16];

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
        // errno must still be the one ResolveHost left, so nothing may run between that call and
        // this one.
        return net::WinsockErrorFromErrno(errno);
    case host::ResolveStatus::Found:
        return 0;
    case host::ResolveStatus::NoRecovery:
        break;
    }
    return WSANO_RECOVERY;
}

} // namespace

std::uint32_t inet_addr(const char* text)
{
    if (!text)
        return INADDR_NONE;
    std::string_view rest(text);
    std::uint64_t parts[4];
    int count = 0;
    for (;;) {
        auto dot = rest.find('.');
        // The count is tested first, so a fifth part is refused before anything is written past
        // the array.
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
        address |= parts[i] << (24 - 8 * i);
    }
    // The last part takes all the bytes that the earlier ones left. For "127.1" the count is 2,
    // the limit is 0xFFFFFFFF >> 8 = 0xFFFFFF, and the result is 127 << 24 | 1 = 0x7F000001.
    std::uint64_t lastLimit = 0xFFFFFFFFu >> (8 * (count - 1));
    if (parts[count - 1] > lastLimit)
        return INADDR_NONE;
    address |= parts[count - 1];
    return htonl(static_cast<std::uint32_t>(address));
}

char* inet_ntoa(in_addr address)
{
    // Network order puts the first part at the lowest address, so reading byte by byte needs no
    // swap on any machine.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    std::snprintf(dottedText, sizeof dottedText, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    return dottedText;
}

hostent* gethostbyname(const char* name)
{
    char localName[256];
    if (!name || !*name) {
        if (::gethostname(localName, sizeof localName) != 0) {
            SetLastError(WSANO_RECOVERY);
            return nullptr;
        }
        // A name that was cut to fit may come back without a terminator.
        localName[sizeof localName - 1] = '\0';
        name = localName;
    }
    if (IsUnderInvalidDomain(name)) {
        SetLastError(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    // Looked up into a local first: a failed lookup leaves the thread's previous result as it was,
    // and name may itself point into that result.
    host::HostAddresses found;
    if (int error = ResolveError(host::ResolveHost(name, found))) {
        SetLastError(error);
        return nullptr;
    }
    HostEntry& result = hostEntry;
    result.data = std::move(found);
    // The pointers are rebuilt only after the move, because they point into the vector now held by
    // result. The closing null ends the list for the caller.
    result.addressPointers.clear();
    for (std::uint32_t& address : result.data.addresses)
        result.addressPointers.push_back(reinterpret_cast<char*>(&address));
    result.addressPointers.push_back(nullptr);
    result.entry = hostent{result.data.name.data(), result.aliases, static_cast<short>(AF_INET), 4,
                           result.addressPointers.data()};
    return &result.entry;
}

int gethostname(char* name, int length)
{
    // Too small a buffer fails rather than returning a cut name.
    if (!name || length <= 0 || ::gethostname(name, static_cast<std::size_t>(length)) != 0 ||
        std::string_view(name, static_cast<std::size_t>(length)).find('\0') == std::string_view::npos) {
        // A host may cut a long name without reporting an error; the missing terminator gives that
        // away. All these cases share one error number.
        SetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    return 0;
}

} // namespace win
