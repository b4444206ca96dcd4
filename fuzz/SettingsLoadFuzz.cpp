// Arbitrary values stored under the settings key of a fresh registry, then Options::Load. The input
// is a list of writes: where (the settings key, the host list, a host, a favourite, an event format
// or any path below), the value's name, its type and its bytes. Whatever was stored, every setting
// that loads must be usable, and a value stored the way Save stores it must load as it was.
// Afterwards Save and a second Load must give back the same settings.

#include "src/settings/EventDefaultTable.h"
#include "src/settings/Options.h"
#include "src/settings/ScalarSettings.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"
#include "platform/registry/DataProtection.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

using namespace quillon;
using win::BYTE;
using win::DWORD;
using win::HKEY;

constexpr std::u16string_view SettingsPath = u"Software\\Brightwell\\Quillon";
constexpr std::size_t MaxTextLength = 1024;
constexpr std::uint16_t DefaultHostPort = 6667;
// Large enough to pass every size limit of the loader, small enough to keep executions fast.
constexpr std::size_t MaxValueSize = 96 * 1024;

// Names the broken promise before the crash, so that a finding reads at once.
[[noreturn]] void Fail(const char* what, std::u16string_view detail = {})
{
    std::fprintf(stderr, "settings load: %s %s\n", what, win::Utf16ToUtf8(detail).c_str());
    __builtin_trap();
}

// A private configuration directory for the life of the process.
class FuzzHome {
public:
    FuzzHome()
    {
        // In memory when the system offers it: the registry syncs every commit to disk.
        std::error_code error;
        const std::filesystem::path parent =
            std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "quillon-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
        setenv("QUILLON_HOME", path_.c_str(), 1);
        // The registry loads SQLite and libsodium while a key is open; held here, they stay mapped
        // between inputs instead of being loaded for every key the loader opens.
        sqlite_ = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
        sodium_ = dlopen("libsodium.so.23", RTLD_NOW | RTLD_LOCAL);
    }
    ~FuzzHome()
    {
        for (void* library : {sqlite_, sodium_})
            if (library)
                dlclose(library);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // A new registry file now and then; the data-protection key stays.
    void Reset()
    {
        if (inputs_++ % 1000 != 0)
            return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            unlink((path_ + "/registry.db" + suffix).c_str());
    }

private:
    std::string path_;
    void* sqlite_ = nullptr;
    void* sodium_ = nullptr;
    unsigned inputs_ = 0;
};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ == size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::vector<BYTE> Bytes(std::size_t count)
    {
        count = std::min(count, size_ - pos_);
        std::vector<BYTE> bytes(data_ + pos_, data_ + pos_ + count);
        pos_ += count;
        return bytes;
    }
    // A length byte, then one byte per unit (Latin-1) or, with the high bit set, two (UTF-16).
    std::u16string Text()
    {
        const std::uint8_t header = Byte();
        const bool wide = header & 0x80;
        std::u16string text;
        for (int i = 0; i < (header & 0x7F) && !empty(); ++i)
            text += wide ? static_cast<char16_t>(Byte() | (Byte() << 8)) : static_cast<char16_t>(Byte());
        return text;
    }
    // Two length bytes and a repeat count, so that a short input can reach the size limits.
    std::vector<BYTE> Blob()
    {
        const std::size_t length = Byte() | (Byte() << 8);
        const std::size_t repeat = 1 + Byte();
        const std::vector<BYTE> part = Bytes(length);
        std::vector<BYTE> blob;
        for (std::size_t i = 0; i < repeat && blob.size() + part.size() <= MaxValueSize; ++i)
            blob.insert(blob.end(), part.begin(), part.end());
        return blob;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Names the loader reads, so that the fuzzer hits them at once; any other name comes from the input.
std::vector<std::u16string> KnownValueNames()
{
    std::vector<std::u16string> names = {u"", u"Port", u"Pass", u"Name", u"Key", u"AutoJoinOnConnect", u"Display"};
    for (const ScalarSetting& setting : ScalarSettings)
        std::visit([&](const auto& row) { names.emplace_back(row.name); }, setting);
    return names;
}

std::u16string Fold(std::u16string_view text)
{
    std::u16string folded(text);
    for (char16_t& c : folded)
        c = win::FoldCase(c);
    return folded;
}

// One value as stored, by the key's path below the settings key and the value's name, both folded
// as the registry compares them. `plain` holds the bytes before sealing for a protected value.
struct StoredValue {
    std::u16string path;
    std::u16string name;
    DWORD type;
    std::vector<BYTE> bytes;
    bool sealed = false;
    std::vector<BYTE> plain;
};

class StoredValues {
public:
    void Add(StoredValue value)
    {
        auto same = [&](const StoredValue& old) { return old.path == value.path && old.name == value.name; };
        values_.erase(std::remove_if(values_.begin(), values_.end(), same), values_.end());
        values_.push_back(std::move(value));
    }
    const StoredValue* Find(std::u16string_view path, std::u16string_view name) const
    {
        const std::u16string foldedPath = Fold(path), foldedName = Fold(name);
        for (const StoredValue& value : values_)
            if (value.path == foldedPath && value.name == foldedName)
                return &value;
        return nullptr;
    }

private:
    std::vector<StoredValue> values_;
};

// The text of bytes laid out as Save writes a text: UTF-16 within the length limit and one NUL, at
// the end.
std::optional<std::u16string> SavedText(const std::vector<BYTE>& bytes)
{
    if (bytes.size() % 2 != 0 || bytes.empty() || bytes.size() / 2 > MaxTextLength + 1)
        return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<BYTE*>(units.data()));
    if (units.find(u'\0') != units.size() - 1)
        return std::nullopt;
    units.pop_back();
    return units;
}

std::optional<std::u16string> SavedText(const StoredValue* value)
{
    if (value && value->type == win::REG_SZ)
        return SavedText(value->bytes);
    return std::nullopt;
}

std::optional<std::u16string> SavedProtectedText(const StoredValue* value)
{
    if (value && value->sealed)
        return SavedText(value->plain);
    return SavedText(value);
}

std::optional<DWORD> SavedNumber(const StoredValue* value)
{
    if (!value || value->type != win::REG_DWORD)
        return std::nullopt;
    DWORD number;
    std::memcpy(&number, value->bytes.data(), sizeof number);
    return number;
}

class Key {
public:
    explicit Key(std::u16string_view path)
    {
        const std::u16string name(path);
        if (win::RegCreateKeyEx(win::HKEY_CURRENT_USER, name.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                                win::KEY_ALL_ACCESS, nullptr, &key_, nullptr) != win::ERROR_SUCCESS)
            key_ = nullptr;
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key()
    {
        if (key_)
            win::RegCloseKey(key_);
    }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// Where a write goes, below the settings key; empty for the settings key itself.
std::u16string KeyPath(Input& input)
{
    const std::uint8_t where = input.Byte() % 6;
    if (where == 0)
        return {};
    if (where == 1)
        return u"Host";
    const std::uint8_t pick = input.Byte();
    const std::size_t known = pick & 0x7F;
    std::u16string below;
    if (pick & 0x80) {
        below = input.Text();
    } else if (where == 2) {
        static constexpr std::u16string_view Hosts[] = {u"irc.example.net", u"IRC.Example.NET", u"127.0.0.1", u"h"};
        below = Hosts[known % std::size(Hosts)];
    } else if (where == 3) {
        below = win::Format(u"%u", known % 16);
    } else if (where == 4) {
        below = EventDefaultTable[known % EventDefaultTable.size()].Name;
    } else {
        static constexpr std::u16string_view Keys[] = {u"Host", u"Channels", u"Format"};
        below = Keys[known % std::size(Keys)];
    }
    static constexpr std::u16string_view Parents[] = {u"", u"", u"Host\\", u"Channels\\", u"Format\\", u""};
    return std::u16string(Parents[where]) + below;
}

void WriteValues(Input& input, StoredValues& stored)
{
    static const std::vector<std::u16string> names = KnownValueNames();
    // One handle open throughout: the previous input's settings go, and all the writes are one
    // transaction with that.
    Key software(u"Software");
    const win::LONG removed =
        software.get() ? win::RegDeleteKey(software.get(), u"Brightwell") : win::ERROR_INVALID_HANDLE;
    if (removed != win::ERROR_SUCCESS && removed != win::ERROR_FILE_NOT_FOUND)
        Fail("the previous settings cannot be removed");
    Key settings(SettingsPath);
    if (!settings.get())
        Fail("the settings key cannot be made");
    while (!input.empty()) {
        const std::u16string path = KeyPath(input);
        const std::uint8_t pick = input.Byte();
        std::u16string name = pick < names.size() ? names[pick] : input.Text();
        // The registry reads the name up to its NUL.
        name.resize(std::u16string_view(name.c_str()).size());
        StoredValue value{Fold(path), Fold(name), win::REG_NONE, {}, false, {}};
        switch (input.Byte() % 5) {
        case 0:
            value.type = win::REG_SZ;
            value.bytes = input.Blob();
            break;
        case 1:
            value.type = win::REG_DWORD;
            value.bytes = input.Bytes(4);
            value.bytes.resize(4);
            break;
        case 2:
            value.type = win::REG_BINARY;
            value.bytes = input.Blob();
            break;
        case 3: {
            // As Save protects a secret, with whatever plain bytes the input holds.
            value.type = win::REG_BINARY;
            value.sealed = true;
            value.plain = input.Blob();
            win::DATA_BLOB plain{static_cast<DWORD>(value.plain.size()), value.plain.data()};
            win::DATA_BLOB sealed{};
            if (!win::CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, win::CRYPTPROTECT_UI_FORBIDDEN,
                                       &sealed))
                Fail("a secret cannot be sealed");
            value.bytes.assign(sealed.pbData, sealed.pbData + sealed.cbData);
            win::CryptMemFree(sealed.pbData);
            break;
        }
        default:
            value.type = input.Byte();
            value.bytes = input.Blob();
            break;
        }
        Key key(path.empty() ? std::u16string(SettingsPath) : std::u16string(SettingsPath) + u"\\" + path);
        if (!key.get())
            continue;
        if (win::RegSetValueEx(key.get(), name.c_str(), 0, value.type, value.bytes.data(),
                               static_cast<DWORD>(value.bytes.size())) == win::ERROR_SUCCESS)
            stored.Add(std::move(value));
    }
}

bool IsUsableText(std::u16string_view text)
{
    return text.size() <= MaxTextLength && text.find(u'\0') == std::u16string_view::npos;
}

// Every scalar setting in its range, and each one stored as Save stores it loaded as it was.
void CheckScalars(const Options& options, const StoredValues& stored)
{
    for (const ScalarSetting& setting : ScalarSettings) {
        std::visit(
            [&](const auto& row) {
                using Row = std::decay_t<decltype(row)>;
                const auto& value = options.*row.member;
                const StoredValue* found = stored.Find(u"", row.name);
                if constexpr (std::is_same_v<Row, TextSetting>) {
                    if (!IsUsableText(value))
                        Fail("unusable text", row.name);
                    if (auto text = SavedText(found); text && value != *text)
                        Fail("a stored text loads changed", row.name);
                } else if constexpr (std::is_same_v<Row, FlagSetting>) {
                    if (auto number = SavedNumber(found); number && value != (*number != 0))
                        Fail("a stored flag loads changed", row.name);
                } else {
                    if (!row.range.Contains(value))
                        Fail("out of range", row.name);
                    // Ports keep their low 16 bits; anything outside the range keeps the default.
                    using T = std::decay_t<decltype(value)>;
                    if (auto number = SavedNumber(found); number && value != row.Sane(static_cast<T>(*number)))
                        Fail("a stored number loads changed", row.name);
                }
                if (!found && value != row.defaultValue)
                    Fail("not stored yet not the default", row.name);
            },
            setting);
    }
}

void CheckHosts(const Options& options, const StoredValues& stored)
{
    const HostList& hosts = options.hosts;
    for (std::size_t i = 0; i < hosts.Count(); ++i) {
        const HostEntry& entry = *hosts.GetEntry(i);
        if (entry.Host.empty() || entry.Host.find_first_of(std::u16string_view(u"\\\0", 2)) != std::u16string::npos ||
            !PortRange.Contains(entry.Port) || !IsUsableText(entry.Pass))
            Fail("malformed host", entry.Host);
        for (std::size_t j = 0; j < i; ++j)
            if (win::EqualsNoCase(hosts.GetEntry(j)->Host, entry.Host))
                Fail("two hosts of one name", entry.Host);
        const std::u16string path = u"Host\\" + entry.Host;
        if (auto port = SavedNumber(stored.Find(path, u"Port")))
            if (entry.Port != (PortRange.Contains(*port & 0xFFFF) ? (*port & 0xFFFF) : DefaultHostPort))
                Fail("a stored port loads changed", entry.Host);
        if (auto pass = SavedProtectedText(stored.Find(path, u"Pass")); pass && entry.Pass != *pass)
            Fail("a stored password loads changed", entry.Host);
    }
    // The current host is the one the list names, when there is such a host.
    const HostEntry* current = hosts.Current();
    if (current && !hosts.IndexOf(current))
        Fail("the current host is not in the list");
    if (auto named = SavedText(stored.Find(u"Host", u""))) {
        if (current != hosts.FindHost(*named))
            Fail("the current host is not the one named", *named);
    }
}

void CheckFavourites(const Options& options)
{
    for (std::size_t i = 0; i < options.favourites.Count(); ++i) {
        const FavouriteChannel& entry = *options.favourites.GetEntry(i);
        if (entry.Name.empty() || !IsUsableText(entry.Name) || !IsUsableText(entry.Key))
            Fail("malformed favourite", entry.Name);
    }
}

// Every built-in event has its one format, in the table's order.
void CheckFormats(const Options& options, const StoredValues& stored)
{
    if (options.formats.Count() != EventDefaultTable.size())
        Fail("not one format per event");
    for (std::size_t i = 0; i < EventDefaultTable.size(); ++i) {
        const EventDefault& row = EventDefaultTable[i];
        const EventFormat* entry = options.formats.GetEntry(i);
        if (entry->Name != row.Name || entry->idEvent != row.idEvent || entry->fIncoming != row.fIncoming ||
            options.FindEventFormat(row.idEvent, row.fIncoming) != entry || !IsUsableText(entry->Format))
            Fail("malformed format", row.Name);
        const std::u16string path = u"Format\\" + std::u16string(row.Name);
        if (auto format = SavedText(stored.Find(path, u"")); format && entry->Format != *format)
            Fail("a stored format loads changed", row.Name);
        if (auto display = SavedNumber(stored.Find(path, u"Display")); display && entry->Display != (*display != 0))
            Fail("a stored display flag loads changed", row.Name);
    }
}

bool SameSettings(const Options& a, const Options& b)
{
    bool same = true;
    for (const ScalarSetting& setting : ScalarSettings)
        std::visit([&](const auto& row) { same = same && a.*row.member == b.*row.member; }, setting);
    auto sameList = [](const auto& x, const auto& y) {
        if (x.Count() != y.Count())
            return false;
        for (std::size_t i = 0; i < x.Count(); ++i)
            if (!(*x.GetEntry(i) == *y.GetEntry(i)))
                return false;
        return true;
    };
    const auto currentIndex = [](const Options& options) {
        return options.CurrentHost() ? options.hosts.IndexOf(options.CurrentHost()) : std::nullopt;
    };
    return same && sameList(a.hosts, b.hosts) && currentIndex(a) == currentIndex(b) &&
           sameList(a.favourites, b.favourites) && sameList(a.formats, b.formats);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzHome home;
    home.Reset();

    Input input(data, size);
    StoredValues stored;
    WriteValues(input, stored);

    Options loaded;
    if (loaded.Load(win::HKEY_CURRENT_USER, SettingsPath) != win::S_OK)
        Fail("Load failed");
    CheckScalars(loaded, stored);
    CheckHosts(loaded, stored);
    CheckFavourites(loaded);
    CheckFormats(loaded, stored);

    // What was loaded survives a save and the next start.
    if (loaded.Save(win::HKEY_CURRENT_USER, SettingsPath) != win::S_OK)
        Fail("Save failed");
    Options reloaded;
    if (reloaded.Load(win::HKEY_CURRENT_USER, SettingsPath) != win::S_OK || !SameSettings(loaded, reloaded))
        Fail("the saved settings load differently");
    return 0;
}
