#pragma once
// The application: runs the user-interface thread's message loop. The entry point's single-instance
// check lives beside it.

#include "platform/base/Types.h"

namespace quillon {

class Application {
public:
    // Reads and dispatches messages until WM_QUIT or a failure. Returns the wParam of the last
    // message read, a positive value turned into an HRESULT; E_UNEXPECTED when nothing was read.
    int RunMessageLoop();
};

// Looks for the main window of a running instance (of this process or another); when there is one,
// shows it, brings it to the foreground and returns true.
bool BringRunningInstanceToFront();

} // namespace quillon
