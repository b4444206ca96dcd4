// The button control: push buttons, check boxes, radio buttons and owner-drawn buttons.

#include "platform/user/controls/Button.h"

#include "platform/gdi/OwnedObject.h"
#include "platform/user/controls/ControlSupport.h"

#include <algorithm>
#include <string>

namespace win::controls {

namespace {

// Lives from WM_NCCREATE to WM_NCDESTROY, with its address kept in the window at
// ControlStateIndex. The pushed look is not stored: Pushed derives it from `highlighted`,
// `spaceDown` and `press`, which can overlap.
struct ButtonState {
    explicit ButtonState(HWND window) : hwnd(window) {}

    HWND hwnd;
    UINT check = BST_UNCHECKED;
    bool focused = false;
    // Shown pressed by BM_SETSTATE.
    bool highlighted = false;
    // Space went down on the button and has not come up yet.
    bool spaceDown = false;
    PressTracker press;
    ControlFont font;
};

ButtonState* StateOf(HWND hwnd) { return reinterpret_cast<ButtonState*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

DWORD Type(const ButtonState& s) { return StyleOf(s.hwnd) & BS_TYPEMASK; }
bool IsCheckBox(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool Checkable(DWORD type) { return IsCheckBox(type) || IsRadio(type); }
bool Enabled(const ButtonState& s) { return IsWindowEnabled(s.hwnd) != FALSE; }
bool Pushed(const ButtonState& s) { return s.highlighted || s.spaceDown || s.press.Inside(); }

// A one-pixel line at 96 dots per inch, at the screen's resolution.
int Line() { return std::max(1, ScaleToScreen(1)); }

std::u16string TextOf(HWND hwnd)
{
    // One extra place holds the terminator that GetWindowText writes; the resize to the returned
    // count then cuts it off.
    std::u16string text(static_cast<std::size_t>(GetWindowTextLength(hwnd)) + 1, u'\0');
    text.resize(static_cast<std::size_t>(GetWindowText(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A disc filling the largest circle of `box`, shrunk by `inset`, drawn a row at a time.
void FillDisc(HDC dc, const RECT& box, int inset, HBRUSH brush)
{
    int size = std::min(box.right - box.left, box.bottom - box.top) - 2 * inset;
    if (size <= 0)
        return;
    int left = box.left + (box.right - box.left - size) / 2;
    int top = box.top + (box.bottom - box.top - size) / 2;
    for (int y = 0; y < size; ++y) {
        // Distances from the centre doubled, so odd and even sizes both stay symmetric.
        int dy = 2 * y + 1 - size;
        // Skips pixels from the left until one's centre lies within the circle, and the row is
        // mirrored on the right. For size 13 the top row has dy = -12, so x stops at 4 (16 + 144
        // <= 169) and five pixels are filled; the middle row has dy = 0 and is full. The limit
        // size / 2 keeps a row from turning inside out.
        int x = 0;
        while (x < size / 2 && (2 * x + 1 - size) * (2 * x + 1 - size) + dy * dy > size * size)
            ++x;
        RECT row{left + x, top + y, left + size - x, top + y + 1};
        FillRect(dc, &row, brush);
    }
}

void DrawCheckMark(HDC dc, const RECT& inside, COLORREF color)
{
    int w = inside.right - inside.left, h = inside.bottom - inside.top;
    // An 11 by 11 inside gets a pen 2 wide and the points (2,5), (4,7) and (8,3) from its corner.
    OwnedPen pen(CreatePen(PS_SOLID, std::max(1, std::min(w, h) / 5), color));
    // Declared after the pen and so destroyed before it: a pen must not be deleted while it is
    // selected.
    ScopedSelect select(dc, pen.Get());
    const POINT points[] = {{inside.left + w / 5, inside.top + h / 2},
                            {inside.left + (2 * w) / 5, inside.top + (7 * h) / 10},
                            {inside.left + (4 * w) / 5, inside.top + (3 * h) / 10}};
    Polyline(dc, points, 3);
}

void DrawBox(const ButtonState& s, HDC dc, const RECT& box, bool radio)
{
    bool enabled = Enabled(s);
    HBRUSH frame = GetSysColorBrush(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW);
    HBRUSH inside = GetSysColorBrush((Pushed(s) || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW);
    int mark = enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    bool checked = s.check == BST_CHECKED;
    if (radio) {
        // The ring is what the second, smaller disc leaves of the first. The mark is inset by
        // three tenths of the height: a 13-pixel box gives 3, so a mark 7 wide. At least Line() +
        // 1 keeps it from touching the ring.
        FillDisc(dc, box, 0, frame);
        FillDisc(dc, box, Line(), inside);
        if (checked)
            FillDisc(dc, box, std::max(Line() + 1, ((box.bottom - box.top) * 3) / 10), GetSysColorBrush(mark));
        return;
    }
    FillRect(dc, &box, frame);
    RECT in = box;
    InflateRect(&in, -Line(), -Line());
    FillRect(dc, &in, inside);
    if (checked)
        DrawCheckMark(dc, in, GetSysColor(mark));
}

// Check boxes and radio buttons: the box at the left, vertically centred, the text after it.
void DrawCheckable(const ButtonState& s, HDC dc, const RECT& client, bool radio)
{
    HBRUSH background = ControlColors(s.hwnd, dc, WM_CTLCOLORBTN, COLOR_STATICTEXT, COLOR_STATIC);
    FillRect(dc, &client, background);
    // A client area lower than the scaled 13 pixels shrinks the box to its height, so the box
    // never sticks out above or below.
    int size = std::min<int>(ScaleToScreen(13), client.bottom - client.top);
    int top = client.top + (client.bottom - client.top - size) / 2;
    RECT box{client.left, top, client.left + size, top + size};
    DrawBox(s, dc, box, radio);

    std::u16string text = TextOf(s.hwnd);
    RECT textRect{box.right + ScaleToScreen(4), client.top, client.right, client.bottom};
    // Has to follow ControlColors, so that a disabled button's text is grey whatever text colour
    // that call left in the device context.
    if (!Enabled(s))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text.c_str(), -1, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (!s.focused)
        return;
    // The focus rectangle goes round the text, or round the box when there is no text.
    RECT focus = box;
    if (!text.empty()) {
        RECT measured = textRect;
        // DT_CALCRECT only measures: it changes the rectangle and draws nothing. The result hangs
        // from the top of the client area, so the height is centred again below. In a client 20
        // high, text 16 high with a one-pixel line gives 10 - 8 - 1 = 1 to 10 - 8 + 16 + 1 = 19.
        DrawText(dc, text.c_str(), -1, &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        int height = measured.bottom - measured.top;
        int middle = (client.top + client.bottom) / 2;
        focus = RECT{textRect.left - Line(), middle - height / 2 - Line(),
                     std::min<LONG>(measured.right + Line(), client.right), middle - height / 2 + height + Line()};
    }
    // Text as high as the client area would push the added line outside it.
    IntersectRect(&focus, &focus, &client);
    DrawFocusRect(dc, &focus);
}

// Push buttons: a frame (twice as thick on the default button), the face, the text centred; pressed,
// the face takes the selection colours.
void DrawPush(const ButtonState& s, HDC dc, const RECT& client)
{
    bool enabled = Enabled(s);
    bool pushed = Pushed(s) && enabled;
    int frame = Type(s) == BS_DEFPUSHBUTTON ? 2 * Line() : Line();
    // The frame is not drawn as lines: the whole client area takes its colour and the smaller face
    // is laid over it.
    FillRect(dc, &client, GetSysColorBrush(enabled ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
    RECT face = client;
    InflateRect(&face, -frame, -frame);
    FillRect(dc, &face, GetSysColorBrush(pushed ? COLOR_HIGHLIGHT : COLOR_BTNFACE));

    std::u16string text = TextOf(s.hwnd);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : pushed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
    RECT textRect = face;
    DrawText(dc, text.c_str(), -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s.focused) {
        RECT focus = face;
        InflateRect(&focus, -2 * Line(), -2 * Line());
        // On a very small button the insets leave nothing to put a focus rectangle round.
        if (!IsRectEmpty(&focus))
            DrawFocusRect(dc, &focus);
    }
}

void DrawOwner(const ButtonState& s, HDC dc, const RECT& client, UINT action)
{
    HWND parent = GetParent(s.hwnd);
    if (!parent)
        return;
    UINT state = 0;
    if (Pushed(s))
        state |= ODS_SELECTED;
    if (s.focused)
        state |= ODS_FOCUS;
    if (!Enabled(s))
        state |= ODS_DISABLED;
    auto id = static_cast<UINT>(GetWindowLongPtr(s.hwnd, GWLP_ID));
    // SendMessage returns only when the parent has handled the message, so the item can live on
    // the stack; the parent must not keep its address or the device context.
    DRAWITEMSTRUCT item{ODT_BUTTON, id, 0, action, state, s.hwnd, dc, client, 0};
    SendMessage(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&item));
}

void Draw(const ButtonState& s, HDC dc, UINT action)
{
    RECT client{};
    GetClientRect(s.hwnd, &client);
    // Selected here once for all three ways of drawing, so the text is also measured in the font
    // it is drawn with.
    ScopedSelect font(dc, s.font.Usable());
    DWORD type = Type(s);
    if (type == BS_OWNERDRAW)
        DrawOwner(s, dc, client, action);
    else if (Checkable(type))
        DrawCheckable(s, dc, client, IsRadio(type));
    else
        DrawPush(s, dc, client);
}

// Owner-drawn buttons are drawn at once, so the owner learns what changed (ODA_SELECT, ODA_FOCUS);
// the others paint with the next WM_PAINT.
void Redraw(const ButtonState& s, UINT action)
{
    // A hidden owner-drawn button is only invalidated as well; its owner gets no WM_DRAWITEM from
    // here.
    if (Type(s) != BS_OWNERDRAW || !IsWindowVisible(s.hwnd)) {
        InvalidateRect(s.hwnd, nullptr, FALSE);
        return;
    }
    HDC dc = GetDC(s.hwnd);
    Draw(s, dc, action);
    ReleaseDC(s.hwnd, dc);
}

// Runs `change` and repaints when the pushed look changed with it.
template <class Change>
void ChangingLook(ButtonState& s, Change change)
{
    // Comparing the combined look avoids needless repaints: if BM_SETSTATE clears `highlighted`
    // while Space is still down, the button stays pushed and nothing is drawn.
    bool before = Pushed(s);
    change();
    if (Pushed(s) != before)
        Redraw(s, ODA_SELECT);
}

void SetCheck(ButtonState& s, WPARAM value)
{
    DWORD type = Type(s);
    if (!Checkable(type))
        return;
    // Only the BST_CHECKED bit counts, so BST_INDETERMINATE (2) is stored as unchecked.
    UINT check = (value & BST_CHECKED) ? BST_CHECKED : BST_UNCHECKED;
    if (IsRadio(type)) {
        // The checked radio button is the one Tab stops at in its group.
        LONG style = GetWindowLong(s.hwnd, GWL_STYLE);
        LONG tabStop = static_cast<LONG>(WS_TABSTOP);
        SetWindowLong(s.hwnd, GWL_STYLE, check == BST_CHECKED ? (style | tabStop) : (style & ~tabStop));
    }
    // Comes after the tab stop change on purpose: a radio button whose check stays the same still
    // gets WS_TABSTOP brought into line with it.
    if (check == s.check)
        return;
    s.check = check;
    Redraw(s, ODA_DRAWENTIRE);
}

// Clears the other radio buttons of the group: from the nearest WS_GROUP sibling at or before this
// button up to (not including) the next one.
void ClearGroup(const ButtonState& s)
{
    HWND first = s.hwnd;
    // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a call for C walks back to A, and the
    // loop below visits A, B and C and stops at D. Without a WS_GROUP before it, the group starts
    // at the first sibling.
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    for (HWND sibling = first; sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so it must not end the loop.
        if (sibling != first && (StyleOf(sibling) & WS_GROUP))
            break;
        // Siblings are known as radio buttons by their answer to WM_GETDLGCODE, so other controls
        // in the group are left alone. BM_SETCHECK leads to SetCheck there, which also takes away
        // their tab stop, and sends the parent no BN_CLICKED.
        if (sibling != s.hwnd && (SendMessage(sibling, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            SendMessage(sibling, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// The parent may destroy the button when told, so telling it comes last.
void Click(ButtonState& s)
{
    if (!Enabled(s))
        return;
    HWND hwnd = s.hwnd;
    // The automatic types change their check before the parent is told, so a BM_GETCHECK from its
    // BN_CLICKED handler sees the new value. BS_CHECKBOX and BS_RADIOBUTTON stay as they are:
    // changing them is left to the parent.
    switch (Type(s)) {
    case BS_AUTOCHECKBOX: SetCheck(s, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); break;
    case BS_AUTORADIOBUTTON:
        SetCheck(s, BST_CHECKED);
        ClearGroup(s);
        break;
    default: break;
    }
    NotifyParentCommand(hwnd, BN_CLICKED);
}

void OnPaint(const ButtonState& s)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(s.hwnd, &paint);
    Draw(s, dc, ODA_DRAWENTIRE);
    EndPaint(s.hwnd, &paint);
}

void OnLButtonDown(ButtonState& s)
{
    RECT client{};
    GetClientRect(s.hwnd, &client);
    // The press comes first: the focus arriving with it must not click an automatic radio button.
    ChangingLook(s, [&] { s.press.Begin(s.hwnd, client); });
    SetFocus(s.hwnd);
}

void OnMouseMove(ButtonState& s, POINT point)
{
    ChangingLook(s, [&] { s.press.Move(point); });
}

void OnLButtonUp(ButtonState& s, POINT point)
{
    // A release without a press that began on this button is no click.
    if (!s.press.Pressed())
        return;
    bool inside = false;
    // The press ends and the look is restored before Click, because the button may be gone when
    // Click returns; nothing may use `s` after it.
    ChangingLook(s, [&] { inside = s.press.End(point); });
    if (inside)
        Click(s);
}

void OnCaptureChanged(ButtonState& s)
{
    // Losing the capture drops the press without a click.
    ChangingLook(s, [&] { s.press.Cancel(); });
}

void OnKeyDown(ButtonState& s, UINT key)
{
    // Key repeat sends WM_KEYDOWN again and again, but the look changes only the first time, so
    // only that one repaints.
    if (key == VK_SPACE)
        ChangingLook(s, [&] { s.spaceDown = true; });
}

void OnKeyUp(ButtonState& s, UINT key)
{
    // Without `spaceDown` the key was pressed elsewhere, or the button lost the focus or was
    // disabled meanwhile; letting go then clicks nothing.
    if (key != VK_SPACE || !s.spaceDown)
        return;
    ChangingLook(s, [&] { s.spaceDown = false; });
    Click(s);
}

void OnFocus(ButtonState& s, bool focused)
{
    s.focused = focused;
    // The release of Space will go to another window, so the button would otherwise stay pushed.
    if (!focused)
        ChangingLook(s, [&] { s.spaceDown = false; });
    Redraw(s, ODA_FOCUS);
    // An automatic radio button is chosen by the focus reaching it. During a press the release
    // decides instead, and one already checked does not notify the parent again. Click comes last
    // because the parent may destroy the button.
    if (focused && Type(s) == BS_AUTORADIOBUTTON && !s.press.Pressed() && s.check != BST_CHECKED)
        Click(s);
}

void OnEnable(ButtonState& s, bool enabled)
{
    // Changed without ChangingLook, since the Redraw below repaints in any case.
    if (!enabled) {
        s.spaceDown = false;
        s.press.Cancel();
    }
    Redraw(s, ODA_DRAWENTIRE);
}

void OnSetStyle(ButtonState& s, WPARAM type, bool repaint)
{
    DWORD style = StyleOf(s.hwnd);
    DWORD newType = static_cast<DWORD>(type) & BS_TYPEMASK;
    // Only the type bits are replaced; WS_TABSTOP, WS_GROUP and the rest stay, and so does
    // `s.check`.
    SetWindowLong(s.hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | newType));
    if (repaint)
        InvalidateRect(s.hwnd, nullptr, FALSE);
}

LRESULT GetState(const ButtonState& s)
{
    // BM_SETSTYLE can turn a checked box into a push button with `s.check` still set, so the check
    // is reported for checkable types only.
    UINT state = Checkable(Type(s)) ? s.check : BST_UNCHECKED;
    if (Pushed(s))
        state |= BST_PUSHED;
    if (s.focused)
        state |= BST_FOCUS;
    return static_cast<LRESULT>(state);
}

LRESULT DialogCode(const ButtonState& s)
{
    // ClearGroup relies on DLGC_RADIOBUTTON here to find the buttons it clears, so both radio
    // types must report it.
    switch (Type(s)) {
    case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    default: return DLGC_BUTTON;
    }
}

void OnSetFont(ButtonState& s, HFONT font, bool repaint)
{
    s.font.Set(font);
    if (repaint)
        InvalidateRect(s.hwnd, nullptr, FALSE);
}

LRESULT ButtonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The state has to exist before the lookup below. WM_NCCREATE then goes on to DefWindowProc
    // through the default case, whose result decides whether creation continues.
    if (message == WM_NCCREATE)
        SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(new ButtonState(hwnd)));
    ButtonState* state = StateOf(hwnd);
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ButtonState& s = *state;
    switch (message) {
    case WM_NCDESTROY:
        // Cleared before the delete, so that a message arriving later finds null and goes to
        // DefWindowProc instead of reaching freed memory.
        SetWindowLongPtr(hwnd, ControlStateIndex, 0);
        delete state;
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_PAINT: OnPaint(s); return 0;
    // Claims the background as erased: check boxes, radio buttons and push buttons fill their
    // whole client area when painting, and erasing first would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT: {
        // The default handling stores the text, so it has to run before the repaint that reads it
        // back.
        LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return result;
    }
    case WM_SETFONT:
        OnSetFont(s, reinterpret_cast<HFONT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)) != 0);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.Get());
    case WM_ENABLE: OnEnable(s, wParam != 0); return 0;
    case WM_SETFOCUS: OnFocus(s, true); return 0;
    case WM_KILLFOCUS: OnFocus(s, false); return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click counts as an ordinary press, so quick tapping gives one
    // click for each tap.
    case WM_LBUTTONDBLCLK: OnLButtonDown(s); return 0;
    case WM_MOUSEMOVE: OnMouseMove(s, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(s, PointFromLParam(lParam)); return 0;
    case WM_CAPTURECHANGED: OnCaptureChanged(s); return 0;
    case WM_KEYDOWN: OnKeyDown(s, static_cast<UINT>(wParam)); return 0;
    case WM_KEYUP: OnKeyUp(s, static_cast<UINT>(wParam)); return 0;
    case WM_GETDLGCODE: return DialogCode(s);
    case BM_GETCHECK: return Checkable(Type(s)) ? static_cast<LRESULT>(s.check) : 0;
    case BM_SETCHECK: SetCheck(s, wParam); return 0;
    case BM_GETSTATE: return GetState(s);
    // Changes the look only; the parent gets no BN_CLICKED.
    case BM_SETSTATE: ChangingLook(s, [&] { s.highlighted = wParam != 0; }); return 0;
    case BM_SETSTYLE: OnSetStyle(s, wParam, lParam != 0); return 0;
    // Takes the same way as a stylus click, so a disabled button ignores it.
    case BM_CLICK: Click(s); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace

bool RegisterButtonClass() { return RegisterControlClass(WC_BUTTON, ButtonProcedure); }

} // namespace win::controls
