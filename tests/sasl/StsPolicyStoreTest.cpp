// STS policies in a real registry file: kept per host in lower case, durable the moment Store
// returns (a child process that stores one and dies at once leaves it behind), ended ones removed
// by Find.

#include "src/settings/store/StsPolicyStore.h"

#include "src/settings/Options.h"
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

constexpr std::u16string_view SettingsPath = u"Software\\Brightwell\\Quillon";
// A fixed clock that the tests hand to Find, so no result depends on the real time. Policy ends
// are written as offsets from it.
constexpr std::int64_t Now = 1'800'000'000;

class StsPolicyStoreTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the temporary home is in place
    // for the whole life of the store.
    test::TempHome home;
    StsPolicyStore store{HKEY_CURRENT_USER, SettingsPath};
};

TEST_F(StsPolicyStoreTest, StoredPolicyIsFoundByHostInAnyCase)
{
    ASSERT_EQ(store.Store(u"IRC.Example.ORG", {6697, Now + 60}), win::S_OK);
    EXPECT_EQ(store.Find(u"irc.example.org", Now), (StsPolicy{6697, Now + 60}));
    // One second before its end the policy still holds. EndedPolicyIsRemovedOnFind covers the end
    // itself, where it no longer does.
    EXPECT_EQ(store.Find(u"IRC.EXAMPLE.ORG", Now + 59), (StsPolicy{6697, Now + 60}));
    EXPECT_EQ(store.Find(u"other.example.org", Now), std::nullopt);
    // A new policy replaces the old.
    ASSERT_EQ(store.Store(u"irc.example.org", {7000, Now + 120}), win::S_OK);
    EXPECT_EQ(store.Find(u"irc.example.org", Now), (StsPolicy{7000, Now + 120}));

    test::Key policies;
    ASSERT_EQ(policies.Open(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\StsPolicies"), win::ERROR_SUCCESS);
    // Two Store calls with different spellings must leave a single subkey. A second name here
    // would mean that the newer policy was put beside the older one instead of over it.
    EXPECT_EQ(test::SubkeyNames(policies), std::vector<std::string>{"irc.example.org"});
}

TEST_F(StsPolicyStoreTest, EndedPolicyIsRemovedOnFind)
{
    // An end equal to the clock already counts as ended: a policy holds up to its end, not through
    // it. Store accepts such a policy all the same.
    ASSERT_EQ(store.Store(u"irc.example.org", {6697, Now}), win::S_OK);
    EXPECT_EQ(store.Find(u"irc.example.org", Now), std::nullopt);
    // Gone from the file, not only refused: an earlier clock does not bring it back.
    EXPECT_EQ(store.Find(u"irc.example.org", Now - 100), std::nullopt);
    test::Key key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\StsPolicies\\irc.example.org"),
              win::ERROR_FILE_NOT_FOUND);
}

TEST_F(StsPolicyStoreTest, RemoveAndBadInput)
{
    ASSERT_EQ(store.Store(u"irc.example.org", {6697, Now + 60}), win::S_OK);
    EXPECT_EQ(store.Remove(u"IRC.example.org"), win::S_OK);
    EXPECT_EQ(store.Find(u"irc.example.org", Now), std::nullopt);
    // Removing a host that has no policy is a success, so a caller need not look first.
    EXPECT_EQ(store.Remove(u"irc.example.org"), win::S_OK);

    EXPECT_EQ(store.Store(u"", {6697, Now + 60}), win::E_INVALIDARG);
    // A backslash separates keys in a registry path, so this name would make a key b inside a key
    // a.
    EXPECT_EQ(store.Store(u"a\\b", {6697, Now + 60}), win::E_INVALIDARG);
    EXPECT_EQ(store.Store(u"irc.example.org", {0, Now + 60}), win::E_INVALIDARG);
    EXPECT_EQ(store.Find(u"", Now), std::nullopt);
}

TEST_F(StsPolicyStoreTest, ValuesNotWrittenByTheStoreAreNoPolicy)
{
    const char16_t* path = u"Software\\Brightwell\\Quillon\\StsPolicies\\irc.example.org";
    // With port false the Port value is left out and portValue goes unused; a null expires leaves
    // ExpiresAt out.
    struct Row {
        const char* description;
        bool port;
        win::DWORD portValue;
        const char16_t* expires;
    };
    // The end 1900000000 lies after Now, so the first three rows can fail only by their port.
    // 70000 cut to 16 bits would be 4464, a usable port, so the range has to be checked before any
    // narrowing.
    const Row rows[] = {
        {"no port", false, 0, u"1900000000"},
        {"port zero", true, 0, u"1900000000"},
        {"port beyond 16 bits", true, 70000, u"1900000000"},
        {"no end", true, 6697, nullptr},
        {"an end that is no number", true, 6697, u"soon"},
    };
    for (const Row& row : rows) {
        {
            test::Key key(HKEY_CURRENT_USER, path);
            if (row.port) {
                ASSERT_EQ(test::SetDword(key, u"Port", row.portValue), win::ERROR_SUCCESS);
            }
            if (row.expires) {
                ASSERT_EQ(test::SetText(key, u"ExpiresAt", row.expires), win::ERROR_SUCCESS);
            }
        }
        EXPECT_EQ(store.Find(u"irc.example.org", Now), std::nullopt) << row.description;
        // Clears the key for the next row. The row without an end could otherwise pick up the
        // ExpiresAt of the row before it and make a complete policy.
        win::RegDeleteKey(HKEY_CURRENT_USER, path);
    }
}

TEST_F(StsPolicyStoreTest, PolicyIsInTheFileWhenStoreReturns)
{
    // The child stores and ends at once, without any exit handler or destructor running.
    const test::ChildReport report = test::RunInChild([] {
        StsPolicyStore child(HKEY_CURRENT_USER, SettingsPath);
        if (child.Store(u"irc.example.org", {6697, Now + 3600}) != win::S_OK)
            return std::string("store failed");
        // Ends the process on the spot, so the child's store gets no later chance to write what
        // Store left undone.
        _exit(0);
        return std::string();
    });
    ASSERT_TRUE(report.ok()) << report.text;
    // A store of its own, as a client started again would have.
    StsPolicyStore reopened(HKEY_CURRENT_USER, SettingsPath);
    EXPECT_EQ(reopened.Find(u"irc.example.org", Now), (StsPolicy{6697, Now + 3600}));
}

TEST_F(StsPolicyStoreTest, SavingTheOptionsKeepsPoliciesAndAcceptedCertificates)
{
    const std::string fingerprint(64, 'a');
    // Opened on the same settings path as the policies and the options, so a save that rebuilt the
    // whole tree would lose both.
    CertificateTrustStore certificates(HKEY_CURRENT_USER, SettingsPath);
    ASSERT_EQ(store.Store(u"irc.example.org", {6697, Now + 60}), win::S_OK);
    ASSERT_EQ(certificates.Accept(u"irc.example.org", 6697, fingerprint), win::S_OK);
    Options options;
    options.NickName = u"alice";
    ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    ASSERT_EQ(options.Load(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    EXPECT_EQ(store.Find(u"irc.example.org", Now), (StsPolicy{6697, Now + 60}));
    EXPECT_EQ(certificates.Accepted(u"irc.example.org", 6697), fingerprint);
}

} // namespace
} // namespace quillon
