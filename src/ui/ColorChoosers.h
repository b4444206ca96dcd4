#pragma once
// The two colour dialogs: the 16-colour palette picker that inserting a colour code asks, and the
// red/green/blue dialog for the view colours. User-interface thread only.

#include "platform/user/Window.h"

namespace quillon {

// The palette picker, placed with its bottom-left corner at `bottomLeft` (screen coordinates) and
// kept on the screen. True with the colour number in `index` when a colour was tapped; false when
// cancelled or left (it ends as soon as it is no longer active).
bool ChooseIrcColor(win::HWND owner, int& index, win::POINT bottomLeft, const char16_t* title);

// The red/green/blue dialog, full screen, opened on `color`. True with `color` updated when it was
// closed with OK (Done).
bool ChooseRgbColor(win::HWND owner, win::COLORREF& color);

} // namespace quillon
