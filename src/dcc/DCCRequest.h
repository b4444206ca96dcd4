#pragma once
// The text of a DCC request that another user sent (the argument of a CTCP DCC), read into its
// fields and judged: what the handler may act on and what it must refuse. Pure: no settings, no
// sessions, no windows.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

enum class DCCRequestType { Send, Chat, Resume, Accept, Unknown };

// Why a request is refused; None for one the handler acts on.
enum class DCCRequestFault {
    None,
    // No address or port, or an address no peer can have (0, multicast, broadcast, beyond 32 bits).
    InvalidAddressOrPort,
    InvalidChatType,
    // A RESUME or ACCEPT without a port.
    InvalidPort,
    // A file size or position of 4 GiB or more: transfers count in 32 bits.
    TooLarge,
    UnknownCommand,
};

struct DCCRequest {
    DCCRequestType type = DCCRequestType::Unknown;
    DCCRequestFault fault = DCCRequestFault::UnknownCommand;
    // SEND, RESUME, ACCEPT: the file name made safe (SafeReceivedFileName); CHAT: the chat type;
    // otherwise the command word.
    std::u16string name;
    // Host order. A number that does not fit its field reads as 0 (and the request is refused).
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::uint32_t size = 0;
    std::uint32_t position = 0;

    bool operator==(const DCCRequest&) const = default;
};

// Tokens are separated by runs of blanks (a token in double quotes may hold blanks); the command word ignores case; numbers
// are the decimal digits at the start of their token (none reads as 0), ports their low 16 bits.
DCCRequest ParseDCCRequest(std::u16string_view text);

// What a file offered by another user may be called here: the last path element (after the last
// "/" or "\"), without control, text-direction or invisible format characters, without blanks at
// its ends, with U+FFFD for half a character, and never empty, "." or "..".
std::u16string SafeReceivedFileName(std::u16string_view name);

// The name a received file gets when the offered one leaves nothing usable.
inline constexpr std::u16string_view PlaceholderFileName = u"download";

// A readable form for test failures.
std::string DescribeDCCRequest(const DCCRequest& request);

} // namespace quillon
