#pragma once
// What every control needs and none should write again: telling the parent what happened, asking
// the parent for colours, the font a control paints with, one press of the stylus followed to its
// release, and the dialog font's size for a given resolution.

#include "platform/gdi/Gdi.h"
#include "platform/user/PressTracker.h"
#include "platform/user/Window.h"

namespace win::controls {

// A control keeps its own state behind a pointer in its window's first extra bytes: the user data
// (GWLP_USERDATA) is the program's, which subclasses controls and keeps its own records there.
constexpr int ControlStateIndex = 0;

// Registers a control's window class (CS_GLOBALCLASS and `style`, the arrow cursor, room for the
// state pointer); a class registered before counts as done.
bool RegisterControlClass(const char16_t* className, WNDPROC procedure, UINT style = 0);

// WM_COMMAND to the parent: the control's identifier and `code` in wParam, the control in lParam.
void NotifyParentCommand(HWND control, WORD code);
// WM_NOTIFY to the parent; fills the header's sender and identifier. Returns the parent's answer.
LRESULT NotifyParent(HWND control, NMHDR& header, UINT code);

// Asks the parent for the colours of `control` with `message` (WM_CTLCOLORSTATIC ...). A parent
// that answers null leaves the colours the control's defaults: `text` and `background` (system
// colour indices), which are then set on the context and whose brush is returned.
HBRUSH ControlColors(HWND control, HDC dc, UINT message, int text = COLOR_WINDOWTEXT, int background = COLOR_WINDOW);

// The dialog font (Tahoma 8 points) at the device screen's resolution; owned by the platform and
// never deleted, so a control may keep it without owning it.
HFONT DialogFont();
// The height in pixels of a font of `points` at `dpi`.
int PointsToPixels(int points, int dpi);

// The font a control was given with WM_SETFONT. The control does not own it: when the owner
// deletes it (the font handle then reaches nothing, as handles are never reused) the control paints
// with the dialog font rather than with a deleted object.
class ControlFont {
public:
    void Set(HFONT font) { font_ = font; }
    // What WM_GETFONT answers: the font given, null for none (the system font).
    HFONT Get() const { return font_; }
    // The font to paint with now.
    HFONT Usable() const;

private:
    HFONT font_ = nullptr;
};

// Selects an object into a context for the life of the scope.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~ScopedSelect()
    {
        if (old_)
            SelectObject(dc_, old_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// PressTracker (platform/user/PressTracker.h) follows one press to its release.
using win::PressTracker;

// The point of a mouse message's lParam.
inline POINT PointFromLParam(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The style bits of a window.
inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

// The device screen's resolution.
int ScreenDpi();
// A length given at 96 dots per inch, in pixels at the device screen's resolution.
int ScaleToScreen(int value);

// Two presses of the stylus close together in time (DoubleTapTime) and place (SM_CXDOUBLECLK,
// SM_CYDOUBLECLK) on the same part of a control make a double tap: the window manager reports
// single presses only, so a control that answers double taps counts them itself.
constexpr LONG DoubleTapTime = 500;

class DoubleTap {
public:
    // On each press, at the message's time. True when it completes a double tap; the press after
    // that starts a new count.
    bool Press(POINT client, int part);
    void Reset() { armed_ = false; }

private:
    bool armed_ = false;
    LONG time_ = 0;
    POINT point_{};
    int part_ = 0;
};

} // namespace win::controls
