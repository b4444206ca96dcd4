// Message boxes: a modal dialog made at run time (its buttons from the box's type), laid out in
// pixels for the screen, with its caption as a title bar, its icon and its wrapped text painted
// by the box itself.

#include "platform/user/dialog/MessageBox.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/dialog/DialogInternal.h"
#include "platform/user/dialog/MessageBoxIcons.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace win {

namespace {

// A word wider than the box (a file's path, most often) is broken where the line ends rather than
// cut off at the box's edge.
constexpr UINT TextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;

// The id does double duty: it names the button's control in the dialog and is what MessageBox
// returns when that button is pressed.
struct ButtonKind {
    int id;
    const char16_t* text;
};

// The order counts: Layout places the buttons from left to right in it, and DefaultIndex counts
// along it. An unknown type falls back to a lone OK, so the list is never empty and OnInitDialog
// can index it without a check.
std::vector<ButtonKind> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_ABORTRETRYIGNORE:
        return {{IDABORT, u"&Abort"}, {IDRETRY, u"&Retry"}, {IDIGNORE, u"&Ignore"}};
    case MB_YESNOCANCEL:
        return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO:
        return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL:
        return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
    default:
        return {{IDOK, u"OK"}};
    }
}

// What Escape and the close command answer; 0 when the box has no such way out.
int CancelAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return 0;
    default:
        return IDCANCEL;
    }
}

// The default button's number sits in bits 8 to 11. MB_YESNO with MB_DEFBUTTON2 (0x100) gives 1,
// the No button; with MB_DEFBUTTON3 it gives 2, which a box of two buttons lacks, so the first one
// is taken.
std::size_t DefaultIndex(UINT type, std::size_t buttonCount)
{
    std::size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttonCount ? index : 0;
}

// The box's lengths in pixels at the screen's resolution.
struct Metrics {
    int outerMargin = controls::ScaleToScreen(8);
    int margin = controls::ScaleToScreen(10);
    int icon = controls::ScaleToScreen(32);
    int buttonGap = controls::ScaleToScreen(8);
    int buttonMinWidth = controls::ScaleToScreen(64);
    int buttonPadding = controls::ScaleToScreen(20);
};

// Lives on MessageBox's stack for the whole modal run, while the dialog keeps only a pointer to
// it. Layout fills the rectangles, in client pixels, and Paint reads them. `font` belongs to the
// dialog and is not freed here; `captionFont` is the box's own.
struct Box {
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    OwnedFont captionFont;
    HFONT font = nullptr;
    RECT titleBar{};
    RECT iconRect{};
    RECT textRect{};
    std::vector<ButtonKind> buttons;
};

Box* BoxOf(HWND dialog) { return reinterpret_cast<Box*>(GetWindowLongPtr(dialog, DWLP_USER)); }

SIZE MeasureText(HFONT font, const std::u16string& text, int width, UINT format)
{
    // DT_CALCRECT draws nothing and only resizes the rectangle: wrapped text grows downwards
    // within `width`, a single line takes its own width. The inner block ends the font's selection
    // before the DC is deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    RECT rect{0, 0, width, 0};
    {
        controls::ScopedSelect select(dc, font);
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
    }
    DeleteDC(dc);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Works from top to bottom: title bar, icon beside text, button row. Both fonts must be set before
// it runs, as every height comes from them.
void Layout(HWND dialog, Box& box)
{
    Metrics metrics;
    int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int width = screenWidth - 2 * metrics.outerMargin;
    bool hasIcon = (box.type & MB_ICONMASK) != 0;

    // A fixed sample is measured instead of the caption, so an empty caption still gets a bar of
    // full height.
    SIZE caption = MeasureText(box.captionFont.Get(), u"Ag", width, DT_SINGLELINE);
    int titleHeight = caption.cy + 2 * controls::ScaleToScreen(4);
    box.titleBar = RECT{0, 0, width, titleHeight};

    int textLeft = metrics.margin + (hasIcon ? metrics.icon + metrics.margin : 0);
    // With unscaled lengths on a screen 320 wide, the box is 304 wide; an icon puts the text at 10
    // + 32 + 10 = 52 and leaves it 304 - 52 - 10 = 242.
    int textWidth = width - textLeft - metrics.margin;
    SIZE text = MeasureText(box.font, box.text, textWidth, TextFormat);

    // 14 vertical dialog units, each an eighth of the font's height: a font 16 pixels high gives
    // buttons of 28.
    RECT unitsRect{0, 0, 0, 14};
    MapDialogRect(dialog, &unitsRect);
    int buttonHeight = unitsRect.bottom;
    // All buttons share the width the widest label needs. The labels are measured without
    // DT_NOPREFIX, so the mnemonic's "&" takes no room.
    int buttonWidth = metrics.buttonMinWidth;
    for (const ButtonKind& button : box.buttons)
        buttonWidth = std::max<int>(buttonWidth, MeasureText(box.font, button.text, width, DT_SINGLELINE).cx +
                                                     metrics.buttonPadding);

    // The text may not push the buttons off the screen: it is cut at the screen's height.
    int fixed = titleHeight + 3 * metrics.margin + buttonHeight + 2 * metrics.outerMargin;
    // For a screen 240 high, a title of 24 and buttons of 28, `fixed` is 24 + 30 + 28 + 16 = 98.
    // The body then gets at most 142, and the box comes to 224, leaving the outer margin of 8
    // above and below.
    int bodyHeight = std::min<int>(std::max<int>(text.cy, hasIcon ? metrics.icon : 0), screenHeight - fixed);
    int top = titleHeight + metrics.margin;
    box.iconRect = RECT{metrics.margin, top, metrics.margin + metrics.icon, top + metrics.icon};
    // Text shorter than the icon is centred beside it: a line of 16 next to an icon of 32 starts 8
    // lower.
    int textTop = top + (hasIcon && text.cy < metrics.icon ? (metrics.icon - text.cy) / 2 : 0);
    box.textRect = RECT{textLeft, textTop, textLeft + textWidth, std::min<int>(textTop + text.cy, top + bodyHeight)};

    int height = top + bodyHeight + metrics.margin + buttonHeight + metrics.margin;
    auto count = static_cast<int>(box.buttons.size());
    int rowWidth = count * buttonWidth + (count - 1) * metrics.buttonGap;
    int x = (width - rowWidth) / 2;
    int buttonTop = height - metrics.margin - buttonHeight;
    for (const ButtonKind& button : box.buttons) {
        // No repaint is asked for here or below, because the dialog is still hidden during
        // WM_INITDIALOG.
        MoveWindow(GetDlgItem(dialog, button.id), x, buttonTop, buttonWidth, buttonHeight, FALSE);
        x += buttonWidth + metrics.buttonGap;
    }
    MoveWindow(dialog, (screenWidth - width) / 2, (screenHeight - height) / 2, width, height, FALSE);
}

INT_PTR OnInitDialog(HWND dialog, Box* box)
{
    // From here on BoxOf finds the box; messages that came earlier were left to the dialog
    // manager.
    SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(box));
    box->font = reinterpret_cast<HFONT>(SendMessage(dialog, WM_GETFONT, 0, 0));
    // The caption font is the dialog's own font made bold, and must exist before Layout measures
    // with it.
    LOGFONT font{};
    GetObject(box->font, sizeof font, &font);
    font.lfWeight = FW_BOLD;
    box->captionFont.Reset(CreateFontIndirect(&font));
    Layout(dialog, *box);
    HWND chosen = GetDlgItem(dialog, box->buttons[DefaultIndex(box->type, box->buttons.size())].id);
    SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(GetDlgCtrlID(chosen)), 0);
    // The focus is only noted here, to be given once the dialog is shown and activated. Returning
    // FALSE below keeps the dialog manager from choosing the first WS_TABSTOP button instead,
    // which would defeat MB_DEFBUTTON2.
    if (dialog::DialogState* state = dialog::StateOf(dialog)) {
        state->lastFocus = chosen;
        state->focusPending = true;
    }
    return FALSE;
}

void Paint(HWND dialog, const Box& box)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(dialog, &client);
    FillRect(dc, &box.titleBar, GetSysColorBrush(COLOR_ACTIVECAPTION));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    {
        controls::ScopedSelect select(dc, box.captionFont.Get());
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        RECT title = box.titleBar;
        title.left += Metrics{}.margin;
        title.right -= Metrics{}.margin;
        DrawText(dc, box.caption.c_str(), static_cast<int>(box.caption.size()), &title,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dialog::DrawMessageBoxIcon(dc, box.iconRect, box.type);
    {
        controls::ScopedSelect select(dc, box.font);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT text = box.textRect;
        // The format and width must match those Layout measured with, or the lines would break
        // elsewhere and no longer fit the rectangle.
        DrawText(dc, box.text.c_str(), static_cast<int>(box.text.size()), &text, TextFormat);
    }
    SetBkMode(dc, oldMode);
    // A frame sets the box off from the window under it.
    FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
    EndPaint(dialog, &paint);
}

INT_PTR OnCommand(HWND dialog, const Box& box, int id)
{
    // Escape arrives as IDCANCEL even when no button has that id. A Yes/No box then answers IDNO,
    // while Abort/Retry/Ignore gets 0 from CancelAnswer and stays open. A box with a Cancel button
    // skips this and ends below like any other press.
    if (id == IDCANCEL && std::none_of(box.buttons.begin(), box.buttons.end(),
                                       [](const ButtonKind& button) { return button.id == IDCANCEL; })) {
        if (int answer = CancelAnswer(box.type))
            EndDialog(dialog, answer);
        return TRUE;
    }
    if (std::any_of(box.buttons.begin(), box.buttons.end(), [&](const ButtonKind& button) { return button.id == id; }))
        EndDialog(dialog, id);
    return TRUE;
}

INT_PTR MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        return OnInitDialog(dialog, reinterpret_cast<Box*>(lParam));
    Box* box = BoxOf(dialog);
    if (!box)
        return FALSE;
    switch (message) {
    case WM_PAINT:
        Paint(dialog, *box);
        return TRUE;
    case WM_COMMAND:
        return OnCommand(dialog, *box, LOWORD(wParam));
    default:
        return FALSE;
    }
}

DialogTemplate MakeTemplate(const Box& box)
{
    DialogTemplate made;
    made.style = WS_POPUP | DS_MODALFRAME | DS_CENTER;
    made.exStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
    made.caption = box.caption;
    std::size_t defaultIndex = DefaultIndex(box.type, box.buttons.size());
    for (std::size_t i = 0; i < box.buttons.size(); ++i) {
        DialogItemTemplate item;
        item.className = WC_BUTTON;
        item.text = box.buttons[i].text;
        item.id = box.buttons[i].id;
        // Only the first button starts a group, so the arrow keys move through the whole row.
        item.style = WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) |
                     (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // Placed in pixels once the dialog's font is known.
        item.cx = 40;
        item.cy = 14;
        made.items.push_back(std::move(item));
    }
    // A placeholder like the button sizes; Layout sets the real size in pixels.
    made.cx = 150;
    made.cy = 60;
    return made;
}

std::atomic<int> beeps{0};

} // namespace

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type)
{
    // Can be a local because the modal call returns only after the dialog is gone.
    Box box;
    box.text = text ? text : u"";
    box.caption = caption ? caption : u"Error";
    box.type = type;
    box.buttons = ButtonsOf(type);
    DialogTemplate made = MakeTemplate(box);
    MessageBeep(type & MB_ICONMASK);
    INT_PTR result = DialogBoxIndirectParam(GetModuleHandle(nullptr), &made, owner, MessageBoxProc,
                                            reinterpret_cast<LPARAM>(&box));
    // A dialog that could not be made gives -1, reported to the caller as 0.
    return result < 0 ? 0 : static_cast<int>(result);
}

std::u16string GetMessageBoxText(HWND box)
{
    // The procedure is compared first because another dialog may keep something other than a Box
    // in DWLP_USER.
    if (!IsWindow(box) || GetWindowLongPtr(box, DWLP_DLGPROC) != reinterpret_cast<LONG_PTR>(&MessageBoxProc))
        return {};
    const Box* shown = BoxOf(box);
    return shown ? shown->text : std::u16string();
}

// Every call is counted, whatever the type; the terminal bell sounds only when the environment
// variable is set.
BOOL MessageBeep(UINT /*type*/)
{
    beeps.fetch_add(1);
    if (std::getenv("QUILLON_BEEP")) {
        std::fputc('\a', stderr);
        std::fflush(stderr);
    }
    return TRUE;
}

int MessageBeepCountForTesting() { return beeps.load(); }

} // namespace win
