#pragma once
// The reply to an ident query, as the bytes sent: "<port>, <port> : USERID : UNIX : <user>" for a
// valid query, "<port>, <port> : ERROR : INVALID-PORT" for any other, always ending in CR LF.

#include "src/ident/IdentQuery.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// What a user id may take up in a reply; the rest of a longer name is left out.
inline constexpr std::size_t MaxIdentUserBytes = 512;

// `user` is the configured name in the system code page, without the bytes that would break the
// reply (control bytes and the colon that ends a field). A name with nothing left of it gets
// "ERROR : UNKNOWN-ERROR": a user id is never empty. The reply is at most 550 bytes.
std::string FormatIdentReply(const IdentQuery& query, std::u16string_view user);

} // namespace quillon
