#pragma once
// Local memory blocks: what a program hands to the system and the system frees (clipboard data).
// Blocks are fixed: the handle is the block's address, and locking returns it.

#include "platform/base/Types.h"
#include "platform/kernel/Handle.h"

#include <cstddef>

namespace win {

using HLOCAL = HANDLE;

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

// Null with ERROR_NOT_ENOUGH_MEMORY when no memory is left; movable blocks are not offered
// (ERROR_INVALID_PARAMETER).
HLOCAL LocalAlloc(UINT flags, std::size_t bytes);
// Null on success; null may be freed.
HLOCAL LocalFree(HLOCAL block);
// The size asked for when the block was made; 0 for null.
std::size_t LocalSize(HLOCAL block);
// Fixed blocks need no lock: these return the block and TRUE (null and FALSE for null).
void* LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);

} // namespace win
