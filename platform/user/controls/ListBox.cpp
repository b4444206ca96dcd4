// The list box control.

#include "platform/user/controls/ListBox.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterListBoxClass() { return true; }

} // namespace win::controls
