#pragma once
// SIGTERM, SIGHUP and SIGINT as a request to close: a logout, a shutdown, a closed terminal or
// Ctrl+C close the program the way its own Exit does, by WM_CLOSE to its main window on the
// window's thread, so that it ends as it always ends (its settings saved).
//
// The handler only writes a byte to a pipe, which is safe inside a signal handler; a thread of
// its own reads the pipe and posts WM_CLOSE to the window given. A signal that comes while no
// window is given (during start-up) is kept and posted to the next window given. Signals that
// were ignored when the handlers were installed (nohup) stay ignored.

#include "platform/user/WindowTypes.h"

namespace win {

// Installs the handlers and starts the thread; once per process until StopTerminationSignals.
// FALSE when the pipe or the thread could not be made (the signals keep their old handling).
BOOL StartTerminationSignals();
// The window that a signal closes; null keeps signals for later.
void SetTerminationSignalWindow(HWND hwnd);
// Puts the previous handlers back and ends the thread.
void StopTerminationSignals();

} // namespace win
