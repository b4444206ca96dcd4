// Arbitrary CTCP DCC arguments through the request reader. The first byte chooses how the rest
// becomes text: as UTF-8 (what a server line decodes to) or as raw UTF-16 units, which also reach
// unpaired surrogates. Every request must keep the reader's promises, whatever the peer sent.

#include "src/dcc/DCCRequest.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace quillon;

// The characters a received file name must never hold: path separators, controls (C0, DEL, C1),
// every character of the Bidi_Control property, which can make "txt.exe" read as "exe.txt", and
// the invisible format characters that make a name look like another ("..\u200B" like "..").
bool IsForbiddenInFileName(char16_t c)
{
    return c == u'/' || c == u'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00AD || c == 0x061C ||
           c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

void CheckFileName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u".." || name.front() == u' ' || name.back() == u' ')
        __builtin_trap();
    for (char16_t c : name)
        if (IsForbiddenInFileName(c))
            __builtin_trap();
    // A safe name stays as it is when made safe again.
    if (SafeReceivedFileName(name) != name)
        __builtin_trap();
}

bool IsPeerAddress(std::uint32_t address)
{
    return address != 0 && address != 0xFFFFFFFFu && (address >> 28) != 0xE;
}

// The request as another client would write it, for requests the handler acts on.
std::u16string Rewrite(const DCCRequest& request)
{
    switch (request.type) {
    case DCCRequestType::Send:
        return win::Format(u"SEND \"%s\" %u %u %u", request.name, request.address, request.port, request.size);
    case DCCRequestType::Chat:
        return win::Format(u"CHAT %s %u %u", request.name, request.address, request.port);
    case DCCRequestType::Resume:
        return win::Format(u"RESUME \"%s\" %u %u", request.name, request.port, request.position);
    case DCCRequestType::Accept:
        return win::Format(u"ACCEPT \"%s\" %u %u", request.name, request.port, request.position);
    case DCCRequestType::Unknown:
        break;
    }
    return {};
}

void CheckRequest(const DCCRequest& request)
{
    using Fault = DCCRequestFault;
    const Fault fault = request.fault;
    switch (request.type) {
    case DCCRequestType::Send:
        CheckFileName(request.name);
        if (fault != Fault::None && fault != Fault::InvalidAddressOrPort && fault != Fault::TooLarge)
            __builtin_trap();
        if (fault == Fault::None && (!IsPeerAddress(request.address) || request.port == 0))
            __builtin_trap();
        // A number too large for its field reads as 0.
        if (fault == Fault::TooLarge && request.size != 0)
            __builtin_trap();
        break;
    case DCCRequestType::Chat:
        if (fault != Fault::None && fault != Fault::InvalidAddressOrPort && fault != Fault::InvalidChatType)
            __builtin_trap();
        if (fault == Fault::None &&
            (!IsPeerAddress(request.address) || request.port == 0 || !win::EqualsNoCase(request.name, u"chat")))
            __builtin_trap();
        break;
    case DCCRequestType::Resume:
    case DCCRequestType::Accept:
        CheckFileName(request.name);
        if (fault != Fault::None && fault != Fault::InvalidPort && fault != Fault::TooLarge)
            __builtin_trap();
        if (request.port == 0 && fault != Fault::InvalidPort)
            __builtin_trap();
        if (fault == Fault::TooLarge && request.position != 0)
            __builtin_trap();
        break;
    case DCCRequestType::Unknown:
        if (fault != Fault::UnknownCommand)
            __builtin_trap();
        break;
    }
    // What the handler acts on reads back the same when written out again. A name holding a double
    // quote cannot be quoted, so it is left out.
    if (fault == Fault::None && request.name.find(u'"') == std::u16string::npos &&
        ParseDCCRequest(Rewrite(request)) != request)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool rawUnits = data[0] & 1;
    ++data;
    --size;
    std::u16string text;
    if (rawUnits) {
        text.resize(size / 2);
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    } else {
        text = win::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    }

    const DCCRequest request = ParseDCCRequest(text);
    CheckRequest(request);
    // Test failures print requests: the printer must take any name.
    (void)DescribeDCCRequest(request);
    return 0;
}
