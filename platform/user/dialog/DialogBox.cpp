// Modal dialogs: the dialog's own message loop, with its owner disabled until EndDialog.

#include "platform/user/dialog/DialogInternal.h"

#include "platform/base/LastError.h"

namespace win {

namespace {

std::function<void(HWND)>& ModalHook()
{
    static std::function<void(HWND)> hook;
    return hook;
}

// Runs the loop until EndDialog (or the dialog's destruction, or WM_QUIT, which is passed on).
void RunModalLoop(HWND dialog, const dialog::ModalRun& run)
{
    bool hookPending = static_cast<bool>(ModalHook());
    while (!run.ended && IsWindow(dialog)) {
        MSG msg{};
        if (hookPending && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            hookPending = false;
            // A copy: the hook may replace itself.
            std::function<void(HWND)> hook = ModalHook();
            if (hook)
                hook(dialog);
            continue;
        }
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (got < 0)
            return;
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

} // namespace

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM param)
{
    if (!dialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    HWND ownerRoot = dialog::TopLevelOf(owner);
    DialogTemplate popup = *dialogTemplate;
    // A modal dialog is always a window of its own, whatever its template says.
    popup.style &= ~(WS_CHILD | DS_CONTROL);
    // Disabling the owner takes its focus away; it comes back where it was.
    HWND focusBefore = GetFocus();
    if (!ownerRoot || !focusBefore || (focusBefore != ownerRoot && !IsChild(ownerRoot, focusBefore)))
        focusBefore = nullptr;
    dialog::DialogState* ownerState = dialog::StateOf(ownerRoot);
    if (ownerState && focusBefore && focusBefore != ownerRoot) {
        ownerState->lastFocus = focusBefore;
        ownerState->focusPending = false;
    }
    dialog::ModalRun run;
    if (ownerRoot && IsWindowEnabled(ownerRoot)) {
        EnableWindow(ownerRoot, FALSE);
        run.disabledOwner = ownerRoot;
    }
    HWND dialog = dialog::CreateFromTemplate(instance, popup, ownerRoot, proc, param, true);
    if (!dialog) {
        run.EnableOwner();
        return -1;
    }
    if (dialog::DialogState* state = dialog::StateOf(dialog)) {
        // EndDialog may have come already from WM_INITDIALOG.
        run.ended = state->ended;
        run.result = state->result;
        state->modal = &run;
    }
    dialog::PushModal(dialog);
    if (!run.ended) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        RunModalLoop(dialog, run);
    }
    dialog::PopModal(dialog);
    if (dialog::DialogState* state = dialog::StateOf(dialog))
        state->modal = nullptr;
    // The owner comes back before the dialog goes, so activation passes to it and not elsewhere.
    run.EnableOwner();
    if (IsWindow(dialog))
        DestroyWindow(dialog);
    if (ownerRoot && IsWindow(ownerRoot) && IsWindowVisible(ownerRoot)) {
        SetActiveWindow(ownerRoot);
        // A dialog owner gives its remembered focus back itself as it is activated.
        if (!dialog::StateOf(ownerRoot) && focusBefore && IsWindow(focusBefore))
            SetFocus(focusBefore);
    }
    return run.result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, const char16_t* templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    HRSRC resource = FindResource(instance, templateName, RT_DIALOG);
    if (!resource)
        return -1;
    auto* dialogTemplate = static_cast<const DialogTemplate*>(LockResource(LoadResource(instance, resource)));
    return DialogBoxIndirectParam(instance, dialogTemplate, owner, proc, param);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    dialog::DialogState* state = dialog::StateOf(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    state->ended = true;
    state->result = result;
    if (state->modal) {
        state->modal->ended = true;
        state->modal->result = result;
        // The owner comes back before the dialog hides, so activation returns to it.
        state->modal->EnableOwner();
    }
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

void SetModalDialogHookForTesting(std::function<void(HWND dialog)> hook) { ModalHook() = std::move(hook); }

} // namespace win
