// The settings file over a run, with real files: what the user is told when it was damaged, can
// only be read, is locked or cannot be saved, and that a save never replaces settings that could
// not be read without the user's yes.

#include "src/settings/store/SettingsFile.h"
#include "src/settings/store/SettingsMessages.h"

#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/RestrictedChild.h"
#include "tests/support/SqliteLock.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

using test::ChildReport;
using test::ReadFile;
using test::RunInChild;
using test::TempHome;
using win::HKEY_CURRENT_USER;

// The helpers, the fixture and the code run in children all use this one key, so what a
// SettingsFile writes can be read back with a plain Options and the other way round.
constexpr std::u16string_view SettingsPath = u"Software\\Brightwell\\Quillon";

// Messages are compared as UTF-8, because a failed expectation then prints readable text instead
// of UTF-16 code units.
std::vector<std::string> Utf8(const std::vector<std::u16string>& texts)
{
    std::vector<std::string> converted;
    for (const std::u16string& text : texts)
        converted.push_back(win::Utf16ToUtf8(text));
    return converted;
}

// Writes through Options directly, so the fixture's SettingsFile has neither loaded nor saved
// anything when a test seeds the file. A failed ASSERT leaves only this helper; the calling test
// goes on.
void SaveNick(const char16_t* nick)
{
    Options options;
    options.NickName = nick;
    ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
}

// Reads into a fresh Options, so the result comes from the store and not from an object the test
// has changed. The load is checked with EXPECT because ASSERT cannot be used in a function that
// returns a value.
std::u16string StoredNick()
{
    Options options;
    EXPECT_EQ(options.Load(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    return options.NickName;
}

// The one file in `folder` whose name starts with `prefix`.
std::string FileStartingWith(const std::string& folder, const std::string& prefix)
{
    std::string found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // rfind with position 0 can match only at the start of the name, which makes it a prefix
        // test. With no match the result stays empty; with two, the expectation fails and the
        // later one is returned.
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            EXPECT_TRUE(found.empty()) << "two files named " << prefix << "...";
            found = entry.path().string();
        }
    }
    return found;
}

TEST(SettingsMessages, ReasonsAreWordsWithTheCodeAfterThem)
{
    struct Row {
        win::HRESULT code;
        const char* text;
    };
    // HRESULT_FROM_WIN32 puts the error number in the low word under 0x8007: 4242 is 0x1092, which
    // gives 0x80071092. The last row has the same low word, 5, as access denied but facility 4
    // instead of 7, so it must not read as "permission denied".
    const Row rows[] = {
        {win::HRESULT_FROM_WIN32(win::ERROR_WRITE_PROTECT), "the file system is read-only (0x80070013)"},
        {win::HRESULT_FROM_WIN32(win::ERROR_ACCESS_DENIED), "permission denied (0x80070005)"},
        {win::HRESULT_FROM_WIN32(win::ERROR_LOCK_VIOLATION), "another program has locked the file (0x80070021)"},
        {win::HRESULT_FROM_WIN32(win::ERROR_BADDB), "the file is damaged (0x800703F1)"},
        {win::HRESULT_FROM_WIN32(win::ERROR_DISK_FULL), "the disk is full (0x80070070)"},
        {win::HRESULT_FROM_WIN32(win::ERROR_FILE_NOT_FOUND), "the file was not found (0x80070002)"},
        {win::HRESULT_FROM_WIN32(win::ERROR_PATH_NOT_FOUND), "its folder was not found (0x80070003)"},
        {win::HRESULT_FROM_WIN32(win::ERROR_REGISTRY_IO_FAILED), "reading or writing the file failed (0x800703F8)"},
        {win::HRESULT_FROM_WIN32(4242), "an unexpected error occurred (0x80071092)"},
        // Only system errors carry a Win32 number: the low word of another facility is no reason.
        {static_cast<win::HRESULT>(0x80040005), "an unexpected error occurred (0x80040005)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(win::Utf16ToUtf8(SettingsErrorText(row.code)), row.text);
}

class SettingsFileTest : public ::testing::Test {
protected:
    // Runs after each test of the fixture: a damage report still pending here fails the test, so
    // damage that was not passed on by a load is noticed even where the test does not look for it.
    void TearDown() override { EXPECT_TRUE(win::RegistryTakeDamageReport().empty()); }

    std::string RegistryFile() const { return home.File("registry.db"); }

    // Declared before the SettingsFile so that the temporary home is set up first and outlives it;
    // members are built in this order and destroyed in reverse.
    TempHome home;
    SettingsFile settings{HKEY_CURRENT_USER, SettingsPath};
};

TEST_F(SettingsFileTest, SoundFileLoadsWithoutAWordAndSaves)
{
    SaveNick(u"sound");
    Options options;
    EXPECT_TRUE(settings.Load(options).empty());
    EXPECT_EQ(options.NickName, u"sound");
    EXPECT_EQ(settings.ChooseSave(), SettingsFile::SaveChoice::Save);
    options.NickName = u"changed";
    EXPECT_TRUE(settings.Save(options).empty());
    EXPECT_EQ(StoredNick(), u"changed");
}

TEST_F(SettingsFileTest, DamagedFileIsReportedOnceWithBothNames)
{
    // 5000 bytes of 'x' lack the header of an SQLite database, so the file exists but cannot be
    // opened as one.
    std::ofstream(RegistryFile(), std::ios::binary) << std::string(5000, 'x');
    Options options;
    // A value that differs from the default shows that the load resets the options: had it left
    // them alone, this nick would still be there at the check below.
    options.NickName = u"not a default";
    const std::vector<std::string> messages = Utf8(settings.Load(options));
    // The name after the prefix is not known beforehand, so the moved file is searched for. Its
    // content must still be the 5000 bytes, since the user may want to recover something from it.
    const std::string moved = FileStartingWith(home.path(), "registry.db.damaged-");
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(ReadFile(moved), std::string(5000, 'x'));
    EXPECT_EQ(messages, std::vector<std::string>{"The settings file " + RegistryFile() +
                                                 " was damaged and has been moved to " + moved +
                                                 "; Quillon starts with default settings."});
    EXPECT_EQ(options.NickName, u"Quillon");
    // The empty file in its place is sound: it is saved to, and the next start says nothing.
    EXPECT_EQ(settings.ChooseSave(), SettingsFile::SaveChoice::Save);
    options.NickName = u"fresh";
    EXPECT_TRUE(settings.Save(options).empty());
    // A second object on the same key stands for the next start, with no state carried over from
    // the first load.
    SettingsFile again(HKEY_CURRENT_USER, SettingsPath);
    EXPECT_TRUE(again.Load(options).empty());
    EXPECT_EQ(options.NickName, u"fresh");
}

TEST_F(SettingsFileTest, DamagedKeyFileIsReportedAsTheKeyToThePasswords)
{
    {
        // Saving a server with a password is what brings the key file into being; the block ends
        // before the file is cut down to five bytes.
        Options options;
        options.SetServer(u"irc.example.org", 6667, u"secret");
        ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    }
    const std::string keyFile = home.File("protect.key");
    std::ofstream(keyFile, std::ios::binary | std::ios::trunc) << "short";
    Options options;
    const std::vector<std::string> messages = Utf8(settings.Load(options));
    const std::string moved = FileStartingWith(home.path(), "protect.key.damaged-");
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(messages, std::vector<std::string>{"The key file " + keyFile +
                                                 ", which protects the stored passwords and channel keys, was damaged "
                                                 "and has been moved to " + moved +
                                                 "; the passwords and keys saved with it are lost."});
    // Only the secret is lost: the host entry itself must survive the load, with an empty
    // password. The ASSERT guards the dereference in the next line.
    ASSERT_NE(options.CurrentHost(), nullptr);
    EXPECT_EQ(options.CurrentHost()->Pass, u"");
}

TEST_F(SettingsFileTest, FileThatCanOnlyBeReadIsLoadedAndNeverSaved)
{
    struct Row {
        const char* description;
        bool ownFileSystem;
        // Runs in the child once the settings are seeded. An empty result means the restriction is
        // in place; other text ends the child's run and becomes its report.
        std::function<std::string(const TempHome&)> restrict;
        const char* reason;
    };
    const Row rows[] = {
        {"a read-only folder", false,
         [](const TempHome& home) {
             // Mode 0500 allows listing and entering the folder but not creating files in it. Root
             // is not bound by mode bits, so the child must also give up its privileges.
             chmod(home.path().c_str(), 0500);
             return test::BecomeUnprivileged(home.path());
         },
         "permission denied (0x80070005)"},
        {"a read-only file system", true, [](const TempHome& home) { return test::RemountReadOnly(home.path()); },
         "the file system is read-only (0x80070013)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        // A home of its own for each row, made after the fixture's: the registry in the child
        // works on this one, as the file name in the expected message shows.
        TempHome readOnly;
        // Dropped privileges and mounts cannot simply be undone, so they are confined to a child.
        // It hands its findings back as text, and an empty string means success.
        const ChildReport report = RunInChild([&]() -> std::string {
            if (row.ownFileSystem) {
                // The mount has to come before the seeding, as a file written earlier would be
                // hidden beneath it.
                if (std::string failure = test::MountTmpfs(readOnly.path(), "size=4m,mode=0700"); !failure.empty())
                    return failure;
            }
            {
                Options seeded;
                seeded.NickName = u"reader";
                if (seeded.Save(HKEY_CURRENT_USER, SettingsPath) != win::S_OK)
                    return "seeding failed";
            }
            // Restricting only now lets the seeding above succeed; from here on the file can be
            // read but not written.
            if (std::string failure = row.restrict(readOnly); !failure.empty())
                return failure;
            const std::string before = ReadFile(readOnly.File("registry.db"));
            std::string failures;
            SettingsFile file(HKEY_CURRENT_USER, SettingsPath);
            Options options;
            const std::vector<std::string> messages = Utf8(file.Load(options));
            const std::vector<std::string> expected{"Quillon cannot write to its settings file " +
                                                    readOnly.File("registry.db") + ": " + row.reason +
                                                    ". The settings have been loaded, but changes will not be kept."};
            if (messages != expected)
                failures += "message: " + (messages.empty() ? std::string("none") : messages[0]) + "; ";
            if (options.NickName != u"reader")
                failures += "the settings were not loaded; ";
            // Skip, not Ask: the settings were read, but there is no way to write them, so a
            // question to the user would be pointless.
            if (file.ChooseSave() != SettingsFile::SaveChoice::Skip)
                failures += "a save was planned; ";
            // Changing the nick makes a save that slips through visible in the file's bytes, which
            // are compared with the copy taken before the load.
            options.NickName = u"changed";
            if (!file.Save(options).empty())
                failures += "the skipped save said something; ";
            if (ReadFile(readOnly.File("registry.db")) != before)
                failures += "the file changed; ";
            return failures;
        });
        // Goes on to the next row instead of using GTEST_SKIP, which would leave the test and drop
        // the rows still to come.
        if (report.skipped()) {
            std::cout << row.description << ": " << report.text << "\n";
            continue;
        }
        EXPECT_TRUE(report.ok()) << report.text;
    }
}

TEST_F(SettingsFileTest, NoFileWhereNoneCanBeMadeStartsWithDefaultsAndNeverAsks)
{
    TempHome readOnly;
    const ChildReport report = RunInChild([&]() -> std::string {
        // Nothing is seeded here: the folder is closed while still empty, so the load finds no
        // file and cannot create one either.
        chmod(readOnly.path().c_str(), 0500);
        if (std::string failure = test::BecomeUnprivileged(readOnly.path()); !failure.empty())
            return failure;
        SettingsFile file(HKEY_CURRENT_USER, SettingsPath);
        Options options;
        const std::vector<std::string> messages = Utf8(file.Load(options));
        const std::vector<std::string> expected{"Quillon could not load its settings from " +
                                                readOnly.File("registry.db") +
                                                ": permission denied (0x80070005). It starts with default settings; "
                                                "changes will not be kept."};
        std::string failures;
        if (messages != expected)
            failures += "message: " + (messages.empty() ? std::string("none") : messages[0]) + "; ";
        if (file.ChooseSave() != SettingsFile::SaveChoice::Skip)
            failures += "a save was planned; ";
        return failures;
    });
    if (report.skipped())
        GTEST_SKIP() << report.text;
    EXPECT_TRUE(report.ok()) << report.text;
    EXPECT_FALSE(std::filesystem::exists(readOnly.File("registry.db")));
}

TEST_F(SettingsFileTest, LockedFileIsReportedAndOnlySavedOverWithTheUsersYes)
{
    SaveNick(u"first");
    const std::string prefix = "Quillon could not load its settings from " + RegistryFile() +
                               ": another program has locked the file (0x80070021).";
    Options options;
    {
        // The lock lasts only for the load. When the block ends the file is free again, so what
        // holds back the first save below is the missing yes and not the lock.
        test::SqliteLock lock(RegistryFile());
        ASSERT_TRUE(lock.locked());
        EXPECT_EQ(Utf8(settings.Load(options)),
                  std::vector<std::string>{prefix + " It starts with default settings and asks before saving over "
                                                    "the file."});
    }
    EXPECT_EQ(options.NickName, u"Quillon");
    EXPECT_EQ(settings.ChooseSave(), SettingsFile::SaveChoice::Ask);
    EXPECT_EQ(win::Utf16ToUtf8(settings.SaveQuestion()), prefix + " Save the current settings over it?");

    options.NickName = u"second";
    // While the choice is Ask, Save writes nothing and returns no message; the stored nick proves
    // it. AllowSave then turns the choice into Save.
    EXPECT_TRUE(settings.Save(options).empty());
    EXPECT_EQ(StoredNick(), u"first") << "no save before the user's yes";
    settings.AllowSave();
    EXPECT_EQ(settings.ChooseSave(), SettingsFile::SaveChoice::Save);
    EXPECT_TRUE(settings.Save(options).empty());
    EXPECT_EQ(StoredNick(), u"second");
}

TEST_F(SettingsFileTest, FailedSaveNamesTheFileAndTheReason)
{
    TempHome small;
    const ChildReport report = RunInChild([&]() -> std::string {
        // A file system of 256 KiB, 64 blocks of 4096 bytes, is quickly filled without touching
        // the real disk.
        if (std::string failure = test::MountTmpfs(small.path(), "size=256k,mode=0700"); !failure.empty())
            return failure;
        SettingsFile file(HKEY_CURRENT_USER, SettingsPath);
        Options options;
        // Loading first, while there is still room, makes sure that the later message comes from
        // the save alone.
        if (!file.Load(options).empty())
            return "the load said something";
        // Fill the disk to its last block.
        int filler = open(small.File("filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        // Ends when write returns 0 or -1, that is, when not one more byte fits.
        while (write(filler, block.data(), block.size()) > 0) {
        }
        close(filler);
        // Forty hosts give the save enough bulk to need new space. The counter keeps the names
        // distinct although the letters repeat after 26: i = 27 gives "ircb27.example.org".
        for (int i = 0; i < 40; ++i)
            options.hosts.Append(HostEntry{u"irc" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                               win::Utf8ToUtf16(std::to_string(i)) + u".example.org",
                                           6667, {}});
        const std::vector<std::string> messages = Utf8(file.Save(options));
        const std::vector<std::string> expected{"Quillon could not save its settings to " +
                                                small.File("registry.db") + ": the disk is full (0x80070070)."};
        return messages == expected ? std::string()
                                    : "message: " + (messages.empty() ? std::string("none") : messages[0]);
    });
    if (report.skipped())
        GTEST_SKIP() << report.text;
    EXPECT_TRUE(report.ok()) << report.text;
}

} // namespace
} // namespace quillon
