// The registry file when it cannot be written (a read-only file, folder or file system) or another
// program holds its lock: read as far as it can be, never moved, never half written.

#include "platform/registry/Registry.h"

#include "platform/base/Utf16.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/RestrictedChild.h"
#include "tests/support/SqliteLock.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace win {
namespace {

using quillon::test::ChildReport;
using quillon::test::Key;
using quillon::test::Query;
using quillon::test::ReadFile;
using quillon::test::RunInChild;
using quillon::test::SetText;
using quillon::test::SqliteLock;
using quillon::test::StoredValue;
using quillon::test::TempHome;
using quillon::test::TextBytes;

// Collects what failed, for a child process to report.
class Checks {
public:
    // Compares with == alone and names the check in the text, so the types need no printing. Later
    // checks still run after a failure, and the text lists each one that failed.
    template <typename T, typename U>
    void Equal(const T& actual, const U& expected, const char* what)
    {
        if (!(actual == expected))
            failures_ += std::string(what) + " came out wrong; ";
    }
    void True(bool condition, const char* what)
    {
        if (!condition)
            failures_ += std::string(what) + " did not hold; ";
    }
    const std::string& failures() const { return failures_; }

private:
    // Stays empty while the checks hold; the child returns it, and an empty string means success.
    std::string failures_;
};

// The key closes on return, and as the last handle it commits, so the file is complete on disk
// before a test restricts or locks it.
void SeedRegistry()
{
    Key key(HKEY_CURRENT_USER, u"Software\\Test");
    SetText(key, u"Name", u"kept");
}

// Each row runs in a child process, because dropped privileges or a remount must not reach the
// tests that follow. Reads must go on working, writes must return the row's error, and the file
// must stay the same byte for byte.
TEST(RegistryFile, ReadableFileThatCannotBeWrittenIsReadAndNeverWritten)
{
    struct Row {
        const char* description;
        // Run in the child: a file system of its own for the registry, or none.
        bool ownFileSystem;
        // Run in the child after seeding: makes the file impossible to write.
        std::function<std::string(const TempHome&)> restrict;
        // What a refused write returns, and also the reason the file status reports.
        LONG expected;
    };
    const Row rows[] = {
        {"a read-only file", false,
         [](const TempHome& home) {
             // The mode is changed before the privileges go, while the process still may; root
             // would pass over the permission bits.
             chmod(home.File("registry.db").c_str(), 0400);
             return quillon::test::BecomeUnprivileged(home.path());
         },
         ERROR_ACCESS_DENIED},
        {"a writable file in a read-only folder, where no journal can be made", false,
         [](const TempHome& home) {
             // 0500 leaves the folder readable and searchable but lets no file be created in it,
             // and SQLite needs its journal beside the database.
             chmod(home.path().c_str(), 0500);
             return quillon::test::BecomeUnprivileged(home.path());
         },
         ERROR_ACCESS_DENIED},
        {"a read-only file system", true,
         [](const TempHome& home) { return quillon::test::RemountReadOnly(home.path()); }, ERROR_WRITE_PROTECT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        TempHome home;
        const ChildReport report = RunInChild([&]() -> std::string {
            if (row.ownFileSystem) {
                // Mounted before seeding, or the mount would hide the seeded file.
                if (std::string failure = quillon::test::MountTmpfs(home.path(), "size=4m,mode=0700"); !failure.empty())
                    return failure;
            }
            SeedRegistry();
            if (std::string failure = row.restrict(home); !failure.empty())
                return failure;
            const std::string before = ReadFile(home.File("registry.db"));
            Checks check;
            {
                Key key;
                check.Equal(key.Open(HKEY_CURRENT_USER, u"Software\\Test"), LONG{ERROR_SUCCESS}, "opening a key");
                check.Equal(Query(key, u"Name"), std::optional(StoredValue{REG_SZ, TextBytes(u"kept")}), "reading");
                check.Equal(SetText(key, u"Name", u"changed"), row.expected, "setting a value");
                check.Equal(RegDeleteValue(key, u"Name"), row.expected, "deleting a value");
                check.Equal(RegDeleteKey(HKEY_CURRENT_USER, u"Software\\Test"), row.expected, "deleting a key");
                Key existing;
                // Creating a key that is already there needs no write, so it succeeds like an
                // open.
                check.Equal(existing.Create(key, nullptr), LONG{ERROR_SUCCESS}, "creating a key that exists");
                Key created;
                check.Equal(created.Create(key, u"New"), row.expected, "creating a key");
                // Refused writes are not failures of storage: the transaction goes on.
                check.Equal(Query(key, u"Name"), std::optional(StoredValue{REG_SZ, TextBytes(u"kept")}),
                            "reading after refused writes");
                // The refused create left no handle in created, so once existing is closed the
                // next close is the last one. It must succeed although the writes before it were
                // refused.
                existing.Close();
                check.Equal(key.Close(), LONG{ERROR_SUCCESS}, "the last close");
            }
            // Read after the last close: the reason must outlive the open file.
            const RegistryFileStatus status = RegistryGetFileStatus();
            check.Equal(status.writeError, row.expected, "the reported reason");
            check.Equal(Utf16ToUtf8(status.path), home.File("registry.db"), "the reported file");
            check.True(ReadFile(home.File("registry.db")) == before, "the file staying as it was");
            check.True(RegistryTakeDamageReport().empty(), "nothing moved");
            return check.failures();
        });
        // A skipped row is printed with its reason and does not fail the test.
        if (report.skipped()) {
            std::cout << row.description << ": " << report.text << "\n";
            continue;
        }
        EXPECT_TRUE(report.ok()) << report.text;
    }
}

// Damage otherwise has the file moved aside and replaced, which a read-only folder prevents. The
// bytes must then stay in place, and nothing else may appear.
TEST(RegistryFile, FileThatCannotBeWrittenIsNeverMovedAside)
{
    struct Row {
        const char* description;
        std::string bytes;
        LONG expectedOpen;
        LONG expectedCreate;
    };
    // An empty file is a registry without keys: opening finds nothing, while creating needs a
    // write and is denied.
    const Row rows[] = {
        {"damaged bytes: nothing can be read, and the file stays for the user", std::string(5000, 'x'), ERROR_BADDB,
         ERROR_BADDB},
        {"an empty file: an empty registry", "", ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        TempHome home;
        std::ofstream(home.File("registry.db"), std::ios::binary) << row.bytes;
        const ChildReport report = RunInChild([&]() -> std::string {
            // The file was written before this, while the folder still allowed it.
            chmod(home.path().c_str(), 0500);
            if (std::string failure = quillon::test::BecomeUnprivileged(home.path()); !failure.empty())
                return failure;
            Checks check;
            Key key;
            check.Equal(key.Open(HKEY_CURRENT_USER, u"Software"), row.expectedOpen, "opening a key");
            check.Equal(key.Create(HKEY_CURRENT_USER, u"Software"), row.expectedCreate, "creating a key");
            check.True(RegistryTakeDamageReport().empty(), "nothing moved");
            return check.failures();
        });
        EXPECT_TRUE(report.ok() || report.skipped()) << report.text;
        EXPECT_EQ(ReadFile(home.File("registry.db")), row.bytes);
        // Counts the folder's entries: a journal or a moved copy would make two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 1) << "no file beside it";
    }
}

class RegistryLockTest : public ::testing::Test {
protected:
    // Seeds first, so that the lock has a file to hold and the tests a value to read back.
    void SetUp() override { SeedRegistry(); }
    void TearDown() override { EXPECT_TRUE(RegistryTakeDamageReport().empty()) << "a locked file is not damaged"; }

    TempHome home;
};

TEST_F(RegistryLockTest, LockedFileIsWaitedForAboutTwoSecondsThenReported)
{
    const std::string before = ReadFile(home.File("registry.db"));
    SqliteLock lock(home.File("registry.db"));
    ASSERT_TRUE(lock.locked());
    const auto start = std::chrono::steady_clock::now();
    Key key;
    // The key already exists, yet the call fails: it cannot go on without the file's lock.
    EXPECT_EQ(key.Create(HKEY_CURRENT_USER, u"Software\\Test"), static_cast<LONG>(ERROR_LOCK_VIOLATION));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Bounded, so that a start with the file locked shows its window and says why.
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    // The lower bound sits a little under two seconds; this one leaves room for a slow machine.
    EXPECT_LT(waited, std::chrono::seconds(6));
    lock.Release();
    EXPECT_EQ(ReadFile(home.File("registry.db")), before);
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, u"Software\\Test"), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(Query(key, u"Name"), (StoredValue{REG_SZ, TextBytes(u"kept")}));
}

TEST_F(RegistryLockTest, LockReleasedWhileWaitingLetsTheCallThrough)
{
    SqliteLock lock(home.File("registry.db"));
    ASSERT_TRUE(lock.locked());
    // 300 ms is well within the wait of about two seconds, so the blocked call should get through.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.Release();
    });
    Key key;
    // EXPECT rather than ASSERT until the join: an early return would destroy a thread not yet
    // joined and end the program.
    EXPECT_EQ(key.Create(HKEY_CURRENT_USER, u"Software\\Test"), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(SetText(key, u"Name", u"after"), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(key.Close(), static_cast<LONG>(ERROR_SUCCESS));
    releaser.join();
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, u"Software\\Test"), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(Query(key, u"Name"), (StoredValue{REG_SZ, TextBytes(u"after")}));
}

} // namespace
} // namespace win
