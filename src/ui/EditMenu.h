#pragma once
// The context menu of the program's edit controls: the usual editing commands, and the IRC
// attribute and colour codes put around the selection. A tap-and-hold on the control opens it.
// User-interface thread only.

#include "platform/user/Window.h"

namespace quillon {

// Shows the edit menu at a screen point and carries out the chosen command on `edit`. Without
// `colorsAllowed` the "Color" sub-menu is grayed.
void ShowEditMenu(win::HWND edit, win::POINT screen, bool colorsAllowed);

// Subclasses `edit` so that a tap-and-hold shows the edit menu instead of reaching the control.
// The control gets its own procedure back when it is destroyed. False when `edit` is no window or
// already has the menu.
bool AttachEditMenu(win::HWND edit, bool colorsAllowed);

// For a subclassed edit control's WM_LBUTTONDOWN (client point in lParam): waits to see whether the
// stylus is held; when it is, shows the edit menu there and returns true (the press is used up).
// False for a plain tap, which the control should then handle.
bool ShowEditMenuOnHold(win::HWND edit, win::LPARAM lParam, bool colorsAllowed);

// Puts an attribute code around the selection (only before it for the plain code), or at the
// caret; for the colour code, then asks for the text and back colour numbers.
void InsertAttribute(win::HWND edit, win::UINT command, char16_t code);

} // namespace quillon
