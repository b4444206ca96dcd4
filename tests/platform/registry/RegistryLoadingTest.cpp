// In a program that does not link SQLite or libsodium (as Quillon does not), the registry loads
// SQLite while a key is open and unloads it when the last one closes, and data protection loads
// libsodium for each call or holds it while a key is open; what one spell wrote, the next one reads.

#include "platform/registry/DataProtection.h"
#include "platform/registry/Registry.h"

#include "tests/support/RegistryAccess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>

#include <dlfcn.h>

namespace win {
namespace {

bool Loaded(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

bool SqliteLoaded() { return Loaded("libsqlite3.so.0"); }

TEST(RegistryLoading, SqliteIsResidentOnlyWhileAKeyIsOpen)
{
    quillon::test::TempHome home;
    ASSERT_FALSE(SqliteLoaded()) << "this test program must not link SQLite";
    for (DWORD round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        {
            quillon::test::Key key(HKEY_CURRENT_USER, u"Software\\Loading");
            ASSERT_NE(static_cast<HKEY>(key), nullptr);
            EXPECT_TRUE(SqliteLoaded());
            if (round > 1) {
                EXPECT_EQ(quillon::test::Query(key, u"Round"),
                          (quillon::test::StoredValue{REG_DWORD, quillon::test::DwordBytes(round - 1)}));
            }
            {
                quillon::test::Key second(HKEY_CURRENT_USER, u"Software\\Loading\\Inner");
                ASSERT_EQ(quillon::test::SetDword(key, u"Round", round), ERROR_SUCCESS);
            }
            EXPECT_TRUE(SqliteLoaded()) << "the first key is still open";
        }
        EXPECT_FALSE(SqliteLoaded()) << "the last key closed";
    }
}

TEST(RegistryLoading, SodiumIsResidentOnlyWhileDataIsProtectedOrOpened)
{
    quillon::test::TempHome home;
    ASSERT_FALSE(Loaded("libsodium.so.23")) << "this test program must not link libsodium";
    BYTE secret[] = {'p', 'a', 's', 's'};
    DATA_BLOB plain{sizeof secret, secret};
    DATA_BLOB sealed{};
    ASSERT_TRUE(CryptProtectData(&plain, u"password", nullptr, nullptr, nullptr, 0, &sealed));
    EXPECT_FALSE(Loaded("libsodium.so.23"));
    DATA_BLOB opened{};
    ASSERT_TRUE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &opened));
    EXPECT_FALSE(Loaded("libsodium.so.23"));
    ASSERT_EQ(opened.cbData, sizeof secret);
    EXPECT_EQ(std::memcmp(opened.pbData, secret, sizeof secret), 0);
    CryptMemFree(opened.pbData);

    // While the registry file is open (settings being saved or read) it stays for all the secrets.
    {
        quillon::test::Key key(HKEY_CURRENT_USER, u"Software\\Loading");
        EXPECT_TRUE(Loaded("libsodium.so.23"));
        ASSERT_TRUE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &opened));
        EXPECT_TRUE(Loaded("libsodium.so.23"));
        CryptMemFree(opened.pbData);
    }
    EXPECT_FALSE(Loaded("libsodium.so.23"));
    CryptMemFree(sealed.pbData);
}

} // namespace
} // namespace win
