// The dialog window class: a dialog's procedure asked first, the dialog manager's part for what it
// leaves; and making a dialog with its controls from a template.

#include "platform/user/dialog/DialogInternal.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"

#include <memory>

namespace win {

namespace dialog {

namespace {

// The dialog manager's own slot, after the ones the program may use.
constexpr int StateIndex = DWLP_USER + static_cast<int>(sizeof(LONG_PTR));
// The slots follow each other: with 8-byte pointers and results the message result is at 0, the
// procedure at 8, the program's value at 16 and the state at 24, 32 bytes in all. The class must
// reserve them all through cbWndExtra.
constexpr int ExtraBytes = StateIndex + static_cast<int>(sizeof(void*));

// Tells whether StateIndex exists in the window at all; other classes need not reserve those
// bytes. The buffer is longer than the name, so a longer class name is not cut down to a match.
bool IsDialogClass(HWND hwnd)
{
    char16_t name[16];
    int length = GetClassName(hwnd, name, 16);
    return length == 6 && std::u16string_view(name, 6) == WC_DIALOG;
}

// Messages whose answer is the dialog procedure's return value itself rather than DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    // The range test relies on the control colour messages being numbered consecutively from edit
    // to static. Their answer is a brush, and that of WM_INITDIALOG is the focus choice.
    return message == WM_INITDIALOG || (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC);
}

bool IsPushButton(HWND control)
{
    return (DialogCodeOf(control) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Carries the choice through EnumChildWindows to SetDefaultLook; with null, every button showing
// the default look loses it.
struct DefaultLook {
    HWND chosen;
};

// Compares what each control reports with what it should show and sends BM_SETSTYLE only on a
// mismatch, so buttons already right are not redrawn. Returning TRUE keeps the enumeration going,
// which also reaches controls inside nested pages.
BOOL SetDefaultLook(HWND control, LPARAM lParam)
{
    auto* look = reinterpret_cast<DefaultLook*>(lParam);
    LRESULT code = DialogCodeOf(control);
    if (control == look->chosen) {
        if (!(code & DLGC_DEFPUSHBUTTON))
            SendMessage(control, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    } else if (code & DLGC_DEFPUSHBUTTON) {
        SendMessage(control, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    return TRUE;
}

// The push button that looks like the default: the focused one if the focus is on a push button,
// else the dialog's default.
void RefreshDefaultLook(HWND dialog)
{
    HWND focus = GetFocus();
    DefaultLook look{nullptr};
    if (focus && IsChild(dialog, focus) && IsPushButton(focus)) {
        look.chosen = focus;
    } else {
        LRESULT defaultId = SendMessage(dialog, DM_GETDEFID, 0, 0);
        // The high word tells a real identifier from the plain 0 that OnGetDefaultId returns for
        // none. The message goes through the dialog procedure first, so a program can answer with
        // its own default.
        if (HIWORD(static_cast<std::uintptr_t>(defaultId)) == DC_HASDEFID)
            look.chosen = GetDlgItem(dialog, LOWORD(static_cast<std::uintptr_t>(defaultId)));
    }
    EnumChildWindows(dialog, SetDefaultLook, reinterpret_cast<LPARAM>(&look));
}

// Keeps the earlier memory when the focus is outside the dialog, so a second call after the focus
// has left does no harm.
void SaveFocus(HWND dialog, DialogState& state)
{
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus)) {
        state.lastFocus = focus;
        state.focusPending = false;
    }
}

void RestoreFocus(HWND dialog, DialogState& state)
{
    HWND target = state.lastFocus;
    // The remembered control may have been destroyed, moved elsewhere or disabled since; the first
    // tab stop is then used.
    if (target && IsWindow(target) && IsChild(dialog, target) && IsWindowEnabled(target)) {
        // The first focus after WM_INITDIALOG selects an edit's text. Later returns use plain
        // SetFocus, so the user's caret and selection in the edit are not replaced by a full
        // selection.
        if (state.focusPending)
            SetDialogFocus(dialog, target);
        else
            SetFocus(target);
        state.focusPending = false;
        return;
    }
    if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
        SetDialogFocus(dialog, first);
}

LRESULT OnEraseBackground(HWND dialog, HDC dc)
{
    // Sent to the dialog itself, so its procedure can supply a brush before OnControlColor gives
    // the default one.
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessage(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
    if (!brush)
        brush = GetSysColorBrush(COLOR_BTNFACE);
    RECT client{};
    GetClientRect(dialog, &client);
    FillRect(dc, &client, brush);
    return 1;
}

// Dialogs, their labels and their buttons sit on the button face colour.
LRESULT OnControlColor(UINT message, HDC dc)
{
    if (message != WM_CTLCOLORDLG && message != WM_CTLCOLORSTATIC && message != WM_CTLCOLORBTN)
        return 0;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT OnClose(HWND dialog)
{
    // Closing is the Cancel button, unless there is one and it is disabled.
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel && !IsWindowEnabled(cancel))
        return 0;
    // Posted, so WM_CLOSE has returned before the command runs and the procedure may end the
    // dialog there. Without a Cancel button the command still goes out, with a null control
    // handle.
    PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(cancel));
    return 0;
}

LRESULT OnGetDefaultId(const DialogState* state)
{
    if (!state || state->defaultId == 0)
        return 0;
    // For identifier 1 the answer is 0x534B0001: the identifier in the low word, the DC_HASDEFID
    // mark in the high one.
    return MAKELONG(static_cast<WORD>(state->defaultId), DC_HASDEFID);
}

LRESULT OnSetDefaultId(HWND dialog, DialogState* state, WPARAM id)
{
    if (!state)
        return FALSE;
    state->defaultId = static_cast<int>(id);
    RefreshDefaultLook(dialog);
    return TRUE;
}

LRESULT OnNextControl(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    HWND target = nullptr;
    // The low word of lParam decides what wParam means: nonzero makes it the control's handle,
    // zero makes it a direction, where a nonzero wParam goes backwards.
    if (LOWORD(static_cast<std::uintptr_t>(lParam))) {
        target = reinterpret_cast<HWND>(wParam);
    } else {
        HWND focus = GetFocus();
        // A focus outside the dialog is no starting point, so the search begins as if nothing had
        // the focus.
        if (focus && !IsChild(dialog, focus))
            focus = nullptr;
        target = GetNextDlgTabItem(dialog, focus, wParam != 0);
    }
    // A handle that is not inside this dialog is ignored, as is a search that found nothing.
    if (target && IsChild(dialog, target))
        SetDialogFocus(dialog, target);
    return 0;
}

LRESULT OnActivate(HWND dialog, DialogState* state, WPARAM wParam)
{
    if (!state)
        return 0;
    if (LOWORD(wParam) == WA_INACTIVE)
        SaveFocus(dialog, *state);
    else
        RestoreFocus(dialog, *state);
    return 0;
}

LRESULT OnSetFocus(HWND dialog, DialogState* state)
{
    // Passes the focus on to the remembered control when the dialog window itself receives it.
    // With nothing remembered the dialog keeps the focus.
    if (state && state->lastFocus && IsWindow(state->lastFocus) && IsChild(dialog, state->lastFocus))
        RestoreFocus(dialog, *state);
    return 0;
}

LRESULT DefaultDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogState* state = StateOf(dialog);
    switch (message) {
    case WM_ERASEBKGND:
        return OnEraseBackground(dialog, reinterpret_cast<HDC>(wParam));
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return OnControlColor(message, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
        return OnClose(dialog);
    case DM_GETDEFID:
        return OnGetDefaultId(state);
    case DM_SETDEFID:
        return OnSetDefaultId(dialog, state, wParam);
    case WM_NEXTDLGCTL:
        return OnNextControl(dialog, wParam, lParam);
    case WM_ACTIVATE:
        return OnActivate(dialog, state, wParam);
    case WM_SETFOCUS:
        return OnSetFocus(dialog, state);
    case WM_SHOWWINDOW:
        // wParam is zero when the window is being hidden; the focus is remembered as it is on
        // deactivation.
        if (state && !wParam)
            SaveFocus(dialog, *state);
        return 0;
    case WM_GETFONT:
        return state ? reinterpret_cast<LRESULT>(state->font) : 0;
    // Swallowed on purpose of order: the state's font was fixed at creation and the controls get
    // theirs one by one, so this message only informs the dialog procedure.
    case WM_SETFONT:
        return 0;
    default:
        return DefWindowProc(dialog, message, wParam, lParam);
    }
}

// Asks the dialog procedure first and turns to DefaultDialogProc only when it answers zero. The
// procedure slot is empty until CreateWindowEx has returned, so creation messages go straight to
// the default part.
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    bool handled = false;
    if (auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC))) {
        // Cleared before each call, so a procedure that answers TRUE without setting a result
        // gives the sender 0 and not a value left by an earlier message.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 0);
        INT_PTR answer = proc(dialog, message, wParam, lParam);
        if (answer) {
            handled = true;
            result = AnswersDirectly(message) ? answer : GetWindowLongPtr(dialog, DWLP_MSGRESULT);
        }
    }
    // The procedure may have destroyed the dialog while handling the message; nothing more is done
    // for a window that is gone.
    if (!handled && IsWindow(dialog))
        result = DefaultDialogProc(dialog, message, wParam, lParam);
    // Done last, because both the procedure and the default part may still use the state during
    // this message. Clearing the slot makes StateOf return null from then on.
    if (message == WM_NCDESTROY) {
        // The children are gone by now, so the font the dialog made can go with its state.
        delete StateOf(dialog);
        SetWindowLongPtr(dialog, StateIndex, 0);
    }
    return result;
}

bool RegisterDialogClass()
{
    // The static runs the registration once and keeps its outcome, so a failure is also remembered
    // and later dialogs fail at once.
    static const bool registered = [] {
        WNDCLASS windowClass{};
        windowClass.style = CS_GLOBALCLASS;
        windowClass.lpfnWndProc = DialogWindowProc;
        windowClass.cbWndExtra = ExtraBytes;
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.lpszClassName = WC_DIALOG;
        return RegisterClass(&windowClass) != 0;
    }();
    return registered;
}

bool IsButtonClass(const std::u16string& className) { return EqualsNoCase(className, WC_BUTTON); }

// Where a dialog goes: a child relative to its parent; a centred one in the middle of the screen;
// otherwise relative to its owner's client area (or the screen with DS_ABSALIGN).
RECT PlaceDialog(const DialogTemplate& dialogTemplate, const BaseUnits& units, HWND parent)
{
    // MapRect turns dialog units into pixels; everything after it works in pixels.
    RECT rect = MapRect(units, dialogTemplate.x, dialogTemplate.y, dialogTemplate.cx, dialogTemplate.cy);
    if (dialogTemplate.style & WS_CHILD)
        return rect;
    if (dialogTemplate.style & DS_CENTER) {
        int width = rect.right - rect.left;
        int height = rect.bottom - rect.top;
        // A dialog of 300 by 200 on a screen of 1024 by 768 goes to (362, 284). The template's x
        // and y play no part here.
        int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
        return RECT{x, y, x + width, y + height};
    }
    if (parent && !(dialogTemplate.style & DS_ABSALIGN)) {
        POINT origin{0, 0};
        ClientToScreen(parent, &origin);
        OffsetRect(&rect, origin.x, origin.y);
    }
    return rect;
}

} // namespace

// Climbs while the window has WS_CHILD, so a popup stops the walk even though it has an owner.
// Null gives null.
HWND TopLevelOf(HWND hwnd)
{
    while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & static_cast<LONG>(WS_CHILD)))
        hwnd = GetParent(hwnd);
    return hwnd;
}

// Also null for a dialog window whose state is not yet attached or already freed, which is why the
// message handlers check for it.
DialogState* StateOf(HWND hwnd)
{
    if (!hwnd || !IsDialogClass(hwnd))
        return nullptr;
    return reinterpret_cast<DialogState*>(GetWindowLongPtr(hwnd, StateIndex));
}

bool IsDialogWindow(HWND hwnd) { return StateOf(hwnd) != nullptr; }

LRESULT DialogCodeOf(HWND control, const MSG* msg)
{
    return SendMessage(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg));
}

void SetDialogFocus(HWND dialog, HWND control)
{
    // Only controls that report DLGC_HASSETSEL get EM_SETSEL; 0 and -1 select the whole text.
    if (DialogCodeOf(control) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, -1);
    SetFocus(control);
    // Starts from the navigation root, not from this dialog, because the default button may sit in
    // the outer dialog while the focus is in a page.
    RefreshDefaultLook(NavigationRoot(dialog));
}

// Builds in a fixed order: font and units, hidden window, state and procedure, controls,
// WM_INITDIALOG, then showing. Each step needs the one before; a null return means that no dialog
// is left.
HWND CreateFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND parent, DLGPROC proc,
                        LPARAM param, bool modal)
{
    InitCommonControls();
    if (!RegisterDialogClass())
        return nullptr;
    bool child = (dialogTemplate.style & WS_CHILD) != 0;
    if (child && !parent) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    auto state = std::make_unique<DialogState>();
    if ((dialogTemplate.style & DS_SETFONT) && !dialogTemplate.fontName.empty()) {
        // A template without a usable size gets 8 points. The negative height passed to CreateFont
        // asks for character height rather than cell height.
        int points = dialogTemplate.pointSize > 0 ? dialogTemplate.pointSize : 8;
        state->ownedFont.Reset(CreateFont(-controls::PointsToPixels(points, controls::ScreenDpi()), 0, 0, 0, FW_NORMAL,
                                          0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                          DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, dialogTemplate.fontName.c_str()));
    }
    // The state owns only a font made here; the shared dialog font is borrowed and must not be
    // freed with it.
    state->font = state->ownedFont ? state->ownedFont.Get() : controls::DialogFont();
    state->units = MeasureBaseUnits(state->font);

    // A popup is owned by a top-level window, so a parent that is itself a child is replaced by
    // the window around it.
    HWND owner = child ? parent : TopLevelOf(parent);
    RECT rect = PlaceDialog(dialogTemplate, state->units, owner);
    // Visibility is held back so that the dialog does not appear before its controls exist; the
    // end of this function or the modal loop's caller shows it.
    DWORD style = dialogTemplate.style & ~WS_VISIBLE;
    if (!child)
        style |= WS_POPUP;
    DWORD exStyle = dialogTemplate.exStyle;
    // Lets keyboard navigation treat the page's controls as part of the surrounding dialog.
    if (dialogTemplate.style & DS_CONTROL)
        exStyle |= WS_EX_CONTROLPARENT;
    HWND dialog = CreateWindowEx(exStyle, WC_DIALOG, dialogTemplate.caption.c_str(), style, rect.left, rect.top,
                                 rect.right - rect.left, rect.bottom - rect.top, owner, nullptr, instance, nullptr);
    if (!dialog)
        return nullptr;
    // From here the window owns the state and WM_NCDESTROY frees it; had creation failed, the
    // unique_ptr would have done so. The state is attached before the procedure, so the procedure
    // finds it from its first message on.
    DialogState* live = state.release();
    SetWindowLongPtr(dialog, StateIndex, reinterpret_cast<LONG_PTR>(live));
    SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (dialogTemplate.style & DS_SETFONT)
        SendMessage(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(live->font), FALSE);

    for (const DialogItemTemplate& item : dialogTemplate.items) {
        RECT at = MapRect(live->units, item.x, item.y, item.cx, item.cy);
        // The identifier travels in the menu parameter, which for a child window becomes the
        // GWLP_ID value that GetDlgCtrlID reads.
        HWND control = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
                                      item.style | WS_CHILD, at.left, at.top, at.right - at.left, at.bottom - at.top,
                                      dialog, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(item.id)), instance,
                                      nullptr);
        // One failed control gives up the whole dialog, and destroying it also frees the state.
        // Creating a control can run code that destroys the dialog, hence the IsWindow checks.
        if (!control || !IsWindow(dialog)) {
            if (IsWindow(dialog))
                DestroyWindow(dialog);
            return nullptr;
        }
        SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(live->font), FALSE);
        // Only the first default push button in the template counts; later ones do not replace it.
        if (live->defaultId == 0 && IsButtonClass(item.className) &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            live->defaultId = item.id;
    }

    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT focusFirst = SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed the dialog, and its state with it, so `live` is not used
    // after this message.
    if (!IsWindow(dialog))
        return nullptr;
    if (focusFirst && !child) {
        // The focus is given once the dialog is shown and active; giving it now would activate a
        // dialog that is still hidden.
        if (DialogState* after = StateOf(dialog)) {
            // Searched again instead of reusing `first`, since the procedure may have enabled,
            // disabled or hidden controls.
            after->lastFocus = GetNextDlgTabItem(dialog, nullptr, FALSE);
            after->focusPending = after->lastFocus != nullptr;
        }
    }
    DialogState* after = StateOf(dialog);
    // An EndDialog call during WM_INITDIALOG has set `ended`, so the dialog stays hidden.
    if (!modal && after && !after->ended && (dialogTemplate.style & WS_VISIBLE))
        ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

} // namespace dialog

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialogTemplate, HWND parent, DLGPROC proc,
                               LPARAM param)
{
    if (!dialogTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return dialog::CreateFromTemplate(instance, *dialogTemplate, parent, proc, param, false);
}

HWND CreateDialogParam(HINSTANCE instance, const char16_t* templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    HRSRC resource = FindResource(instance, templateName, RT_DIALOG);
    if (!resource)
        return nullptr;
    // A null template pointer is turned away by CreateDialogIndirectParam, so it needs no check
    // here.
    auto* dialogTemplate = static_cast<const DialogTemplate*>(LockResource(LoadResource(instance, resource)));
    return CreateDialogIndirectParam(instance, dialogTemplate, parent, proc, param);
}

} // namespace win
