// The up-down control and its buddy edit.

#include "platform/user/controls/UpDown.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterUpDownClass() { return true; }

} // namespace win::controls
