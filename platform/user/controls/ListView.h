#pragma once
// The list view control in report view.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_LISTVIEW = u"SysListView32";

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterListViewClass();
} // namespace controls

} // namespace win
