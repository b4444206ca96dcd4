#pragma once
// Dialogs and the dialog manager: dialogs made from templates, modal (with a loop of their own that
// keeps the owner disabled) and modeless (including DS_CONTROL child dialogs, which are pages inside
// another window), and the keyboard navigation among their controls (Tab and Shift+Tab through
// WS_TABSTOP controls, arrows within a WS_GROUP, Enter for the default button, Escape for Cancel).
//
// A dialog window's class is "#32770". Its procedure (DLGPROC) answers TRUE for a message it
// handled and FALSE to leave it to the dialog manager; a result for the sender goes in
// DWLP_MSGRESULT. WM_INITDIALOG is sent once the controls exist; answering TRUE gives the focus to
// the first WS_TABSTOP control.

#include "platform/user/dialog/DialogTemplate.h"
#include "platform/user/Window.h"

#include <functional>

namespace win {

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline const char16_t* const WC_DIALOG = u"#32770";

// GetWindowLongPtr / SetWindowLongPtr indices of dialog windows.
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));

// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// GetDlgItem found no control with the identifier.
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

// Runs a modal dialog: the owner (and its top-level window) is disabled while it runs, messages
// are dispatched by the dialog's own loop (messages other threads send are served there too), and
// the call returns the value given to EndDialog. -1 when the dialog could not be made.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param);
INT_PTR DialogBoxParam(HINSTANCE instance, const char16_t* templateName, HWND owner, DLGPROC proc, LPARAM param);
// Makes a modeless dialog (a child dialog with DS_CONTROL and WS_CHILD) and returns it; null on
// failure.
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param);
HWND CreateDialogParam(HINSTANCE instance, const char16_t* templateName, HWND parent, DLGPROC proc, LPARAM param);
// Ends a modal dialog with `result` once its procedure returns (a modeless one is only hidden).
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, const char16_t* text);
UINT GetDlgItemText(HWND dialog, int id, char16_t* buffer, int bufferLength);
// Reads the control's text as a decimal number (leading and trailing blanks allowed, a sign only
// when `isSigned`); `translated` tells whether it was one that fits.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks `checkId` and clears the other radio buttons from firstId to lastId.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Handles the navigation keys for the dialog when `msg` is for it or one of its controls; TRUE when
// the message was the dialog's (it has then been dispatched).
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// Converts a rectangle in dialog units to pixels with the dialog's font.
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The average character width (low word) and height (high word) of the dialog font, in pixels.
LONG GetDialogBaseUnits();

// For tests: called on the user-interface thread with the dialog's window each time a modal
// dialog or message box has been shown and its loop first finds nothing more to do. The callback
// drives it through its real controls (taps, keys, messages); a dialog it leaves running stays up.
// Null: no longer.
void SetModalDialogHookForTesting(std::function<void(HWND dialog)> hook);

} // namespace win
