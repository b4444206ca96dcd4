// The button control: push buttons, check boxes, radio buttons and owner-drawn buttons.

#include "platform/user/controls/Button.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterButtonClass() { return true; }

} // namespace win::controls
