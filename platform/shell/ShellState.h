#pragma once
// Inside the shell: what it keeps between calls, and the sizes of its parts.

#include "platform/user/WindowTypes.h"

#include <vector>

namespace win::shell {

struct State {
    bool started = false;
    bool taskBarHidden = false;
    bool sipButtonHidden = false;
    bool sipOn = false;
    HWND taskBar = nullptr;
    HWND sipPanel = nullptr;
    std::vector<HWND> menuBars;
    // Dialogs with a "Done" button in the task bar.
    std::vector<HWND> doneDialogs;
    // Dialogs the shell keeps sized to the visible desktop, and whether they leave the bottom strip
    // to a menu bar.
    struct FullScreenDialog {
        HWND hwnd;
        bool leaveMenuBar;
    };
    std::vector<FullScreenDialog> fullScreenDialogs;
};

State& TheState();
void EnsureStarted();

// Heights in pixels at the device's resolution.
int TaskBarHeight();
int MenuBarHeight();
int SipHeight();

// The screen, the visible desktop (between the task bar, when shown, and the input panel, when up,
// else the bottom of the screen), and where the input panel and the menu bars lie.
RECT ScreenRect();
RECT VisibleDesktop();
RECT SipRect();
RECT MenuBarRect();
// The visible desktop less the menu bar strip while the input panel is down: where a full-screen
// dialog with a menu bar goes.
RECT DialogRect(bool leaveMenuBar);

// Brings the shell's windows up to date at once: the task bar's title, clock and Done button, the
// menu bars that follow their owners, full-screen dialogs that follow the visible desktop. The task
// bar's timer runs it every second.
void Refresh();

// Parts with windows of their own.
// A strip of the shell: a topmost tool pop-up that a tap never activates, of a class registered on
// first use. It starts hidden.
HWND CreateStripWindow(const char16_t* className, WNDPROC procedure, const RECT& where);

HWND CreateTaskBar();
void UpdateTaskBar();
HWND CreateSipPanel();
void SyncMenuBars();

} // namespace win::shell
