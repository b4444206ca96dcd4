/*
 * Tests how a list of addresses is turned into one connected socket: the order of trying, the
 * delay between attempts, the error when none succeeds, and cancelling. Real loopback sockets play
 * servers that accept, refuse or stay silent, and the connector runs on a worker thread with a
 * time limit. A progress callback writes the tried addresses into a list shared by both threads
 * under a mutex, which the checks then compare by text and port.
 */
#include "src/net/sockets/AddressConnector.h"

#include "tests/net/WinsockListener.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace quillon::testing {
namespace {

using namespace std::chrono_literals;
using Kind = WinsockListener::Kind;

class AddressConnectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        win::WSADATA data;
        win::WSAStartup(0x0202, &data);
    }
    static void TearDownTestSuite() { win::WSACleanup(); }

    // Runs Connect on a worker so that a test never hangs on a connector that doesn't return.
    AddressConnector::Result Run(AddressConnector& connector, const std::vector<SocketAddress>& addresses)
    {
        // The lambda holds references to the caller's connector and list. They stay valid because
        // get() below waits for the worker before this function returns.
        auto done = std::async(std::launch::async, [&] { return connector.Connect(addresses); });
        if (done.wait_for(10s) != std::future_status::ready) {
            ADD_FAILURE() << "Connect did not return";
            connector.Cancel();
        }
        return done.get();
    }

    // The returned callback runs while the test thread may be reading the list, so it takes the
    // lock for its append. It captures this, so the fixture must outlive the connector.
    AddressConnector::Progress Record()
    {
        return [this](const SocketAddress& address) {
            std::lock_guard guard(lock);
            tried.push_back(address.Text() + " " + std::to_string(address.Port()));
        };
    }
    std::vector<std::string> Tried()
    {
        std::lock_guard guard(lock);
        return tried;
    }
    static std::string Name(const SocketAddress& address) { return address.Text() + " " + std::to_string(address.Port()); }

    std::mutex lock;
    std::vector<std::string> tried;
};

TEST_F(AddressConnectorTest, FamiliesTakeTurnsAfterTheResolversFirst)
{
    auto a = [](const char* text) { return *SocketAddress::Parse(text, 6667); };
    struct Case {
        const char* description;
        std::vector<SocketAddress> given;
        std::vector<SocketAddress> expected;
    } cases[] = {
        {"IPv4 first", {a("1.0.0.1"), a("1.0.0.2"), a("2001:db8::1"), a("2001:db8::2")},
         {a("1.0.0.1"), a("2001:db8::1"), a("1.0.0.2"), a("2001:db8::2")}},
        {"IPv6 first, more of it", {a("2001:db8::1"), a("2001:db8::2"), a("2001:db8::3"), a("1.0.0.1")},
         {a("2001:db8::1"), a("1.0.0.1"), a("2001:db8::2"), a("2001:db8::3")}},
        {"mixed order given", {a("2001:db8::1"), a("1.0.0.1"), a("1.0.0.2"), a("2001:db8::2")},
         {a("2001:db8::1"), a("1.0.0.1"), a("2001:db8::2"), a("1.0.0.2")}},
        {"one family", {a("1.0.0.2"), a("1.0.0.1")}, {a("1.0.0.2"), a("1.0.0.1")}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        std::vector<std::string> got;
        for (const SocketAddress& address : c.expected)
            expected.push_back(Name(address));
        for (const SocketAddress& address : InterleaveFamilies(c.given))
            got.push_back(Name(address));
        EXPECT_EQ(got, expected) << c.description;
    }
}

// The first address never answers: the second starts after the attempt delay and wins, and the
// hanging attempt is ended with it.
TEST_F(AddressConnectorTest, AnAddressThatNeverAnswersGivesWayAfterTheDelay)
{
    WinsockListener hanging(win::AF_INET, Kind::Full);
    WinsockListener good(win::AF_INET6);
    AddressConnector connector(Record());
    auto start = std::chrono::steady_clock::now();
    AddressConnector::Result result = Run(connector, {hanging.Address(), good.Address()});
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_NE(result.socket, win::INVALID_SOCKET) << "error " << result.error;
    EXPECT_EQ(Name(result.address), Name(good.Address()));
    EXPECT_EQ(Tried(), (std::vector<std::string>{Name(hanging.Address()), Name(good.Address())}));
    // The clock started before Connect, so this lower bound can't fail through thread start-up
    // time, which just adds to elapsed.
    EXPECT_GE(elapsed, AddressConnector::AttemptDelay) << "the second attempt started before the delay";
    ASSERT_NE(good.Accept(), win::INVALID_SOCKET);
    EXPECT_EQ(win::send(result.socket, "x", 1, 0), 1);
    win::closesocket(result.socket);
}

// A refused attempt starts the next at once, however long the delay.
TEST_F(AddressConnectorTest, AFailureStartsTheNextAttemptAtOnce)
{
    WinsockListener refused(win::AF_INET6, Kind::Closed);
    WinsockListener alsoRefused(win::AF_INET, Kind::Closed);
    WinsockListener good(win::AF_INET);
    // With an hour between attempts, waiting out the delay even once would exceed the 10 seconds
    // Run allows, so success proves that refusals move on at once.
    AddressConnector connector(Record(), std::chrono::hours(1));
    AddressConnector::Result result = Run(connector, {refused.Address(), alsoRefused.Address(), good.Address()});
    ASSERT_NE(result.socket, win::INVALID_SOCKET) << "error " << result.error;
    EXPECT_EQ(Name(result.address), Name(good.Address()));
    EXPECT_EQ(Tried().size(), 3u);
    win::closesocket(result.socket);
}

TEST_F(AddressConnectorTest, WhenAllFailTheLastErrorIsGiven)
{
    WinsockListener refused(win::AF_INET6, Kind::Closed);
    WinsockListener alsoRefused(win::AF_INET, Kind::Closed);
    AddressConnector connector(Record());
    AddressConnector::Result result = Run(connector, {refused.Address(), alsoRefused.Address()});
    EXPECT_EQ(result.socket, win::INVALID_SOCKET);
    EXPECT_EQ(result.error, win::WSAECONNREFUSED);
    EXPECT_EQ(Tried().size(), 2u);

    // With no address to try there is no attempt to take an error from, so the result carries
    // WSANO_DATA.
    AddressConnector empty(Record());
    EXPECT_EQ(Run(empty, {}).error, win::WSANO_DATA);
}

TEST_F(AddressConnectorTest, CancelEndsEveryAttempt)
{
    WinsockListener hanging(win::AF_INET, Kind::Full);
    WinsockListener hangingToo(win::AF_INET6, Kind::Full);
    AddressConnector connector(Record(), 20ms);
    // The 20 ms delay brings the second attempt up soon; the loop then polls for at most 1000
    // times 5 ms, about 5 seconds.
    auto done = std::async(std::launch::async, [&] { return connector.Connect({hanging.Address(), hangingToo.Address()}); });
    // Both attempts under way, neither answered.
    for (int i = 0; i < 1000 && Tried().size() < 2; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(Tried().size(), 2u);
    EXPECT_EQ(done.wait_for(100ms), std::future_status::timeout) << "a full backlog answered";
    connector.Cancel();
    ASSERT_EQ(done.wait_for(10s), std::future_status::ready) << "Cancel left Connect blocked";
    AddressConnector::Result result = done.get();
    EXPECT_EQ(result.socket, win::INVALID_SOCKET);
    EXPECT_EQ(result.error, win::WSAECANCELLED);

    // A Cancel that comes before Connect still counts: the call returns the cancelled error
    // without reporting an attempt. The list is cleared first, as it still holds the two earlier
    // entries.
    AddressConnector early(Record());
    early.Cancel();
    tried.clear();
    EXPECT_EQ(Run(early, {hanging.Address()}).error, win::WSAECANCELLED);
    EXPECT_TRUE(Tried().empty());
}

} // namespace
} // namespace quillon::testing
