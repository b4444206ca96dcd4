// The single-line edit control.

#include "platform/user/controls/Edit.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterEditClass() { return true; }

} // namespace win::controls
