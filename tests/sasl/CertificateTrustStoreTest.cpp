// Accepted certificates in a real registry file: one fingerprint per host and port, in lower case,
// durable the moment Accept returns.

#include "src/settings/store/CertificateTrustStore.h"

#include "platform/registry/Registry.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/RestrictedChild.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace quillon {
namespace {

using win::HKEY_CURRENT_USER;

// Exercises CertificateTrustStore through its own calls and by reading or changing its registry
// keys directly. Each pair of host and port has a subkey of AcceptedCertificates below this path,
// with the text in a value named Fingerprint. Accepted answers with an empty string both when
// nothing is stored and when the stored text is no fingerprint, while Accept refuses bad input
// with E_INVALIDARG. The tests that open keys themselves spell the path out again, so those
// literals must change along with this one.
constexpr std::u16string_view SettingsPath = u"Software\\Brightwell\\Quillon";
// 64 lower-case hex digits, the form in which Accepted returns a fingerprint whatever case was
// given to Accept.
const std::string Fingerprint = "3f786850e387550fdab836ed7e6dc881de23001b0b1ee4b0a2c0b2a8f0f7d3c1";
const std::string Other = "0000000000000000000000000000000000000000000000000000000000000001";

std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class CertificateTrustStoreTest : public ::testing::Test {
protected:
    // Declared before the store, so it is set up first and torn down last.
    test::TempHome home;
    CertificateTrustStore store{HKEY_CURRENT_USER, SettingsPath};
};

TEST_F(CertificateTrustStoreTest, OneFingerprintPerHostAndPort)
{
    // The host's capitals and the upper-case digits are deliberate: the lookup below uses another
    // spelling of the host and expects lower-case digits back.
    ASSERT_EQ(store.Accept(u"IRC.example.org", 6697, Upper(Fingerprint)), win::S_OK);
    ASSERT_EQ(store.Accept(u"irc.example.org", 7000, Other), win::S_OK);
    ASSERT_EQ(store.Accept(u"::1", 6697, Other), win::S_OK);
    EXPECT_EQ(store.Accepted(u"irc.EXAMPLE.org", 6697), Fingerprint);
    EXPECT_EQ(store.Accepted(u"irc.example.org", 7000), Other);
    EXPECT_EQ(store.Accepted(u"::1", 6697), Other);
    EXPECT_EQ(store.Accepted(u"irc.example.org", 6667), "");
    EXPECT_EQ(store.Accepted(u"other.example.org", 6697), "");
    // A newly accepted certificate replaces the old one.
    ASSERT_EQ(store.Accept(u"irc.example.org", 6697, Other), win::S_OK);
    EXPECT_EQ(store.Accepted(u"irc.example.org", 6697), Other);

    test::Key accepted;
    ASSERT_EQ(accepted.Open(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\AcceptedCertificates"),
              win::ERROR_SUCCESS);
    // The names are the host in lower case, a colon and the port, so for "::1" the port follows
    // the last colon. They come in the order of first acceptance, and replacing a fingerprint has
    // added no fourth key.
    EXPECT_EQ(test::SubkeyNames(accepted), (std::vector<std::string>{"irc.example.org:6697", "irc.example.org:7000",
                                                                     "::1:6697"}));

    EXPECT_EQ(store.Forget(u"irc.example.org", 6697), win::S_OK);
    EXPECT_EQ(store.Accepted(u"irc.example.org", 6697), "");
    EXPECT_EQ(store.Accepted(u"irc.example.org", 7000), Other);
    // Forgetting an entry that is already gone counts as success.
    EXPECT_EQ(store.Forget(u"irc.example.org", 6697), win::S_OK);
}

TEST_F(CertificateTrustStoreTest, RefusesWhatIsNoFingerprint)
{
    std::string longer = Fingerprint;
    longer.append("0");
    std::string notHex = Fingerprint;
    notHex[0] = 'g';
    // Too short and too long by one digit, the right digits with colons between them, and one
    // wrong digit at the right length.
    const std::string rows[] = {
        "",
        Fingerprint.substr(1),
        longer,
        "3F:78:68:50:E3:87:55:0F:DA:B8:36:ED:7E:6D:C8:81:DE:23:00:1B:0B:1E:E4:B0:A2:C0:B2:A8:F0:F7:D3:C1",
        notHex,
    };
    for (const std::string& row : rows)
        EXPECT_EQ(store.Accept(u"irc.example.org", 6697, row), win::E_INVALIDARG) << row;
    EXPECT_EQ(store.Accept(u"", 6697, Fingerprint), win::E_INVALIDARG);
    EXPECT_EQ(store.Accept(u"irc.example.org", 0, Fingerprint), win::E_INVALIDARG);
    // None of the refused calls may have left a value behind.
    EXPECT_EQ(store.Accepted(u"irc.example.org", 6697), "");

    // A value the store did not write is no fingerprint either.
    {
        test::Key key(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\AcceptedCertificates\\irc.example.org:6697");
        ASSERT_EQ(test::SetText(key, u"Fingerprint", u"not a fingerprint"), win::ERROR_SUCCESS);
    }
    EXPECT_EQ(store.Accepted(u"irc.example.org", 6697), "");
}

TEST_F(CertificateTrustStoreTest, FingerprintIsInTheFileWhenAcceptReturns)
{
    const test::ChildReport report = test::RunInChild([] {
        CertificateTrustStore child(HKEY_CURRENT_USER, SettingsPath);
        if (child.Accept(u"irc.example.org", 6697, Fingerprint) != win::S_OK)
            return std::string("accept failed");
        // Ends the child without running destructors or exit handlers, so nothing can be written
        // later on: what the parent finds was stored by Accept itself.
        _exit(0);
        return std::string();
    });
    ASSERT_TRUE(report.ok()) << report.text;
    // A new store, so the answer doesn't depend on anything the fixture's store may hold from
    // before the child ran.
    CertificateTrustStore reopened(HKEY_CURRENT_USER, SettingsPath);
    EXPECT_EQ(reopened.Accepted(u"irc.example.org", 6697), Fingerprint);
}

} // namespace
} // namespace quillon
