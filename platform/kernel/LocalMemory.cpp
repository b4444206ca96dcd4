/*
 * Serves memory blocks from the C heap with a size header in front. Callers hold the address just
 * behind the header, and HeaderOf steps back to it, so only null or an address from LocalAlloc may
 * be passed in.
 */
#include "platform/kernel/LocalMemory.h"

#include "platform/base/LastError.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace win {

namespace {

// Each block starts with a header that tells its size.
struct alignas(std::max_align_t) Header {
    std::size_t bytes;
};

Header* HeaderOf(HLOCAL block) { return block ? static_cast<Header*>(block) - 1 : nullptr; }

} // namespace

HLOCAL LocalAlloc(UINT flags, std::size_t bytes)
{
    if (flags & ~LPTR) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Keeps the sum below from wrapping round to a tiny allocation.
    if (bytes > SIZE_MAX - sizeof(Header)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* memory = (flags & LMEM_ZEROINIT) ? std::calloc(1, sizeof(Header) + bytes) : std::malloc(sizeof(Header) + bytes);
    if (!memory) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Header* header = new (memory) Header{bytes};
    // The header's size is a multiple of the strictest ordinary alignment, so the caller's data is
    // aligned as well as the block.
    return header + 1;
}

HLOCAL LocalFree(HLOCAL block)
{
    std::free(HeaderOf(block));
    return nullptr;
}

std::size_t LocalSize(HLOCAL block)
{
    Header* header = HeaderOf(block);
    return header ? header->bytes : 0;
}

void* LocalLock(HLOCAL block) { return HeaderOf(block) ? block : nullptr; }

BOOL LocalUnlock(HLOCAL block) { return HeaderOf(block) ? TRUE : FALSE; }

} // namespace win
