#pragma once
// The combo box control: a drop-down list, with or without an edit field.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_COMBOBOX = u"ComboBox";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterComboBoxClass();
} // namespace controls

} // namespace win
