#pragma once
// The list box control.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_LISTBOX = u"ListBox";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterListBoxClass();
} // namespace controls

} // namespace win
