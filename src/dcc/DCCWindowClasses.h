#pragma once
// The window classes of the DCC windows: the list window's, then the chat window's.

#include "platform/base/Types.h"

namespace quillon {

// Returns 0, or the first failure as an HRESULT (nothing stays registered then).
win::HRESULT RegisterDCCWindowClasses();
// In the same order; returns 0, or the first failure.
win::HRESULT UnregisterDCCWindowClasses();

} // namespace quillon
