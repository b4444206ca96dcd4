#pragma once
// How nicknames and channel names are compared: each name is folded to a key, and two names are
// the same when their keys are. The server's case mapping can stand in for the default, so every
// index of names takes the folding as a parameter.

#include <string>
#include <string_view>

namespace quillon {

using NameFolding = std::u16string (*)(std::u16string_view name);

// Without regard to letter case, as win::EqualsNoCase compares: the default.
std::u16string FoldNoCase(std::u16string_view name);

} // namespace quillon
