#include "src/settings/EventDefaultTable.h"
#include "src/settings/Options.h"
#include "src/settings/ScalarSettings.h"

#include "src/core/NetworkEvent.h"

#include "platform/base/Utf16.h"
#include "tests/settings/ScalarSettingText.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillon {
namespace {

// These are the two fIncoming values that table rows carry. A query may pass another non-zero
// number: 7 is expected to match the same row as 1.
constexpr std::int32_t In = 1;
constexpr std::int32_t Out = 0;

// Built from the code unit so the digits behind it cannot join an escape sequence.
const std::u16string Color(1, char16_t{0x03});

std::string Utf8(std::u16string_view text)
{
    return win::Utf16ToUtf8(text);
}

// Lookups need this step, because a newly constructed Options has no event formats until
// ApplyDefaults has run.
Options DefaultOptions()
{
    Options options;
    options.ApplyDefaults();
    return options;
}

// Construction and defaulting are separate steps: before ApplyDefaults, numeric settings read 0
// rather than their default, so FontSize is 0 here and 8 afterwards.
TEST(OptionsTest, FreshObjectHoldsOnlyTheTabColours)
{
    Options options;
    // COLORREF keeps red in the low byte, so the four values are black, blue, red and green.
    EXPECT_EQ(options.TabColors, (std::array<win::COLORREF, 4>{0x000000, 0xFF0000, 0x0000FF, 0x00FF00}));
    for (const ScalarSetting& setting : ScalarSettings) {
        // The variant alternative decides the expected text. A TextSetting reads as empty, and the
        // other kinds, switches included, read as 0.
        const bool text = std::holds_alternative<TextSetting>(setting);
        EXPECT_EQ(test::SettingValue(options, setting), text ? "" : "0") << test::SettingName(setting);
    }
    EXPECT_EQ(options.hosts.Count(), 0u);
    EXPECT_EQ(options.CurrentHost(), nullptr);
    EXPECT_EQ(options.favourites.Count(), 0u);
    EXPECT_EQ(options.formats.Count(), 0u);
    // Without formats there is nothing to fall back to; the global lookup reads as empty text.
    EXPECT_EQ(options.FindEventFormat(CmdPrivmsg, In), nullptr);
}

TEST(OptionsTest, ApplyDefaultsSetsEveryDefault)
{
    // Every scalar setting by its registry name, in the order Save writes them.
    const std::pair<std::string, std::string> expected[] = {
        {"RealName", "Quillon"},
        {"NickName", "Quillon"},
        {"QuitMsg", "Quillon (https://quillon.example.org/)"},
        {"UTF8", "1"},
        {"FullScreen", "0"},
        {"BackAlignTop", "1"},
        {"BackImage", ""},
        {"StripIncoming", "0"},
        {"StripAll", "0"},
        {"ShowTimestamp", "0"},
        {"ChannelListMinUsers", "3"},
        {"IdentEnable", "0"},
        {"IdentUser", "quillon"},
        {"IdentPort", "113"},
        {"BackColor", std::to_string(0xFFFFFF)},
        {"TextColor", "0"},
        {"FontName", "Tahoma"},
        {"FontSize", "8"},
        {"LocalAddressMethod", "0"},
        {"CustomAddress", ""},
        {"DCCStartPort", "5000"},
        {"DCCEndPort", "5100"},
        {"IgnoreChat", "0"},
        {"IgnoreSend", "0"},
        {"ChannelListMaxEntries", "200000"},
        {"ChannelListMaxTextKB", "32768"},
        {"QueryOpenPerMinute", "10"},
        {"Reconnect", "1"},
        {"AltNickName", ""},
        {"FloodBurst", "5"},
        {"FloodIntervalMs", "2000"},
    };
    Options options;
    options.hosts.Append({u"stale.example", 1, u""});
    options.favourites.AddFavourite(u"#stale", u"", false);
    options.HiddenPhrase = u"stale";
    options.TabColors[2] = 0x123456;
    options.ApplyDefaults();

    ASSERT_EQ(ScalarSettings.size(), std::size(expected));
    for (std::size_t i = 0; i < ScalarSettings.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(test::SettingName(ScalarSettings[i]), expected[i].first);
        EXPECT_EQ(test::SettingValue(options, ScalarSettings[i]), expected[i].second);
    }
    EXPECT_EQ(options.hosts.Count(), 0u);
    EXPECT_EQ(options.CurrentHost(), nullptr);
    EXPECT_EQ(options.favourites.Count(), 0u);
    EXPECT_EQ(options.TabColors, (std::array<win::COLORREF, 4>{0x000000, 0xFF0000, 0x0000FF, 0x00FF00}));
    EXPECT_EQ(options.HiddenPhrase, u"");

    ASSERT_EQ(options.formats.Count(), EventDefaultCount);
    for (std::size_t i = 0; i < EventDefaultCount; ++i) {
        const EventDefault& row = EventDefaultTable[i];
        SCOPED_TRACE(Utf8(row.Name));
        EventFormat expected{std::u16string(row.Name), row.idEvent, row.fIncoming, std::u16string(row.Format),
                             row.Display};
        EXPECT_EQ(*options.formats.GetEntry(i), expected);
    }

    // Applying twice does not append a second set of formats.
    options.ApplyDefaults();
    EXPECT_EQ(options.formats.Count(), EventDefaultCount);
}

TEST(ScalarSettingsTest, NamesAreUniqueAndDefaultsLieInTheirRanges)
{
    std::set<std::string> names;
    for (const ScalarSetting& setting : ScalarSettings) {
        SCOPED_TRACE(test::SettingName(setting));
        // The second member of insert's result is false when the name was already in the set,
        // which makes the failing row the later of the two.
        EXPECT_TRUE(names.insert(test::SettingName(setting)).second) << "name listed twice";
        std::visit(
            [](const auto& row) {
                // Only some alternatives have a range. The requires test is resolved for each row
                // type at compile time, so the range checks are dropped for types without that
                // member and the lambda still compiles for them.
                if constexpr (requires { row.range; }) {
                    EXPECT_LE(row.range.min, row.range.max);
                    EXPECT_TRUE(row.range.Contains(row.defaultValue));
                }
            },
            setting);
    }
}

TEST(EventDefaultTableTest, HasOneRowPerPairAndUniqueNames)
{
    std::set<std::pair<std::int32_t, std::int32_t>> pairs;
    std::set<std::u16string_view> names;
    for (const EventDefault& row : EventDefaultTable) {
        SCOPED_TRACE(Utf8(row.Name));
        EXPECT_TRUE(row.fIncoming == In || row.fIncoming == Out);
        EXPECT_TRUE(pairs.insert({row.idEvent, row.fIncoming}).second) << "pair listed twice";
        EXPECT_TRUE(names.insert(row.Name).second) << "name listed twice";
        EXPECT_FALSE(row.Format.empty());
    }
    EXPECT_EQ(pairs.size(), 62u);
    // The catch-all rows that the lookup falls back to.
    for (auto pair : {std::pair{999, In}, {1021, In}, {1021, Out}, {2004, In}, {2004, Out}, {2504, In}, {2504, Out},
                      {3008, Out}})
        EXPECT_TRUE(pairs.count(pair)) << pair.first << "/" << pair.second;
}

TEST(EventDefaultTableTest, RowsHoldTheirExactTemplates)
{
    struct Row {
        std::size_t index;
        std::u16string_view name;
        std::int32_t idEvent;
        std::int32_t fIncoming;
        bool display;
        std::u16string format;
    };
    const Row rows[] = {
        {0, u"MOTD Reply", 372, In, false, u"$1"},
        {1, u"Topic Reply", 332, In, true, Color + u"3* $1 topic: $2"},
        {3, u"Err Can't Send", 404, In, true, Color + u"12* Cannot send to $1"},
        {16, u"Pass Out", 1002, Out, true, u"PASS *****"},
        {26, u"Quit In", 1018, In, true, Color + u"2* $n quits ($0)"},
        {30, u"Mode In", 1009, In, true, Color + u"3* $n sets mode: $1-"},
        {32, u"PrivMsg In", 1007, In, true, u"<$n> $1"},
        {33, u"PrivMsg Out", 1007, Out, true, u"<$u> $1"},
        {34, u"Notice In", 1008, In, true, Color + u"5-$n- $1"},
        {38, u"Ping In", 1010, In, false, Color + u"3$c $*"},
        {44, u"CTCP Ping Reply In", 2501, In, true, Color + u"4[$n] $c reply $2- seconds"},
        {45, u"Try Connect", 3000, Out, true, Color + u"12Trying $0 ..."},
        {53, u"Connection Progress", 3009, Out, true, Color + u"12$*"},
        {56, u"Other Reply", 999, In, true, u"$1-"},
        {60, u"Other CTCP Reply Out", 2504, Out, false, Color + u"4$c reply [$0] $1-"},
        {61, u"Other Status", 3008, Out, true, Color + u"12[$c] $*"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.name));
        const EventDefault& actual = EventDefaultTable[row.index];
        EXPECT_EQ(std::u16string(actual.Name), std::u16string(row.name));
        EXPECT_EQ(actual.idEvent, row.idEvent);
        EXPECT_EQ(actual.fIncoming, row.fIncoming);
        EXPECT_EQ(actual.Display, row.display);
        EXPECT_EQ(std::u16string(actual.Format), row.format);
    }
}

// These lookups do not fall back. A pair without a row gives display on and an empty template, so
// 372 with Out is empty here, although Options::FindEventFormat answers the same pair with the
// catch-all row.
TEST(EventDefaultTableTest, DefaultLookupsMatchTheExactPairOnly)
{
    struct Case {
        const char* description;
        std::int32_t idEvent;
        std::int32_t fIncoming;
        bool display;
        std::u16string format;
    };
    const Case cases[] = {
        {"row with display off", 372, In, false, u"$1"},
        {"row with display on", 1007, Out, true, u"<$u> $1"},
        {"unknown pair", 1234, In, true, u""},
        {"numeric sent by us has no row", 372, Out, true, u""},
        {"own CTCP ping reply has no row", 2501, Out, true, u""},
        {"status event received has no row", 3005, In, true, u""},
        {"non-zero direction reads as incoming", 999, 7, true, u"$1-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(DefaultDisplay(c.idEvent, c.fIncoming), c.display);
        EXPECT_EQ(std::u16string(DefaultFormat(c.idEvent, c.fIncoming)), c.format);
    }
}

// The kind of identifier selects the catch-all. Numerics end at 999 In and statuses at 3008 Out
// whichever direction was asked for, so 372 with Out still finds Other Reply. Commands, CTCP
// requests and CTCP replies have a catch-all for each direction. Identifiers that belong to no
// range, such as 0 and -1, are treated as commands.
TEST(OptionsTest, FindEventFormatFallsBackToTheCatchAllRows)
{
    Options options = DefaultOptions();
    struct Case {
        const char* description;
        std::int32_t idEvent;
        std::int32_t fIncoming;
        std::u16string_view name;
    };
    const Case cases[] = {
        {"exact numeric row", 372, In, u"MOTD Reply"},
        {"welcome numeric", 1, In, u"Other Reply"},
        {"numeric sent by us", 372, Out, u"Other Reply"},
        {"command row", 1007, In, u"PrivMsg In"},
        {"command without row, in", CmdWhois, In, u"Other In"},
        {"command without row, out", CmdWhois, Out, u"Other Out"},
        {"unknown command", CmdUnknown, In, u"Other In"},
        {"CTCP request without row", CtcpVersion, In, u"Other CTCP In"},
        {"own CTCP request", CtcpDcc, Out, u"Other CTCP Out"},
        {"CTCP ping reply received", CtcpReplyPing, In, u"CTCP Ping Reply In"},
        {"own CTCP ping reply", CtcpReplyPing, Out, u"Other CTCP Reply Out"},
        {"CTCP reply without row", CtcpReplyVersion, In, u"Other CTCP Reply In"},
        {"status row", StatusStatus, Out, u"Status"},
        {"status row is out only", StatusStatus, In, u"Other Status"},
        {"status without row", StatusOther, In, u"Other Status"},
        {"identifier outside every range", 0, Out, u"Other Out"},
        {"negative identifier", -1, In, u"Other In"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const EventFormat* entry = options.FindEventFormat(c.idEvent, c.fIncoming);
        // Stops before the dereference below. With the defaults applied, every case listed must
        // find an entry.
        ASSERT_NE(entry, nullptr);
        // The name is enough to identify the row, since names are unique in the default table.
        EXPECT_EQ(entry->Name, c.name);
    }
}

TEST(OptionsTest, GlobalFindEventFormatReturnsTheEditedTemplate)
{
    // The copy owns its own entries, so editing and clearing the global formats below leaves it
    // intact for the restore at the end.
    Options saved = g_options;
    g_options.ApplyDefaults();
    EXPECT_EQ(FindEventFormat(1, In), u"$1-");
    g_options.formats.Find(NumericReplyFallback, In)->Format = u"[$0] $1-";
    // This query has neither an exact row nor the direction of the edited entry, yet it reaches
    // that entry through the numeric fallback. It shows that the text comes from the live list and
    // not from the constant table.
    EXPECT_EQ(FindEventFormat(433, Out), u"[$0] $1-");

    // With the list empty the fallback entry is gone too, and the result is empty text, not the
    // table's default template.
    g_options.formats.Clear();
    EXPECT_EQ(FindEventFormat(1, In), u"");
    // The EXPECT checks above do not leave the test when they fail, so this restore still runs and
    // later tests see the previous options.
    g_options = saved;
}

TEST(OptionsTest, SetServerMatchesHostWithoutRegardToCase)
{
    Options options;
    options.hosts.Append({u"irc.one.example", 6667, u"one"});
    options.hosts.Append({u"Irc.Two.Example", 6667, u"secret"});

    // The match ignores case and updates the entry in place. The stored spelling Irc.Two.Example
    // stays, the port becomes 7000, and the empty password replaces the old one instead of meaning
    // no change.
    options.SetServer(u"IRC.two.example", 7000, u"");
    ASSERT_EQ(options.hosts.Count(), 2u);
    HostEntry* entry = nullptr;
    ASSERT_EQ(options.hosts.GetEntry(1, entry), win::S_OK);
    EXPECT_EQ(*entry, (HostEntry{u"Irc.Two.Example", 7000, u""}));
    // Compares addresses: the current host must be the list's own entry, not an equal copy.
    EXPECT_EQ(options.CurrentHost(), entry);

    // An unknown host is appended at the end, here at index 2, and becomes current at once.
    options.SetServer(u"irc.three.example", 6697, u"pw");
    ASSERT_EQ(options.hosts.Count(), 3u);
    ASSERT_EQ(options.hosts.GetEntry(2, entry), win::S_OK);
    EXPECT_EQ(*entry, (HostEntry{u"irc.three.example", 6697, u"pw"}));
    EXPECT_EQ(options.CurrentHost(), entry);
}

TEST(OptionsTest, SetServerChangesUseTlsOnlyWhenAsked)
{
    using ServerTls = Options::ServerTls;
    Options options;
    options.SetServer(u"irc.example", 6697, u"", ServerTls::Tls);
    HostEntry* entry = options.CurrentHost();
    ASSERT_NE(entry, nullptr);
    entry->SaslAccount = u"alice";
    EXPECT_TRUE(entry->Tls);
    // A bare address keeps the server's TLS and login.
    options.SetServer(u"IRC.example", 7000, u"pw");
    EXPECT_TRUE(entry->Tls);
    EXPECT_EQ(entry->SaslAccount, u"alice");
    options.SetServer(u"irc.example", 6667, u"pw", ServerTls::Plain);
    EXPECT_FALSE(entry->Tls);
    EXPECT_EQ(entry->SaslAccount, u"alice");
    options.SetServer(u"new.example", 6667, u"");
    EXPECT_FALSE(options.CurrentHost()->Tls);
    EXPECT_EQ(options.hosts.Count(), 2u);
}

TEST(HostListTest, LooksUpAppendsAndRemoves)
{
    HostList hosts;
    HostEntry& first = hosts.Append({u"a.example", 6667, u""});
    HostEntry& second = hosts.Append({u"b.example", 6668, u"pw"});

    // Starts as a valid pointer so that the null check after the failed call proves the call
    // cleared it. Index 2 equals the count and is the first invalid index.
    HostEntry* entry = &first;
    EXPECT_EQ(hosts.GetEntry(2, entry), win::E_INVALIDARG);
    EXPECT_EQ(entry, nullptr);
    // The cast gives the largest size_t. A bounds check that added one to the index would wrap to
    // 0 and accept it.
    EXPECT_EQ(hosts.GetEntry(static_cast<std::size_t>(-1), entry), win::E_INVALIDARG);
    EXPECT_EQ(hosts.GetEntry(1, entry), win::S_OK);
    EXPECT_EQ(entry, &second);

    EXPECT_EQ(hosts.FindHost(u"B.EXAMPLE"), &second);
    EXPECT_EQ(hosts.FindHost(u"c.example"), nullptr);

    hosts.SetCurrent(&second);
    EXPECT_TRUE(hosts.Remove(&first));
    EXPECT_EQ(hosts.Current(), &second) << "removing another entry keeps the current one";
    // Equal in every field but stored outside the list. Remove goes by address, so it must refuse
    // this entry.
    HostEntry stranger{u"b.example", 6668, u"pw"};
    EXPECT_FALSE(hosts.Remove(&stranger));
    // Removing the current entry must also reset Current, which would otherwise point to an entry
    // the list no longer holds.
    EXPECT_TRUE(hosts.Remove(&second));
    EXPECT_EQ(hosts.Current(), nullptr);
    EXPECT_EQ(hosts.Count(), 0u);
}

// Unlike host names, channel names are compared with case, so #Chat and #CHAT do not find #chat.
// The index lookup reports a bad index by returning null.
TEST(FavouriteListTest, MatchesNamesExactly)
{
    FavouriteList favourites;
    FavouriteChannel& chat = favourites.AddFavourite(u"#chat", u"key", true);
    favourites.AddFavourite(u"#other", u"", false);

    EXPECT_EQ(chat, (FavouriteChannel{u"#chat", u"key", true}));
    EXPECT_EQ(favourites.GetEntry(0), &chat);
    EXPECT_EQ(favourites.GetEntry(1)->Name, u"#other") << "new entries go to the end";
    EXPECT_EQ(favourites.GetEntry(2), nullptr);

    EXPECT_EQ(favourites.FindFavourite(u"#Chat"), nullptr);
    EXPECT_EQ(favourites.FindFavourite(u"#chat"), &chat);
    EXPECT_FALSE(favourites.RemoveFavourite(u"#CHAT"));
    EXPECT_TRUE(favourites.RemoveFavourite(u"#chat"));
    EXPECT_EQ(favourites.Count(), 1u);

    // RemoveFavourite goes by name but Remove goes by address, so an entry with the same name and
    // fields is still rejected.
    FavouriteChannel stranger{u"#other", u"", false};
    EXPECT_FALSE(favourites.Remove(&stranger));
    // After #chat was removed, #other moved from index 1 to index 0.
    EXPECT_TRUE(favourites.Remove(favourites.GetEntry(0)));
    favourites.AddFavourite(u"#x", u"", false);
    favourites.RemoveAll();
    EXPECT_EQ(favourites.Count(), 0u);
}

// A const list hands out const entries; a mutable list mutable ones.
static_assert(std::is_same_v<decltype(std::declval<const FavouriteList&>().FindFavourite(u"")), const FavouriteChannel*>);
// Calls on the declval results are never evaluated, so no list is built and a wrong return type
// stops compilation.
static_assert(std::is_same_v<decltype(std::declval<FavouriteList&>().FindFavourite(u"")), FavouriteChannel*>);
static_assert(std::is_same_v<decltype(std::declval<const FavouriteList&>().GetEntry(0)), const FavouriteChannel*>);
static_assert(std::is_same_v<decltype(std::declval<FavouriteList&>().GetEntry(0)), FavouriteChannel*>);
static_assert(std::is_same_v<decltype(std::declval<const HostList&>().FindHost(u"")), const HostEntry*>);
static_assert(std::is_same_v<decltype(std::declval<HostList&>().FindHost(u"")), HostEntry*>);
static_assert(std::is_same_v<decltype(std::declval<const HostList&>().GetEntry(0)), const HostEntry*>);
static_assert(std::is_same_v<decltype(std::declval<HostList&>().GetEntry(0)), HostEntry*>);
static_assert(std::is_same_v<decltype(std::declval<const HostList&>().Current()), const HostEntry*>);
static_assert(std::is_same_v<decltype(std::declval<HostList&>().Current()), HostEntry*>);
static_assert(std::is_same_v<decltype(std::declval<const Options&>().CurrentHost()), const HostEntry*>);
static_assert(std::is_same_v<decltype(std::declval<const EventFormatList&>().Find(0, 0)), const EventFormat*>);
static_assert(std::is_same_v<decltype(std::declval<EventFormatList&>().Find(0, 0)), EventFormat*>);
static_assert(std::is_same_v<decltype(std::declval<const EventFormatList&>().GetEntry(0)), const EventFormat*>);
// The index form of the host list too.
template <typename List, typename Entry>
concept HandsOutByIndex = requires(List& list, Entry*& entry) { list.GetEntry(std::size_t{0}, entry); };
static_assert(HandsOutByIndex<HostList, HostEntry>);
static_assert(HandsOutByIndex<const HostList, const HostEntry>);
// A const list must not fill a pointer to a mutable entry, since a caller could then change the
// entry through the out parameter.
static_assert(!HandsOutByIndex<const HostList, HostEntry>);

// Callers hold references and pointers to entries while a list grows, and the current host depends
// on this as well.
TEST(OwningListTest, EntriesKeepTheirAddressesAndCopiesAreDeep)
{
    OwningList<std::u16string> list;
    std::u16string& first = list.Append(u"first");
    // A hundred further appends are enough to make a growing contiguous buffer reallocate, which
    // would expose entries stored by value. The list then holds 101 entries at indexes 0 to 100.
    for (int i = 0; i < 100; ++i)
        list.Append(u"more");
    EXPECT_EQ(list.GetEntry(0), &first) << "appending never moves an entry";
    EXPECT_EQ(list.GetEntry(101), nullptr);
    EXPECT_EQ(list.IndexOf(list.GetEntry(100)), 100u);
    const std::u16string stranger = u"first";
    // The text is equal but the object is not in the list, so the search by address finds nothing.
    EXPECT_EQ(list.IndexOf(&stranger), std::nullopt);
    EXPECT_FALSE(list.Remove(&stranger));
    EXPECT_FALSE(list.Remove(nullptr));
    EXPECT_EQ(list.Count(), 101u);

    OwningList<std::u16string> copy(list);
    ASSERT_EQ(copy.Count(), 101u);
    EXPECT_NE(copy.GetEntry(0), &first);
    EXPECT_EQ(*copy.GetEntry(0), u"first");
    *copy.GetEntry(0) = u"changed";
    EXPECT_EQ(first, u"first");
    EXPECT_FALSE(list.Remove(copy.GetEntry(0))) << "the copy's entries are not the source's";

    copy = list;
    EXPECT_EQ(*copy.GetEntry(0), u"first");
    OwningList<std::u16string>& alias = copy;
    // Self-assignment must keep the contents. An assignment that cleared the destination before
    // copying would leave 0 entries instead of 101.
    copy = alias;
    EXPECT_EQ(copy.Count(), 101u);

    OwningList<std::u16string> moved(std::move(list));
    EXPECT_EQ(moved.GetEntry(0), &first) << "moving keeps the entries where they are";
    EXPECT_EQ(list.Count(), 0u);
    // The destination still holds its own 101 entries, which must give way to the moved ones
    // rather than be joined by them.
    copy = std::move(moved);
    EXPECT_EQ(copy.GetEntry(0), &first);
    EXPECT_EQ(moved.Count(), 0u);
    EXPECT_TRUE(copy.Remove(&first));
    EXPECT_EQ(copy.Count(), 100u);
}

TEST(HostListTest, CopiesAndMovesCarryTheCurrentEntry)
{
    HostList hosts;
    hosts.Append({u"a.example", 6667, u""});
    HostEntry& current = hosts.Append({u"b.example", 6668, u"pw"});
    current.Tls = true;
    current.ClientCert = u"cert.pem";
    current.SaslPassword = u"sasl-pw";
    current.SaslMechanism = u"PLAIN";
    current.SaslContinue = true;
    hosts.SetCurrent(&current);

    const HostList copy(hosts);
    ASSERT_NE(copy.Current(), nullptr);
    EXPECT_EQ(copy.IndexOf(copy.Current()), 1u);
    EXPECT_NE(copy.Current(), &current);
    EXPECT_EQ(*copy.Current(), current);
    HostEntry differs = current;
    differs.SaslContinue = false;
    EXPECT_NE(differs, current) << "equality must see every field";

    HostList moved(std::move(hosts));
    EXPECT_EQ(moved.Current(), &current);
    EXPECT_EQ(hosts.Current(), nullptr) << "the moved-from list must not point into the other one";
    EXPECT_EQ(hosts.Count(), 0u);

    HostList target;
    target.SetCurrent(&target.Append({u"old.example", 1, u""}));
    target = std::move(moved);
    EXPECT_EQ(target.Current(), &current);
    EXPECT_EQ(moved.Current(), nullptr);
    target.Clear();
    EXPECT_EQ(target.Current(), nullptr);

    // Setting an entry by a const pointer still yields the mutable entry on a mutable list.
    HostList editable(copy);
    const HostEntry* second = std::as_const(editable).GetEntry(1);
    editable.SetCurrent(second);
    editable.Current()->Port = 7000;
    EXPECT_EQ(editable.GetEntry(1)->Port, 7000);
    EXPECT_EQ(copy.Current()->Port, 6668);
}

TEST(OptionsTest, CopyIsDeepAndMapsTheCurrentHost)
{
    Options source = DefaultOptions();
    source.hosts.Append({u"a.example", 6667, u""});
    // SetServer appends this host at index 1 and makes it current. The host added after it keeps
    // the current entry in the middle, so a copy that picked the first or last entry would be
    // caught.
    source.SetServer(u"b.example", 6668, u"pw");
    source.hosts.Append({u"c.example", 6669, u""});
    source.favourites.AddFavourite(u"#chat", u"key", true);
    source.NickName = u"source";

    Options copy(source);
    ASSERT_EQ(copy.hosts.Count(), 3u);
    HostEntry* second = nullptr;
    ASSERT_EQ(copy.hosts.GetEntry(1, second), win::S_OK);
    EXPECT_EQ(copy.CurrentHost(), second);
    EXPECT_NE(copy.CurrentHost(), source.CurrentHost());
    EXPECT_EQ(*copy.CurrentHost(), *source.CurrentHost());
    EXPECT_EQ(copy.formats.Count(), EventDefaultCount);

    // Changes one item in each of the three lists and one scalar of the copy. If any part were
    // shared, the source values checked next would change as well.
    copy.CurrentHost()->Port = 1;
    copy.favourites.GetEntry(0)->Key = u"changed";
    copy.formats.GetEntry(0)->Format = u"changed";
    copy.NickName = u"copy";
    EXPECT_EQ(source.CurrentHost()->Port, 6668);
    EXPECT_EQ(source.favourites.GetEntry(0)->Key, u"key");
    EXPECT_EQ(source.formats.GetEntry(0)->Format, u"$1");
    EXPECT_EQ(source.NickName, u"source");

    // Assignment replaces what the destination held, including its current host.
    Options target = DefaultOptions();
    target.SetServer(u"old.example", 1, u"");
    target.favourites.AddFavourite(u"#old", u"", false);
    // This source has no current host and no formats. Assigning it must clear the target's current
    // host and its default formats, not keep them where the source has nothing.
    Options noCurrent;
    noCurrent.hosts.Append({u"only.example", 6667, u""});
    noCurrent.TabColors[0] = 0x123456;
    target = noCurrent;
    EXPECT_EQ(target.hosts.Count(), 1u);
    EXPECT_EQ(target.CurrentHost(), nullptr);
    EXPECT_EQ(target.favourites.Count(), 0u);
    EXPECT_EQ(target.formats.Count(), 0u);
    EXPECT_EQ(target.TabColors[0], 0x123456u);

    Options& alias = source;
    // Both the list and the mapping of the current host must survive self-assignment.
    source = alias;
    EXPECT_EQ(source.hosts.Count(), 3u);
    EXPECT_EQ(source.CurrentHost()->Host, u"b.example");
}

TEST(OptionsTest, GetDccAddressFollowsTheMethod)
{
    // Both addresses are stored outside the Options object, which supplies only the method and the
    // custom address.
    SetLocalAddress(u"192.168.1.20");
    SetServerAddress(u"203.0.113.7");
    Options options;
    options.CustomAddress = u"198.51.100.1";
    struct Case {
        std::int32_t method;
        std::u16string expected;
    };
    // Method 0 selects the local address, 1 the server-reported one and 2 the custom one. Values
    // outside 0 to 2 give empty text instead of falling back to one of these.
    const Case cases[] = {
        {0, u"192.168.1.20"}, {1, u"203.0.113.7"}, {2, u"198.51.100.1"}, {3, u""}, {-1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        options.LocalAddressMethod = c.method;
        EXPECT_EQ(options.GetDccAddress(), c.expected);
    }

    // No USERHOST reply seen yet.
    SetServerAddress(u"");
    options.LocalAddressMethod = 1;
    EXPECT_EQ(options.GetDccAddress(), u"");
    // The server address was already emptied above, so this leaves neither address set for later
    // tests.
    SetLocalAddress(u"");
}

} // namespace
} // namespace quillon
