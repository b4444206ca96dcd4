/*
 * Lets a test write registry values and compare their exact type and bytes with what is read back.
 * Key owns a handle and converts to HKEY, so it can be passed straight to the free functions,
 * which use the handle but leave closing it to the owner. SetText and SetDword turn their value
 * into stored bytes and go through Set; Query returns such bytes as a StoredValue. Writes and
 * Query hand failure to the caller, while the enumerations report an unexpected error through
 * GoogleTest.
 */
#pragma once
// Test helpers over the registry calls: a key handle closed at the end of its scope, values as
// bytes, and the names of subkeys and values in enumeration order.

#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::test {

using Bytes = std::vector<win::BYTE>;

class Key {
public:
    Key() = default;
    // Opens the key, creating what is missing.
    Key(win::HKEY parent, const char16_t* path) { Create(parent, path); }
    // Two copies would both close the same handle.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { Close(); }

    win::LONG Create(win::HKEY parent, const char16_t* path, win::DWORD* disposition = nullptr)
    {
        // The call below overwrites key_, so a handle still held would be lost without this.
        Close();
        return win::RegCreateKeyEx(parent, path, 0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                   nullptr, &key_, disposition);
    }
    win::LONG Open(win::HKEY parent, const char16_t* path)
    {
        Close();
        return win::RegOpenKeyEx(parent, path, 0, win::KEY_READ, &key_);
    }
    win::LONG Close()
    {
        // Closing an empty Key succeeds, so an explicit Close followed by the destructor is fine.
        win::LONG error = key_ ? win::RegCloseKey(key_) : win::ERROR_SUCCESS;
        key_ = nullptr;
        return error;
    }
    operator win::HKEY() const { return key_; }

private:
    win::HKEY key_ = nullptr;
};

// The UTF-16 text with its NUL, as REG_SZ holds it.
inline Bytes TextBytes(std::u16string_view text)
{
    // A string_view need not end in a NUL; the copy guarantees one.
    std::u16string terminated(text);
    const auto* first = reinterpret_cast<const win::BYTE*>(terminated.c_str());
    // The count is in bytes and includes the NUL: u"ab" gives (2 + 1) * 2 = 6.
    return Bytes(first, first + (terminated.size() + 1) * sizeof(char16_t));
}

inline Bytes DwordBytes(win::DWORD value)
{
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

inline win::LONG Set(win::HKEY key, const char16_t* name, win::DWORD type, const Bytes& data)
{
    return win::RegSetValueEx(key, name, 0, type, data.data(), static_cast<win::DWORD>(data.size()));
}

inline win::LONG SetDword(win::HKEY key, const char16_t* name, win::DWORD value)
{
    return Set(key, name, win::REG_DWORD, DwordBytes(value));
}

inline win::LONG SetText(win::HKEY key, const char16_t* name, std::u16string_view text)
{
    return Set(key, name, win::REG_SZ, TextBytes(text));
}

struct StoredValue {
    win::DWORD type;
    Bytes data;
    // The type takes part, so equal bytes stored under different types differ.
    bool operator==(const StoredValue&) const = default;
};

inline std::optional<StoredValue> Query(win::HKEY key, const char16_t* name)
{
    win::DWORD type = win::REG_NONE;
    win::DWORD size = 0;
    // The first call passes no buffer and learns the size in bytes; the second fills a buffer of
    // that size.
    if (win::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS)
        return std::nullopt;
    StoredValue value{type, Bytes(size)};
    if (win::RegQueryValueEx(key, name, nullptr, &type, value.data.data(), &size) != win::ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

inline std::vector<std::string> SubkeyNames(win::HKEY key)
{
    std::vector<std::string> names;
    char16_t name[256];
    for (win::DWORD index = 0;; ++index) {
        // Set again on each turn, because the call replaces the capacity with the length of the
        // name it found.
        win::DWORD length = 256;
        win::LONG error = win::RegEnumKeyEx(key, index, name, &length);
        if (error != win::ERROR_SUCCESS) {
            // Any other error fails the test, yet the names gathered so far are still returned.
            EXPECT_EQ(error, static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS));
            return names;
        }
        names.push_back(win::Utf16ToUtf8(std::u16string_view(name, length)));
    }
}

inline std::vector<std::string> ValueNames(win::HKEY key)
{
    std::vector<std::string> names;
    char16_t name[256];
    for (win::DWORD index = 0;; ++index) {
        win::DWORD length = 256;
        win::LONG error = win::RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (error != win::ERROR_SUCCESS) {
            EXPECT_EQ(error, static_cast<win::LONG>(win::ERROR_NO_MORE_ITEMS));
            return names;
        }
        names.push_back(win::Utf16ToUtf8(std::u16string_view(name, length)));
    }
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace quillon::test
