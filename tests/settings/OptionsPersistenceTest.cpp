/*
 * Saves and loads Options through a real registry in a temporary home, and writes registry values
 * by hand where a test needs old, odd or damaged settings. Changed and Large build two very
 * different states, Save writes one, Loaded reads it into a fresh object, and Snapshot turns it
 * into text to compare. Other tests look at the stored keys directly to pin the layout, the
 * sealing of secrets and what a save must leave alone. The last ones make a save fail or kill it
 * in a child process, then load in the parent to see which state survived.
 */
#include "src/settings/EventDefaultTable.h"
#include "src/settings/Options.h"
#include "src/settings/ScalarSettings.h"

#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"
#include "tests/settings/ScalarSettingText.h"
#include "tests/support/RegistryAccess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon {
namespace {

using test::Bytes;
using test::DwordBytes;
using test::Key;
using test::Query;
using test::ReadFile;
using test::Set;
using test::SetDword;
using test::SetText;
using test::StoredValue;
using test::SubkeyNames;
using test::TempHome;
using test::TextBytes;
using test::ValueNames;
using win::HKEY_CURRENT_USER;

constexpr std::u16string_view SettingsPath = u"Software\\Brightwell\\Quillon";
// The same path as a terminated string, the form the key helper takes.
const char16_t* const SettingsKey = u"Software\\Brightwell\\Quillon";

// Every stored setting as text, so that two states compare in one assertion and a difference
// shows line by line.
std::string Snapshot(const Options& options)
{
    // Hosts, favourites and formats are written with their index, so a changed order shows as a
    // difference just as a changed value does.
    std::ostringstream out;
    // Runs over the settings table, so a setting added there is compared without a change here.
    for (const ScalarSetting& setting : ScalarSettings)
        out << test::SettingName(setting) << "=\"" << test::SettingValue(options, setting) << "\"\n";
    for (std::size_t i = 0; i < options.hosts.Count(); ++i) {
        // The current host is marked by comparing pointers, not names, so the mark belongs to one
        // entry of the list.
        const HostEntry* entry = options.hosts.GetEntry(i);
        out << "host " << i << " \"" << win::Utf16ToUtf8(entry->Host) << "\" " << entry->Port << " \""
            << win::Utf16ToUtf8(entry->Pass) << '"' << (entry == options.CurrentHost() ? " current" : "") << " tls "
            << entry->Tls << " cert \"" << win::Utf16ToUtf8(entry->ClientCert) << "\" key \""
            << win::Utf16ToUtf8(entry->ClientKey) << "\" sasl \"" << win::Utf16ToUtf8(entry->SaslAccount) << "\" \""
            << win::Utf16ToUtf8(entry->SaslPassword) << "\" \"" << win::Utf16ToUtf8(entry->SaslMechanism) << "\" \""
            << win::Utf16ToUtf8(entry->SaslKey) << "\" " << entry->SaslContinue << '\n';
    }
    for (win::COLORREF colour : options.TabColors)
        out << "TabColor=" << colour << '\n';
    for (std::size_t i = 0; i < options.favourites.Count(); ++i) {
        const FavouriteChannel* entry = options.favourites.GetEntry(i);
        out << "favourite " << i << " \"" << win::Utf16ToUtf8(entry->Name) << "\" \"" << win::Utf16ToUtf8(entry->Key)
            << "\" " << entry->AutoJoinOnConnect << '\n';
    }
    for (std::size_t i = 0; i < options.formats.Count(); ++i) {
        const EventFormat* entry = options.formats.GetEntry(i);
        out << "format " << i << " \"" << win::Utf16ToUtf8(entry->Name) << "\" " << entry->idEvent << ' '
            << entry->fIncoming << ' ' << entry->Display << " \"" << win::Utf16ToUtf8(entry->Format) << "\"\n";
    }
    return out.str();
}

Options Defaults()
{
    Options options;
    options.ApplyDefaults();
    return options;
}

// Every setting away from its default.
Options Changed()
{
    // SaveAndLoadKeepEverySetting checks that each scalar setting here differs from its default. A
    // new setting has to be given a value below or that test fails.
    Options options = Defaults();
    // Letters outside ASCII show whether text survives the change of encoding on its way to the
    // file and back.
    options.NickName = u"n\u00efck";
    options.RealName = u"Real Name";
    options.QuitMsg = u"gone \u4e2d";
    options.UTF8 = false;
    HostEntry& one = options.hosts.Append({u"irc.one.example", 6697, u"pass-one"});
    one.Tls = true;
    one.ClientCert = u"/home/user/.quillon/client.pem";
    one.ClientKey = u"/home/user/.quillon/client.key";
    one.SaslAccount = u"\u00e4lice";
    one.SaslPassword = u"sasl pass \u4e2d";
    one.SaslMechanism = u"SCRAM-SHA-256";
    one.SaslKey = u"/home/user/.quillon/ecdsa.pem";
    one.SaslContinue = true;
    // This reference is used after one more Append, so entries must keep their address while the
    // list grows.
    HostEntry& current = options.hosts.Append({u"irc.two.example", 7000, u""});
    options.hosts.Append({u"irc.three.example", 65535, u"p\u00e4ss three"});
    options.hosts.SetCurrent(&current);
    options.ChannelListMinUsers = 12;
    options.FullScreen = true;
    options.BackAlignTop = false;
    // The first two names differ only in case and both stay: the layout test finds &local under
    // number 2.
    options.favourites.AddFavourite(u"#quillon", u"chan-key", true);
    options.favourites.AddFavourite(u"#Quillon", u"", false);
    options.favourites.AddFavourite(u"&local", u"k2", true);
    options.formats.GetEntry(0)->Display = true;
    options.formats.GetEntry(0)->Format = u"motd: $1";
    // The literal is split because a hex escape takes every hex digit that follows: \x034 would be
    // the single character 4, not character 3 and then a 4.
    options.formats.Find(1007, 1)->Format = u"<$n> \x03" u"4$1";
    options.formats.Find(1007, 1)->Display = false;
    // An empty format has to come back empty. It must not be mistaken for a missing value, which
    // would take the default.
    options.formats.GetEntry(EventDefaultCount - 1)->Format = u"";
    options.BackImage = u"/home/user/back.png";
    options.StripAll = true;
    options.StripIncoming = true;
    options.ShowTimestamp = true;
    options.IdentEnable = true;
    options.IdentUser = u"ident";
    options.IdentPort = 1113;
    options.BackColor = 0x123456;
    options.TextColor = 0xABCDEF;
    options.FontName = u"DejaVu Sans";
    options.FontSize = 11;
    options.LocalAddressMethod = 2;
    options.CustomAddress = u"10.0.0.5";
    options.DCCStartPort = 40000;
    options.DCCEndPort = 65535;
    options.IgnoreChat = true;
    options.IgnoreSend = true;
    options.ChannelListMaxEntries = 5000;
    options.ChannelListMaxTextKB = 2048;
    options.QueryOpenPerMinute = 3;
    options.Reconnect = false;
    options.AltNickName = u"n\u00efck_away";
    options.FloodBurst = 12;
    // Zero is a valid interval, and unlike the default of 2000 it would be lost if a load took
    // zero for unset.
    options.FloodIntervalMs = 0;
    return options;
}

// A full tree: 20 hosts, 50 favourites, every event format changed.
Options Large()
{
    Options options = Defaults();
    // Ports run from 6660 to 6679, and hosts with an odd number have a password, so both empty and
    // filled secrets are stored.
    for (int i = 0; i < 20; ++i) {
        const std::u16string number = win::Utf8ToUtf16(std::to_string(i));
        options.hosts.Append({u"irc" + number + u".example.org", static_cast<std::uint16_t>(6660 + i),
                              i % 2 ? u"secret " + number : u""});
    }
    HostEntry* current = nullptr;
    // The entry is handed back through the second argument. It is the one with port 6667, well
    // inside the list, so a load that simply took the first or last host would show.
    options.hosts.GetEntry(7, current);
    options.hosts.SetCurrent(current);
    for (int i = 0; i < 50; ++i) {
        const std::u16string number = win::Utf8ToUtf16(std::to_string(i));
        // Every third channel, from 0 on, has no key, and every second one joins by itself, so the
        // two properties occur in all four combinations.
        options.favourites.AddFavourite(u"#channel" + number, i % 3 ? u"key" + number : u"", i % 2 == 0);
    }
    for (std::size_t i = 0; i < options.formats.Count(); ++i) {
        options.formats.GetEntry(i)->Format += u" [changed]";
        options.formats.GetEntry(i)->Display = !options.formats.GetEntry(i)->Display;
    }
    options.NickName = u"large";
    options.FontSize = 14;
    return options;
}

Options Loaded(win::HRESULT expected = win::S_OK)
{
    // Load gets an object without ApplyDefaults, so it has to set the defaults itself.
    Options options;
    // EXPECT, not ASSERT: the fatal form returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_EQ(options.Load(HKEY_CURRENT_USER, SettingsPath), expected);
    return options;
}

bool Contains(const std::string& haystack, std::u16string_view secret)
{
    // Looks for the secret both as UTF-8 and as the raw bytes of its UTF-16 form, since either
    // could end up in a file. The secret must not be empty: an empty string is found in
    // everything.
    const std::string utf8 = win::Utf16ToUtf8(secret);
    const std::string utf16(reinterpret_cast<const char*>(secret.data()), secret.size() * sizeof(char16_t));
    return haystack.find(utf8) != std::string::npos || haystack.find(utf16) != std::string::npos;
}

// Every file in the configuration directory, concatenated.
std::string AllStoredBytes(const TempHome& home)
{
    std::string bytes;
    // Takes in any journal or side file next to the registry file, so a secret left in one of them
    // is found too. Subdirectories are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(home.path()))
        bytes += ReadFile(entry.path().string());
    return bytes;
}

class OptionsPersistenceTest : public ::testing::Test {
protected:
    // A damage report left by any test here fails it, even when the values came back right. It is
    // taken while the temporary home still exists, since members go after TearDown.
    void TearDown() override { EXPECT_TRUE(win::RegistryTakeDamageReport().empty()); }

    TempHome home;
};

TEST_F(OptionsPersistenceTest, LoadOnAnEmptyRegistryGivesEveryDefaultAndLeavesTheEmptyTree)
{
    // Starting from changed values shows that Load overwrites what the object held; a field it
    // skipped would keep its old value.
    Options options = Changed();
    ASSERT_EQ(options.Load(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    EXPECT_EQ(Snapshot(options), Snapshot(Defaults()));
    EXPECT_EQ(options.CurrentHost(), nullptr);

    Key settings;
    ASSERT_EQ(settings.Open(HKEY_CURRENT_USER, SettingsKey), static_cast<win::LONG>(win::ERROR_SUCCESS));
    // Load has created the keys but no values, so the defaults come from the program and not from
    // the file.
    EXPECT_EQ(SubkeyNames(settings), (std::vector<std::string>{"Host", "Channels", "Format"}));
    EXPECT_TRUE(ValueNames(settings).empty());
    for (const char16_t* name : {u"Host", u"Channels"}) {
        Key key(settings, name);
        EXPECT_TRUE(SubkeyNames(key).empty());
        EXPECT_TRUE(ValueNames(key).empty());
    }
    Key format(settings, u"Format");
    std::vector<std::string> rowNames;
    // The expected names follow the table's order, so the subkeys must exist for all events and
    // stand in that same order.
    for (const EventDefault& row : EventDefaultTable)
        rowNames.push_back(win::Utf16ToUtf8(row.Name));
    EXPECT_EQ(SubkeyNames(format), rowNames);
    for (const EventDefault& row : EventDefaultTable) {
        Key rowKey(format, std::u16string(row.Name).c_str());
        EXPECT_TRUE(ValueNames(rowKey).empty()) << win::Utf16ToUtf8(row.Name);
        EXPECT_TRUE(SubkeyNames(rowKey).empty());
    }
}

TEST_F(OptionsPersistenceTest, SaveAndLoadKeepEverySetting)
{
    // The round trip below proves something for a setting only when it is away from its default.
    const Options changed = Changed();
    const Options defaults = Defaults();
    for (const ScalarSetting& setting : ScalarSettings)
        EXPECT_NE(test::SettingValue(changed, setting), test::SettingValue(defaults, setting))
            << test::SettingName(setting) << " is not changed by Changed()";

    // The small state follows the large one on purpose: 20 hosts and 50 favourites shrink to three
    // of each, and any left from the save before would show in the snapshot.
    for (const Options& options : {changed, Large(), changed}) {
        ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
        EXPECT_EQ(Snapshot(Loaded()), Snapshot(options));
    }
}

// Every number at each end of its range comes back as it was: the range checks of Load take the
// ends as in range, and the widest values survive the DWORD form.
TEST_F(OptionsPersistenceTest, NumbersAtTheEndsOfTheirRangesComeBack)
{
    for (bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "upper ends" : "lower ends");
        Options options = Defaults();
        for (const ScalarSetting& setting : ScalarSettings)
            std::visit(
                [&](const auto& row) {
                    // Settings without a range keep their default. The test works on the type
                    // because row is a template parameter here; outside a generic lambda a missing
                    // member would be a compile error.
                    if constexpr (requires { row.range; })
                        options.*row.member = upper ? row.range.max : row.range.min;
                },
                setting);
        ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
        EXPECT_EQ(Snapshot(Loaded()), Snapshot(options));
    }
}

// A number outside the range its setting can use takes the default, so that nothing computes with
// it (a font size of 100000000 overflowed the font height).
TEST_F(OptionsPersistenceTest, NumbersOutsideTheirRangesTakeTheirDefaults)
{
    // The number as stored, and the text that SettingValue must give after the load.
    struct Case {
        const char* setting;
        win::DWORD stored;
        std::string loaded;
    };
    // Signed settings read the DWORD as signed: 0xFFFFFFF4 is -12 and 0x80000000 the smallest
    // number. Ports are cut first and checked after: 0x10000 leaves 0 and takes the default,
    // 0x12345 leaves 0x2345, which is 9029. Colours are not cut: 0x01000000 is one above the
    // largest and gives the default. The rows with 1, 72, 100 and 0 hold values at an end of their
    // range, which stay.
    const Case cases[] = {
        {"FontSize", 100000000, "8"},
        {"FontSize", 0x7FFFFFFF, "8"},
        {"FontSize", 0, "8"},
        {"FontSize", 0xFFFFFFF4, "8"},
        {"FontSize", 73, "8"},
        {"FontSize", 1, "1"},
        {"FontSize", 72, "72"},
        {"ChannelListMinUsers", 0xFFFFFFFF, "3"},
        {"ChannelListMinUsers", 0x80000000, "3"},
        {"ChannelListMinUsers", 0, "0"},
        {"LocalAddressMethod", 3, "0"},
        {"LocalAddressMethod", 0xFFFFFFFF, "0"},
        {"LocalAddressMethod", 2, "2"},
        {"IdentPort", 0, "113"},
        {"DCCStartPort", 0, "5000"},
        {"DCCEndPort", 0, "5100"},
        // Ports keep the low 16 bits of the DWORD, as they always have; what is left must be a port.
        {"DCCEndPort", 0x10000, "5100"},
        {"IdentPort", 0x12345, "9029"},
        {"BackColor", 0x01000000, std::to_string(0xFFFFFF)},
        {"BackColor", 0xFFFFFFFF, std::to_string(0xFFFFFF)},
        {"TextColor", 0x02123456, "0"},
        {"TextColor", 0xFFFFFF, std::to_string(0xFFFFFF)},
        {"FloodBurst", 0, "5"},
        {"FloodBurst", 101, "5"},
        {"FloodBurst", 0xFFFFFFFF, "5"},
        {"FloodBurst", 100, "100"},
        {"FloodIntervalMs", 60001, "2000"},
        {"FloodIntervalMs", 0x80000000, "2000"},
        {"FloodIntervalMs", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " stored as " + std::to_string(c.stored));
        const ScalarSetting* setting = test::FindSetting(c.setting);
        ASSERT_NE(setting, nullptr);
        {
            // The key is closed at the end of this block, before the load. Values from earlier
            // rows stay in the registry but do no harm, since just the setting named in the row is
            // compared.
            Key settings(HKEY_CURRENT_USER, SettingsKey);
            SetDword(settings, win::Utf8ToUtf16(c.setting).c_str(), c.stored);
        }
        EXPECT_EQ(test::SettingValue(Loaded(), *setting), c.loaded);
    }
}

// Settings saved before reconnect, the alternative nickname and flood control existed have none of
// their values: those take their defaults and everything stored keeps its value.
TEST_F(OptionsPersistenceTest, SettingsFromBeforeTheConnectionSettingsLoadWithTheirDefaults)
{
    const char16_t* const added[] = {u"Reconnect", u"AltNickName", u"FloodBurst", u"FloodIntervalMs"};
    Options older = Changed();
    ASSERT_EQ(older.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    {
        Key settings(HKEY_CURRENT_USER, SettingsKey);
        // Deleting the values after a full save gives the older layout without having to write it
        // by hand.
        for (const char16_t* name : added)
            ASSERT_EQ(win::RegDeleteValue(settings, name), static_cast<win::LONG>(win::ERROR_SUCCESS));
    }
    const Options defaults = Defaults();
    for (const char16_t* name : added) {
        const ScalarSetting* setting = test::FindSetting(win::Utf16ToUtf8(name));
        ASSERT_NE(setting, nullptr);
        // Turns the saved state into the expected one: the four removed settings go back to their
        // defaults and the rest stays as it was.
        std::visit([&](const auto& row) { older.*row.member = defaults.*row.member; }, *setting);
    }
    const Options loaded = Loaded();
    EXPECT_EQ(Snapshot(loaded), Snapshot(older));
    // The snapshot takes its defaults from the program and would follow any change to them. These
    // lines pin the four values themselves.
    EXPECT_TRUE(loaded.Reconnect);
    EXPECT_EQ(loaded.AltNickName, u"");
    EXPECT_EQ(loaded.FloodBurst, 5);
    EXPECT_EQ(loaded.FloodIntervalMs, 2000);
}

TEST_F(OptionsPersistenceTest, SaveWritesTheDocumentedLayout)
{
    ASSERT_EQ(Changed().Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    // An empty key name stands for the settings key itself, and an empty value name for a key's
    // unnamed value.
    struct Row {
        const char16_t* key;
        const char16_t* value;
        win::DWORD type;
        Bytes data;
    };
    // The unnamed value of Host names the current host, and the unnamed value of an event holds
    // its format. Flags are stored as DWORD 0 or 1, ports as DWORD, and an empty format as an
    // empty string, not as a missing value.
    const Row rows[] = {
        {u"", u"RealName", win::REG_SZ, TextBytes(u"Real Name")},
        {u"", u"QuitMsg", win::REG_SZ, TextBytes(u"gone \u4e2d")},
        {u"", u"UTF8", win::REG_DWORD, DwordBytes(0)},
        {u"", u"FullScreen", win::REG_DWORD, DwordBytes(1)},
        {u"", u"ChannelListMinUsers", win::REG_DWORD, DwordBytes(12)},
        {u"", u"IdentPort", win::REG_DWORD, DwordBytes(1113)},
        {u"", u"BackColor", win::REG_DWORD, DwordBytes(0x123456)},
        {u"", u"DCCEndPort", win::REG_DWORD, DwordBytes(65535)},
        {u"", u"CustomAddress", win::REG_SZ, TextBytes(u"10.0.0.5")},
        {u"", u"Reconnect", win::REG_DWORD, DwordBytes(0)},
        {u"", u"AltNickName", win::REG_SZ, TextBytes(u"n\u00efck_away")},
        {u"", u"FloodBurst", win::REG_DWORD, DwordBytes(12)},
        {u"", u"FloodIntervalMs", win::REG_DWORD, DwordBytes(0)},
        {u"Host", u"", win::REG_SZ, TextBytes(u"irc.two.example")},
        {u"Host\\irc.three.example", u"Port", win::REG_DWORD, DwordBytes(65535)},
        {u"Host\\irc.one.example", u"Tls", win::REG_DWORD, DwordBytes(1)},
        {u"Host\\irc.one.example", u"ClientCert", win::REG_SZ, TextBytes(u"/home/user/.quillon/client.pem")},
        {u"Host\\irc.one.example", u"ClientKey", win::REG_SZ, TextBytes(u"/home/user/.quillon/client.key")},
        {u"Host\\irc.one.example", u"SaslAccount", win::REG_SZ, TextBytes(u"\u00e4lice")},
        {u"Host\\irc.one.example", u"SaslMechanism", win::REG_SZ, TextBytes(u"SCRAM-SHA-256")},
        {u"Host\\irc.one.example", u"SaslKey", win::REG_SZ, TextBytes(u"/home/user/.quillon/ecdsa.pem")},
        {u"Host\\irc.one.example", u"SaslContinue", win::REG_DWORD, DwordBytes(1)},
        {u"Host\\irc.two.example", u"Tls", win::REG_DWORD, DwordBytes(0)},
        {u"Host\\irc.two.example", u"SaslContinue", win::REG_DWORD, DwordBytes(0)},
        {u"Channels\\2", u"Name", win::REG_SZ, TextBytes(u"&local")},
        {u"Channels\\2", u"AutoJoinOnConnect", win::REG_DWORD, DwordBytes(1)},
        {u"Format\\PrivMsg In", u"", win::REG_SZ, TextBytes(u"<$n> \x03" u"4$1")},
        {u"Format\\PrivMsg In", u"Display", win::REG_DWORD, DwordBytes(0)},
        {u"Format\\Other Status", u"", win::REG_SZ, TextBytes(u"")},
    };
    Key settings(HKEY_CURRENT_USER, SettingsKey);
    for (const Row& row : rows) {
        Key key(settings, row.key);
        EXPECT_EQ(Query(key, row.value), (StoredValue{row.type, row.data}))
            << win::Utf16ToUtf8(row.key) << " " << win::Utf16ToUtf8(row.value);
    }
    // Every host and favourite has its secret sealed, empty ones included.
    Key hosts(settings, u"Host");
    // The order of the list, not of the alphabet, which would put three before two. Load relies on
    // it to bring the hosts back in their order.
    EXPECT_EQ(SubkeyNames(hosts),
              (std::vector<std::string>{"irc.one.example", "irc.two.example", "irc.three.example"}));
    for (const char16_t* path : {u"Host\\irc.one.example", u"Host\\irc.two.example", u"Host\\irc.three.example"}) {
        Key host(settings, path);
        // The second host has no certificate, key or login, and yet the same ten values: empty
        // text is written and not left out.
        EXPECT_EQ(ValueNames(host),
                  (std::vector<std::string>{"Port", "Pass", "ClientCert", "ClientKey", "SaslAccount", "SaslPassword",
                                            "SaslMechanism", "SaslKey", "Tls", "SaslContinue"}));
        // Binary for the second host as well, whose password is empty, so the type does not give
        // away that there is none.
        EXPECT_EQ(Query(host, u"Pass")->type, win::REG_BINARY);
        EXPECT_EQ(Query(host, u"SaslPassword")->type, win::REG_BINARY);
    }
    Key channels(settings, u"Channels");
    EXPECT_EQ(SubkeyNames(channels), (std::vector<std::string>{"0", "1", "2"}));
    Key favourite(channels, u"0");
    EXPECT_EQ(ValueNames(favourite), (std::vector<std::string>{"Name", "Key", "AutoJoinOnConnect"}));
    EXPECT_EQ(Query(favourite, u"Key")->type, win::REG_BINARY);
}

TEST_F(OptionsPersistenceTest, SecretsNeverReachTheDiskInTheClear)
{
    // Two secrets stored as plain text, to follow them through a load and a save. The names must
    // be distinctive, since the files are searched for them.
    const std::u16string plainPass = u"plain-pass-from-before";
    const std::u16string plainKey = u"plain-key-from-before";
    {
        // Written in the clear by an older version: read, then sealed by the next save.
        Key host(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Host\\irc.old.example");
        ASSERT_EQ(SetText(host, u"Pass", plainPass), static_cast<win::LONG>(win::ERROR_SUCCESS));
        Key channel(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Channels\\0");
        SetText(channel, u"Name", u"#old");
        ASSERT_EQ(SetText(channel, u"Key", plainKey), static_cast<win::LONG>(win::ERROR_SUCCESS));
    }
    Options options = Loaded();
    ASSERT_EQ(options.hosts.Count(), 1u);
    // A text value is taken as the password itself, while a binary one has to be unsealed.
    EXPECT_EQ(options.hosts.FindHost(u"irc.old.example")->Pass, plainPass);
    ASSERT_EQ(options.favourites.Count(), 1u);
    EXPECT_EQ(options.favourites.FindFavourite(u"#old")->Key, plainKey);

    const std::u16string newPass = u"Sw0rdfish-server-pass";
    const std::u16string newKey = u"Sw0rdfish-channel-key";
    const std::u16string saslPass = u"Sw0rdfish-sasl-pass";
    // SetServer also makes the host current, which the next two lines depend on.
    options.SetServer(u"irc.new.example", 6697, newPass);
    options.CurrentHost()->SaslAccount = u"alice";
    options.CurrentHost()->SaslPassword = saslPass;
    options.favourites.AddFavourite(u"#new", newKey, true);
    ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);

    // Read after the save, so it also shows that the old plain values are gone from the files and
    // not merely replaced in the tree.
    const std::string stored = AllStoredBytes(home);
    // With nothing read, the search below would find no secret and prove nothing.
    ASSERT_FALSE(stored.empty());
    for (const std::u16string& secret : {plainPass, plainKey, newPass, newKey, saslPass})
        EXPECT_FALSE(Contains(stored, secret)) << win::Utf16ToUtf8(secret);
    // The values are not merely hidden: they come back.
    Options loaded = Loaded();
    EXPECT_EQ(Snapshot(loaded), Snapshot(options));
}

TEST_F(OptionsPersistenceTest, HostsStoredBeforeTlsAndLoginLoadAsPlainServersWithoutLogin)
{
    {
        // The layout an older Quillon wrote: Port and a sealed Pass, nothing more.
        Options old = Defaults();
        // Goes through SetServer so that this host is the current one; the other is added without
        // that mark.
        old.SetServer(u"irc.old.example", 6667, u"old-pass");
        old.hosts.Append({u"irc.other.example", 6697, u""});
        ASSERT_EQ(old.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
        Key hosts(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Host");
        for (const char16_t* name : {u"irc.old.example", u"irc.other.example"}) {
            Key host(hosts, name);
            // Takes away all that today's save writes beyond the old layout. A value newly added
            // to hosts belongs in this list, or the check of the names below stops the test.
            for (const char16_t* value : {u"Tls", u"ClientCert", u"ClientKey", u"SaslAccount", u"SaslPassword",
                                          u"SaslMechanism", u"SaslKey", u"SaslContinue"})
                ASSERT_EQ(win::RegDeleteValue(host, value), static_cast<win::LONG>(win::ERROR_SUCCESS));
            ASSERT_EQ(ValueNames(host), (std::vector<std::string>{"Port", "Pass"}));
        }
    }
    Options loaded = Loaded();
    // The first round loads the old layout. The second loads what a save made of it, where the
    // defaults now stand as stored values and must still mean the same.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "loaded" : "saved and loaded again");
        ASSERT_EQ(loaded.hosts.Count(), 2u);
        ASSERT_NE(loaded.CurrentHost(), nullptr);
        // The fields not named take the defaults of HostEntry, so this also compares TLS,
        // certificate and login.
        EXPECT_EQ(*loaded.CurrentHost(), (HostEntry{u"irc.old.example", 6667, u"old-pass"}));
        // A port that looks like TLS does not turn it on: the entry was plain before.
        EXPECT_EQ(*loaded.hosts.FindHost(u"irc.other.example"), (HostEntry{u"irc.other.example", 6697, u""}));
        ASSERT_EQ(loaded.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
        loaded = Loaded();
    }
}

TEST_F(OptionsPersistenceTest, UnreadableLoginValuesKeepTheirDefaultsAndTheRestLoads)
{
    {
        // No sealed password or key is written properly here: Tls has the wrong type, SaslPassword
        // is 40 bytes that cannot be unsealed, and SaslContinue is a number other than 0 and 1.
        // Just the first two fall back.
        Key host(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Host\\irc.odd.example");
        SetDword(host, u"Port", 6697);
        SetText(host, u"Tls", u"yes");
        Set(host, u"SaslPassword", win::REG_BINARY, Bytes(40, 0x5A));
        SetDword(host, u"SaslContinue", 7);
        SetText(host, u"SaslMechanism", u"PLAIN");
    }
    Options loaded = Loaded();
    const HostEntry* entry = loaded.hosts.FindHost(u"irc.odd.example");
    ASSERT_NE(entry, nullptr);
    HostEntry expected{u"irc.odd.example", 6697, u""};
    expected.SaslMechanism = u"PLAIN";
    // Any number other than zero counts as true, so the stored 7 turns it on.
    expected.SaslContinue = true;
    EXPECT_EQ(*entry, expected);
}

TEST_F(OptionsPersistenceTest, LoadTakesTheCurrentHostWithoutRegardToCase)
{
    {
        Key host(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Host");
        // The current host is stored in another spelling than its key, and before the key itself
        // exists.
        SetText(host, u"", u"IRC.Second.EXAMPLE");
        Key first(host, u"irc.first.example");
        Key second(host, u"irc.second.example");
        SetDword(second, u"Port", 0x12345);
        Key zero(host, u"irc.zero.example");
        // The low 16 bits of 0x10000 are 0, which is no port.
        SetDword(zero, u"Port", 0x10000);
    }
    Options options = Loaded();
    ASSERT_EQ(options.hosts.Count(), 3u);
    ASSERT_NE(options.CurrentHost(), nullptr);
    // The name comes from the key, not from the differently spelled mark.
    EXPECT_EQ(options.CurrentHost()->Host, u"irc.second.example");
    // Ports keep their low 16 bits; an entry without Port, or with port 0, gets 6667.
    EXPECT_EQ(options.CurrentHost()->Port, 0x2345);
    EXPECT_EQ(options.hosts.FindHost(u"irc.first.example")->Port, 6667);
    EXPECT_EQ(options.hosts.FindHost(u"irc.zero.example")->Port, 6667);
}

TEST_F(OptionsPersistenceTest, EveryServerNameComesBackAsItWasWithItsPortPasswordAndMark)
{
    // Colons, brackets, a percent sign, letters outside ASCII and spaces all have to survive as
    // key names. The long name is 251 letters and four more, 255 in all.
    const std::u16string names[] = {
        u"irc.libera.chat",
        u"192.0.2.7",
        u"::1",
        u"[::1]:6697",
        u"2001:db8::1",
        u"fe80::1%eth0",
        u"b\u00FCcher.example",
        std::u16string(251, u'a') + u".net",
        // Taken by earlier versions, so kept when stored: settings written then load unchanged.
        u"my server",
        u"tab\tserver",
    };
    for (const std::u16string& name : names) {
        SCOPED_TRACE(win::Utf16ToUtf8(name));
        Options options = Defaults();
        // A host on either side shows that the name in the middle neither ends the list early nor
        // disturbs its neighbours.
        options.hosts.Append({u"irc.before.example", 6697, u"before-pass"});
        options.SetServer(name, 7000, u"its pass");
        options.hosts.Append({u"irc.after.example", 6698, u""});
        ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
        Key hosts(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Host");
        // The name is one key in its full length, and the hosts of the round before are gone.
        EXPECT_EQ(SubkeyNames(hosts),
                  (std::vector<std::string>{"irc.before.example", win::Utf16ToUtf8(name), "irc.after.example"}));
        // Closed so that no handle on Host stays open while the settings are loaded and, in the
        // next round, saved again.
        hosts.Close();
        EXPECT_EQ(Snapshot(Loaded()), Snapshot(options));
    }
}

TEST_F(OptionsPersistenceTest, AServerNameThatCannotBeAKeyIsLeftOutAndTheOthersKept)
{
    // Nothing that takes a name from the person lets one of these in; should one still get into
    // the list, it must not nest keys, overwrite the Host key's values or end the list early.
    const std::u16string names[] = {u"irc\\evil.net", u"\\irc", u"irc\\", u"", std::u16string(u"irc\0evil", 8)};
    // The last name holds a NUL and is built with an explicit length of 8; from the pointer alone
    // it would end after irc and be an ordinary name.
    for (const std::u16string& name : names) {
        SCOPED_TRACE(win::Utf16ToUtf8(name));
        Options options = Defaults();
        options.SetServer(u"irc.good.example", 6697, u"good-pass");
        // Placed between two good hosts, so that one of them comes after it and would be lost if
        // the save stopped here.
        options.hosts.Append({name, 7000, u"lost"});
        options.hosts.Append({u"irc.also.example", 6698, u"also-pass"});
        // Leaving the name out is not a failure, and the caller gets the ordinary success code.
        ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
        Key hosts(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Host");
        EXPECT_EQ(SubkeyNames(hosts), (std::vector<std::string>{"irc.good.example", "irc.also.example"}));
        hosts.Close();
        // Save leaves the bad entry in the list in memory, so it is taken out here to get the
        // state the file should hold.
        options.hosts.Remove(options.hosts.GetEntry(1));
        EXPECT_EQ(Snapshot(Loaded()), Snapshot(options));
    }
}

TEST_F(OptionsPersistenceTest, ADamagedHostKeyDoesNotCostTheOthers)
{
    // Each damage function gets the open Host key and adds one bad entry to it.
    struct Row {
        const char* what;
        std::function<void(win::HKEY host)> damage;
    };
    const Row rows[] = {
        {"a port that is text", [](win::HKEY host) { SetText(Key(host, u"irc.bad.example"), u"Port", u"7000"); }},
        {"a password that cannot be unsealed",
         [](win::HKEY host) { Set(Key(host, u"irc.bad.example"), u"Pass", win::REG_BINARY, Bytes(40, 0x5A)); }},
        {"a name nested at its backslash by an earlier version",
         [](win::HKEY host) { SetDword(Key(host, u"irc\\evil.net"), u"Port", 7000); }},
        {"a name longer than any host name",
         [](win::HKEY host) { SetDword(Key(host, std::u16string(2000, u'x').c_str()), u"Port", 7000); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        {
            Key settings(HKEY_CURRENT_USER, SettingsKey);
            // On the first row there is no Host key yet, so the result is not looked at.
            win::RegDeleteKey(settings, u"Host");
            Key host(settings, u"Host");
            SetText(host, u"", u"irc.after.example");
            // This host has a password but no Port, so it is expected with 6667.
            SetText(Key(host, u"irc.before.example"), u"Pass", u"p1");
            // The damage goes between the two good hosts, so the load has to get past it to reach
            // the second, which is also the current one.
            row.damage(host);
            Key after(host, u"irc.after.example");
            SetDword(after, u"Port", 7001);
            SetText(after, u"Pass", u"p2");
        }
        Options loaded = Loaded();
        // The second round shows that saving whatever the damaged entry became does not harm the
        // others either. What becomes of the entry itself is left open: nothing here asks for it
        // or for the count.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "loaded" : "saved and loaded again");
            const HostEntry* before = loaded.hosts.FindHost(u"irc.before.example");
            ASSERT_NE(before, nullptr);
            EXPECT_EQ(*before, (HostEntry{u"irc.before.example", 6667, u"p1"}));
            ASSERT_NE(loaded.CurrentHost(), nullptr);
            EXPECT_EQ(*loaded.CurrentHost(), (HostEntry{u"irc.after.example", 7001, u"p2"}));
            ASSERT_EQ(loaded.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
            loaded = Loaded();
        }
    }
}

TEST_F(OptionsPersistenceTest, NamelessFavouritesAreDroppedAndTheRestRenumbered)
{
    {
        // Four subkeys: a good one, one without a Name, one whose Name is empty and whose key is
        // no number, and a good one after a gap in the numbers.
        Key channels(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Channels");
        Key first(channels, u"0");
        SetText(first, u"Name", u"#first");
        Key nameless(channels, u"1");
        SetDword(nameless, u"AutoJoinOnConnect", 1);
        Key empty(channels, u"seven");
        SetText(empty, u"Name", u"");
        Key last(channels, u"9");
        SetText(last, u"Name", u"#last");
        SetDword(last, u"AutoJoinOnConnect", 1);
    }
    Options options = Loaded();
    ASSERT_EQ(options.favourites.Count(), 2u);
    EXPECT_EQ(*options.favourites.GetEntry(0), (FavouriteChannel{u"#first", u"", false}));
    // The last entry moves from key 9 to index 1 and keeps its own AutoJoinOnConnect. The nameless
    // entry's flag goes with it.
    EXPECT_EQ(*options.favourites.GetEntry(1), (FavouriteChannel{u"#last", u"", true}));

    ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    Key channels(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Channels");
    // A save numbers the keys by place in the list, so the gap and the key named seven are gone.
    EXPECT_EQ(SubkeyNames(channels), (std::vector<std::string>{"0", "1"}));
    Key second(channels, u"1");
    EXPECT_EQ(Query(second, u"Name"), (StoredValue{win::REG_SZ, TextBytes(u"#last")}));
}

TEST_F(OptionsPersistenceTest, FormatValuesFallBackToTheirDefaultsOneByOne)
{
    {
        Key format(HKEY_CURRENT_USER, u"Software\\Brightwell\\Quillon\\Format");
        Key privmsg(format, u"PrivMsg In");
        // Only Display is stored for this event, so its format has to come from the default table.
        SetDword(privmsg, u"Display", 0);
        // Spelled in lower case, yet it has to be found as the event: key names ignore case.
        Key join(format, u"join in");
        SetText(join, u"", u"joined: $n");
        Key unknown(format, u"Not An Event");
        SetText(unknown, u"", u"ignored");
    }
    Options options = Loaded();
    const EventFormat* privmsg = options.formats.Find(1007, 1);
    EXPECT_EQ(privmsg->Format, u"<$n> $1");
    EXPECT_FALSE(privmsg->Display);
    const EventFormat* join = options.formats.Find(1003, 1);
    EXPECT_EQ(join->Format, u"joined: $n");
    EXPECT_TRUE(join->Display);
    // The unknown key added no entry: the list has one for each row of the table, whatever the
    // registry holds.
    EXPECT_EQ(options.formats.Count(), EventDefaultCount);
}

TEST_F(OptionsPersistenceTest, ValuesThatCannotBeReadTakeTheirDefaults)
{
    // 1024 characters is the longest text a setting takes.
    const std::u16string longest(1024, u'n');
    const std::u16string tooLong(1025, u'r');
    // The bare characters without a terminator, 1025 * 2 = 2050 bytes. The same text stored as a
    // string has a NUL more and no longer fits, so RealName takes its default while QuitMsg is
    // cut.
    const Bytes unterminated(reinterpret_cast<const win::BYTE*>(tooLong.data()),
                             reinterpret_cast<const win::BYTE*>(tooLong.data() + tooLong.size()));
    {
        Key settings(HKEY_CURRENT_USER, SettingsKey);
        SetText(settings, u"NickName", longest);
        SetText(settings, u"RealName", tooLong);
        // Exactly the buffer, without a NUL: cut at the text limit.
        Set(settings, u"QuitMsg", win::REG_BINARY, unterminated);
        // Seven characters with a NUL in third place; the text ends there and id is left.
        SetText(settings, u"IdentUser", std::u16string_view(u"id\0tail", 7));
        // Two bytes are too few for a number, so the 12 in them is not used.
        Set(settings, u"FontSize", win::REG_BINARY, {12, 0});
        // Digits in a text value are not converted.
        SetText(settings, u"TextColor", u"12345");
        SetDword(settings, u"StripAll", 7);
        // A four-byte value of any type reads as a number.
        Set(settings, u"DCCStartPort", win::REG_BINARY, DwordBytes(6000));
        Key host(settings, u"Host\\irc.example");
        // Cannot be unsealed, so the password is empty, but the host stays in the list.
        Set(host, u"Pass", win::REG_BINARY, Bytes(60, 0x42));
    }
    // Just what could be read is set here. RealName, FontSize and TextColor are left at their
    // defaults because their stored values are refused.
    Options expected = Defaults();
    expected.NickName = longest;
    expected.QuitMsg = tooLong.substr(0, 1024);
    expected.IdentUser = u"id";
    expected.StripAll = true;
    expected.DCCStartPort = 6000;
    expected.hosts.Append({u"irc.example", 6667, u""});
    EXPECT_EQ(Snapshot(Loaded()), Snapshot(expected));
}

TEST_F(OptionsPersistenceTest, SaveRebuildsHostsAndChannelsAndLeavesOtherNamesAlone)
{
    Options options = Changed();
    ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    {
        Key settings(HKEY_CURRENT_USER, SettingsKey);
        SetText(settings, u"Unrelated", u"kept");
        Key stray(settings, u"Host");
        // A value of its own in the Host key, which the next save has to remove along with the
        // host taken out of the list.
        SetDword(stray, u"Stray", 1);
        // A key under Format that belongs to no event. Format is updated in place and not rebuilt,
        // so this one stays.
        Key extra(settings, u"Format\\Not An Event");
        SetText(extra, u"", u"kept too");
    }
    options.hosts.Remove(options.hosts.FindHost(u"irc.one.example"));
    options.favourites.RemoveFavourite(u"#quillon");
    ASSERT_EQ(options.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);

    Key settings(HKEY_CURRENT_USER, SettingsKey);
    Key hosts(settings, u"Host");
    EXPECT_EQ(SubkeyNames(hosts), (std::vector<std::string>{"irc.two.example", "irc.three.example"}));
    // The unnamed value is the mark of the current host. The stray value is gone.
    EXPECT_EQ(ValueNames(hosts), std::vector<std::string>{""});
    Key channels(settings, u"Channels");
    // Two favourites are left and are numbered from 0 again; a key 2 would bring a third one back
    // on the next load.
    EXPECT_EQ(SubkeyNames(channels), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Query(settings, u"Unrelated"), (StoredValue{win::REG_SZ, TextBytes(u"kept")}));
    Key extra(settings, u"Format\\Not An Event");
    EXPECT_EQ(Query(extra, u""), (StoredValue{win::REG_SZ, TextBytes(u"kept too")}));
    EXPECT_EQ(Snapshot(Loaded()), Snapshot(options));
}

TEST_F(OptionsPersistenceTest, UnopenableRegistryFailsButLoadStillGivesEveryDefault)
{
    // The configuration directory cannot be made: a file stands in its place.
    const std::string blocked = home.File("not-a-directory");
    std::ofstream(blocked) << "x";
    // Points the configuration directory at the file, so that opening the registry fails for the
    // load and the save alike.
    test::ScopedEnvironment variable("QUILLON_HOME", blocked.c_str());

    Options options = Changed();
    const win::HRESULT loaded = options.Load(HKEY_CURRENT_USER, SettingsPath);
    EXPECT_TRUE(win::FAILED(loaded));
    // The upper half 0x8007 marks a system error code carried in an HRESULT; the lower half is the
    // code itself.
    EXPECT_EQ(static_cast<win::DWORD>(loaded) & 0xFFFF0000u, 0x80070000u);
    EXPECT_EQ(Snapshot(options), Snapshot(Defaults()));
    // The save fails with the same code as the load, since both stop at opening the registry.
    EXPECT_EQ(Changed().Save(HKEY_CURRENT_USER, SettingsPath), loaded);
}

TEST_F(OptionsPersistenceTest, SaveThatCannotBeWrittenFailsAndKeepsThePreviousState)
{
    const Options previous = Large();
    ASSERT_EQ(previous.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    // The limit is set in a child because a lowered hard limit cannot be raised again without
    // privilege and would stay for all later tests.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A disk that fills up: no file may grow past 32 KiB, the journal included.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{32 * 1024, 32 * 1024};
        // Ignoring SIGXFSZ above matters here: by default the signal ends the process, while
        // ignored it lets the write fail with an error that Save can report.
        setrlimit(RLIMIT_FSIZE, &limit);
        const win::HRESULT saved = Changed().Save(HKEY_CURRENT_USER, SettingsPath);
        // The child must not return into the test framework, so it tells its result by exit
        // status: 0 if Save failed with a system error code, 1 for anything else.
        _exit(win::FAILED(saved) && (static_cast<win::DWORD>(saved) & 0xFFFF0000u) == 0x80070000u ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failed save must say so; status " << status;
    // The parent loads without the limit and must find the large state whole, nothing of the
    // child's save in it.
    EXPECT_EQ(Snapshot(Loaded()), Snapshot(previous));
}

// A save killed at any moment leaves the previous complete state or the new one, never a mix.
TEST_F(OptionsPersistenceTest, SaveKilledAtAnyMomentLeavesOneCompleteState)
{
    const Options first = Changed();
    const Options second = Large();
    const std::string firstState = Snapshot(first);
    const std::string secondState = Snapshot(second);
    // Were the two equal, every outcome would match and a mix could not be told.
    ASSERT_NE(firstState, secondState);

    // The longer of the two saves, each replacing the other state.
    ASSERT_EQ(first.Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
    std::chrono::microseconds saveTime{0};
    // Starts with the second state because the first has just been stored, so each timed save
    // replaces the other state and does its full work.
    for (const Options* options : {&second, &first}) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(options->Save(HKEY_CURRENT_USER, SettingsPath), win::S_OK);
        saveTime = std::max(saveTime, std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start));
    }

    const unsigned seed = std::random_device()();
    // Shown with any failure, so that the same waits can be drawn again by putting the seed in by
    // hand.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The kill comes after a random number of completed saves, somewhere inside the next one, so
    // that it lands in every phase of a save however fast the machine is.
    std::uniform_int_distribution<int> completedSaves(0, 2);
    // Up to the longer save time, so that a kill can fall anywhere between the start of a save and
    // its end.
    std::uniform_int_distribution<long> intoTheNextSave(0, saveTime.count());
    int firstSeen = 0;
    int secondSeen = 0;
    constexpr int Rounds = 60;
    for (int round = 0; round < Rounds; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With the child's own reading end closed, its write fails once the parent has closed
            // the other, and the child cannot go on for ever.
            close(pipeEnds[0]);
            // Saves without end, second state first and then in turn, until it is killed. It
            // leaves the loop by itself only when a save or the write fails.
            for (const Options* options = &second;; options = options == &second ? &first : &second) {
                if (win::FAILED(options->Save(HKEY_CURRENT_USER, SettingsPath)))
                    _exit(1);
                // One byte for each completed save, which is what the parent counts.
                if (write(pipeEnds[1], "s", 1) != 1)
                    _exit(1);
            }
        }
        // The parent gives up its writing end, so that a read returns 0 when the child has died
        // instead of waiting for ever.
        close(pipeEnds[1]);
        char done = 0;
        // Waits for none, one or two saves. After one the second state is stored, after two the
        // first, so both outcomes come up.
        for (int saves = completedSaves(random); saves > 0; --saves)
            ASSERT_EQ(read(pipeEnds[0], &done, 1), 1) << "the saving child failed in round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(intoTheNextSave(random)));
        kill(child, SIGKILL);
        close(pipeEnds[0]);
        int status = 0;
        // Waits until the child is really gone before loading; it could otherwise still be
        // writing.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that ended by itself was not killed: its save or write had failed, and the round
        // would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed in round " << round;

        // Which of the two states is found depends on the moment of the kill and on the round
        // before, so either is accepted, but it has to match completely.
        const std::string state = Snapshot(Loaded());
        if (state == firstState)
            ++firstSeen;
        else if (state == secondState)
            ++secondSeen;
        else
            ADD_FAILURE() << "round " << round << " left a mix:\n" << state;
    }
    // Had one state not turned up in 60 rounds, the kills would not have fallen on both sides of a
    // finished save and the test would show little.
    EXPECT_GT(firstSeen, 0);
    EXPECT_GT(secondSeen, 0);
    std::cout << "killed " << Rounds << " saves: " << firstSeen << " left the first state, " << secondSeen
              << " the second (the longer save took " << saveTime.count() << " us)\n";
}

} // namespace
} // namespace quillon
