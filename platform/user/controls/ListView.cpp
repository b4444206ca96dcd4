// The list view control in report view.

#include "platform/user/controls/ListView.h"

#include "platform/user/controls/ControlSupport.h"

namespace win::controls {

bool RegisterListViewClass() { return true; }

} // namespace win::controls
