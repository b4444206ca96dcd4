#pragma once
// The scroll bar control (SB_CTL): a bar of its own, anywhere in a dialog. The stylus on it sends
// WM_VSCROLL (WM_HSCROLL) requests to the parent with the control in lParam, as the bars of windows
// do (repeated while an arrow or the track is held, SB_THUMBTRACK while the thumb is dragged, then
// SB_THUMBPOSITION and SB_ENDSCROLL); the parent decides the position and sets it back with
// SetScrollInfo(control, SB_CTL, ...) or SBM_SETPOS. Focused, the arrow keys, Page Up/Down, Home
// and End send the same requests. The range starts at 0 to 100.

#include "platform/user/Window.h"

namespace win {

inline const char16_t* const WC_SCROLLBAR = u"ScrollBar";

// Styles.
constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;

// Messages besides those of ScrollBar.h.
// wParam: ESB_ flags. Returns TRUE when the arrows' state changed.
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
// As SBM_SETRANGE, and the bar is drawn again at once.
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;

// Which arrows SBM_ENABLE_ARROWS disables.
constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_LEFT = ESB_DISABLE_LTUP;
constexpr UINT ESB_DISABLE_UP = ESB_DISABLE_LTUP;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_RIGHT = ESB_DISABLE_RTDN;
constexpr UINT ESB_DISABLE_DOWN = ESB_DISABLE_RTDN;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

namespace controls {
// Registers the class (once); false when it could not be.
bool RegisterScrollBarControlClass();
} // namespace controls

} // namespace win
