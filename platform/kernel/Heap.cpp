/*
 * Has the C library return free heap memory to the system.
 */
#include "platform/kernel/Heap.h"

#include <malloc.h>

namespace win {

void CompactAllHeaps() { malloc_trim(0); }

} // namespace win
