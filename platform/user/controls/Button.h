#pragma once
// The button control: push buttons, check boxes, radio buttons and owner-drawn buttons.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_BUTTON = u"Button";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterButtonClass();
} // namespace controls

} // namespace win
