#pragma once
// The static control: a line of text or an icon.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_STATIC = u"Static";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterStaticClass();
} // namespace controls

} // namespace win
