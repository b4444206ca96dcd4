// The menu bar: a strip of buttons along the bottom of the screen under its window.

#include "platform/shell/MenuBar.h"

#include "platform/shell/Gesture.h"
#include "platform/shell/ShellState.h"
#include "platform/shell/Sip.h"

#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/PressTracker.h"
#include "platform/user/Window.h"
#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuLayout.h"
#include "platform/user/menu/MenuResource.h"
#include "platform/user/menu/MenuWindow.h"

#include <algorithm>
#include <map>
#include <memory>

namespace win {

using namespace shell;

namespace {

// Runs each menu bar as a popup window of its own, with its data kept in a table keyed by window
// handle. MenuBarProcedure sends toolbar messages to ToolbarMessage, which edits the button
// records and has them laid out and repainted, and sends stylus presses to OnPress, which opens a
// menu or starts tracking a plain button. Results reach the owner window as WM_NOTIFY or
// WM_COMMAND. The owner may destroy the bar while it handles a notice, so code that goes on
// afterwards must look the data up again with DataOf.
constexpr const char16_t* MenuBarClassName = u"menu_worker";
// Compared with the low 24 bits of a pixel; matching pixels of the image strip are left undrawn.
constexpr gdi::Pixel TransparentPixel = 0xFF00FF;

// Widths at 96 dots per inch.
constexpr int TextPadding = 5;
constexpr int ImageButtonWidth = 24;
constexpr int ImageSize = 16;
constexpr int SipButtonWidth = 24;
constexpr int DefaultGapWidth = 6;

// The image field has two meanings: for an ordinary button it is a cell of the image strip, with a
// negative value for none, and for a gap it is the width in pixels. subMenu is a position in the
// bar's menu, not a command.
struct Button {
    int command = 0;
    int image = I_IMAGENONE;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
    std::u16string text;
    int subMenu = NOMENU;
    UINT_PTR data = 0;
    RECT rect{};

    bool IsGap() const { return (style & TBSTYLE_SEP) != 0; }
    bool IsHidden() const { return (state & TBSTATE_HIDDEN) != 0; }
    bool IsEnabled() const { return (state & TBSTATE_ENABLED) != 0; }
};

// Owned by the table from creation until WM_NCDESTROY. imageCount stays 0 unless an image strip
// was found, and Layout and Paint then treat the buttons as text buttons.
struct MenuBarData {
    HWND owner = nullptr;
    DWORD flags = 0;
    HMENU menu = nullptr; // owned: the menus the buttons drop down
    std::vector<Button> buttons;
    gdi::Surface images;
    int imageCount = 0;
    COLORREF background = 0;
    // Needed beside the colour because 0 is itself a valid colour, black.
    bool ownBackground = false;
    int pressing = -1; // the button shown held down (by the stylus, or while its menu is open)
    PressTracker press; // the stylus on a plain button, until it lifts
    // Empty while the keyboard button is not shown; SyncMenuBars reads that emptiness to tell what
    // the last layout did.
    RECT sipButton{};
};

// The shell's own table rather than the window's user data, which the program may use.
std::map<HWND, std::unique_ptr<MenuBarData>>& Bars()
{
    static std::map<HWND, std::unique_ptr<MenuBarData>> bars;
    return bars;
}

// Null while CreateWindowEx is still running, as the data is filed only afterwards, and null again
// once WM_NCDESTROY has removed it.
MenuBarData* DataOf(HWND hwnd)
{
    auto found = Bars().find(hwnd);
    return found == Bars().end() ? nullptr : found->second.get();
}

// Gaps are skipped, so a gap sharing a command number is not found by it. With duplicate commands
// the first button wins, and -1 means none.
int IndexOfCommand(const MenuBarData& bar, int command)
{
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        if (!bar.buttons[i].IsGap() && bar.buttons[i].command == command)
            return static_cast<int>(i);
    }
    return -1;
}

bool ShowsSipButton(const MenuBarData& bar)
{
    return !(bar.flags & SHCMBF_HIDESIPBUTTON) && !TheState().sipButtonHidden;
}

// Places the buttons from left to right. At 96 dots per inch an image button, a default gap and
// another image button take 0 to 24, 24 to 30 and 30 to 54. Hidden buttons get zero width but keep
// their place in the vector, so indexes do not shift. The keyboard button is fixed to the right
// edge independently of the others.
void Layout(HWND hwnd, MenuBarData& bar)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    int x = client.left;
    for (Button& button : bar.buttons) {
        int width = 0;
        if (button.IsHidden())
            width = 0;
        else if (button.IsGap())
            width = button.image > 0 ? button.image : menu::Scale(DefaultGapWidth);
        else if (button.image >= 0 && bar.imageCount > 0)
            width = menu::Scale(ImageButtonWidth);
        else
            width = menu::MenuTextWidth(button.text) + 2 * menu::Scale(TextPadding);
        button.rect = RECT{x, client.top, x + width, client.bottom};
        x += width;
    }
    bar.sipButton = ShowsSipButton(bar) ? RECT{client.right - menu::Scale(SipButtonWidth), client.top, client.right, client.bottom}
                                        : RECT{};
}

// To be called after a change that can affect a button's width or look. No background erase is
// asked for, since Paint fills the whole client area.
void Changed(HWND hwnd, MenuBarData& bar)
{
    Layout(hwnd, bar);
    InvalidateRect(hwnd, nullptr, FALSE);
}

// One cell of the image strip, scaled to the button; disabled images are drawn in the gray text
// colour.
void DrawImage(HDC dc, const MenuBarData& bar, int image, const RECT& box, bool enabled)
{
    // This also returns for an imageCount of 0, whatever the image number, which keeps the
    // division below valid.
    if (image < 0 || image >= bar.imageCount || bar.images.Width() == 0)
        return;
    // The strip holds equal cells side by side: 64 pixels with 4 images gives cells of 16, and
    // image 2 starts at column 32.
    int cell = bar.images.Width() / bar.imageCount;
    int size = menu::Scale(ImageSize);
    int left = (box.left + box.right - size) / 2;
    int top = (box.top + box.bottom - size) / 2;
    COLORREF gray = GetSysColor(COLOR_GRAYTEXT);
    for (int y = 0; y < size; ++y) {
        // Nearest-pixel scaling: with a strip 16 high drawn at 32, rows 0 and 1 both read source
        // row 0, and row 31 reads source row 15.
        int sourceY = y * bar.images.Height() / size;
        for (int x = 0; x < size; ++x) {
            gdi::Pixel pixel = bar.images.At(image * cell + x * cell / size, sourceY);
            // The mask drops the top byte, so it plays no part in the comparison.
            if ((pixel & 0xFFFFFF) == TransparentPixel)
                continue;
            SetPixel(dc, left + x, top + y, enabled ? gdi::ColorRefFromPixel(pixel) : gray);
        }
    }
}

// A keyboard: a frame with two rows of keys and a space bar.
void DrawSipButton(HDC dc, const RECT& box, bool on)
{
    if (on)
        FillRect(dc, &box, GetSysColorBrush(COLOR_HIGHLIGHT));
    HBRUSH ink = GetSysColorBrush(on ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
    int width = menu::Scale(16);
    int height = menu::Scale(10);
    int left = (box.left + box.right - width) / 2;
    int top = (box.top + box.bottom - height) / 2;
    RECT frame{left, top, left + width, top + height};
    FrameRect(dc, &frame, ink);
    // At least one pixel, so the keys do not vanish at a small scale.
    int key = std::max(1, menu::Scale(2));
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Multiplying before dividing keeps rounding from adding up over the columns. With a
            // width of 16 and keys of 2, the columns start 2, 5, 8 and 11 pixels from the left
            // edge of the frame.
            int x = left + key + column * (width - 2 * key) / 4;
            int y = top + key + row * 2 * key;
            RECT dot{x, y, x + key, y + key};
            FillRect(dc, &dot, ink);
        }
    }
    RECT space{left + width / 4, top + height - 2 * key, left + 3 * width / 4, top + height - key};
    FillRect(dc, &space, ink);
}

void Paint(HWND hwnd, HDC dc, const MenuBarData& bar)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    // Only the brush created here is deleted below; a system colour brush belongs to the system.
    HBRUSH background = bar.ownBackground ? CreateSolidBrush(bar.background) : GetSysColorBrush(COLOR_BTNFACE);
    FillRect(dc, &client, background);
    if (bar.ownBackground)
        DeleteObject(background);
    RECT line{client.left, client.top, client.right, client.top + std::max(1, menu::Scale(1))};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    HGDIOBJ oldFont = SelectObject(dc, menu::MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        const Button& button = bar.buttons[i];
        if (button.IsGap() || button.IsHidden())
            continue;
        // Three things draw a button as pressed: the stylus or an open menu, the pressed flag set
        // by the program, and a checked state.
        bool pressed = bar.pressing == static_cast<int>(i) || (button.state & (TBSTATE_PRESSED | TBSTATE_CHECKED));
        RECT r = button.rect;
        if (pressed)
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        // The same test as in Layout, so what is drawn fits the width reserved for it. A button
        // drawn with an image does not show its text.
        if (button.image >= 0 && bar.imageCount > 0) {
            DrawImage(dc, bar, button.image, r, button.IsEnabled());
            continue;
        }
        // The disabled colour takes precedence, even over a highlighted background.
        SetTextColor(dc, GetSysColor(!button.IsEnabled() ? COLOR_GRAYTEXT : pressed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
        DrawText(dc, button.text.c_str(), static_cast<int>(button.text.size()), &r,
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    if (!gdi::IsEmpty(bar.sipButton))
        DrawSipButton(dc, bar.sipButton, TheState().sipOn);
    // The menu font must not stay selected when the device context goes back to the caller.
    SelectObject(dc, oldFont);
}

// Copies the button's values into the notice, so the notice stays usable if the owner changes the
// buttons while handling it. The text and the program's data value are not filled in.
NMTOOLBAR Notice(HWND hwnd, UINT code, const Button& button)
{
    NMTOOLBAR notice{};
    notice.hdr.hwndFrom = hwnd;
    notice.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(hwnd, GWLP_ID));
    notice.hdr.code = code;
    notice.iItem = button.command;
    notice.tbButton.iBitmap = button.image;
    notice.tbButton.idCommand = button.command;
    notice.tbButton.fsState = button.state;
    notice.tbButton.fsStyle = button.style;
    notice.rcButton = button.rect;
    return notice;
}

// The returned menu is still part of the bar's menu and is destroyed with it, so callers must not
// destroy it.
HMENU DropDownOf(const MenuBarData& bar, const Button& button)
{
    if (button.subMenu == NOMENU || !bar.menu)
        return nullptr;
    return GetSubMenu(bar.menu, button.subMenu);
}

// Paints at once instead of waiting for WM_PAINT, so the pressed look is on screen before DropDown
// opens its menu or PressButton begins watching for a hold.
void SetPressing(HWND hwnd, MenuBarData& bar, int index)
{
    bar.pressing = index;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

// The menu opens above its button, as the bar lies at the bottom of the screen.
void DropDown(HWND hwnd, int index)
{
    MenuBarData* bar = DataOf(hwnd);
    // A copy, because the owner may insert or delete buttons while it answers the notice, which
    // would leave a reference dangling. The menu and position used below are those from before the
    // notice. The index must be valid; OnPress has checked it.
    Button button = bar->buttons[static_cast<std::size_t>(index)];
    SetPressing(hwnd, *bar, index);
    NMTOOLBAR notice = Notice(hwnd, TBN_DROPDOWN, button);
    LRESULT answer = SendMessage(bar->owner, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
    // The owner may have destroyed the bar while it answered.
    bar = DataOf(hwnd);
    if (!bar)
        return;
    HMENU dropDown = DropDownOf(*bar, button);
    // The owner can answer TBDDRET_NODEFAULT to suppress the menu, for example after showing
    // something of its own. A button that only has the drop-down style and no menu ends with the
    // notice.
    if (answer != TBDDRET_NODEFAULT && dropDown) {
        POINT corner{button.rect.left, button.rect.top};
        ClientToScreen(hwnd, &corner);
        // The owner window is given as the menu's window, so the chosen command is sent to it and
        // not to the bar.
        TrackPopupMenuEx(dropDown, TPM_LEFTALIGN | TPM_BOTTOMALIGN, corner.x, corner.y, bar->owner, nullptr);
    }
    // The menu runs its own message loop, during which the bar may have been destroyed, so the
    // data is looked up once more.
    if ((bar = DataOf(hwnd)))
        SetPressing(hwnd, *bar, -1);
}

// A press on a plain button: a tap-and-hold asks the owner for help on it (TBN_CUSTHELP), anything
// else waits for the lift (OnRelease).
void PressButton(HWND hwnd, int index, POINT point)
{
    MenuBarData* bar = DataOf(hwnd);
    SetPressing(hwnd, *bar, index);
    // Tracking starts before the hold is timed. If the stylus lifts early, SHRecognizeGesture
    // posts the lift back to the bar, and OnRelease then needs both the tracker and the pressing
    // index.
    bar->press.Begin(hwnd, bar->buttons[static_cast<std::size_t>(index)].rect);
    // SHRG_NOTIFYPARENT is left out, so the gesture code sends no notice of its own; the bar sends
    // TBN_CUSTHELP below.
    SHRGINFO gesture{sizeof(SHRGINFO), hwnd, point, SHRG_RETURNCMD};
    if (SHRecognizeGesture(&gesture) != GN_CONTEXTMENU)
        return;
    // Messages were served during the hold, so both the bar and the button count are checked
    // again.
    if (!(bar = DataOf(hwnd)) || index >= static_cast<int>(bar->buttons.size()))
        return;
    // Clearing this makes OnRelease ignore the lift that follows, so a press that asked for help
    // does not also send the command.
    bar->pressing = -1;
    bar->press.Cancel();
    Button& button = bar->buttons[static_cast<std::size_t>(index)];
    int command = button.command;
    BYTE before = button.state;
    // Set before the notice is built, so the owner receives the pressed state and the button is
    // drawn pressed while help is shown.
    button.state |= TBSTATE_PRESSED;
    InvalidateRect(hwnd, nullptr, FALSE);
    NMTOOLBAR notice = Notice(hwnd, TBN_CUSTHELP, button);
    SendMessage(bar->owner, WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
    // A button the owner left pressed goes back to how it was.
    if ((bar = DataOf(hwnd))) {
        // Found again by command and not by index, since the owner may have moved or removed
        // buttons meanwhile. If the owner cleared the pressed flag itself, or the flag was set
        // before the press, the state is left alone.
        int at = IndexOfCommand(*bar, command);
        if (at >= 0 && (bar->buttons[static_cast<std::size_t>(at)].state & TBSTATE_PRESSED) && !(before & TBSTATE_PRESSED))
            bar->buttons[static_cast<std::size_t>(at)].state = before;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

void OnPress(HWND hwnd, POINT point)
{
    MenuBarData* bar = DataOf(hwnd);
    if (!bar)
        return;
    // Tested first, so the keyboard button wins where an ordinary button reaches underneath it.
    if (PtInRect(&bar->sipButton, point)) {
        SipShowIM(TheState().sipOn ? SIPF_OFF : SIPF_ON);
        return;
    }
    for (std::size_t i = 0; i < bar->buttons.size(); ++i) {
        const Button& button = bar->buttons[i];
        if (button.IsGap() || button.IsHidden() || !PtInRect(&button.rect, point))
            continue;
        // A disabled button swallows the tap without a notice or a command.
        if (!button.IsEnabled())
            return;
        // A button with the drop-down style goes this way even without a menu, so that its owner
        // still gets TBN_DROPDOWN.
        if (DropDownOf(*bar, button) || (button.style & TBSTYLE_DROPDOWN))
            DropDown(hwnd, static_cast<int>(i));
        else
            PressButton(hwnd, static_cast<int>(i), point);
        return;
    }
}

void OnRelease(HWND hwnd, POINT point)
{
    MenuBarData* bar = DataOf(hwnd);
    // A negative index means there is no press to finish: it was turned into a help request, lost
    // the capture, or began outside a plain button.
    if (!bar || bar->pressing < 0)
        return;
    // Saved first, because SetPressing overwrites it.
    int index = bar->pressing;
    SetPressing(hwnd, *bar, -1);
    bool inside = bar->press.End(point);
    if (index >= static_cast<int>(bar->buttons.size()))
        return;
    Button& button = bar->buttons[static_cast<std::size_t>(index)];
    // The button may have been disabled while it was held, so this is checked again at the lift.
    if (!inside || !button.IsEnabled())
        return;
    // Toggled before the command is sent, so an owner that asks for the state while handling it
    // sees the new one.
    if (button.style & TBSTYLE_CHECK)
        button.state ^= TBSTATE_CHECKED;
    // Only the low 16 bits of the command fit in the message; the bar's handle in lParam tells the
    // owner where it came from.
    SendMessage(bar->owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button.command), 0), reinterpret_cast<LPARAM>(hwnd));
}

Button FromTbButton(const TBBUTTON& source)
{
    Button button;
    button.command = source.idCommand;
    button.image = source.iBitmap;
    button.state = source.fsState;
    button.style = source.fsStyle;
    button.data = source.dwData;
    // iString may hold a small number instead of a pointer, and such a number must not be read as
    // text; the text then stays empty. A real string is copied. The submenu stays NOMENU, so
    // buttons added this way have no menu of their own.
    if (source.iString && !IS_INTRESOURCE(reinterpret_cast<const char16_t*>(source.iString)))
        button.text = reinterpret_cast<const char16_t*>(source.iString);
    return button;
}

void ToTbButton(const Button& button, TBBUTTON& target)
{
    target = TBBUTTON{};
    target.iBitmap = button.image;
    target.idCommand = button.command;
    target.fsState = button.state;
    target.fsStyle = button.style;
    target.dwData = button.data;
    // Points into the button's own text, so the caller may read it only until that button is
    // changed or removed.
    target.iString = reinterpret_cast<std::intptr_t>(button.text.c_str());
}

// Reads or writes just the fields named in dwMask. A read returns the button's index, which can be
// 0, so failure is -1.
LRESULT ButtonInfo(MenuBarData& bar, WPARAM wParam, TBBUTTONINFO* info, bool set, HWND hwnd)
{
    if (!info || info->cbSize < sizeof(TBBUTTONINFO))
        return -1;
    // wParam is a position with TBIF_BYINDEX and a command otherwise.
    int index = (info->dwMask & TBIF_BYINDEX) ? static_cast<int>(wParam) : IndexOfCommand(bar, static_cast<int>(wParam));
    if (index < 0 || index >= static_cast<int>(bar.buttons.size()))
        return -1;
    Button& button = bar.buttons[static_cast<std::size_t>(index)];
    if (set) {
        if (info->dwMask & TBIF_COMMAND)
            button.command = info->idCommand;
        if (info->dwMask & TBIF_IMAGE)
            button.image = info->iImage;
        if (info->dwMask & TBIF_STATE)
            button.state = info->fsState;
        if (info->dwMask & TBIF_STYLE)
            button.style = info->fsStyle;
        if (info->dwMask & TBIF_LPARAM)
            button.data = info->lParam;
        if ((info->dwMask & TBIF_TEXT) && info->pszText)
            button.text = info->pszText;
        // Only gaps can be sized, and their width is kept in the image field. As this comes after
        // TBIF_IMAGE, the size wins when both are given for a gap. Other buttons take their width
        // from their content.
        if ((info->dwMask & TBIF_SIZE) && button.IsGap())
            button.image = info->cx;
        Changed(hwnd, bar);
        return TRUE;
    }
    if (info->dwMask & TBIF_COMMAND)
        info->idCommand = button.command;
    if (info->dwMask & TBIF_IMAGE)
        info->iImage = button.image;
    if (info->dwMask & TBIF_STATE)
        info->fsState = button.state;
    if (info->dwMask & TBIF_STYLE)
        info->fsStyle = button.style;
    if (info->dwMask & TBIF_LPARAM)
        info->lParam = button.data;
    // The width from the last layout, which is 0 for a hidden button.
    if (info->dwMask & TBIF_SIZE)
        info->cx = static_cast<WORD>(button.rect.right - button.rect.left);
    if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0) {
        // cchText counts the terminating null: with room for 5, "Options" is returned as "Opti".
        std::size_t count = std::min<std::size_t>(button.text.size(), static_cast<std::size_t>(info->cchText - 1));
        std::copy_n(button.text.data(), count, info->pszText);
        info->pszText[count] = u'\0';
    }
    return index;
}

// Sets or clears one state flag of a button named by its command.
LRESULT ChangeState(HWND hwnd, MenuBarData& bar, WPARAM command, BYTE flag, bool on)
{
    int index = IndexOfCommand(bar, static_cast<int>(command));
    if (index < 0)
        return FALSE;
    Button& button = bar.buttons[static_cast<std::size_t>(index)];
    button.state = on ? (button.state | flag) : (button.state & ~flag);
    Changed(hwnd, bar);
    return TRUE;
}

// Returns the message's own result, so failure differs by message: FALSE for the changes, -1 where
// 0 would be a valid answer. Most messages name the button by command in wParam; TB_GETBUTTON,
// TB_GETITEMRECT and TB_DELETEBUTTON take a position instead.
LRESULT ToolbarMessage(HWND hwnd, MenuBarData& bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto count = static_cast<int>(bar.buttons.size());
    switch (message) {
    case TB_ENABLEBUTTON:
        return ChangeState(hwnd, bar, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON:
        return ChangeState(hwnd, bar, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON:
        return ChangeState(hwnd, bar, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON:
        return ChangeState(hwnd, bar, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONHIDDEN: {
        int index = IndexOfCommand(bar, static_cast<int>(wParam));
        BYTE flag = message == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : TBSTATE_HIDDEN;
        // An unknown command answers FALSE to both questions, so "not hidden" does not prove that
        // the button exists.
        return index >= 0 && (bar.buttons[static_cast<std::size_t>(index)].state & flag) ? TRUE : FALSE;
    }
    case TB_SETSTATE: {
        int index = IndexOfCommand(bar, static_cast<int>(wParam));
        if (index < 0)
            return FALSE;
        // Replaces all the flags at once, unlike ChangeState: a value without TBSTATE_ENABLED also
        // disables the button.
        bar.buttons[static_cast<std::size_t>(index)].state = static_cast<BYTE>(LOWORD(lParam));
        Changed(hwnd, bar);
        return TRUE;
    }
    case TB_GETSTATE: {
        int index = IndexOfCommand(bar, static_cast<int>(wParam));
        return index < 0 ? -1 : bar.buttons[static_cast<std::size_t>(index)].state;
    }
    case TB_BUTTONCOUNT:
        return count;
    case TB_COMMANDTOINDEX:
        return IndexOfCommand(bar, static_cast<int>(wParam));
    case TB_GETBUTTON: {
        auto* target = reinterpret_cast<TBBUTTON*>(lParam);
        if (!target || static_cast<int>(wParam) >= count)
            return FALSE;
        ToTbButton(bar.buttons[wParam], *target);
        return TRUE;
    }
    case TB_GETITEMRECT:
    case TB_GETRECT: {
        // TB_GETRECT names the button by command, TB_GETITEMRECT by position; the range check
        // below serves both.
        int index = message == TB_GETRECT ? IndexOfCommand(bar, static_cast<int>(wParam)) : static_cast<int>(wParam);
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || index < 0 || index >= count)
            return FALSE;
        *rect = bar.buttons[static_cast<std::size_t>(index)].rect;
        return TRUE;
    }
    case TB_GETBUTTONINFO:
    case TB_SETBUTTONINFO:
        return ButtonInfo(bar, wParam, reinterpret_cast<TBBUTTONINFO*>(lParam), message == TB_SETBUTTONINFO, hwnd);
    case TB_INSERTBUTTON: {
        auto* source = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!source)
            return FALSE;
        // A position beyond the end is cut back to it, so a very large wParam such as -1 appends
        // the button.
        std::size_t at = std::min<std::size_t>(wParam, bar.buttons.size());
        bar.buttons.insert(bar.buttons.begin() + static_cast<std::ptrdiff_t>(at), FromTbButton(*source));
        Changed(hwnd, bar);
        return TRUE;
    }
    case TB_ADDBUTTONS: {
        auto* source = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!source)
            return FALSE;
        // wParam is the number of records in the array. The layout is done once after the loop,
        // not for each button.
        for (WPARAM i = 0; i < wParam; ++i)
            bar.buttons.push_back(FromTbButton(source[i]));
        Changed(hwnd, bar);
        return TRUE;
    }
    case TB_DELETEBUTTON:
        if (static_cast<int>(wParam) >= count)
            return FALSE;
        bar.buttons.erase(bar.buttons.begin() + static_cast<std::ptrdiff_t>(wParam));
        // The pressing index may now name a different button, so the press is dropped and the
        // coming lift sends nothing.
        bar.pressing = -1;
        Changed(hwnd, bar);
        return TRUE;
    case SHCMBM_GETMENU:
        // Lent to the caller; the bar keeps ownership and destroys the menu in WM_NCDESTROY.
        return reinterpret_cast<LRESULT>(bar.menu);
    case SHCMBM_GETSUBMENU: {
        // Here the command comes in lParam, not in wParam as for the toolbar messages.
        int index = IndexOfCommand(bar, static_cast<int>(lParam));
        return index < 0 ? 0 : reinterpret_cast<LRESULT>(DropDownOf(bar, bar.buttons[static_cast<std::size_t>(index)]));
    }
    default:
        return 0;
    }
}

LRESULT MenuBarProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MenuBarData* bar = DataOf(hwnd);
    // The whole range is claimed: a message in it that ToolbarMessage does not know returns 0 and
    // does not reach DefWindowProc.
    if (bar && message >= TB_ENABLEBUTTON && message <= SHCMBM_GETMENU)
        return ToolbarMessage(hwnd, *bar, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // Called even without data, because BeginPaint marks the window as painted; otherwise
        // WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &paint);
        if (bar)
            Paint(hwnd, dc, *bar);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids flicker, as Paint fills the whole area
        // itself.
        return 1;
    case WM_SIZE:
        if (bar)
            Changed(hwnd, *bar);
        return 0;
    case WM_LBUTTONDOWN:
        OnPress(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnRelease(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    // Losing the capture abandons the press: the button is drawn raised again and no command
    // follows.
    case WM_CAPTURECHANGED:
        if (bar)
            bar->press.Cancel();
        if (bar && bar->pressing >= 0) {
            bar->pressing = -1;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_COMMAND:
    case WM_NOTIFY:
        // What the bar's own controls report is for its window.
        if (bar && lParam)
            return SendMessage(bar->owner, message, wParam, lParam);
        return 0;
    // The bar does not close by itself; the request is passed on to the owner, and the bar goes
    // when its owner does.
    case WM_CLOSE:
        if (bar)
            PostMessage(bar->owner, WM_CLOSE, 0, 0);
        return 0;
    // The bar's data ends here, so a MenuBarData pointer held across a call that can destroy the
    // window is dangling afterwards. The menu must be destroyed before the entry that holds its
    // handle, and the window leaves the shell's list as well.
    case WM_NCDESTROY: {
        auto found = Bars().find(hwnd);
        if (found != Bars().end()) {
            if (found->second->menu)
                DestroyMenu(found->second->menu);
            Bars().erase(found);
        }
        std::erase(TheState().menuBars, hwnd);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

bool RegisterMenuBarClass()
{
    // Stays false after a failed registration, so the next bar tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = MenuBarProcedure;
        windowClass.lpszClassName = MenuBarClassName;
        registered = RegisterClass(&windowClass) != 0;
    }
    return registered;
}

// The buttons and menus a bar starts with, from its resource.
bool LoadContent(const SHMENUBARINFO& info, MenuBarData& bar)
{
    // An empty bar is a success: the program adds its buttons later by message. The failures in
    // this function happen with no menu loaded, so the caller has nothing to clean up.
    if (info.dwFlags & SHCMBF_EMPTYBAR)
        return true;
    auto id = static_cast<int>(info.nToolBarId);
    // With this flag nToolBarId names a menu resource, and each of its top-level items becomes a
    // button. Without it, the number names a bar resource that lists the buttons and, optionally,
    // a menu.
    if (info.dwFlags & SHCMBF_HMENU) {
        bar.menu = LoadMenu(info.hInstRes, MAKEINTRESOURCE(static_cast<WORD>(id)));
        if (!bar.menu)
            return false;
        for (int i = 0; i < GetMenuItemCount(bar.menu); ++i) {
            Button button;
            // Holds up to 127 characters and the terminating null; longer item text is cut.
            char16_t text[128] = {};
            GetMenuString(bar.menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
            button.text = menu::DisplayText(text);
            // An item with a submenu remembers its position and keeps command 0; a plain item
            // takes its command number.
            if (GetSubMenu(bar.menu, i))
                button.subMenu = i;
            else
                button.command = static_cast<int>(GetMenuItemID(bar.menu, i));
            bar.buttons.push_back(std::move(button));
        }
        return true;
    }
    MenuBarTemplate resource;
    if (!FindMenuBarResource(id, resource)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    if (resource.menu) {
        bar.menu = LoadMenu(info.hInstRes, MAKEINTRESOURCE(static_cast<WORD>(resource.menu)));
        if (!bar.menu)
            return false;
    }
    for (const MenuBarButtonTemplate& source : resource.buttons) {
        Button button;
        button.command = static_cast<int>(source.command);
        button.image = source.image;
        button.state = source.state;
        button.style = source.style;
        button.text = source.text;
        button.subMenu = source.subMenu;
        bar.buttons.push_back(std::move(button));
    }
    return true;
}

} // namespace

namespace shell {

// Menu bars show while their window shows, and go with it.
void SyncMenuBars()
{
    // A copy, because DestroyWindow below leads to WM_NCDESTROY, which removes the handle from the
    // shell's list during the loop.
    std::vector<HWND> bars = TheState().menuBars;
    for (HWND hwnd : bars) {
        MenuBarData* bar = DataOf(hwnd);
        if (!bar)
            continue;
        if (!IsWindow(bar->owner)) {
            DestroyWindow(hwnd);
            continue;
        }
        // A bar made hidden is shown and hidden by its program alone.
        bool wanted = IsWindowVisible(bar->owner) != FALSE;
        // Comparing with the present visibility avoids a ShowWindow call when nothing has changed.
        if (!(bar->flags & SHCMBF_HIDDEN) && wanted != (IsWindowVisible(hwnd) != FALSE))
            ShowWindow(hwnd, wanted ? SW_SHOWNOACTIVATE : SW_HIDE);
        // True when the wish to show the keyboard button differs from the last layout, for example
        // after the shell's setting was switched; only then is the bar laid out again.
        if (ShowsSipButton(*bar) != !gdi::IsEmpty(bar->sipButton))
            Changed(hwnd, *bar);
    }
}

} // namespace shell

BOOL SHCreateMenuBar(SHMENUBARINFO* info)
{
    if (!info || info->cbSize < sizeof(SHMENUBARINFO) || !IsWindow(info->hwndParent)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EnsureStarted();
    if (!RegisterMenuBarClass())
        return FALSE;
    auto bar = std::make_unique<MenuBarData>();
    bar->owner = info->hwndParent;
    bar->flags = info->dwFlags;
    bar->ownBackground = (info->dwFlags & SHCMBF_COLORBK) != 0;
    bar->background = info->clrBk;
    if (!LoadContent(*info, *bar))
        return FALSE;
    // A missing image strip is no error: imageCount stays 0 and the buttons show their text.
    if (info->nBmpId && info->cBmpImages > 0 && FindMenuBarImages(info->nBmpId, bar->images))
        bar->imageCount = info->cBmpImages;
    RECT where = MenuBarRect();
    // Never activated, so a tap on the bar leaves the window's focus alone; a program that puts a
    // control there that takes the keyboard takes these two styles away.
    HWND hwnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, MenuBarClassName, u"",
                               WS_POPUP | WS_CLIPCHILDREN, where.left, where.top, where.right - where.left,
                               where.bottom - where.top, info->hwndParent, nullptr, nullptr, nullptr);
    if (!hwnd) {
        // The data never reached the table, so WM_NCDESTROY cannot free the menu and it is done
        // here.
        if (bar->menu)
            DestroyMenu(bar->menu);
        return FALSE;
    }
    // Taken before the move, which hands over only the pointer; the object stays where it is,
    // while bar is null afterwards.
    MenuBarData& data = *bar;
    Bars()[hwnd] = std::move(bar);
    TheState().menuBars.push_back(hwnd);
    // Size messages sent during creation found no data and did nothing, so the first layout is
    // done here, before the bar is shown.
    Layout(hwnd, data);
    if (!(info->dwFlags & SHCMBF_HIDDEN))
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    info->hwndMB = hwnd;
    return TRUE;
}

HWND SHFindMenuBar(HWND hwnd)
{
    const auto& bars = TheState().menuBars;
    // Searched from the newest bar backwards, so a window with several bars gets the one created
    // last.
    for (auto at = bars.rbegin(); at != bars.rend(); ++at) {
        MenuBarData* bar = DataOf(*at);
        if (bar && bar->owner == hwnd)
            return *at;
    }
    return nullptr;
}

} // namespace win
