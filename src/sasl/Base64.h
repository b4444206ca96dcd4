#pragma once
// Base64 with the standard alphabet and padding, as SASL carries its messages in AUTHENTICATE.

#include <optional>
#include <string>
#include <string_view>

namespace quillon {

std::string Base64Encode(std::string_view bytes);
// Strict: a length that is a multiple of four, padding only at the end, no blanks, and no bits set
// beyond the last byte. Nothing for anything else, so that two texts never decode to one message.
std::optional<std::string> Base64Decode(std::string_view text);

} // namespace quillon
