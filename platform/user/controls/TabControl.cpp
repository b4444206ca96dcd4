// The tab control, its tabs along the bottom as on a handheld.

#include "platform/user/controls/TabControl.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterTabControlClass() { return true; }

} // namespace win::controls
