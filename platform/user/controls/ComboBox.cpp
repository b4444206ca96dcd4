// The combo box control: a drop-down list, with or without an edit field.

#include "platform/user/controls/ComboBox.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterComboBoxClass() { return true; }

} // namespace win::controls
