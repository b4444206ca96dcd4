#include "src/dcc/DCCRequest.h"

#include "platform/base/Format.h"
#include "platform/base/Utf16.h"

#include <algorithm>
#include <array>
#include <limits>

namespace quillon {

namespace {

constexpr std::uint64_t Max32 = std::numeric_limits<std::uint32_t>::max();

// Token `index` of the text; the empty text when there are fewer. A token that starts with a double
// quote runs to the next one and is the text between them: other clients quote a file name with
// blanks ("DCC SEND \"two words.bin\" ..."), and an unclosed quote is taken as it stands.
std::u16string_view Token(std::u16string_view text, std::size_t index)
{
    std::size_t pos = 0;
    for (std::size_t i = 0;; ++i) {
        while (pos < text.size() && text[pos] == u' ')
            ++pos;
        if (pos == text.size())
            return {};
        std::size_t start = pos;
        std::size_t end = std::min(text.find(u' ', pos), text.size());
        std::size_t afterEnd = end;
        if (text[pos] == u'"') {
            if (std::size_t close = text.find(u'"', pos + 1); close != std::u16string_view::npos) {
                start = pos + 1;
                end = close;
                afterEnd = close + 1;
            }
        }
        if (i == index)
            return text.substr(start, end - start);
        pos = afterEnd;
    }
}

// The decimal digits at the start of the token, saturating rather than wrapping, so that a size of
// 4 GiB or more can be told from a small one. No sign is taken: "-1" is no number.
std::uint64_t ReadNumber(std::u16string_view token)
{
    std::uint64_t value = 0;
    for (char16_t c : token) {
        if (c < u'0' || c > u'9')
            break;
        std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::numeric_limits<std::uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

std::uint16_t ReadPort(std::u16string_view token) { return static_cast<std::uint16_t>(ReadNumber(token) & 0xFFFF); }

// Neither "no address" nor an address that reaches more than one host (multicast, broadcast).
bool IsPeerAddress(std::uint64_t address)
{
    return address != 0 && address < Max32 && (address >> 28) != 0xE;
}

bool IsUnsafeCharacter(char16_t c)
{
    // Control characters, and the marks that reverse how a name reads ("txt.exe" shown as "exe.txt").
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

DCCRequestType TypeOf(std::u16string_view word)
{
    struct Entry {
        std::u16string_view word;
        DCCRequestType type;
    };
    static constexpr std::array<Entry, 4> Types = {{
        {u"SEND", DCCRequestType::Send},
        {u"CHAT", DCCRequestType::Chat},
        {u"RESUME", DCCRequestType::Resume},
        {u"ACCEPT", DCCRequestType::Accept},
    }};
    for (const Entry& entry : Types)
        if (win::EqualsNoCase(word, entry.word))
            return entry.type;
    return DCCRequestType::Unknown;
}

// Reads "<address> <port>" at tokens `first` and `first + 1` of an offer.
DCCRequestFault ReadPeer(std::u16string_view text, std::size_t first, DCCRequest& request)
{
    std::uint64_t address = ReadNumber(Token(text, first));
    request.port = ReadPort(Token(text, first + 1));
    if (address <= Max32)
        request.address = static_cast<std::uint32_t>(address);
    return IsPeerAddress(address) && request.port != 0 ? DCCRequestFault::None : DCCRequestFault::InvalidAddressOrPort;
}

// Reads a count of bytes into `field`; false when it does not fit 32 bits.
bool ReadBytes(std::u16string_view token, std::uint32_t& field)
{
    std::uint64_t value = ReadNumber(token);
    if (value > Max32)
        return false;
    field = static_cast<std::uint32_t>(value);
    return true;
}

} // namespace

std::u16string SafeReceivedFileName(std::u16string_view name)
{
    std::size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string_view::npos)
        name.remove_prefix(slash + 1);
    std::u16string safe;
    safe.reserve(name.size());
    for (char16_t c : name)
        if (!IsUnsafeCharacter(c))
            safe += c;
    if (safe.empty() || safe == u"." || safe == u"..")
        return std::u16string(PlaceholderFileName);
    return safe;
}

DCCRequest ParseDCCRequest(std::u16string_view text)
{
    DCCRequest request;
    std::u16string_view word = Token(text, 0);
    request.type = TypeOf(word);
    switch (request.type) {
    case DCCRequestType::Send:
        request.name = SafeReceivedFileName(Token(text, 1));
        request.fault = ReadPeer(text, 2, request);
        if (!ReadBytes(Token(text, 4), request.size) && request.fault == DCCRequestFault::None)
            request.fault = DCCRequestFault::TooLarge;
        break;
    case DCCRequestType::Chat:
        request.name = Token(text, 1);
        request.fault = ReadPeer(text, 2, request);
        if (request.fault == DCCRequestFault::None && !win::EqualsNoCase(request.name, u"chat"))
            request.fault = DCCRequestFault::InvalidChatType;
        break;
    case DCCRequestType::Resume:
    case DCCRequestType::Accept:
        request.name = SafeReceivedFileName(Token(text, 1));
        request.port = ReadPort(Token(text, 2));
        request.fault = DCCRequestFault::None;
        if (request.port == 0)
            request.fault = DCCRequestFault::InvalidPort;
        else if (!ReadBytes(Token(text, 3), request.position))
            request.fault = DCCRequestFault::TooLarge;
        break;
    case DCCRequestType::Unknown:
        request.name = word;
        request.fault = DCCRequestFault::UnknownCommand;
        break;
    }
    return request;
}

std::string DescribeDCCRequest(const DCCRequest& request)
{
    static constexpr std::array<const char16_t*, 5> Types = {u"SEND", u"CHAT", u"RESUME", u"ACCEPT", u"unknown"};
    static constexpr std::array<const char16_t*, 6> Faults = {u"none",     u"address or port", u"chat type",
                                                             u"port",     u"too large",       u"unknown command"};
    return win::Utf16ToUtf8(win::Format(u"{%s fault=%s name=\"%s\" address=%u port=%u size=%u position=%u}",
                                        Types[static_cast<std::size_t>(request.type)],
                                        Faults[static_cast<std::size_t>(request.fault)], request.name,
                                        request.address, request.port, request.size, request.position));
}

} // namespace quillon
