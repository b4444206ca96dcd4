// <path>\StsPolicies\<host>   Port (DWORD), ExpiresAt (SZ: seconds since 1970, decimal)
//
// Each call opens and closes its own key, so that with no other key open the registry commits the
// change before the call returns.

#include "src/settings/store/StsPolicyStore.h"

#include "platform/base/Trace.h"
#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"

#include <charconv>
#include <string>

namespace quillon {

namespace {

using win::BYTE;
using win::DWORD;
using win::HKEY;
using win::LONG;

constexpr const char16_t* PortValue = u"Port";
constexpr const char16_t* ExpiresValue = u"ExpiresAt";
// A host name is at most 253 characters; more is not one.
constexpr std::size_t MaxHostLength = 255;

// The key's path for the host, or empty when the host cannot name a key.
std::u16string PolicyPath(std::u16string_view settings, std::u16string_view host)
{
    if (host.empty() || host.size() > MaxHostLength || host.find(u'\\') != std::u16string_view::npos)
        return {};
    std::u16string path(settings);
    path += u"\\StsPolicies\\";
    for (char16_t c : host)
        path += win::FoldCase(c);
    return path;
}

std::optional<StsPolicy> ReadPolicy(HKEY key)
{
    DWORD port = 0;
    DWORD size = sizeof port;
    DWORD type = win::REG_NONE;
    if (win::RegQueryValueEx(key, PortValue, nullptr, &type, reinterpret_cast<BYTE*>(&port), &size) !=
            win::ERROR_SUCCESS ||
        type != win::REG_DWORD || port == 0 || port > 0xFFFF)
        return std::nullopt;
    char16_t text[32] = {};
    size = sizeof text - sizeof(char16_t);
    if (win::RegQueryValueEx(key, ExpiresValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
            win::ERROR_SUCCESS ||
        type != win::REG_SZ)
        return std::nullopt;
    std::string digits;
    for (std::size_t i = 0; i < size / sizeof(char16_t) && text[i] != 0; ++i)
        digits += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    StsPolicy policy;
    policy.port = static_cast<std::uint16_t>(port);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), policy.expiresAt);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return policy;
}

} // namespace

std::optional<StsPolicy> StsPolicyStore::Find(std::u16string_view host, std::int64_t now) const
{
    const std::u16string path = PolicyPath(path_, host);
    if (path.empty())
        return std::nullopt;
    HKEY key = nullptr;
    if (win::RegOpenKeyEx(root_, path.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
        return std::nullopt;
    std::optional<StsPolicy> policy = ReadPolicy(key);
    win::RegCloseKey(key);
    if (policy && policy->expiresAt > now)
        return policy;
    // Ended, or not a policy this program wrote: gone either way. A registry that can only be
    // read keeps it, and the next Find refuses it again.
    TRACE(u"StsPolicyStore::Find(\"%s\"): ended", host);
    win::RegDeleteKey(root_, path.c_str());
    return std::nullopt;
}

win::HRESULT StsPolicyStore::Store(std::u16string_view host, const StsPolicy& policy)
{
    const std::u16string path = PolicyPath(path_, host);
    if (path.empty() || policy.port == 0)
        return win::E_INVALIDARG;
    HKEY key = nullptr;
    LONG error = win::RegCreateKeyEx(root_, path.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr);
    if (error != win::ERROR_SUCCESS)
        return win::HRESULT_FROM_WIN32(error);
    const DWORD port = policy.port;
    error = win::RegSetValueEx(key, PortValue, 0, win::REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
    if (error == win::ERROR_SUCCESS) {
        const std::u16string text = win::Utf8ToUtf16(std::to_string(policy.expiresAt));
        error = win::RegSetValueEx(key, ExpiresValue, 0, win::REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    }
    // The last close commits: its failure means nothing was kept.
    const LONG closed = win::RegCloseKey(key);
    return win::HRESULT_FROM_WIN32(error != win::ERROR_SUCCESS ? error : closed);
}

win::HRESULT StsPolicyStore::Remove(std::u16string_view host)
{
    const std::u16string path = PolicyPath(path_, host);
    if (path.empty())
        return win::E_INVALIDARG;
    const LONG error = win::RegDeleteKey(root_, path.c_str());
    return error == win::ERROR_FILE_NOT_FOUND ? win::S_OK : win::HRESULT_FROM_WIN32(error);
}

} // namespace quillon
