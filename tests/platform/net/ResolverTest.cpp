/*
 * Checks name and address conversion through the Winsock calls: dotted text and addresses in
 * network byte order, and lookups through gethostbyname and getaddrinfo. Tests mostly run a table
 * of cases through one call and compare the result, and the Winsock error where one is due, with
 * the row. Two helpers turn the returned lists into values that can be compared: Addresses for
 * hostent, Entries for addrinfo. They copy the text out, because the memory behind a lookup
 * belongs to the resolver or is freed afterwards. The thread tests repeat lookups of different
 * names at the same time and count the answers that don't match.
 */
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "platform/net/Winsock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace win;

// Evaluated at compile time, so the conversions must stay constexpr. On a little-endian host the
// two bytes swap (0x1234 becomes 0x3412), on a big-endian one the value stays as it is.
static_assert(htons(0x1234) == (std::endian::native == std::endian::little ? 0x3412 : 0x1234));
static_assert(ntohl(htonl(0x01020304u)) == 0x01020304u);

// Expects a non-null host whose entries are 4-byte IPv4 addresses. The list ends at a null
// pointer.
std::vector<std::string> Addresses(const hostent* host)
{
    std::vector<std::string> texts;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        in_addr address;
        // The entry is a plain char pointer with no promise of alignment, so the bytes are copied
        // instead of read through a cast.
        std::memcpy(&address.s_addr, *entry, 4);
        // inet_ntoa hands back a buffer that its next call on this thread may overwrite; push_back
        // makes a string of it before the loop goes on.
        texts.push_back(inet_ntoa(address));
    }
    return texts;
}

TEST(Resolver, InetAddrReadsDottedTextOnly)
{
    struct Case {
        const char* text;
        std::uint32_t hostOrder; // INADDR_NONE: refused
    } cases[] = {
        {"127.0.0.1", 0x7F000001},
        {"192.168.1.20", 0xC0A80114},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"1.2.3", 0x01020003},
        {"1.2", 0x01000002},
        {"16909060", 0x01020304},
        {"0x7f.0.0.1", 0x7F000001},
        {"010.0.0.1", 0x08000001},
        {"", INADDR_NONE},
        {"irc.libera.chat", INADDR_NONE},
        {"1.2.3.4.5", INADDR_NONE},
        {"256.1.1.1", INADDR_NONE},
        {"1.2.3.256", INADDR_NONE},
        {"1.2.3.", INADDR_NONE},
        {".1.2.3", INADDR_NONE},
        {"1..2", INADDR_NONE},
        {"08.1.1.1", INADDR_NONE},
        {"0x", INADDR_NONE},
        {"1.2.3.4 ", INADDR_NONE},
        {"-1.2.3.4", INADDR_NONE},
        {"4294967296", INADDR_NONE},
    };
    // INADDR_NONE has all bits set, so htonl leaves it unchanged and the refused rows can go
    // through the same comparison.
    for (const Case& c : cases)
        EXPECT_EQ(inet_addr(c.text), htonl(c.hostOrder)) << '"' << c.text << '"';
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(Resolver, InetNtoaWritesNetworkOrderIntoABufferOfTheThread)
{
    // The pointer is kept, not copied, so that the check after the thread has ended sees whether
    // this thread's buffer was touched.
    char* mine = inet_ntoa(in_addr{inet_addr("10.20.30.40")});
    EXPECT_STREQ(mine, "10.20.30.40");
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD { return std::strcmp(inet_ntoa(in_addr{inet_addr("1.2.3.4")}), "1.2.3.4") == 0 ? 0 : 1; },
        nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    // Starts at the failure value, so an exit code that could not be read fails the test too.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u);
    EXPECT_STREQ(mine, "10.20.30.40") << "another thread wrote into this thread's text";
    // This call may reuse the buffer behind mine, so it has to come after the last check of mine.
    // INADDR_LOOPBACK is in host order and needs htonl.
    EXPECT_STREQ(inet_ntoa(in_addr{htonl(INADDR_LOOPBACK)}), "127.0.0.1");
}

TEST(Resolver, GetHostByNameGivesIPv4Addresses)
{
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr) << "error " << WSAGetLastError();
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    // No aliases means a list that holds just its null end, not a null list; callers may walk it
    // without a check.
    ASSERT_NE(host->h_aliases, nullptr);
    EXPECT_EQ(host->h_aliases[0], nullptr);
    EXPECT_NE(host->h_name, nullptr);
    std::vector<std::string> addresses = Addresses(host);
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());

    // A dotted number comes back as exactly that one address. From here on the first result must
    // no longer be read, since a new lookup may replace it.
    host = gethostbyname("127.0.0.9");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(Addresses(host), std::vector<std::string>{"127.0.0.9"});

    EXPECT_NE(gethostbyname(""), nullptr) << "the empty name is this host";
}

TEST(Resolver, UnknownHostIsNotFoundAndKeepsThePreviousResult)
{
    // The pointer stays in use across the failing lookup below, which must leave this result as it
    // was.
    hostent* host = gethostbyname("127.0.0.7");
    ASSERT_NE(host, nullptr);
    // The top-level name invalid is reserved and never resolves, so the outcome does not depend on
    // the network's name server.
    EXPECT_EQ(gethostbyname("no-such-host.quillon.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    EXPECT_EQ(Addresses(host), std::vector<std::string>{"127.0.0.7"});
}

// Each thread's result stays its own while other threads resolve other names.
TEST(Resolver, GetHostByNameIsSafeOnSeveralThreads)
{
    constexpr int Threads = 4;
    // Each thread gets its own element and is the only one to write to it. The main thread reads
    // the counts after the wait, so no lock is needed.
    struct Work {
        std::string own;
        int mismatches = 0;
    } work[Threads] = {{"127.0.0.11"}, {"127.0.0.12"}, {"127.0.0.13"}, {"localhost"}};
    // Captures nothing, so it converts to the plain function pointer CreateThread takes; its data
    // arrives through the parameter.
    auto run = [](void* parameter) -> DWORD {
        auto* w = static_cast<Work*>(parameter);
        for (int i = 0; i < 200; ++i) {
            hostent* host = gethostbyname(w->own.c_str());
            if (!host) {
                ++w->mismatches;
                continue;
            }
            std::vector<std::string> addresses = Addresses(host);
            // The numeric names must come back as themselves; localhost is the one name whose
            // expected address differs from its text.
            std::string expected = w->own == "localhost" ? "127.0.0.1" : w->own;
            if (std::find(addresses.begin(), addresses.end(), expected) == addresses.end())
                ++w->mismatches;
        }
        return 0;
    };
    HANDLE threads[Threads];
    for (int i = 0; i < Threads; ++i)
        threads[i] = CreateThread(nullptr, 0, run, &work[i], 0, nullptr);
    // Waits for all four threads, because work and the handles live on this stack and the counts
    // are final only then.
    ASSERT_EQ(WaitForMultipleObjects(Threads, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (int i = 0; i < Threads; ++i) {
        CloseHandle(threads[i]);
        EXPECT_EQ(work[i].mismatches, 0) << work[i].own;
    }
}

// The port is in host order, so table rows can say 6667. The defaulted comparison lets whole
// vectors be compared, order included.
struct Found {
    int family;
    std::string address;
    std::uint16_t port;
    bool operator==(const Found&) const = default;
};

// GoogleTest finds this by name when a comparison fails and prints readable entries in place of
// raw bytes.
void PrintTo(const Found& found, std::ostream* out)
{
    *out << (found.family == AF_INET6 ? "v6 " : "v4 ") << found.address << " port " << found.port;
}

// Reads the list without freeing it. Its EXPECT calls also require a TCP stream entry each time,
// whatever the hints were, even when the caller passed none.
std::vector<Found> Entries(const addrinfo* list)
{
    std::vector<Found> entries;
    for (; list; list = list->ai_next) {
        char text[INET6_ADDRSTRLEN] = "?";
        // An entry whose family and address length don't agree keeps the text "?" and port 0, so
        // it matches no expected row.
        Found found{list->ai_family, {}, 0};
        if (list->ai_family == AF_INET6 && list->ai_addrlen == sizeof(sockaddr_in6)) {
            auto* address = reinterpret_cast<const sockaddr_in6*>(list->ai_addr);
            inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text);
            found.port = ntohs(address->sin6_port);
        } else if (list->ai_family == AF_INET && list->ai_addrlen == sizeof(sockaddr_in)) {
            auto* address = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
            inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
            found.port = ntohs(address->sin_port);
        }
        found.address = text;
        EXPECT_EQ(list->ai_socktype, SOCK_STREAM);
        EXPECT_EQ(list->ai_protocol, IPPROTO_TCP);
        entries.push_back(found);
    }
    return entries;
}

TEST(Resolver, GetAddrInfoAnswersNamesAndNumbersOfBothFamilies)
{
    // With no node, AI_PASSIVE gives the wildcard "::" for listening, and without it the loopback
    // address for connecting. Asked for any family, localhost may also answer with IPv6, so that
    // row leaves the expected list empty.
    struct Case {
        const char* node;
        const char* service;
        int family;
        int flags;
        std::vector<Found> expected; // empty: only that "localhost" has 127.0.0.1 among them
    } cases[] = {
        {"::1", "6667", AF_UNSPEC, AI_NUMERICHOST, {{AF_INET6, "::1", 6667}}},
        {"::1", nullptr, AF_INET6, 0, {{AF_INET6, "::1", 0}}},
        {"127.0.0.1", "6697", AF_UNSPEC, AI_NUMERICHOST | AI_NUMERICSERV, {{AF_INET, "127.0.0.1", 6697}}},
        {"::ffff:127.0.0.1", "1", AF_UNSPEC, AI_NUMERICHOST, {{AF_INET6, "::ffff:127.0.0.1", 1}}},
        {nullptr, "6667", AF_INET6, AI_PASSIVE, {{AF_INET6, "::", 6667}}},
        {nullptr, "6667", AF_INET, 0, {{AF_INET, "127.0.0.1", 6667}}},
        {"localhost", "6667", AF_UNSPEC, 0, {}},
        {"localhost", "6667", AF_INET, AI_CANONNAME, {{AF_INET, "127.0.0.1", 6667}}},
    };
    for (const Case& c : cases) {
        addrinfo hints{};
        hints.ai_family = c.family;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = c.flags;
        addrinfo* list = nullptr;
        std::string what = std::string(c.node ? c.node : "(null)") + " " + (c.service ? c.service : "(null)");
        ASSERT_EQ(getaddrinfo(c.node, c.service, &hints, &list), 0) << what;
        ASSERT_NE(list, nullptr) << what;
        std::vector<Found> entries = Entries(list);
        if (c.expected.empty())
            EXPECT_NE(std::find(entries.begin(), entries.end(), Found{AF_INET, "127.0.0.1", 6667}), entries.end()) << what;
        else
            EXPECT_EQ(entries, c.expected) << what;
        // The canonical name is looked for on the first entry and must be null unless the flag
        // asked for it.
        if (c.flags & AI_CANONNAME) {
            ASSERT_NE(list->ai_canonname, nullptr) << what;
            EXPECT_STRNE(list->ai_canonname, "") << what;
        } else {
            EXPECT_EQ(list->ai_canonname, nullptr) << what;
        }
        // Comes after the last use of list; entries holds copies and would outlive it.
        freeaddrinfo(list);
    }
    // Freeing a null list must be accepted.
    freeaddrinfo(nullptr);
}

TEST(Resolver, GetAddrInfoFailuresGiveWinsockErrors)
{
    struct Case {
        const char* description;
        const char* node;
        const char* service;
        int flags;
        int family;
        int socketType;
        int error;
    } cases[] = {
        {"a name that can't exist", "no-such-host.invalid", nullptr, 0, AF_UNSPEC, SOCK_STREAM, WSAHOST_NOT_FOUND},
        {"a name where a number must be", "localhost", nullptr, AI_NUMERICHOST, AF_UNSPEC, 0, WSAHOST_NOT_FOUND},
        {"an IPv4 number asked as IPv6", "127.0.0.1", nullptr, AI_NUMERICHOST, AF_INET6, 0, WSANO_DATA},
        {"an unknown service", "127.0.0.1", "no-such-service", 0, AF_UNSPEC, 0, WSATYPE_NOT_FOUND},
        {"neither node nor service", nullptr, nullptr, 0, AF_UNSPEC, 0, WSAHOST_NOT_FOUND},
        {"an unknown family", "127.0.0.1", nullptr, 0, 17, 0, WSAEAFNOSUPPORT},
        {"datagrams", "127.0.0.1", nullptr, 0, AF_UNSPEC, 2, WSAESOCKTNOSUPPORT},
        {"an unknown flag", "127.0.0.1", nullptr, 0x10000, AF_UNSPEC, 0, WSAEINVAL},
        {"a canonical name of no node", nullptr, "6667", AI_CANONNAME, AF_UNSPEC, 0, WSAEINVAL},
    };
    for (const Case& c : cases) {
        addrinfo hints{};
        hints.ai_flags = c.flags;
        hints.ai_family = c.family;
        hints.ai_socktype = c.socketType;
        // A non-null marker that is never followed. The check for null below then proves that a
        // failing call cleared the pointer, which a null start could not show.
        addrinfo* list = reinterpret_cast<addrinfo*>(1);
        EXPECT_EQ(getaddrinfo(c.node, c.service, &hints, &list), c.error) << c.description;
        EXPECT_EQ(list, nullptr) << c.description;
        // The same code has to arrive both ways, as the return value and as the thread's last
        // error.
        EXPECT_EQ(WSAGetLastError(), c.error) << c.description;
    }
}

TEST(Resolver, GetAddrInfoIsSafeOnSeveralThreads)
{
    constexpr int Threads = 4;
    struct Work {
        const char* node;
        const char* expected;
        int mismatches = 0;
    } work[Threads] = {{"::1", "::1"}, {"127.0.0.21", "127.0.0.21"}, {"localhost", "127.0.0.1"}, {"::2", "::2"}};
    auto run = [](void* parameter) -> DWORD {
        auto* w = static_cast<Work*>(parameter);
        for (int i = 0; i < 200; ++i) {
            addrinfo* list = nullptr;
            // Null hints leave family and type open, so localhost may give several entries; one
            // match among them is enough.
            if (getaddrinfo(w->node, "1", nullptr, &list) != 0) {
                ++w->mismatches;
                continue;
            }
            bool seen = false;
            for (const Found& found : Entries(list))
                seen = seen || found.address == w->expected;
            // Adds 1 when the address was not seen and 0 when it was.
            w->mismatches += !seen;
            freeaddrinfo(list);
        }
        return 0;
    };
    HANDLE threads[Threads];
    for (int i = 0; i < Threads; ++i)
        threads[i] = CreateThread(nullptr, 0, run, &work[i], 0, nullptr);
    ASSERT_EQ(WaitForMultipleObjects(Threads, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (int i = 0; i < Threads; ++i) {
        CloseHandle(threads[i]);
        EXPECT_EQ(work[i].mismatches, 0) << work[i].node;
    }
}

TEST(Resolver, InetPtonAndNtopRoundTrip)
{
    // Output is lower case, and the longest run of zero groups becomes "::". In
    // 2001:db8:0:1:0:0:0:1 the single zero stays and the run of three is shortened. Parsing is
    // stricter than inet_addr: "1.2.3" and "0x7f.0.0.1" are refused here.
    struct Case {
        int family;
        const char* text;
        const char* written; // null: refused
    } cases[] = {
        {AF_INET, "127.0.0.1", "127.0.0.1"},
        {AF_INET, "255.255.255.255", "255.255.255.255"},
        {AF_INET6, "::1", "::1"},
        {AF_INET6, "::", "::"},
        {AF_INET6, "2001:DB8:0:0:0:0:0:5", "2001:db8::5"},
        {AF_INET6, "2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"},
        {AF_INET6, "::ffff:1.2.3.4", "::ffff:1.2.3.4"},
        {AF_INET6, "fe80::1:2:3:4", "fe80::1:2:3:4"},
        {AF_INET6, "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {AF_INET, "1.2.3", nullptr},
        {AF_INET, "0x7f.0.0.1", nullptr},
        {AF_INET, "1.2.3.4 ", nullptr},
        {AF_INET, "::1", nullptr},
        {AF_INET6, "127.0.0.1", nullptr},
        {AF_INET6, "1::2::3", nullptr},
        {AF_INET6, "12345::", nullptr},
        {AF_INET6, "1:2:3:4:5:6:7:8:9", nullptr},
        {AF_INET6, "[::1]", nullptr},
        {AF_INET6, "", nullptr},
    };
    for (const Case& c : cases) {
        // Sixteen bytes hold an address of either family.
        std::uint8_t address[16] = {};
        int parsed = inet_pton(c.family, c.text, address);
        // Text that is no address gives 0. The -1 further down is kept for calls that are wrong in
        // themselves: an unknown family or null text.
        EXPECT_EQ(parsed, c.written ? 1 : 0) << c.text;
        if (parsed != 1)
            continue;
        char text[INET6_ADDRSTRLEN];
        const char* written = inet_ntop(c.family, address, text, sizeof text);
        // Compares pointers: on success the result is the caller's own buffer.
        ASSERT_EQ(written, text) << c.text;
        EXPECT_STREQ(written, c.written) << c.text;
    }

    in_addr four{};
    ASSERT_EQ(inet_pton(AF_INET, "10.0.0.1", &four), 1);
    EXPECT_EQ(four.s_addr, inet_addr("10.0.0.1")) << "network order, as inet_addr gives";
    EXPECT_EQ(inet_pton(17, "1.2.3.4", &four), -1);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(inet_pton(AF_INET, nullptr, &four), -1);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    // A text and its end just fit; one byte less does not.
    in6_addr mapped{};
    ASSERT_EQ(inet_pton(AF_INET6, "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", &mapped), 1);
    // The parsed address is all ones and is written as eight groups of ffff: 32 digits, 7 colons
    // and the end make 40 bytes, though the mixed text above is longer.
    char exact[40];
    EXPECT_NE(inet_ntop(AF_INET6, &mapped, exact, sizeof exact), nullptr);
    EXPECT_EQ(inet_ntop(AF_INET6, &mapped, exact, sizeof exact - 1), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSA_INVALID_PARAMETER);
    EXPECT_EQ(inet_ntop(AF_INET6, &mapped, nullptr, 46), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSA_INVALID_PARAMETER);
    EXPECT_EQ(inet_ntop(17, &mapped, exact, sizeof exact), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
}

} // namespace
