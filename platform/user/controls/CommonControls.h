#pragma once
// The controls: window classes the window manager offers every program, each with its messages,
// styles and notifications.

#include "platform/user/controls/Button.h"
#include "platform/user/controls/ComboBox.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/controls/ListBox.h"
#include "platform/user/controls/ListView.h"
#include "platform/user/controls/ScrollBarControl.h"
#include "platform/user/controls/Static.h"
#include "platform/user/controls/TabControl.h"
#include "platform/user/controls/UpDown.h"

namespace win {

// Registers every control class (once; later calls do nothing). The dialog manager calls it before
// it makes a dialog's controls; a program that makes controls itself calls it at start.
BOOL InitCommonControls();

} // namespace win
