// Arbitrary text as the argument of a CTCP DCC from another user (pairs of bytes as UTF-16 units),
// read as a request. Whatever the peer sends, a file name it offers must be safe to save under.

#include "src/dcc/DCCRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool IsSafeName(const std::u16string& name)
{
    if (name.empty() || name == u"." || name == u".." || name.front() == u' ' || name.back() == u' ')
        return false;
    for (char16_t c : name) {
        // No way out of the folder, no control characters, no marks that change how it reads.
        if (c == u'/' || c == u'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const quillon::DCCRequest request = quillon::ParseDCCRequest(text);
    const bool named = request.type == quillon::DCCRequestType::Send ||
                       request.type == quillon::DCCRequestType::Resume ||
                       request.type == quillon::DCCRequestType::Accept;
    if (named && !IsSafeName(request.name))
        __builtin_trap();
    // Cleaning twice changes nothing.
    if (named && quillon::SafeReceivedFileName(request.name) != request.name)
        __builtin_trap();
    return 0;
}
