#pragma once
// The single-line edit control.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_EDIT = u"Edit";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterEditClass();
} // namespace controls

} // namespace win
