// In a program that does not link SQLite (as Quillon does not), the registry loads it while a key
// is open and unloads it when the last one closes; values written in one such spell are read in the
// next, and the file can be opened again and again.

#include "platform/registry/Registry.h"

#include "tests/support/RegistryAccess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace win {
namespace {

bool SqliteLoaded()
{
    void* handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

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

} // namespace
} // namespace win
