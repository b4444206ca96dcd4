#pragma once
// The base of every dialog of the program: ties an object to a modal dialog made from one of the
// program's templates, whose messages then reach the object's DialogProc; and the shell's part of
// a full-screen dialog (Done button, empty menu bar, the input panel across activations).

#include "platform/shell/ShellDialog.h"
#include "platform/user/dialog/Dialog.h"

namespace quillon {

class Dialog {
public:
    Dialog(win::HINSTANCE instance, int templateId);
    // The object receives no message after this, even when its dialog is still up.
    virtual ~Dialog();

    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog of the template over `owner` and returns what its EndDialog gave; -1 when the
    // template is missing or the dialog could not be made.
    virtual win::INT_PTR DoModal(win::HWND owner);
    virtual win::INT_PTR DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) = 0;

    // Binds the dialog to the object at WM_INITDIALOG, whose lParam is the object.
    static win::INT_PTR DialogProcStub(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

protected:
    // The shell's handling of a full-screen dialog's WM_INITDIALOG, WM_ACTIVATE and WM_SETTINGCHANGE;
    // derived dialogs call it for those. Returns 1 when the message was the shell's, else 0.
    win::INT_PTR HandleShellMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    win::HWND hwnd;
    win::HINSTANCE instance;
    int templateId;
    win::SHACTIVATEINFO activateInfo;

private:
    void Unbind();
};

} // namespace quillon
