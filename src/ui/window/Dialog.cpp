/*
 * Carries a modal dialog's messages to a C++ object through the window's user data. DoModal passes
 * the object as the creation parameter, the stub stores it at WM_INITDIALOG, and later messages go
 * straight to the virtual DialogProc until Unbind clears the link. Derived dialogs forward the
 * shell's messages to HandleShellMessage, whose activation record lives in the object because it
 * has to persist between messages.
 */
#include "src/ui/window/Dialog.h"

#include "platform/base/Trace.h"
#include "platform/shell/MenuBar.h"
#include "platform/shell/Sip.h"

namespace quillon {

namespace {

// The size the handheld gives this record, which the shell accepts as well as its own.
constexpr win::DWORD ActivateInfoSize = 12;

} // namespace

Dialog::Dialog(win::HINSTANCE instance, int templateId)
    : hwnd(nullptr), instance(instance), templateId(templateId), activateInfo{}
{
    TRACE(u"Dialog(0x%08X)::Dialog(0x%08X, %d)", this, instance, templateId);
    activateInfo.cbSize = ActivateInfoSize;
}

Dialog::~Dialog()
{
    TRACE(u"Dialog(0x%08X)::~Dialog()", this);
    // The derived part is already gone here, so a message dispatched now would reach a pure
    // virtual DialogProc.
    Unbind();
}

// Clears the user data only while it still points to this object, and may be called again because
// the handle is null afterwards.
void Dialog::Unbind()
{
    // The one guard against messages reaching a dead object: the stub finds nothing in the user
    // data from here on.
    if (hwnd && win::IsWindow(hwnd) &&
        win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA) == reinterpret_cast<win::LONG_PTR>(this))
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
    hwnd = nullptr;
}

win::INT_PTR Dialog::DoModal(win::HWND owner)
{
    TRACE(u"Dialog(0x%08X)::DoModal(0x%08X)", this, owner);
    // The -1 returned for a missing template is also what DialogBoxIndirectParam gives on failure,
    // so callers test one value.
    win::HRSRC resource = win::FindResource(instance, win::MAKEINTRESOURCE(static_cast<win::WORD>(templateId)),
                                            win::RT_DIALOG);
    if (!resource)
        return -1;
    win::HGLOBAL data = win::LoadResource(instance, resource);
    auto* dialogTemplate = static_cast<const win::DialogTemplate*>(win::LockResource(data));
    if (!dialogTemplate)
        return -1;
    return win::DialogBoxIndirectParam(instance, dialogTemplate, owner, DialogProcStub,
                                       reinterpret_cast<win::LPARAM>(this));
}

win::INT_PTR Dialog::DialogProcStub(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no object and are answered with
    // 0.
    if (auto* dialog = reinterpret_cast<Dialog*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA))) {
        if (message != win::WM_NCDESTROY)
            return dialog->DialogProc(message, wParam, lParam);
        // The window's last message: the object lets go of it.
        win::INT_PTR result = dialog->DialogProc(message, wParam, lParam);
        // Unbinding comes after the handler so that it can still use hwnd. The object must
        // therefore not delete itself while handling WM_NCDESTROY.
        dialog->Unbind();
        return result;
    }
    if (message != win::WM_INITDIALOG)
        return 0;
    auto* dialog = reinterpret_cast<Dialog*>(lParam);
    if (!dialog)
        return 0;
    // The handle is set before the first DialogProc call, since HandleShellMessage needs it during
    // WM_INITDIALOG.
    dialog->hwnd = hwnd;
    win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(dialog));
    return dialog->DialogProc(message, wParam, lParam);
}

win::INT_PTR Dialog::HandleShellMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    TRACE(u"Dialog(0x%08X)::HandleShellMessage(0x%04X, 0x%08X, 0x%08X)", this, message, wParam, lParam);
    switch (message) {
    case win::WM_INITDIALOG: {
        win::SHINITDLGINFO init{};
        init.dwMask = win::SHIDIM_FLAGS;
        init.hDlg = hwnd;
        init.dwFlags = win::SHIDIF_DONEBUTTON | win::SHIDIF_SIZEDLGFULLSCREEN | win::SHIDIF_SIPDOWN;
        win::SHInitDialog(&init);
        win::SHMENUBARINFO menuBar{};
        menuBar.cbSize = sizeof menuBar;
        menuBar.hwndParent = hwnd;
        menuBar.dwFlags = win::SHCMBF_EMPTYBAR;
        menuBar.hInstRes = instance;
        win::SHCreateMenuBar(&menuBar);
        // A nonzero answer to WM_INITDIALOG lets the system give the focus to the default control.
        return 1;
    }
    case win::WM_ACTIVATE:
        win::SHHandleWMActivate(hwnd, wParam, lParam, &activateInfo, 0);
        return 1;
    case win::WM_SETTINGCHANGE:
        // Other setting changes are left alone but still reported as handled.
        if (wParam == win::SPI_SETSIPINFO)
            win::SHHandleWMSettingChange(hwnd, wParam, lParam, &activateInfo);
        return 1;
    default:
        return 0;
    }
}

} // namespace quillon
