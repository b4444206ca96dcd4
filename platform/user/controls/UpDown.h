#pragma once
// The up-down control and its buddy edit.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const UPDOWN_CLASS = u"msctls_updown32";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterUpDownClass();
} // namespace controls

} // namespace win
