// Options::Load and Options::Save: the settings in the registry, below one key per user.
//
//   <path>                  the scalar settings of ScalarSettings.h by their names: texts as SZ,
//                           flags and numbers as DWORD (16-bit ports zero-extended)
//   <path>\Host             default value: the current host; one subkey per host with Port (DWORD),
//                           Pass (protected) and the values of HostTextValues and HostFlagValues
//   <path>\Channels\<n>     one subkey per favourite by position: Name (SZ), Key (protected),
//                           AutoJoinOnConnect (DWORD)
//   <path>\Format\<name>    one subkey per built-in event: default value the template (SZ),
//                           Display (DWORD)
//
// Protected values are REG_BINARY: the text with its NUL, sealed by CryptProtectData. A REG_SZ
// found there is taken as plain text and sealed by the next Save.

#include "src/settings/Options.h"

#include "src/settings/EventDefaultTable.h"
#include "src/settings/ScalarSettings.h"

#include "platform/base/Format.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/registry/DataProtection.h"
#include "platform/registry/Registry.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quillon {

namespace {

using win::BYTE;
using win::DWORD;
using win::HKEY;
using win::LONG;

constexpr std::size_t MaxTextLength = 1024;
constexpr DWORD TextBufferSize = (MaxTextLength + 1) * sizeof(char16_t);
// Far more than a sealed text of MaxTextLength needs; anything larger is not ours.
constexpr DWORD MaxProtectedSize = 64 * 1024;
// Key names are host names and event names; longer ones are not ours either.
constexpr std::size_t MaxKeyNameLength = 32767;
constexpr std::uint16_t DefaultHostPort = 6667;

constexpr const char16_t* DefaultValue = u"";

// Whether a key that cannot be created (the registry can only be read) is opened instead.
enum class KeyUse { Write, Read };

bool RefusesWriting(LONG error)
{
    return error == static_cast<LONG>(win::ERROR_ACCESS_DENIED) || error == static_cast<LONG>(win::ERROR_WRITE_PROTECT);
}

// A key opened, or created when absent, for the length of a scope. For reading, a key that is
// absent from a registry that cannot be written is just absent (ERROR_FILE_NOT_FOUND).
class Key {
public:
    Key(HKEY parent, std::u16string_view path, KeyUse use = KeyUse::Write)
    {
        const std::u16string name(path);
        error_ = win::RegCreateKeyEx(parent, name.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                                     win::KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        if (use == KeyUse::Read && RefusesWriting(error_))
            error_ = win::RegOpenKeyEx(parent, name.c_str(), 0, win::KEY_READ, &key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { Close(); }

    LONG Close()
    {
        LONG error = key_ ? win::RegCloseKey(key_) : win::ERROR_SUCCESS;
        key_ = nullptr;
        return error;
    }

    LONG error() const { return error_; }
    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
    LONG error_ = win::ERROR_SUCCESS;
};

// The text up to its first NUL, at most MaxTextLength long.
std::u16string TextFrom(const char16_t* units, std::size_t count)
{
    std::u16string_view text(units, count);
    text = text.substr(0, text.find(u'\0'));
    return std::u16string(text.substr(0, MaxTextLength));
}

// Absent, or larger than the buffer (a text of more than MaxTextLength): nothing.
std::optional<std::u16string> QueryText(HKEY key, const char16_t* name)
{
    char16_t buffer[MaxTextLength + 1];
    DWORD size = TextBufferSize;
    if (win::RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) != win::ERROR_SUCCESS)
        return std::nullopt;
    return TextFrom(buffer, size / sizeof(char16_t));
}

// A value of any other size is no number.
std::optional<DWORD> QueryNumber(HKEY key, const char16_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG error = win::RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    if (error != win::ERROR_SUCCESS || size != sizeof value)
        return std::nullopt;
    return value;
}

std::optional<std::u16string> QueryProtectedText(HKEY key, const char16_t* name)
{
    DWORD type = win::REG_NONE;
    DWORD size = 0;
    if (win::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS)
        return std::nullopt;
    if (type != win::REG_BINARY)
        return QueryText(key, name);
    if (size > MaxProtectedSize)
        return std::nullopt;
    std::vector<BYTE> blob(size);
    if (win::RegQueryValueEx(key, name, nullptr, &type, blob.data(), &size) != win::ERROR_SUCCESS)
        return std::nullopt;
    win::DATA_BLOB sealed{size, blob.data()};
    win::DATA_BLOB plain{};
    if (!win::CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, win::CRYPTPROTECT_UI_FORBIDDEN, &plain))
        return std::nullopt;
    std::optional<std::u16string> text;
    std::u16string_view units(reinterpret_cast<const char16_t*>(plain.pbData), plain.cbData / sizeof(char16_t));
    units = units.substr(0, units.find(u'\0'));
    if (units.size() <= MaxTextLength)
        text.emplace(units);
    win::CryptMemFree(plain.pbData);
    return text;
}

// Each Read leaves the field as it is (its default) when the value cannot be read.
void Read(HKEY key, const char16_t* name, std::u16string& field)
{
    if (auto text = QueryText(key, name))
        field = std::move(*text);
}

void Read(HKEY key, const char16_t* name, bool& field)
{
    if (auto number = QueryNumber(key, name))
        field = *number != 0;
}

// A stored DWORD as the setting's type. Ports keep their low 16 bits, as they always have been
// read; a number outside its range then leaves the default.
std::int32_t FromStored(DWORD number, std::int32_t) { return static_cast<std::int32_t>(number); }
std::uint16_t FromStored(DWORD number, std::uint16_t) { return static_cast<std::uint16_t>(number & 0xFFFF); }
std::uint32_t FromStored(DWORD number, std::uint32_t) { return number; }

template <typename T>
void Read(HKEY key, const char16_t* name, T& field, Range<T> range)
{
    if (auto number = QueryNumber(key, name)) {
        const T value = FromStored(*number, T{});
        if (range.Contains(value))
            field = value;
    }
}

void ReadProtected(HKEY key, const char16_t* name, std::u16string& field)
{
    if (auto text = QueryProtectedText(key, name))
        field = std::move(*text);
}

// Writes are not checked one by one: a value that cannot be written keeps its old content, and
// a failure that endangers the whole save surfaces when the transaction is committed.
void Write(HKEY key, const char16_t* name, std::u16string_view text)
{
    const std::u16string terminated(text);
    const std::size_t size = (terminated.size() + 1) * sizeof(char16_t);
    if (size <= std::numeric_limits<DWORD>::max())
        win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const BYTE*>(terminated.c_str()),
                           static_cast<DWORD>(size));
}

void WriteNumber(HKEY key, const char16_t* name, DWORD value)
{
    win::RegSetValueEx(key, name, 0, win::REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

void Write(HKEY key, const char16_t* name, bool value) { WriteNumber(key, name, value ? 1 : 0); }
void Write(HKEY key, const char16_t* name, std::int32_t value) { WriteNumber(key, name, static_cast<DWORD>(value)); }
void Write(HKEY key, const char16_t* name, std::uint32_t value) { WriteNumber(key, name, value); }
void Write(HKEY key, const char16_t* name, std::uint16_t value) { WriteNumber(key, name, value); }

// One row of the scalar table, read into or written from `options`.
void ReadSetting(HKEY key, const TextSetting& row, Options& options) { Read(key, row.name, options.*row.member); }
void ReadSetting(HKEY key, const FlagSetting& row, Options& options) { Read(key, row.name, options.*row.member); }
template <typename T>
void ReadSetting(HKEY key, const NumberSetting<T>& row, Options& options)
{
    Read(key, row.name, options.*row.member, row.range);
}

template <typename Row>
void WriteSetting(HKEY key, const Row& row, const Options& options)
{
    Write(key, row.name, options.*row.member);
}

// A secret that cannot be sealed is not written at all, never in the clear.
void WriteProtected(HKEY key, const char16_t* name, std::u16string_view text)
{
    std::u16string terminated(text);
    const std::size_t size = (terminated.size() + 1) * sizeof(char16_t);
    if (size > std::numeric_limits<DWORD>::max())
        return;
    win::DATA_BLOB plain{static_cast<DWORD>(size), reinterpret_cast<BYTE*>(terminated.data())};
    win::DATA_BLOB sealed{};
    if (win::CryptProtectData(&plain, nullptr, nullptr, nullptr, nullptr, win::CRYPTPROTECT_UI_FORBIDDEN, &sealed)) {
        win::RegSetValueEx(key, name, 0, win::REG_BINARY, sealed.pbData, sealed.cbData);
        win::CryptMemFree(sealed.pbData);
    }
    std::fill(terminated.begin(), terminated.end(), u'\0');
}

// Names of any length: the buffer grows as long as the registry asks for more room.
template <typename Enumerate>
std::optional<std::u16string> EnumName(Enumerate enumerate)
{
    std::u16string name(256, u'\0');
    for (;;) {
        DWORD length = static_cast<DWORD>(name.size());
        LONG error = enumerate(name.data(), &length);
        if (error == win::ERROR_SUCCESS) {
            name.resize(length);
            return name;
        }
        if (error != win::ERROR_MORE_DATA || name.size() > MaxKeyNameLength)
            return std::nullopt;
        name.resize(std::max<std::size_t>(std::size_t{length} + 1, name.size() * 2));
    }
}

std::optional<std::u16string> SubkeyName(HKEY key, DWORD index)
{
    return EnumName([&](char16_t* buffer, DWORD* length) { return win::RegEnumKeyEx(key, index, buffer, length); });
}

std::optional<std::u16string> ValueName(HKEY key, DWORD index)
{
    return EnumName([&](char16_t* buffer, DWORD* length) {
        return win::RegEnumValue(key, index, buffer, length, nullptr, nullptr, nullptr, nullptr);
    });
}

// Deletes every subkey (with its subtree), then every value; the first failure ends it.
void ClearKey(HKEY key)
{
    while (auto name = SubkeyName(key, 0)) {
        if (win::RegDeleteKey(key, name->c_str()) != win::ERROR_SUCCESS)
            return;
    }
    while (auto name = ValueName(key, 0)) {
        if (win::RegDeleteValue(key, name->c_str()) != win::ERROR_SUCCESS)
            return;
    }
}

// Whether `name` is kept as the name of one key, unchanged: the registry nests keys at a
// backslash, a NUL would end the name early, and an empty one names the parent itself.
bool IsStorableKeyName(std::u16string_view name)
{
    constexpr std::u16string_view NotInKeyName(u"\\\0", 2);
    return !name.empty() && name.find_first_of(NotInKeyName) == std::u16string_view::npos;
}

// The TLS and login values of a host, named as their fields. Hosts stored before these existed
// have none of them and keep the defaults: a plain connection without login.
struct HostTextValue {
    const char16_t* name;
    std::u16string HostEntry::*member;
    bool isProtected;
};
constexpr HostTextValue HostTextValues[] = {
    {u"ClientCert", &HostEntry::ClientCert, false},
    {u"ClientKey", &HostEntry::ClientKey, false},
    {u"SaslAccount", &HostEntry::SaslAccount, false},
    {u"SaslPassword", &HostEntry::SaslPassword, true},
    {u"SaslMechanism", &HostEntry::SaslMechanism, false},
    {u"SaslKey", &HostEntry::SaslKey, false},
};
struct HostFlagValue {
    const char16_t* name;
    bool HostEntry::*member;
};
constexpr HostFlagValue HostFlagValues[] = {
    {u"Tls", &HostEntry::Tls},
    {u"SaslContinue", &HostEntry::SaslContinue},
};

void ReadHostValues(HKEY key, HostEntry& entry)
{
    for (const HostTextValue& value : HostTextValues) {
        if (value.isProtected)
            ReadProtected(key, value.name, entry.*value.member);
        else
            Read(key, value.name, entry.*value.member);
    }
    for (const HostFlagValue& value : HostFlagValues)
        Read(key, value.name, entry.*value.member);
}

void WriteHostValues(HKEY key, const HostEntry& entry)
{
    for (const HostTextValue& value : HostTextValues) {
        if (value.isProtected)
            WriteProtected(key, value.name, entry.*value.member);
        else
            Write(key, value.name, entry.*value.member);
    }
    for (const HostFlagValue& value : HostFlagValues)
        Write(key, value.name, entry.*value.member);
}

void ClearSecrets(HostEntry& entry)
{
    std::fill(entry.Pass.begin(), entry.Pass.end(), u'\0');
    std::fill(entry.SaslPassword.begin(), entry.SaslPassword.end(), u'\0');
}

void LoadHosts(HKEY settings, HostList& hosts)
{
    Key hostKey(settings, u"Host", KeyUse::Read);
    std::u16string current;
    Read(hostKey.get(), DefaultValue, current);
    hosts.Clear();
    for (DWORD index = 0;; ++index) {
        auto name = SubkeyName(hostKey.get(), index);
        if (!name)
            break;
        // Not a name this program writes: opening it would reach another key. The servers after
        // it still load.
        if (!IsStorableKeyName(*name))
            continue;
        Key entryKey(hostKey.get(), *name, KeyUse::Read);
        HostEntry entry{*name, DefaultHostPort, {}};
        Read(entryKey.get(), u"Port", entry.Port, PortRange);
        ReadProtected(entryKey.get(), u"Pass", entry.Pass);
        ReadHostValues(entryKey.get(), entry);
        HostEntry& added = hosts.Append(entry);
        ClearSecrets(entry);
        // A later match replaces an earlier one.
        if (win::EqualsNoCase(added.Host, current))
            hosts.SetCurrent(&added);
    }
}

void LoadFavourites(HKEY settings, FavouriteList& favourites)
{
    favourites.RemoveAll();
    Key channels(settings, u"Channels", KeyUse::Read);
    for (DWORD index = 0;; ++index) {
        auto name = SubkeyName(channels.get(), index);
        if (!name)
            break;
        Key entryKey(channels.get(), *name, KeyUse::Read);
        FavouriteChannel entry;
        Read(entryKey.get(), u"Name", entry.Name);
        ReadProtected(entryKey.get(), u"Key", entry.Key);
        Read(entryKey.get(), u"AutoJoinOnConnect", entry.AutoJoinOnConnect);
        // Nameless entries are dropped, so the next save renumbers the rest.
        if (!entry.Name.empty())
            favourites.AddFavourite(entry.Name, entry.Key, entry.AutoJoinOnConnect);
        std::fill(entry.Key.begin(), entry.Key.end(), u'\0');
    }
}

void LoadFormats(HKEY settings, EventFormatList& formats)
{
    Key formatKey(settings, u"Format", KeyUse::Read);
    formats.Clear();
    for (const EventDefault& row : EventDefaultTable) {
        EventFormat entry;
        entry.Name = row.Name;
        entry.idEvent = row.idEvent;
        entry.fIncoming = row.fIncoming;
        entry.Format = row.Format;
        entry.Display = row.Display;
        Key rowKey(formatKey.get(), row.Name, KeyUse::Read);
        Read(rowKey.get(), DefaultValue, entry.Format);
        Read(rowKey.get(), u"Display", entry.Display);
        formats.Append(entry);
    }
}

void SaveHosts(HKEY settings, const HostList& hosts)
{
    Key hostKey(settings, u"Host");
    ClearKey(hostKey.get());
    // A name that could not come back as it is would be saved under another key, or over the Host
    // key's own values; every way into the list refuses such names, so none should get this far.
    const HostEntry* current = hosts.Current();
    if (current && IsStorableKeyName(current->Host))
        Write(hostKey.get(), DefaultValue, current->Host);
    for (std::size_t index = 0; index < hosts.Count(); ++index) {
        const HostEntry* entry = hosts.GetEntry(index);
        if (!IsStorableKeyName(entry->Host))
            continue;
        Key entryKey(hostKey.get(), entry->Host);
        Write(entryKey.get(), u"Port", entry->Port);
        WriteProtected(entryKey.get(), u"Pass", entry->Pass);
        WriteHostValues(entryKey.get(), *entry);
    }
}

void SaveFavourites(HKEY settings, const FavouriteList& favourites)
{
    Key channels(settings, u"Channels");
    ClearKey(channels.get());
    for (std::size_t index = 0; index < favourites.Count(); ++index) {
        const FavouriteChannel* entry = favourites.GetEntry(index);
        Key entryKey(channels.get(), win::Format(u"%u", index));
        Write(entryKey.get(), u"Name", entry->Name);
        WriteProtected(entryKey.get(), u"Key", entry->Key);
        Write(entryKey.get(), u"AutoJoinOnConnect", entry->AutoJoinOnConnect);
    }
}

void SaveFormats(HKEY settings, const Options& options)
{
    Key formatKey(settings, u"Format");
    for (const EventDefault& row : EventDefaultTable) {
        // Absent only when the formats were never loaded; then there is nothing to write.
        const EventFormat* entry = options.FindEventFormat(row.idEvent, row.fIncoming);
        if (!entry)
            continue;
        Key rowKey(formatKey.get(), row.Name);
        Write(rowKey.get(), DefaultValue, entry->Format);
        Write(rowKey.get(), u"Display", entry->Display);
    }
}

} // namespace

win::HRESULT Options::Load(HKEY root, std::u16string_view path)
{
    TRACE(u"Options(0x%08X)::Load(\"%s\")", this, path);
    ApplyDefaults();
    Key settings(root, path, KeyUse::Read);
    if (!settings) {
        // Only a registry that cannot be written leaves a missing key missing: nothing was stored.
        if (settings.error() == static_cast<LONG>(win::ERROR_FILE_NOT_FOUND))
            return win::S_OK;
        return win::HRESULT_FROM_WIN32(settings.error());
    }
    const HKEY key = settings.get();
    for (const ScalarSetting& setting : ScalarSettings)
        std::visit([&](const auto& row) { ReadSetting(key, row, *this); }, setting);
    // Opened in this order, so that a first Load leaves the subkeys in it.
    LoadHosts(key, hosts);
    LoadFavourites(key, favourites);
    LoadFormats(key, formats);
    // A read that failed in storage fails the transaction, and with it this close: values read as
    // absent then were not absent, and the load must not pass for complete.
    return win::HRESULT_FROM_WIN32(settings.Close());
}

win::HRESULT Options::Save(HKEY root, std::u16string_view path) const
{
    TRACE(u"Options(0x%08X)::Save(\"%s\")", this, path);
    Key settings(root, path);
    if (!settings)
        return win::HRESULT_FROM_WIN32(settings.error());
    const HKEY key = settings.get();
    for (const ScalarSetting& setting : ScalarSettings)
        std::visit([&](const auto& row) { WriteSetting(key, row, *this); }, setting);
    SaveHosts(key, hosts);
    SaveFavourites(key, favourites);
    SaveFormats(key, *this);
    // Unless the caller holds another key open, this close commits everything above at once; a
    // failed commit leaves the previous settings and must not read as success.
    return win::HRESULT_FROM_WIN32(settings.Close());
}

} // namespace quillon
