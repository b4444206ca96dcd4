#pragma once
// The tab control, its tabs along the bottom as on a handheld.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_TABCONTROL = u"SysTabControl32";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterTabControlClass();
} // namespace controls

} // namespace win
