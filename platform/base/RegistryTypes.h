#pragma once
// The registry key handle, declared apart from the registry so that code which only passes keys
// along (the settings model) does not depend on the registry's implementation.

namespace win {

struct HKEY__;
using HKEY = HKEY__*;

} // namespace win
