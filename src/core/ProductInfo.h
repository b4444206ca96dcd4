#pragma once
// The product's name, version and web address: the one place they are written.

#include <string_view>

namespace quillon {

inline constexpr std::u16string_view ProductName = u"Quillon";
inline constexpr std::u16string_view ProductVersionText = u"Quillon 1.3.1";
inline constexpr std::u16string_view ProductWebAddress = u"https://quillon.example.org/";

// The host and server words of the USER line; servers ignore them, so they only name the client.
inline constexpr std::u16string_view UserHostText = u"\"quillon\"";

} // namespace quillon
