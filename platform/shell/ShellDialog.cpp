// Full-screen dialogs, and the input panel state a window keeps across activations.

#include "platform/shell/ShellDialog.h"
#include "platform/shell/ShellState.h"
#include "platform/shell/Sip.h"

#include "platform/base/LastError.h"
#include "platform/user/Window.h"

#include <algorithm>

namespace win {

using namespace shell;

namespace {

// The record's size on the handheld (32-bit handles), which programs written for it pass.
constexpr DWORD HandheldActivateInfoSize = 12;

// Only the size field is checked. The callers then access the fields through this build's layout
// for either size, so info must point to a whole SHACTIVATEINFO even when cbSize is 12.
bool ValidActivateInfo(const SHACTIVATEINFO* info)
{
    return info && (info->cbSize == sizeof(SHACTIVATEINFO) || info->cbSize == HandheldActivateInfoSize);
}

// The result points into the state's vector: use it at once, since a push_back or the erasing in
// Refresh can invalidate it.
State::FullScreenDialog* FindFullScreenDialog(HWND hwnd)
{
    auto& dialogs = TheState().fullScreenDialogs;
    auto found = std::find_if(dialogs.begin(), dialogs.end(), [&](const auto& dialog) { return dialog.hwnd == hwnd; });
    return found == dialogs.end() ? nullptr : &*found;
}

void FitToDesktop(HWND hwnd, bool leaveMenuBar)
{
    RECT r = DialogRect(leaveMenuBar);
    MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

} // namespace

BOOL SHInitDialog(SHINITDLGINFO* info)
{
    if (!info || !(info->dwMask & SHIDIM_FLAGS) || !IsWindow(info->hDlg)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EnsureStarted();
    State& state = TheState();
    HWND dialog = info->hDlg;
    DWORD flags = info->dwFlags;
    // A dialog is entered once however often it calls, so repeated initialization does not grow
    // the list.
    if ((flags & SHIDIF_DONEBUTTON) && std::find(state.doneDialogs.begin(), state.doneDialogs.end(), dialog) == state.doneDialogs.end())
        state.doneDialogs.push_back(dialog);
    // Comes before the sizing because DialogRect reads sipOn; the other way round, the dialog
    // would be fitted above a panel that is about to go.
    if (flags & SHIDIF_SIPDOWN)
        SipShowIM(SIPF_OFF);
    if (flags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
        // SHIDIF_FULLSCREENNOMENUBAR wins when it is combined with either of the other sizing
        // flags.
        bool leaveMenuBar = !(flags & SHIDIF_FULLSCREENNOMENUBAR);
        // One record per window: a second call changes the choice that later panel changes will
        // use.
        if (State::FullScreenDialog* known = FindFullScreenDialog(dialog))
            known->leaveMenuBar = leaveMenuBar;
        else
            state.fullScreenDialogs.push_back(State::FullScreenDialog{dialog, leaveMenuBar});
        FitToDesktop(dialog, leaveMenuBar);
    }
    Refresh();
    return TRUE;
}

BOOL SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD)
{
    if (!ValidActivateInfo(info) || !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The activation state is in the low word alone; the high word tells whether the window is
    // minimized, so comparing all of wParam would miss some deactivations.
    if (LOWORD(wParam) == WA_INACTIVE) {
        info->fSipUp = TheState().sipOn ? 1 : 0;
        info->fActive = 0;
        HWND focus = GetFocus();
        // Focus that is already outside this window leaves the earlier hwndLastFocus in place.
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            info->hwndLastFocus = focus;
    } else {
        info->fActive = 1;
        SipShowIM(info->fSipUp ? SIPF_ON : SIPF_OFF);
    }
    Refresh();
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM, SHACTIVATEINFO* info)
{
    if (!ValidActivateInfo(info) || !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (wParam != SPI_SETSIPINFO)
        return TRUE;
    // Only the active window records the change; a window in the background keeps the state it was
    // left with, which its next activation restores.
    if (GetActiveWindow() == hwnd)
        info->fSipUp = TheState().sipOn ? 1 : 0;
    // Applies only to windows that SHInitDialog recorded with a sizing flag; others keep their
    // size.
    if (const State::FullScreenDialog* dialog = FindFullScreenDialog(hwnd))
        FitToDesktop(hwnd, dialog->leaveMenuBar);
    return TRUE;
}

} // namespace win
