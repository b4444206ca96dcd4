/*
 * Runs two modal colour dialogs and hands the result back through a reference parameter, which
 * stays untouched unless the person settles on a colour. Each dialog object lives on the stack of
 * its Choose function and keeps the outcome in a member that the function reads once DoModal has
 * returned. The palette picker ends at the first tap, on cancel or when it loses activation. The
 * red/green/blue dialog keeps its working colour in the three edit boxes: palette and old-colour
 * buttons write to them, the preview and OK read them.
 */
#include "src/ui/ColorChoosers.h"

#include "src/resources/ResourceIds.h"
#include "src/ui/window/Dialog.h"
#include "src/ui/text/TextAttributes.h"

#include "platform/base/Trace.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/shell/Sip.h"
#include "platform/user/Paint.h"
#include "platform/user/Window.h"
#include "platform/user/controls/Button.h"
#include "platform/user/controls/Edit.h"
#include "platform/user/controls/UpDown.h"

#include <algorithm>
#include <string>

namespace quillon {

namespace {

using win::HWND;
using win::INT_PTR;

// Both the length of the run of control ids that starts at IDC_COLOR_PALETTE and the bound on
// indexes into IrcPalette, which needs at least this many entries.
constexpr int PaletteSize = 16;
constexpr int MaxComponent = 255;

// The colour an owner-drawn colour button shows, or nothing for other controls.
void FillItem(const win::DRAWITEMSTRUCT& item, win::COLORREF color)
{
    win::OwnedBrush brush(win::CreateSolidBrush(color));
    win::FillRect(item.hDC, &item.rcItem, brush.Get());
}

// The ids must be consecutive in the resources, since callers subtract the base to get the colour
// number. Base + 15 gives colour 15; base + 16 is no longer a palette button. Test this before
// indexing IrcPalette.
bool IsPaletteButton(int id) { return id >= IDC_COLOR_PALETTE && id < IDC_COLOR_PALETTE + PaletteSize; }

// The tap, cancel and deactivation all finish through End, so `chosen` and the modal result agree.
class IrcColorDialog : public Dialog {
public:
    // A null title becomes an empty one, because a string cannot be built from a null pointer.
    IrcColorDialog(win::POINT bottomLeft, const char16_t* title)
        : Dialog(nullptr, IDD_CHOOSE_IRC_COLOR), bottomLeft(bottomLeft), title(title ? title : u"")
    {
        TRACE(u"IrcColorDialog(0x%08X)::IrcColorDialog(%d, %d, \"%s\")", this, bottomLeft.x, bottomLeft.y, this->title);
    }

    INT_PTR DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override
    {
        switch (message) {
        case win::WM_INITDIALOG:
            OnInitDialog();
            return win::TRUE;
        case win::WM_COMMAND:
            return OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam))) ? win::TRUE : win::FALSE;
        case win::WM_DRAWITEM:
            return OnDrawItem(*reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam)) ? win::TRUE : win::FALSE;
        case win::WM_PAINT:
            OnPaint();
            return win::TRUE;
        case win::WM_ACTIVATE:
            if (win::LOWORD(static_cast<win::DWORD>(wParam)) == win::WA_INACTIVE)
                End(-1);
            // FALSE leaves the default activation handling to the dialog manager.
            return win::FALSE;
        default:
            return win::FALSE;
        }
    }

    // A palette index from 0 to 15, or -1 while nothing is chosen and after a cancel.
    int chosen = -1;

private:
    void OnInitDialog()
    {
        win::SetWindowText(hwnd, title.c_str());
        win::SetDlgItemText(hwnd, IDC_COLOR_TITLE, title.c_str());
        win::SipShowIM(win::SIPF_OFF);
        win::RECT size{};
        win::GetWindowRect(hwnd, &size);
        int width = size.right - size.left;
        int height = size.bottom - size.top;
        int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
        int screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
        // The inner max keeps the upper bound from falling below 0 when the dialog is wider than
        // the screen; std::clamp needs ordered bounds. On a 240-pixel screen, a dialog 180 wide
        // asked for at x 100 opens at 60.
        int left = std::clamp(bottomLeft.x, 0, std::max(0, screenWidth - width));
        // With a height of 80 and a point at y 50, bottom - height is -30, so the dialog opens at
        // 0 and reaches below the point.
        int bottom = std::clamp(bottomLeft.y, 0, screenHeight);
        // Above a point near the top it would leave the screen; it then hangs down from the top.
        int top = std::max(0, bottom - height);
        win::SetWindowPos(hwnd, nullptr, left, top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }

    // A small window over other windows of the same colour: it gets a frame of its own.
    void OnPaint()
    {
        win::PAINTSTRUCT paint{};
        win::HDC dc = win::BeginPaint(hwnd, &paint);
        win::RECT client{};
        win::GetClientRect(hwnd, &client);
        // The background goes first, or it would cover the frame. The system colour brush belongs
        // to the system, so it is not put in an OwnedBrush.
        win::FillRect(dc, &client, win::GetSysColorBrush(win::COLOR_BTNFACE));
        win::OwnedBrush ink(win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME)));
        // One pixel per 96 dpi, rounded to the nearest: 96 gives 1, 192 gives 2. FrameRect draws a
        // border one unit wide, so the loop nests that many frames, each a pixel further in.
        int thickness = std::max(1, (win::GetDeviceCaps(dc, win::LOGPIXELSX) + 48) / 96);
        for (int i = 0; i < thickness; ++i) {
            win::RECT edge{client.left + i, client.top + i, client.right - i, client.bottom - i};
            win::FrameRect(dc, &edge, ink.Get());
        }
        win::EndPaint(hwnd, &paint);
    }

    bool OnCommand(int id)
    {
        if (IsPaletteButton(id)) {
            End(id - IDC_COLOR_PALETTE);
            return true;
        }
        if (id == win::IDCANCEL) {
            End(-1);
            return true;
        }
        return false;
    }

    bool OnDrawItem(const win::DRAWITEMSTRUCT& item)
    {
        if (!IsPaletteButton(static_cast<int>(item.CtlID)))
            return false;
        FillItem(item, IrcPalette[item.CtlID - IDC_COLOR_PALETTE]);
        return true;
    }

    // Ending hides the dialog, which deactivates it: only the first ending counts.
    void End(int index)
    {
        if (ended)
            return;
        // Set before EndDialog, because the deactivation can re-enter End from inside that call
        // with -1 and would replace the tapped colour.
        ended = true;
        chosen = index;
        win::EndDialog(hwnd, index >= 0 ? win::TRUE : win::FALSE);
    }

    win::POINT bottomLeft;
    std::u16string title;
    bool ended = false;
};

// `oldColor` stays fixed for the old-colour button, while `color` changes on OK alone. Until then
// edits exist just in the boxes.
class RgbColorDialog : public Dialog {
public:
    explicit RgbColorDialog(win::COLORREF color) : Dialog(nullptr, IDD_CHOOSE_RGB_COLOR), oldColor(color), color(color)
    {
        TRACE(u"RgbColorDialog(0x%08X)::RgbColorDialog(0x%06X)", this, color);
    }

    INT_PTR DialogProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override
    {
        switch (message) {
        case win::WM_INITDIALOG:
            HandleShellMessage(message, wParam, lParam);
            OnInitDialog();
            return win::TRUE;
        case win::WM_ACTIVATE:
        case win::WM_SETTINGCHANGE:
            HandleShellMessage(message, wParam, lParam);
            return win::FALSE;
        case win::WM_COMMAND:
            return OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam)), win::HIWORD(static_cast<win::DWORD>(wParam)))
                       ? win::TRUE
                       : win::FALSE;
        case win::WM_DRAWITEM:
            return OnDrawItem(*reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam)) ? win::TRUE : win::FALSE;
        default:
            return win::FALSE;
        }
    }

    win::COLORREF Color() const { return color; }

private:
    void OnInitDialog()
    {
        // The spin controls' ids must follow each other in the order red, green, blue. Their range
        // does not limit what is typed; Component does that.
        for (int i = 0; i < 3; ++i)
            win::SendDlgItemMessage(hwnd, IDC_COLOR_RED_SPIN + i, win::UDM_SETRANGE32, 0, MaxComponent);
        Load(oldColor);
    }

    // Into the three boxes; their changes repaint the new colour.
    void Load(win::COLORREF value)
    {
        // Setting a box sends EN_CHANGE, so OnCommand runs during this call and marks the preview
        // for repainting. Callers need not do so themselves.
        win::SetDlgItemInt(hwnd, IDC_COLOR_RED, win::GetRValue(value), win::FALSE);
        win::SetDlgItemInt(hwnd, IDC_COLOR_GREEN, win::GetGValue(value), win::FALSE);
        win::SetDlgItemInt(hwnd, IDC_COLOR_BLUE, win::GetBValue(value), win::FALSE);
    }

    // A typed value above the range counts as its top rather than wrapping around.
    int Component(int id) const
    {
        win::BOOL translated = win::FALSE;
        win::UINT value = win::GetDlgItemInt(hwnd, id, &translated, win::FALSE);
        // Translation fails for an empty box as well as for a number too big for an integer. So
        // "300" is cut to 255 below, "99999999999" gives 255 here, and an empty box gives 0.
        if (!translated)
            return AllDigits(BoxText(id)) ? MaxComponent : 0; // digits too many to be a number
        return static_cast<int>(std::min<win::UINT>(value, MaxComponent));
    }

    std::u16string BoxText(int id) const
    {
        char16_t text[32] = {};
        win::GetDlgItemText(hwnd, id, text, 32);
        return text;
    }

    static bool AllDigits(std::u16string_view text)
    {
        // std::all_of is true for an empty range, so without the first test an empty box would
        // count as 255.
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    }

    win::COLORREF BoxesColor() const
    {
        // The casts to BYTE lose nothing, as Component stays within 0 to 255.
        return win::RGB(static_cast<win::BYTE>(Component(IDC_COLOR_RED)), static_cast<win::BYTE>(Component(IDC_COLOR_GREEN)),
                        static_cast<win::BYTE>(Component(IDC_COLOR_BLUE)));
    }

    bool OnCommand(int id, win::WORD code)
    {
        if (IsPaletteButton(id)) {
            Load(IrcPalette[static_cast<std::size_t>(id - IDC_COLOR_PALETTE)]);
            return true;
        }
        switch (id) {
        case IDC_COLOR_OLD:
            Load(oldColor);
            return true;
        case IDC_COLOR_RED:
        case IDC_COLOR_GREEN:
        case IDC_COLOR_BLUE:
            if (code == win::EN_CHANGE)
                win::InvalidateRect(win::GetDlgItem(hwnd, IDC_COLOR_NEW), nullptr, win::FALSE);
            return true;
        case win::IDOK:
            // Read while the boxes still exist; once DoModal has returned they are gone.
            color = BoxesColor();
            win::EndDialog(hwnd, win::TRUE);
            return true;
        case win::IDCANCEL:
            // Escape: the dialog has no Cancel button, but the key still leaves it unchanged.
            win::EndDialog(hwnd, win::FALSE);
            return true;
        default:
            return false;
        }
    }

    // The preview is worked out from the boxes at each drawing, so no copy of the new colour has
    // to be kept in step.
    bool OnDrawItem(const win::DRAWITEMSTRUCT& item)
    {
        int id = static_cast<int>(item.CtlID);
        if (IsPaletteButton(id))
            FillItem(item, IrcPalette[static_cast<std::size_t>(id - IDC_COLOR_PALETTE)]);
        else if (id == IDC_COLOR_NEW)
            FillItem(item, BoxesColor());
        else if (id == IDC_COLOR_OLD)
            FillItem(item, oldColor);
        else
            return false;
        return true;
    }

    win::COLORREF oldColor;
    win::COLORREF color;
};

} // namespace

bool ChooseIrcColor(HWND owner, int& index, win::POINT bottomLeft, const char16_t* title)
{
    TRACE(u"ChooseIrcColor(0x%08X, %d, %d, \"%s\")", owner, bottomLeft.x, bottomLeft.y, title ? title : u"");
    IrcColorDialog dialog(bottomLeft, title);
    // A dialog that could not be shown also ends here, with `index` unchanged.
    if (dialog.DoModal(owner) != win::TRUE || dialog.chosen < 0)
        return false;
    index = dialog.chosen;
    return true;
}

bool ChooseRgbColor(HWND owner, win::COLORREF& color)
{
    TRACE(u"ChooseRgbColor(0x%08X, 0x%06X)", owner, color);
    RgbColorDialog dialog(color);
    if (dialog.DoModal(owner) != win::TRUE)
        return false;
    color = dialog.Color();
    return true;
}

} // namespace quillon
