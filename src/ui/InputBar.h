#pragma once
// The input line in the shell's menu bar: a drop-down combo box whose list is the history of sent
// lines. Enter sends the main window its send command; Left and Right on an empty line switch tabs
// (WM_SWITCH_TAB); Up recalls the newest line; a tap-and-hold opens the edit menu. The menu bar's
// input panel reports, WM_CLOSE and WM_HELP pass through to the main window. A member of the main
// window; user-interface thread only.

#include "platform/user/MessageQueue.h"
#include "platform/user/Window.h"

#include <string>
#include <string_view>

namespace quillon {

constexpr int IDC_INPUT = 100;
// The longest line a person can type; GetInput reads at most MaxInputRead.
constexpr int MaxInputLength = 255;
constexpr int MaxInputRead = 511;

class InputBar {
public:
    InputBar();
    // Gives the edit control and the menu bar their own procedures back, if they are still there.
    ~InputBar();

    InputBar(const InputBar&) = delete;
    InputBar& operator=(const InputBar&) = delete;

    // Puts the combo box into `menuBar` as its button 1 and subclasses the bar and the edit field.
    // Returns 0, or the failure to make the combo box as an HRESULT (the bar is subclassed
    // regardless, and the program runs without an input line).
    win::HRESULT Create(win::HWND menuBar, win::HWND mainWindow, win::UINT sendCommand);

    // Shows the input panel when it was up when last reported, hides it otherwise.
    void RestoreSip();
    // The line (at most MaxInputRead characters); a non-empty line goes into the history as its
    // newest entry, once.
    std::u16string GetInput();
    void ClearInput();
    // Replaces the selection (or inserts at the caret).
    void InsertInput(std::u16string_view text);

    win::HWND GetComboBox() const { return comboBox; }
    win::HWND GetEdit() const { return edit; }

private:
    static win::LRESULT EditProcStub(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    static win::LRESULT MenuBarProcStub(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT EditProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT MenuBarProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    win::HRESULT CreateComboBox();
    // True when the key was used up.
    bool OnEditKeyDown(win::UINT key);
    void OnSipChange();
    void OnMenuBarActivate();
    void Unsubclass();

    win::HWND menuBar = nullptr;
    win::HWND comboBox = nullptr;
    win::HWND edit = nullptr;
    win::WNDPROC editProc = nullptr;
    win::WNDPROC menuBarProc = nullptr;
    win::HWND mainWnd = nullptr;
    win::UINT sendCommand = 0;
    bool sipOn = false;
};

} // namespace quillon
