// The static control: a line of text or an icon.

#include "platform/user/controls/Static.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterStaticClass() { return true; }

} // namespace win::controls
