// <path>\AcceptedCertificates\<host>:<port>   Fingerprint (SZ: 64 lowercase hex digits)
//
// Each call opens and closes its own key, so that with no other key open the registry commits the
// change before the call returns.

#include "src/settings/store/CertificateTrustStore.h"

#include "platform/base/Utf16.h"
#include "platform/registry/Registry.h"

namespace quillon {

namespace {

using win::BYTE;
using win::DWORD;
using win::HKEY;
using win::LONG;

constexpr const char16_t* FingerprintValue = u"Fingerprint";
constexpr std::size_t FingerprintLength = 64;
constexpr std::size_t MaxHostLength = 255;

// Builds the key path for one server, or an empty text when host or port cannot name one; the
// callers test for that before they touch the registry. Host "Chat" on port 6697 gives
// "\AcceptedCertificates\chat:6697" below the settings path.
std::u16string ServerPath(std::u16string_view settings, std::u16string_view host, std::uint16_t port)
{
    // A backslash in the host would nest the entry deeper and break the rule of one subkey per
    // server.
    if (host.empty() || host.size() > MaxHostLength || host.find(u'\\') != std::u16string_view::npos || port == 0)
        return {};
    std::u16string path(settings);
    path += u"\\AcceptedCertificates\\";
    for (char16_t c : host)
        path += win::FoldCase(c);
    path += u':';
    path += win::Utf8ToUtf16(std::to_string(port));
    return path;
}

// 64 hex digits in lower case, or empty when the text is not a SHA-256 fingerprint.
template <typename Text>
std::string Normalised(const Text& text)
{
    if (text.size() != FingerprintLength)
        return {};
    std::string digits;
    for (auto c : text) {
        // Folding gives a fingerprint passed in and one read back the same spelling, so they can
        // be compared as plain text.
        if (c >= 'A' && c <= 'F')
            c = static_cast<decltype(c)>(c - 'A' + 'a');
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
        digits += static_cast<char>(c);
    }
    return digits;
}

} // namespace

// An unusable host, a missing key and a malformed value all give the same empty result, so the
// caller cannot tell them apart.
std::string CertificateTrustStore::Accepted(std::u16string_view host, std::uint16_t port) const
{
    const std::u16string path = ServerPath(path_, host, port);
    if (path.empty())
        return {};
    HKEY key = nullptr;
    if (win::RegOpenKeyEx(root_, path.c_str(), 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
        return {};
    char16_t text[FingerprintLength + 1] = {};
    DWORD size = sizeof text;
    DWORD type = win::REG_NONE;
    const LONG error = win::RegQueryValueEx(key, FingerprintValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    // Closed before the result is judged, so that no return below leaves the key open.
    win::RegCloseKey(key);
    // The value must be exactly 65 units, or 130 bytes, with the NUL last. A longer one already
    // fails the query because it does not fit the buffer; a shorter one fails the size test.
    if (error != win::ERROR_SUCCESS || type != win::REG_SZ || size != sizeof text || text[FingerprintLength] != 0)
        return {};
    return Normalised(std::u16string_view(text, FingerprintLength));
}

win::HRESULT CertificateTrustStore::Accept(std::u16string_view host, std::uint16_t port, std::string_view fingerprint)
{
    const std::u16string path = ServerPath(path_, host, port);
    const std::string digits = Normalised(fingerprint);
    // Checked before the key is created, so refused input leaves no empty subkey behind.
    if (path.empty() || digits.empty())
        return win::E_INVALIDARG;
    HKEY key = nullptr;
    // Opens the key when it already exists, so accepting again replaces the server's earlier
    // fingerprint.
    LONG error = win::RegCreateKeyEx(root_, path.c_str(), 0, nullptr, win::REG_OPTION_NON_VOLATILE, win::KEY_ALL_ACCESS,
                                     nullptr, &key, nullptr);
    if (error != win::ERROR_SUCCESS)
        return win::HRESULT_FROM_WIN32(error);
    const std::u16string text = win::Utf8ToUtf16(digits);
    // The size counts the terminator, (64 + 1) * 2 = 130 bytes, which is what Accepted insists on.
    error = win::RegSetValueEx(key, FingerprintValue, 0, win::REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
    // The last close commits: its failure means nothing was kept.
    const LONG closed = win::RegCloseKey(key);
    // An error from the write takes precedence; the result of the close counts only when the write
    // succeeded.
    return win::HRESULT_FROM_WIN32(error != win::ERROR_SUCCESS ? error : closed);
}

win::HRESULT CertificateTrustStore::Forget(std::u16string_view host, std::uint16_t port)
{
    const std::u16string path = ServerPath(path_, host, port);
    if (path.empty())
        return win::E_INVALIDARG;
    const LONG error = win::RegDeleteKey(root_, path.c_str());
    // A server without an entry counts as forgotten, so the call can be repeated.
    return error == win::ERROR_FILE_NOT_FOUND ? win::S_OK : win::HRESULT_FROM_WIN32(error);
}

} // namespace quillon
