#pragma once
// Inside the window manager: activation and focus on the windows' own thread.

#include "platform/user/Messages.h"
#include "platform/user/ThreadQueue.h"

namespace win::user {

// Makes a top-level window of the calling thread the active and foreground window (null: none),
// with WM_ACTIVATE to the window losing activation, then to the one gaining it (`state`:
// WA_ACTIVE or WA_CLICKACTIVE).
void Activate(HWND hwnd, WORD state = WA_ACTIVE);
// A window about to be destroyed gives up the focus and, to another window, the activation.
void ReleaseActivation(HWND hwnd);
// Carries out a request that another thread or process queued for the window's own thread.
void CarryOut(const PostedMessage& request);

} // namespace win::user
