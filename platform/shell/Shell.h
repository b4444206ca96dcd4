#pragma once
// The handheld shell around the program's windows: the task bar strip along the top, the menu bars
// along the bottom, the input panel, full-screen dialogs and tap-and-hold, and starting the browser.
//
// The shell's strips are top-level windows of the user-interface thread (topmost, never
// activated), made when the first shell call needs them or by shell::Start.

#include "platform/shell/Gesture.h"
#include "platform/shell/Launch.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/ShellDialog.h"
#include "platform/shell/Sip.h"
#include "platform/shell/TaskBar.h"

namespace win::shell {

// Makes the task bar and the input panel on the calling (user-interface) thread, once.
void Start();
// Destroys the shell's windows and every menu bar and forgets its state: the input panel down,
// the task bar shown. For tests, and for a clean end of the program.
void Stop();

} // namespace win::shell
