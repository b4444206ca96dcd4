/*
 * Drives the registry calls against a real SQLite file in a temporary home directory and checks
 * what they return, what they store and how the file looks afterwards. Handles decide when data is
 * final: changes made while a key is open belong to one transaction, and closing the last handle
 * commits it. That is why tests close their keys in an inner block and open them again to read
 * from disk. Child processes that end without cleanup show what a crash leaves behind. Further
 * tests put damaged bytes in the file's place or change the environment that chooses its location.
 */
#include "platform/registry/Registry.h"

#include "platform/base/Utf16.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace win {
namespace {

using quillon::test::ScopedEnvironment;
using quillon::test::TempDirectory;
using quillon::test::TempHome;

using quillon::test::Bytes;
using quillon::test::DwordBytes;
using quillon::test::Key;
using quillon::test::Query;
using quillon::test::ReadFile;
using quillon::test::Set;
using quillon::test::SetDword;
using quillon::test::StoredValue;
using quillon::test::SubkeyNames;
using quillon::test::TextBytes;
using quillon::test::ValueNames;

std::u16string Numbered(std::u16string_view prefix, int number)
{
    std::u16string name(prefix);
    name += Utf8ToUtf16(std::to_string(number));
    return name;
}

// Replaces what the file held. The stream is a temporary, so the bytes are flushed and the file
// closed when the statement ends.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The permission bits with setuid, setgid and sticky, without the file type. A failed stat is
// reported against the path and gives 0, since info starts zeroed.
unsigned Mode(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs `body` in a child process that ends with _exit, as a crash would end it: no destructor,
// no handle closed.
template <typename Body>
void RunInChildProcess(Body body)
{
    // Callers have no key open here, as an SQLite connection must not be carried across a fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A failed check in the child would not reach the parent, so bodies only act and the
        // parent inspects the registry afterwards.
        body();
        _exit(0);
    }
    int status = 0;
    // Waiting makes sure the child is gone, and its file locks with it, before the parent opens
    // the file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Each test leaves no damage behind unless it checked the report itself.
        EXPECT_TRUE(RegistryTakeDamageReport().empty());
    }

    TempHome home;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndBytesAcrossAReopen)
{
    struct Row {
        const char* description;
        const char16_t* name;
        DWORD type;
        Bytes data;
    };
    const std::vector<Row> rows = {
        {"text with its NUL", u"Text", REG_SZ, TextBytes(u"Quillon \u00e9\u4e2d")},
        {"empty text", u"Empty", REG_SZ, TextBytes(u"")},
        {"binary with zero bytes", u"Blob", REG_BINARY, {0, 1, 0, 255, 0}},
        {"empty binary", u"Nothing", REG_BINARY, {}},
        {"dword", u"Number", REG_DWORD, DwordBytes(0xDEADBEEF)},
        {"default value", u"", REG_SZ, TextBytes(u"default")},
    };
    {
        Key key(HKEY_CURRENT_USER, u"Software\\Test");
        for (const Row& row : rows)
            ASSERT_EQ(Set(key, row.name, row.type, row.data), static_cast<LONG>(ERROR_SUCCESS)) << row.description;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.description);
            DWORD type = REG_NONE;
            DWORD size = 0;
            // Without a buffer the call succeeds and only reports the type and size.
            ASSERT_EQ(RegQueryValueEx(key, row.name, nullptr, &type, nullptr, &size), static_cast<LONG>(ERROR_SUCCESS));
            EXPECT_EQ(type, row.type);
            EXPECT_EQ(size, row.data.size());
            // An empty value has no shorter buffer, and its size minus one would wrap round.
            if (!row.data.empty()) {
                // One byte short: nothing copied, the size needed and the type reported.
                Bytes small(row.data.size() - 1, 0xEE);
                // The size goes in as the room in the buffer and comes out as the size of the
                // value, so it is set again before each call.
                size = static_cast<DWORD>(small.size());
                type = REG_NONE;
                EXPECT_EQ(RegQueryValueEx(key, row.name, nullptr, &type, small.data(), &size),
                          static_cast<LONG>(ERROR_MORE_DATA));
                EXPECT_EQ(size, row.data.size());
                EXPECT_EQ(type, row.type);
                EXPECT_EQ(small, Bytes(row.data.size() - 1, 0xEE));
            }
        }
    }
    // The last close committed and closed the file; this reads it back from disk.
    Key key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, u"software\\test"), static_cast<LONG>(ERROR_SUCCESS));
    for (const Row& row : rows)
        EXPECT_EQ(Query(key, row.name), (StoredValue{row.type, row.data})) << row.description;
    // A larger buffer than needed: the size comes back as the value's size.
    Bytes large(64, 0);
    DWORD size = static_cast<DWORD>(large.size());
    EXPECT_EQ(RegQueryValueEx(key, u"Number", nullptr, nullptr, large.data(), &size), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(size, 4u);
    // Overwriting may change the type.
    ASSERT_EQ(Set(key, u"Number", REG_SZ, TextBytes(u"4")), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(Query(key, u"Number"), (StoredValue{REG_SZ, TextBytes(u"4")}));
}

// Covers a letter outside ASCII as well: capital and small A with diaeresis must lead to the same
// key.
TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirCase)
{
    DWORD disposition = 0;
    Key first;
    ASSERT_EQ(first.Create(HKEY_CURRENT_USER, u"Software\\Brightwell\\\u00c4rger", &disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    Key second;
    ASSERT_EQ(second.Create(HKEY_CURRENT_USER, u"SOFTWARE\\brightWELL\\\u00e4RGER", &disposition),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    ASSERT_EQ(SetDword(first, u"Port", 1), static_cast<LONG>(ERROR_SUCCESS));
    ASSERT_EQ(SetDword(second, u"Other", 2), static_cast<LONG>(ERROR_SUCCESS));
    // PORT replaces the value stored as Port, so the 1 becomes 3 and no third value appears.
    ASSERT_EQ(SetDword(second, u"PORT", 3), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(Query(first, u"port"), (StoredValue{REG_DWORD, DwordBytes(3)}));
    // The overwrite kept the first spelling and the first place.
    EXPECT_EQ(ValueNames(first), (std::vector<std::string>{"Port", "Other"}));

    Key software(HKEY_CURRENT_USER, u"software");
    EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});
    EXPECT_EQ(SubkeyNames(software), std::vector<std::string>{"Brightwell"});
}

// The order is that of creation, not of the alphabet: a name that is deleted and made again goes
// to the end, while an overwritten value keeps its place.
TEST_F(RegistryTest, EnumeratesInCreationOrder)
{
    Key key(HKEY_CURRENT_USER, u"Order");
    // Each temporary key closes at once; the outer key stays open, so the transaction goes on.
    for (const char16_t* name : {u"b", u"a", u"c"})
        Key(key, name);
    for (const char16_t* name : {u"z", u"y", u"x"})
        ASSERT_EQ(SetDword(key, name, 0), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"z", "y", "x"}));

    // The key a and the value z are deleted and made again, and y is overwritten, which leaves b,
    // c, a and y, x, z.
    ASSERT_EQ(RegDeleteKey(key, u"a"), static_cast<LONG>(ERROR_SUCCESS));
    ASSERT_EQ(RegDeleteValue(key, u"z"), static_cast<LONG>(ERROR_SUCCESS));
    Key(key, u"a");
    ASSERT_EQ(SetDword(key, u"z", 0), static_cast<LONG>(ERROR_SUCCESS));
    ASSERT_EQ(SetDword(key, u"y", 1), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(SubkeyNames(key), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"y", "x", "z"}));

    // Enumerating a value gives its type and data with the name.
    char16_t name[8];
    // The length goes in as room for eight characters with the NUL and comes out as the characters
    // without it, here 1.
    DWORD length = 8;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(RegEnumValue(key, 0, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(name), u"y");
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 1u);

    // A name buffer without room for the NUL: the length needed comes back.
    Key(key, u"longer name");
    length = 11;
    EXPECT_EQ(RegEnumKeyEx(key, 3, name, &length), static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(length, 11u);
    length = 8;
    // The subkeys are now b, c, a and longer name at 0 to 3, so index 4 is past the end.
    EXPECT_EQ(RegEnumKeyEx(key, 4, name, &length), static_cast<LONG>(ERROR_NO_MORE_ITEMS));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtree)
{
    {
        Key deep(HKEY_CURRENT_USER, u"Tree\\a\\b\\c");
        ASSERT_EQ(SetDword(deep, u"Deep", 1), static_cast<LONG>(ERROR_SUCCESS));
        Key side(HKEY_CURRENT_USER, u"Tree\\a\\d");
        ASSERT_EQ(SetDword(side, u"Side", 2), static_cast<LONG>(ERROR_SUCCESS));
        Key sibling(HKEY_CURRENT_USER, u"Tree\\e");
        ASSERT_EQ(SetDword(sibling, u"Kept", 3), static_cast<LONG>(ERROR_SUCCESS));
    }
    Key tree(HKEY_CURRENT_USER, u"Tree");
    Key deep;
    ASSERT_EQ(deep.Open(tree, u"a\\b\\c"), static_cast<LONG>(ERROR_SUCCESS));

    // The capital A finds the key a, and the open handle below it does not hinder the delete.
    ASSERT_EQ(RegDeleteKey(tree, u"A"), static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(SubkeyNames(tree), std::vector<std::string>{"e"});
    Key gone;
    EXPECT_EQ(gone.Open(tree, u"a\\b"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(static_cast<HKEY>(gone), nullptr);
    // A handle to a deleted key stays valid to close, and nothing else.
    EXPECT_EQ(SetDword(deep, u"Orphan", 4), static_cast<LONG>(ERROR_KEY_DELETED));
    EXPECT_FALSE(Query(deep, u"Deep"));

    // Creating the path again starts empty: no value of the old keys survived.
    Key again(tree, u"a\\b\\c");
    EXPECT_TRUE(ValueNames(again).empty());
    Key side(tree, u"a\\d");
    EXPECT_TRUE(ValueNames(side).empty());
    Key sibling(tree, u"e");
    EXPECT_EQ(Query(sibling, u"Kept"), (StoredValue{REG_DWORD, DwordBytes(3)}));

    // An empty path deletes the key the handle stands for.
    ASSERT_EQ(RegDeleteKey(again, u""), static_cast<LONG>(ERROR_SUCCESS));
    Key check;
    EXPECT_EQ(check.Open(tree, u"a\\b\\c"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(check.Open(tree, u"a\\b"), static_cast<LONG>(ERROR_SUCCESS));
}

TEST_F(RegistryTest, RefusesMalformedCallsWithTheirError)
{
    Key key(HKEY_CURRENT_USER, u"Software");
    HKEY closed = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &closed), static_cast<LONG>(ERROR_SUCCESS));
    ASSERT_EQ(RegCloseKey(closed), static_cast<LONG>(ERROR_SUCCESS));
    const BYTE three[3] = {1, 2, 3};
    BYTE buffer[4];
    // Not null to begin with, so that the check at the end proves a failed call cleared it.
    HKEY result = reinterpret_cast<HKEY>(&buffer);

    struct Row {
        const char* description;
        LONG error;
        LONG expected;
    };
    // The calls run here, in the order written, as the array is filled; the loop only compares
    // their results. Both closed-handle rows use the same stale handle.
    const Row rows[] = {
        {"a dword of three bytes", RegSetValueEx(key, u"x", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER},
        {"data size without data", RegSetValueEx(key, u"x", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER},
        {"a buffer without its size", RegQueryValueEx(key, u"x", nullptr, nullptr, buffer, nullptr),
         ERROR_INVALID_PARAMETER},
        {"an absent value", RegQueryValueEx(key, u"absent", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND},
        {"deleting an absent value", RegDeleteValue(key, u"absent"), ERROR_FILE_NOT_FOUND},
        {"opening an absent key", RegOpenKeyEx(key, u"absent\\deeper", 0, KEY_READ, &result), ERROR_FILE_NOT_FOUND},
        {"deleting an absent key", RegDeleteKey(key, u"absent"), ERROR_FILE_NOT_FOUND},
        {"a doubled backslash", RegCreateKeyEx(key, u"a\\\\b", 0, nullptr, 0, 0, nullptr, &result, nullptr),
         ERROR_INVALID_PARAMETER},
        {"a leading backslash", RegCreateKeyEx(key, u"\\a", 0, nullptr, 0, 0, nullptr, &result, nullptr),
         ERROR_INVALID_PARAMETER},
        {"a trailing backslash", RegCreateKeyEx(key, u"a\\", 0, nullptr, 0, 0, nullptr, &result, nullptr),
         ERROR_INVALID_PARAMETER},
        {"deleting the root", RegDeleteKey(HKEY_CURRENT_USER, nullptr), ERROR_ACCESS_DENIED},
        {"a closed handle", SetDword(closed, u"x", 1), ERROR_INVALID_HANDLE},
        {"closing it again", RegCloseKey(closed), ERROR_INVALID_HANDLE},
        {"a made-up handle", RegCloseKey(reinterpret_cast<HKEY>(&buffer)), ERROR_INVALID_HANDLE},
        {"a null handle", SetDword(nullptr, u"x", 1), ERROR_INVALID_HANDLE},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.error, row.expected) << row.description;
    // Failed opens hand out no handle, and the refused calls created nothing.
    EXPECT_EQ(result, nullptr);
    // A malformed path is refused as a whole: not even the a before a doubled backslash was
    // created.
    EXPECT_TRUE(SubkeyNames(key).empty());
    EXPECT_TRUE(ValueNames(key).empty());
}

// Each row forks a child that changes a value, writes a lot and dies. The parent then opens the
// same file and must see either all of the child's work or none of it.
TEST_F(RegistryTest, CommitsWhenTheLastHandleClosesAndNotBefore)
{
    // 4 MiB, twice SQLite's page cache.
    constexpr int BigValueCount = 1000;
    {
        // Committed when the block ends, so the old value 1 is on disk before the first child
        // starts.
        Key key(HKEY_CURRENT_USER, u"Settings");
        ASSERT_EQ(SetDword(key, u"Before", 1), static_cast<LONG>(ERROR_SUCCESS));
    }
    struct Row {
        const char* description;
        bool closeLastHandle;
        DWORD expectedBefore;
        bool expectWrites;
    };
    // The order matters: the first row must leave Before at 1, and the second then changes it for
    // good.
    const Row rows[] = {
        {"dies with one of two handles still open", false, 1, false},
        {"dies after closing every handle", true, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        RunInChildProcess([&] {
            // Raw handles rather than Key objects, so that the child decides itself which one is
            // still open when it ends.
            HKEY outer = nullptr;
            HKEY inner = nullptr;
            RegCreateKeyEx(HKEY_CURRENT_USER, u"Settings", 0, nullptr, 0, 0, nullptr, &outer, nullptr);
            RegCreateKeyEx(outer, u"Big", 0, nullptr, 0, 0, nullptr, &inner, nullptr);
            SetDword(outer, u"Before", 2);
            // Far more than the page cache holds, so that pages reach the file before the commit.
            const Bytes chunk(4096, 0xA5);
            for (int i = 0; i < BigValueCount; ++i)
                Set(inner, Numbered(u"v", i).c_str(), REG_BINARY, chunk);
            RegCloseKey(inner);
            // With outer still open nothing is committed, though pages have already gone to the
            // file.
            if (row.closeLastHandle)
                RegCloseKey(outer);
        });
        // Opening the file rolls back what an unfinished transaction wrote, from the journal
        // SQLite finds beside it.
        Key key(HKEY_CURRENT_USER, u"Settings");
        EXPECT_EQ(Query(key, u"Before"), (StoredValue{REG_DWORD, DwordBytes(row.expectedBefore)}));
        Key big(key, u"Big");
        EXPECT_EQ(ValueNames(big).size(), row.expectWrites ? std::size_t{BigValueCount} : 0u);
    }
}

TEST_F(RegistryTest, CallsOnTheRootWithoutHandlesCommitAtOnce)
{
    ASSERT_EQ(SetDword(HKEY_CURRENT_USER, u"Loose", 7), static_cast<LONG>(ERROR_SUCCESS));
    // The child ends right after the call, so the value is there only if the call itself committed
    // it.
    RunInChildProcess([] { SetDword(HKEY_CURRENT_USER, u"FromChild", 8); });
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"Loose"), (StoredValue{REG_DWORD, DwordBytes(7)}));
    EXPECT_EQ(Query(HKEY_CURRENT_USER, u"FromChild"), (StoredValue{REG_DWORD, DwordBytes(8)}));
}

// A sound registry file with some keys, as bytes.
std::string SoundRegistryBytes()
{
    // Points the registry at another directory for the length of this function; the caller's home
    // comes back on return.
    TempHome other;
    // 200 keys make the file longer than the three pages its caller needs. Each key closes within
    // its round, so the file is complete when it is read.
    for (int i = 0; i < 200; ++i) {
        Key key(HKEY_CURRENT_USER, Numbered(u"Filler\\Key", i).c_str());
        SetDword(key, u"Value", static_cast<DWORD>(i));
    }
    return ReadFile(other.File("registry.db"));
}

// A sound SQLite file with a table that is not the registry's, so only its contents give it away.
// The database is closed before the file is read, so that the bytes are all there.
std::string ForeignDatabaseBytes()
{
    TempDirectory directory;
    const std::string path = directory.File("other.db");
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('not a registry');", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    return ReadFile(path);
}

// Each kind of damage must have the same outcome: a new registry that works at once, the old bytes
// kept beside it and one report naming both files.
TEST_F(RegistryTest, DamagedFileIsMovedAsideAndReported)
{
    std::string corrupted = SoundRegistryBytes();
    // Keeps the loop below within the string. It overwrites bytes 4096 to 12287, which are pages 2
    // and 3, and leaves the header in page 1 intact, so the file still looks like a database.
    ASSERT_GT(corrupted.size(), 3 * 4096u);
    // Page 2 onwards holds the tables; scribbling over it breaks their structure.
    for (std::size_t i = 4096; i < 3 * 4096; ++i)
        corrupted[i] = static_cast<char>(i * 7);
    struct Row {
        const char* description;
        std::string bytes;
    };
    const Row rows[] = {
        {"not a database", std::string(5000, 'x')},
        {"a database whose pages are scribbled over", corrupted},
        {"another program's database", ForeignDatabaseBytes()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // A directory of its own for each row, so that a file moved aside in one row is not there
        // in the next.
        TempHome damaged;
        WriteFile(damaged.File("registry.db"), row.bytes);
        {
            Key key;
            ASSERT_EQ(key.Create(HKEY_CURRENT_USER, u"Software"), static_cast<LONG>(ERROR_SUCCESS));
            EXPECT_EQ(SubkeyNames(HKEY_CURRENT_USER), std::vector<std::string>{"Software"});
        }
        const std::vector<RegistryDamage> report = RegistryTakeDamageReport();
        ASSERT_EQ(report.size(), 1u);
        EXPECT_EQ(Utf16ToUtf8(report[0].file), damaged.File("registry.db"));
        const std::string moved = Utf16ToUtf8(report[0].movedTo);
        // Searching from position 0 matches only at the start, so this asks for the prefix and
        // leaves the rest of the name open.
        EXPECT_EQ(moved.rfind(damaged.File("registry.db.damaged-"), 0), 0u) << moved;
        EXPECT_EQ(ReadFile(moved), row.bytes) << "the damaged file must be kept as it was";
        // The new registry is sound: it opens again without a report and kept what was written.
        Key key;
        EXPECT_EQ(key.Open(HKEY_CURRENT_USER, u"Software"), static_cast<LONG>(ERROR_SUCCESS));
        EXPECT_TRUE(RegistryTakeDamageReport().empty());
    }
}

TEST_F(RegistryTest, FilesArePrivateWhateverTheUmask)
{
    // With no umask to hide it, a mode left too open would show in the checks below.
    const mode_t previous = umask(0);
    TempDirectory base;
    const std::string directory = base.path() + "/made/by/registry";
    {
        ScopedEnvironment home("QUILLON_HOME", directory.c_str());
        const std::string database = directory + "/registry.db";
        {
            Key key(HKEY_CURRENT_USER, u"Private");
            // Enough to spill pages: the journal exists while the transaction is open.
            for (int i = 0; i < 1000; ++i)
                Set(key, Numbered(u"v", i).c_str(), REG_BINARY, Bytes(4096, 1));
            for (const auto& entry : std::filesystem::directory_iterator(directory))
                EXPECT_EQ(Mode(entry.path().string()), 0600u) << entry.path();
        }
        EXPECT_EQ(Mode(database), 0600u);
        EXPECT_EQ(Mode(directory), 0700u);
        EXPECT_EQ(Mode(base.path() + "/made"), 0700u);

        // A registry file someone made readable to others is made private again.
        ASSERT_EQ(chmod(database.c_str(), 0644), 0);
        Key key(HKEY_CURRENT_USER, u"Private");
        EXPECT_EQ(Mode(database), 0600u);
    }
    umask(previous);
}

TEST_F(RegistryTest, FileLivesInTheUsersConfigurationDirectory)
{
    TempDirectory base;
    const std::string home = base.path() + "/home";
    const std::string config = base.path() + "/config";
    struct Row {
        const char* description;
        const char* quillonHome;
        const char* xdgConfigHome;
        std::string expected;
    };
    const std::string quillonHome = base.path() + "/quillon-home";
    const Row rows[] = {
        {"QUILLON_HOME first", quillonHome.c_str(), config.c_str(), quillonHome + "/registry.db"},
        {"then XDG_CONFIG_HOME", nullptr, config.c_str(), config + "/quillon/registry.db"},
        {"a relative XDG_CONFIG_HOME is ignored", nullptr, "relative/config", home + "/.config/quillon/registry.db"},
        {"then the home directory", nullptr, nullptr, home + "/.config/quillon/registry.db"},
    };
    ScopedEnvironment homeVariable("HOME", home.c_str());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // A null entry runs the row without the variable.
        ScopedEnvironment quillon("QUILLON_HOME", row.quillonHome);
        ScopedEnvironment xdg("XDG_CONFIG_HOME", row.xdgConfigHome);
        // Cuts the file name off the expected path and removes the folder. The last two rows
        // expect the same path, so without this the last could pass on the file of the one before.
        std::filesystem::remove_all(row.expected.substr(0, row.expected.rfind('/')));
        // A write on the root with no key open commits by itself, so the file exists when the call
        // returns.
        ASSERT_EQ(SetDword(HKEY_CURRENT_USER, u"Here", 1), static_cast<LONG>(ERROR_SUCCESS));
        EXPECT_TRUE(std::filesystem::exists(row.expected));
    }
}

} // namespace
} // namespace win
