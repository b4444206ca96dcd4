// The scroll bar control (SB_CTL).

#include "platform/user/controls/ScrollBarControl.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterScrollBarControlClass() { return true; }

} // namespace win::controls
