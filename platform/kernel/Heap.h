#pragma once
// The process heap as a whole.

namespace win {

// Gives the heap's free pages back to the system, so that memory a burst of work used and freed
// stops counting as the program's. Costs a walk over the free lists: call it when idle.
void CompactAllHeaps();

} // namespace win
