#pragma once
// What a backend sees of the window manager: the composed device screen, the input it feeds in,
// and its place in the message loop. User-interface thread only, unless a function says otherwise.

#include "platform/base/Types.h"
#include "platform/gdi/Surface.h"

#include <string>
#include <string_view>

namespace win::screen {

enum class PointerAction {
    Down,       // the stylus touches (left button)
    Move,       // the stylus moves, down or not
    Up,         // the stylus lifts
    HoldDown,   // a right-button press: an immediate tap-and-hold
    HoldUp,
};

// Input from the person, in screen coordinates. It is queued as the window manager's own input
// messages (hit testing, capture and focus decide the window) and handled by the message loop.
void InjectPointer(PointerAction action, int x, int y);
void InjectKey(UINT virtualKey, bool down);
// Text as typed: each UTF-16 unit becomes a WM_CHAR to the focus window; "\r" is Enter.
void InjectText(std::u16string_view text);

// Paints what is invalid and composes every visible top-level window in z-order (and the shell's
// strips) into the screen surface, which has the device screen's size. Returns whether any pixel
// may have changed since the previous call.
bool Compose(gdi::Surface& screen);

// A backend plugs into the message loop of the user-interface thread.
class Backend {
public:
    virtual ~Backend() = default;
    // Called by GetMessage when the queue is empty: wait up to `milliseconds` (0: only look) for
    // input from the person and feed it in with the Inject functions. It returns early when Wake
    // is called.
    virtual void WaitForInput(DWORD milliseconds) = 0;
    // Any thread: ends a WaitForInput now (a message was posted or sent to the UI thread).
    virtual void Wake() = 0;
    // Called before each frame is composed: a backend that lets the screen be composed straight into
    // its display's memory (user::PlaceScreenIn) checks here that the memory is still the same.
    virtual void PrepareFrame() {}
    // Shows a composed screen. The message loop calls it at most once per frame.
    virtual void Present(const gdi::Surface& screen) = 0;
    // Another thread or process asked for a window of this one to be in front (a second start of
    // the program): a backend with a desktop window raises it.
    virtual void BringToFront() {}

    // The desktop's clipboard, for a backend that shares one with the person's other programs
    // (text only). Text comes and goes with CR LF line ends; the backend converts to the desktop's.
    virtual bool SharesClipboard() const { return false; }
    virtual void SetClipboardText(std::u16string_view /*text*/) {}
    // Empty when the desktop clipboard holds no text.
    virtual std::u16string ClipboardText() { return {}; }
};

// Installs the backend of the calling (user-interface) thread; null removes it.
void SetBackend(Backend* backend);

} // namespace win::screen
