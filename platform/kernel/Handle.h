#pragma once
// Handles: the one way to reach a kernel object (thread, event, file).

#include "platform/base/LastError.h"
#include "platform/base/Types.h"

#include <cstdint>

namespace win {

using HANDLE = void*;
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Forgets the handle. The object lives on while something still uses it: a thread keeps running,
// a blocked wait keeps waiting. Handle values are never given out twice.
BOOL CloseHandle(HANDLE object);

} // namespace win
