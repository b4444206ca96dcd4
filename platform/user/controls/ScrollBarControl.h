#pragma once
// The scroll bar control (SB_CTL).

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_SCROLLBAR = u"ScrollBar";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterScrollBarControlClass();
} // namespace controls

} // namespace win
