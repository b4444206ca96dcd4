/*
 * Checks the conversion between dotted text and 32-bit addresses, and the lookup of host names,
 * through the Winsock-shaped calls. Both inet_ntoa and gethostbyname hand out storage that the
 * caller doesn't own, so the tests hold on to a returned pointer and read it again after another
 * thread's call or a failed lookup. Expected addresses are written in host order or as text and
 * converted just before they are compared.
 */
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "platform/net/Winsock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace win;

// Evaluated at compile time, so both conversions must stay constexpr. A little-endian host swaps
// 0x1234 to 0x3412; a big-endian one leaves it alone.
static_assert(htons(0x1234) == (std::endian::native == std::endian::little ? 0x3412 : 0x1234));
static_assert(ntohl(htonl(0x01020304u)) == 0x01020304u);

// Needs a non-null host. The list ends at a null pointer, and each entry points to four raw bytes
// in network order, which is why they are copied without a swap. Storing a std::string takes a
// copy of the text before the next inet_ntoa call can overwrite it.
std::vector<std::string> Addresses(const hostent* host)
{
    std::vector<std::string> texts;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        in_addr address;
        std::memcpy(&address.s_addr, *entry, 4);
        texts.push_back(inet_ntoa(address));
    }
    return texts;
}

TEST(Resolver, InetAddrReadsDottedTextOnly)
{
    // With fewer than four parts the last one fills the remaining bytes: "1.2.3" gives 0x01020003.
    // A leading 0 means octal, so "010" is 8 and "08" is refused. The all-ones address equals
    // INADDR_NONE, so its result can't be told from a refusal.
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
    for (const Case& c : cases)
        EXPECT_EQ(inet_addr(c.text), htonl(c.hostOrder)) << '"' << c.text << '"';
    EXPECT_EQ(inet_addr(nullptr), INADDR_NONE);
}

TEST(Resolver, InetNtoaWritesNetworkOrderIntoABufferOfTheThread)
{
    char* mine = inet_ntoa(in_addr{inet_addr("10.20.30.40")});
    EXPECT_STREQ(mine, "10.20.30.40");
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD { return std::strcmp(inet_ntoa(in_addr{inet_addr("1.2.3.4")}), "1.2.3.4") == 0 ? 0 : 1; },
        nullptr, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    // Starts as a failure, so an exit code that was never written can't pass.
    DWORD code = 1;
    GetExitCodeThread(thread, &code);
    CloseHandle(thread);
    EXPECT_EQ(code, 0u);
    // Must come before the next inet_ntoa call on this thread, which may reuse the buffer that
    // mine points to.
    EXPECT_STREQ(mine, "10.20.30.40") << "another thread wrote into this thread's text";
    EXPECT_STREQ(inet_ntoa(in_addr{htonl(INADDR_LOOPBACK)}), "127.0.0.1");
}

TEST(Resolver, GetHostByNameGivesIPv4Addresses)
{
    hostent* host = gethostbyname("localhost");
    ASSERT_NE(host, nullptr) << "error " << WSAGetLastError();
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    ASSERT_NE(host->h_aliases, nullptr);
    EXPECT_EQ(host->h_aliases[0], nullptr);
    EXPECT_NE(host->h_name, nullptr);
    std::vector<std::string> addresses = Addresses(host);
    EXPECT_NE(std::find(addresses.begin(), addresses.end(), "127.0.0.1"), addresses.end());

    host = gethostbyname("127.0.0.9");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(Addresses(host), std::vector<std::string>{"127.0.0.9"});

    EXPECT_NE(gethostbyname(""), nullptr) << "the empty name is this host";
}

TEST(Resolver, UnknownHostIsNotFoundAndKeepsThePreviousResult)
{
    hostent* host = gethostbyname("127.0.0.7");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(gethostbyname("no-such-host.quillon.invalid"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
    // Reads through the pointer from the first lookup, after the failed one.
    EXPECT_EQ(Addresses(host), std::vector<std::string>{"127.0.0.7"});
}

// Each thread's result stays its own while other threads resolve other names.
TEST(Resolver, GetHostByNameIsSafeOnSeveralThreads)
{
    constexpr int Threads = 4;
    struct Work {
        std::string own;
        int mismatches = 0;
    } work[Threads] = {{"127.0.0.11"}, {"127.0.0.12"}, {"127.0.0.13"}, {"localhost"}};
    // Counts mismatches instead of asserting on the thread. Each thread has its own Work, read
    // here only after the wait, so no lock is needed.
    auto run = [](void* parameter) -> DWORD {
        auto* w = static_cast<Work*>(parameter);
        for (int i = 0; i < 200; ++i) {
            hostent* host = gethostbyname(w->own.c_str());
            if (!host) {
                ++w->mismatches;
                continue;
            }
            std::vector<std::string> addresses = Addresses(host);
            std::string expected = w->own == "localhost" ? "127.0.0.1" : w->own;
            if (std::find(addresses.begin(), addresses.end(), expected) == addresses.end())
                ++w->mismatches;
        }
        return 0;
    };
    HANDLE threads[Threads];
    for (int i = 0; i < Threads; ++i)
        threads[i] = CreateThread(nullptr, 0, run, &work[i], 0, nullptr);
    ASSERT_EQ(WaitForMultipleObjects(Threads, threads, TRUE, 60000), WAIT_OBJECT_0);
    for (int i = 0; i < Threads; ++i) {
        CloseHandle(threads[i]);
        EXPECT_EQ(work[i].mismatches, 0) << work[i].own;
    }
}

} // namespace
