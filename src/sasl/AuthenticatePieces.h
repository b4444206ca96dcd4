#pragma once
// AUTHENTICATE carries a SASL message as base64 in pieces of 400 characters: a last piece of
// exactly 400 is followed by "+", and "+" alone is the empty message. Both directions follow it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

inline constexpr std::size_t AuthenticatePieceLength = 400;

// The AUTHENTICATE lines (without CR LF) that carry `message` (raw bytes, encoded here).
std::vector<std::u16string> AuthenticateLines(std::string_view message);

// Joins the server's pieces into one message, at most MaxMessageLength characters of base64.
class AuthenticateAssembler {
public:
    static constexpr std::size_t MaxMessageLength = 8192;

    enum class Result {
        // More pieces are due.
        Incomplete,
        // The message is whole: Take it.
        Complete,
        // Longer than MaxMessageLength, or not base64; what came is dropped.
        TooLong,
        Malformed,
    };

    // One AUTHENTICATE parameter from the server.
    Result Add(std::u16string_view piece);
    // The decoded message; the assembler is empty again.
    std::string Take();
    void Clear();

private:
    std::string text_;
    std::string message_;
};

} // namespace quillon
