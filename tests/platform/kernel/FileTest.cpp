/*
 * Checks Win32-style file calls against a real POSIX file system: opening, the file pointer,
 * locks, deletion, kinds of file and the last error that a failure leaves. The fixture gives each
 * test its own temporary directory, and its helpers prepare files and read them back through the
 * standard library, so the calls under test aren't judged by themselves. Tables of cases run
 * through one loop that names the failing row. The last error is shared state that a later call
 * may overwrite, so it is read before the next file call.
 */
#include "platform/kernel/File.h"

#include "platform/base/Utf16.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace win;
namespace fs = std::filesystem;

// TEST_F takes the suite's name from this class, and gtest builds a new object for each test, so
// tests don't share `directory`.
class File : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
        // `directory` is assigned after the check, so a failure leaves it empty rather than naming
        // the bare template.
        std::string pattern = (fs::temp_directory_path() / "quillon-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    // Symbolic links are removed as links, without being followed.
    void TearDown() override { fs::remove_all(directory); }

    // An empty name gives the directory with a trailing slash, to which
    // PathsAreUtf16AndTakeBackslashes appends its own UTF-16 name.
    std::u16string PathOf(const std::string& name) const { return Utf8ToUtf16((directory / name).string()); }

    void WriteText(const std::string& name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the text is
        // in the file before the next call opens it. A file already there is replaced.
        std::ofstream(directory / name, std::ios::binary) << text;
    }

    // A missing file reads as an empty string, just like an empty one, so a caller that must tell
    // them apart checks existence as well.
    std::string ReadText(const std::string& name) const
    {
        std::ifstream in(directory / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The caller closes the handle. The converted path is a temporary that lives until CreateFile
    // has returned.
    HANDLE Open(const std::string& name, DWORD access, DWORD creation) const
    {
        return CreateFile(PathOf(name).c_str(), access, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL,
                          nullptr);
    }

    fs::path directory;
};

TEST_F(File, CreationDispositions)
{
    // `exists` puts a file holding "hello" in place before the call. In `contentAfter` an empty
    // string means present but empty, unlike null.
    struct Case {
        const char* description;
        DWORD creation;
        bool exists;
        bool opens;
        DWORD error; // the last error after the call, success or not
        const char* contentAfter; // null: no file
    } cases[] = {
        {"create new, absent", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"create new, present", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "hello"},
        {"create always, absent", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"create always, present: truncated", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"open existing, absent", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing, present", OPEN_EXISTING, true, true, ERROR_SUCCESS, "hello"},
        {"open always, absent: created", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"open always, present: kept", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "hello"},
        {"truncate existing, absent", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate existing, present", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        fs::remove(directory / "f");
        if (c.exists)
            WriteText("f", "hello");
        // No row expects this value, so a successful call has to set the last error itself and
        // can't pass with one left over. CREATE_ALWAYS and OPEN_ALWAYS succeed with
        // ERROR_ALREADY_EXISTS to tell that the file was there before.
        SetLastError(12345);
        HANDLE file = Open("f", GENERIC_READ | GENERIC_WRITE, c.creation);
        // Read ahead of CloseHandle, which could change it.
        EXPECT_EQ(GetLastError(), c.error) << c.description;
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.description;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        EXPECT_EQ(fs::exists(directory / "f"), c.contentAfter != nullptr) << c.description;
        if (c.contentAfter) {
            EXPECT_EQ(ReadText("f"), c.contentAfter) << c.description;
        }
    }
}

TEST_F(File, NewFilesAreReadableByOthersButNotWritable)
{
    // The umask belongs to the whole process, so it is set for this one call and put back before
    // the ASSERT, which could leave the test early. With 022 a creation mode of 0666 becomes 0644,
    // the four permissions expected below.
    mode_t old = ::umask(022);
    HANDLE file = Open("m", GENERIC_WRITE, CREATE_NEW);
    ::umask(old);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(fs::status(directory / "m").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(File, ReadWriteAndFilePointer)
{
    HANDLE file = Open("data", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &count, nullptr));
    EXPECT_EQ(count, 10u);

    char buffer[16] = {};
    // The pointer goes to 3, the read of 4 takes it to 7, and stepping back 2 gives 5. One before
    // the end of 10 is 9, where a read of 16 finds a single byte.
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(ReadFile(file, buffer, 4, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "3456");
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_END), 9u);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "9") << "a read is cut at the end of the file";
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u) << "a read at the end succeeds with nothing";

    // Before the start: refused, and the pointer stays where it was.
    EXPECT_EQ(SetFilePointer(file, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    // 10 - 11 would be -1. The next call moves by 0, which reports the pointer without changing
    // it.
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 10u);

    // Beyond the end: writing there fills the gap with zeros.
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_END), 12u);
    ASSERT_TRUE(WriteFile(file, "X", 1, &count, nullptr));
    // Starts at 7 to show that GetFileSize writes the high half even when it is zero. The size is
    // the 12 bytes up to the pointer plus the one written.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(file, &high), 13u);
    EXPECT_EQ(high, 0u);
    // The ERROR_NEGATIVE_SEEK from above must be cleared by now.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    // Cutting at the pointer.
    SetFilePointer(file, 4, nullptr, FILE_BEGIN);
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 4u);
    CloseHandle(file);
    EXPECT_EQ(ReadText("data"), "0123");
}

TEST_F(File, FilePointerTakesAndGivesTheHighHalf)
{
    HANDLE file = Open("big", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The two halves form one 64-bit distance: 1 and 5 mean 2^32 + 5. Nothing is written there, so
    // the file stays empty.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    // The high half carries the sign. -1 with -4 is a 64-bit -4 and leads to 2^32 + 1; a high half
    // of 0 with the same low bits would mean 4294967292 forward.
    high = -1;
    EXPECT_EQ(SetFilePointer(file, -4, &high, FILE_CURRENT), 1u) << "a 64-bit step of -4";
    EXPECT_EQ(high, 1);
    // Without a high half the new position must fit in 32 bits.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(file);
}

TEST_F(File, AccessAndPathErrors)
{
    WriteText("present", "abc");
    fs::create_directory(directory / "folder");
    // No row may open anything, so the loop has no handle to close. A path that breaks before its
    // last part expects ERROR_PATH_NOT_FOUND, even where a plain file stands in for the folder; a
    // missing last part gives ERROR_FILE_NOT_FOUND, as in CreationDispositions.
    struct Case {
        const char* description;
        const char* name;
        DWORD access;
        DWORD creation;
        DWORD error;
    } cases[] = {
        {"missing directory, open", "nowhere/f", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"missing directory, create", "nowhere/f", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"a file used as a directory", "present/f", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"a directory, read", "folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"a directory, write", "folder", GENERIC_WRITE, OPEN_ALWAYS, ERROR_ACCESS_DENIED},
        {"truncate without write access", "present", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {"unknown disposition", "present", GENERIC_READ, 9, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.name, c.access, c.creation), INVALID_HANDLE_VALUE) << c.description;
        EXPECT_EQ(GetLastError(), c.error) << c.description;
    }
    // An empty path counts as a bad path, not as a missing file.
    EXPECT_EQ(CreateFile(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // The truncation without write access and the unknown disposition must be refused before they
    // touch the file.
    EXPECT_EQ(ReadText("present"), "abc");
}

TEST_F(File, OpenReparsePointRefusesAFinalSymbolicLink)
{
    WriteText("target", "keep");
    fs::create_symlink(directory / "target", directory / "link");
    // The target is missing, so an OPEN_ALWAYS that followed this link would create `absent`.
    fs::create_symlink(directory / "absent", directory / "dangling");
    fs::create_directory(directory / "real");
    fs::create_directory_symlink(directory / "real", directory / "linked");
    struct Case {
        const char* description;
        const char* name;
        DWORD access;
        DWORD creation;
    } refused[] = {
        {"link to a file, open always", "link", GENERIC_WRITE, OPEN_ALWAYS},
        {"link to a file, create always", "link", GENERIC_WRITE, CREATE_ALWAYS},
        {"link to a file, truncate", "link", GENERIC_WRITE, TRUNCATE_EXISTING},
        {"link to a file, read", "link", GENERIC_READ, OPEN_EXISTING},
        {"dangling link, open always", "dangling", GENERIC_WRITE, OPEN_ALWAYS},
    };
    for (const Case& c : refused) {
        HANDLE file = CreateFile(PathOf(c.name).c_str(), c.access, FILE_SHARE_READ, nullptr, c.creation,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << c.description;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.description;
        // Reached when the refusal above has failed; closing keeps the handle from staying open
        // through the later rows.
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    // CREATE_ALWAYS and TRUNCATE_EXISTING would have emptied the target if the link were noticed
    // after the opening took effect.
    EXPECT_EQ(ReadText("target"), "keep");
    EXPECT_FALSE(fs::exists(directory / "absent")) << "a dangling link must not create its target";

    // Only the last part is guarded: a link among the folders is followed, and a plain file opens.
    HANDLE inside = CreateFile(PathOf("linked/new").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    EXPECT_NE(inside, INVALID_HANDLE_VALUE);
    CloseHandle(inside);
    EXPECT_TRUE(fs::exists(directory / "real" / "new"));
    HANDLE plain = CreateFile(PathOf("target").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    EXPECT_NE(plain, INVALID_HANDLE_VALUE);
    CloseHandle(plain);

    // Without the flag the link is followed, as before.
    HANDLE followed = Open("dangling", GENERIC_WRITE, OPEN_ALWAYS);
    EXPECT_NE(followed, INVALID_HANDLE_VALUE);
    CloseHandle(followed);
    // This opening creates `absent`, so the check that it is missing has to come earlier in the
    // test.
    EXPECT_TRUE(fs::exists(directory / "absent"));
}

TEST_F(File, HandleOpenedForOneDirectionRefusesTheOther)
{
    WriteText("present", "abc");
    char buffer[4];
    // The calls below handle far fewer bytes than 99, so the zero shows that a refused write sets
    // the count.
    DWORD count = 99;
    HANDLE reader = Open("present", GENERIC_READ, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(count, 0u);
    // Moving the end changes the file, so it needs write access like WriteFile.
    EXPECT_FALSE(SetEndOfFile(reader));
    CloseHandle(reader);

    HANDLE writer = Open("present", GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(ReadFile(writer, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);

    // A read-only file can't be opened for writing (root ignores permissions).
    if (::geteuid() != 0) {
        // Replaces the permissions as a whole, leaving mode 0400.
        fs::permissions(directory / "present", fs::perms::owner_read);
        EXPECT_EQ(Open("present", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

TEST_F(File, ClosedHandleFailsEveryCall)
{
    HANDLE file = Open("f", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    ASSERT_TRUE(CloseHandle(file));
    // A newer file must not be reachable through the old value.
    HANDLE newer = Open("g", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
    // POSIX hands out the lowest free descriptor, so the second file is likely to get the number
    // the first one had. If a handle were just that number, the stale calls below would act on
    // `g`.
    ASSERT_NE(newer, file);
    char buffer[4];
    DWORD count;
    EXPECT_FALSE(ReadFile(file, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(file, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(file, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Closing twice must fail as well, and must leave `newer` open.
    EXPECT_FALSE(CloseHandle(file));
    CloseHandle(newer);
    // Still empty: the write through the old handle didn't land here.
    EXPECT_EQ(ReadText("g"), "");
}

TEST_F(File, AnExclusiveLockIsHeldAgainstEveryOtherOpeningUntilItsHandleCloses)
{
    // Failing at once keeps the test from hanging: one thread holds both handles, so nobody else
    // could release the lock while it waited.
    const DWORD now = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
    // Two openings within one process, so the lock has to belong to the opening. POSIX record
    // locks set through fcntl belong to the process and would let `second` in.
    HANDLE first = Open("lock", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    HANDLE second = Open("lock", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_TRUE(LockFileEx(first, now, 0, 1, 0, nullptr));
    EXPECT_FALSE(LockFileEx(second, now, 0, 1, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_FALSE(LockFileEx(second, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, nullptr)) << "nor shared";

    ASSERT_TRUE(UnlockFile(first, 0, 0, 1, 0));
    ASSERT_TRUE(LockFileEx(second, now, 0, 1, 0, nullptr)) << "free once unlocked";
    // The roles are swapped now: `second` holds the lock and `first` is turned away.
    EXPECT_FALSE(LockFileEx(first, now, 0, 1, 0, nullptr));
    // Closed without UnlockFile, so the close itself has to release the lock.
    CloseHandle(second);
    EXPECT_TRUE(LockFileEx(first, now, 0, 1, 0, nullptr)) << "free once its holder's handle closed";
    CloseHandle(first);
}

TEST_F(File, FullDiskIsReported)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    // On Linux this device opens normally and fails a write with ENOSPC, which gives a full disk
    // without filling one.
    HANDLE full = CreateFile(u"/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    DWORD count = 99;
    EXPECT_FALSE(WriteFile(full, "abc", 3, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(count, 0u);
    CloseHandle(full);
}

TEST_F(File, PathsAreUtf16AndTakeBackslashes)
{
    // U+00E9 takes two bytes in UTF-8, C3 A9, and U+2603 three, E2 98 83. The check below looks
    // for exactly these bytes in the name.
    std::u16string name = PathOf("") + u"caf\u00e9 \u2603.txt";
    HANDLE file = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(directory / "caf\xC3\xA9 \xE2\x98\x83.txt"));

    fs::create_directory(directory / "sub");
    // A backslash is an ordinary character in a POSIX file name, so without translation this would
    // create a file with a backslash in its name beside the folder, not one inside it.
    std::u16string backslashed = PathOf("sub") + u"\\inner.txt";
    file = CreateFile(backslashed.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(directory / "sub" / "inner.txt"));
}

TEST_F(File, DeleteFile)
{
    WriteText("gone", "x");
    fs::create_directory(directory / "folder");
    // This success also prepares the first row below, which deletes the same name again.
    EXPECT_TRUE(DeleteFile(PathOf("gone").c_str()));
    EXPECT_FALSE(fs::exists(directory / "gone"));
    struct Case {
        const char* description;
        const char* name;
        DWORD error;
    } cases[] = {
        {"already gone", "gone", ERROR_FILE_NOT_FOUND},
        {"missing directory", "nowhere/gone", ERROR_PATH_NOT_FOUND},
        {"a directory", "folder", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DeleteFile(PathOf(c.name).c_str())) << c.description;
        EXPECT_EQ(GetLastError(), c.error) << c.description;
    }
}

TEST_F(File, KindsOfFileAreTold)
{
    WriteText("plain", "abc");
    fs::create_directory(directory / "folder");
    ASSERT_EQ(::mkfifo((directory / "fifo").c_str(), 0644), 0);

    // A FIFO with nobody at its other end opens at once for reading and is no regular file; for
    // writing there is nobody to write to.
    HANDLE fifo = Open("fifo", GENERIC_READ, OPEN_EXISTING);
    // A plain blocking POSIX open for reading would wait here until a writer came.
    ASSERT_NE(fifo, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(fifo), FILE_TYPE_PIPE);
    // The reader has to be closed before the next check: with a read end still open, the FIFO
    // could be opened for writing.
    CloseHandle(fifo);
    EXPECT_EQ(Open("fifo", GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);

    HANDLE plain = Open("plain", GENERIC_READ, OPEN_EXISTING);
    EXPECT_EQ(GetFileType(plain), FILE_TYPE_DISK);
    char text[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(plain, text, 3, &read, nullptr));
    EXPECT_EQ(std::string(text, read), "abc");
    CloseHandle(plain);
    // The unknown type doubles as the failure value, so the last error has to tell that the handle
    // is bad.
    EXPECT_EQ(GetFileType(plain), FILE_TYPE_UNKNOWN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    if (fs::exists("/dev/null")) {
        HANDLE null = CreateFile(u"/dev/null", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(GetFileType(null), FILE_TYPE_CHAR);
        CloseHandle(null);
    }

    // Attributes are asked by path and set only the folder apart: a FIFO looks like a plain file
    // here, and telling it from one takes an open handle and GetFileType.
    EXPECT_EQ(GetFileAttributes(PathOf("folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributes(PathOf("plain").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes(PathOf("fifo").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes(PathOf("absent").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

} // namespace
