#pragma once
// What the parts of the dialog manager share: the state each dialog window carries and its base
// units.

#include "platform/gdi/OwnedObject.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/dialog/Dialog.h"

namespace win::dialog {

// The dialog font's average character width and height: one horizontal dialog unit is a quarter
// of the width, one vertical unit an eighth of the height.
struct BaseUnits {
    int cx = 0;
    int cy = 0;
};

BaseUnits MeasureBaseUnits(HFONT font);
int MulDiv(int number, int numerator, int denominator);
RECT MapRect(const BaseUnits& units, short x, short y, short cx, short cy);

// A modal run of a dialog: outlives the window, so the loop learns its end even when the window
// is destroyed under it.
struct ModalRun {
    bool ended = false;
    INT_PTR result = 0;
    // The owner the run disabled, until it is given back (by EndDialog, or at the end of the run).
    HWND disabledOwner = nullptr;

    void EnableOwner()
    {
        if (disabledOwner && IsWindow(disabledOwner))
            EnableWindow(disabledOwner, TRUE);
        disabledOwner = nullptr;
    }
};

struct DialogState {
    // The font the template asked for; null when the dialog uses the platform's dialog font. Freed
    // with the state, on WM_NCDESTROY, once every control is gone.
    OwnedFont ownedFont;
    HFONT font = nullptr;
    BaseUnits units;
    // DM_SETDEFID's identifier, 0 for none given.
    int defaultId = 0;
    // The control that had the focus when the dialog lost activation (or that WM_INITDIALOG chose).
    HWND lastFocus = nullptr;
    // lastFocus is WM_INITDIALOG's choice, still to be given the way the dialog manager gives focus.
    bool focusPending = false;
    ModalRun* modal = nullptr;
    // EndDialog was called for a modeless dialog, or before the modal loop started.
    bool ended = false;
    INT_PTR result = 0;
};

// The top-level window a window belongs to (itself when it is one).
HWND TopLevelOf(HWND hwnd);

// The state of a window of the dialog class; null for any other window.
DialogState* StateOf(HWND hwnd);
bool IsDialogWindow(HWND hwnd);

// Makes the dialog and its controls and sends WM_INITDIALOG. `modal` keeps it hidden for the loop
// to show.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND parent, DLGPROC proc,
                        LPARAM param, bool modal);

// Moves the focus to a control the way the dialog manager does: an edit gets all its text
// selected, and the default push button look follows the focus.
void SetDialogFocus(HWND dialog, HWND control);
// What the control answers to WM_GETDLGCODE for `msg` (null: no particular message).
LRESULT DialogCodeOf(HWND control, const MSG* msg = nullptr);
// The dialog a keyboard message belongs to for navigation: the outermost of nested control parents.
HWND NavigationRoot(HWND dialog);

// The modal dialogs of the calling thread, innermost last; their keys reach the dialog manager even
// when another loop dispatches them.
void PushModal(HWND dialog);
void PopModal(HWND dialog);

} // namespace win::dialog
