// The single-line edit control: the window around an EditText.

#include "platform/user/controls/Edit.h"

#include "platform/gdi/OwnedObject.h"
#include "platform/user/Clipboard.h"
#include "platform/user/controls/ControlSupport.h"
#include "platform/user/controls/EditText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace win::controls {

namespace {

// Implements a one-line text box as a window procedure over a per-window EditState, made at
// WM_NCCREATE and freed at WM_NCDESTROY. Typed, pasted and deleted text goes through Model, which
// applies the window's present style, and then through Edited, which scrolls, repaints and
// notifies the parent. Drawing, hit testing and scrolling share the pixel offsets that Measured
// caches. The parent may destroy the control while it handles a notification, so the state must
// not be touched after one without a check.
constexpr UINT_PTR CaretTimer = 1;
constexpr UINT CaretBlinkTime = 530;
// The caret stops blinking, shown, after this many changes (about ten seconds) without input, so
// an idle program is not woken twice a second.
constexpr int CaretBlinkChanges = 20;
// Single-line edits have no limit of their own beyond this when the program sets none.
constexpr int LargestLimit = 0x7FFFFFFE;

// Where each position of the text lies, measured once per text, font and mask.
struct Measure {
    // The text, font and mask are the key the offsets and line height were measured for; Measured
    // compares all three before it uses the rest.
    std::u16string text;
    HFONT font = nullptr;
    char16_t mask = 0;
    bool valid = false;
    // offsets[i]: pixels from the start of the line to position i.
    std::vector<int> offsets;
    int lineHeight = 0;
};

// Allocated on the heap and kept at one address for the window's life, since both the window's
// extra bytes and the closure set in Model point to it.
struct EditState {
    explicit EditState(HWND window) : hwnd(window) {}

    HWND hwnd;
    EditText text;
    ControlFont font;
    // Non-zero: the text is shown as this character, once per character.
    char16_t passwordChar = 0;
    // Negative: the default for the screen's resolution.
    int leftMargin = -1;
    int rightMargin = -1;
    // Pixels of the line scrolled out to the left.
    int scroll = 0;
    bool focused = false;
    bool caretOn = false;
    int blinkChangesLeft = 0;
    // Set by each edit that goes through Edited, cleared by WM_SETTEXT, and set or cleared by the
    // program with EM_SETMODIFY.
    bool modified = false;
    PressTracker press;
    // The text position where the stylus went down, or -1 once a drag has moved the caret away
    // from it.
    int pressPosition = 0;
    DoubleTap doubleTap;
    Measure measure;
};

// Null before WM_NCCREATE has stored the state and again once WM_NCDESTROY has cleared it;
// EditProcedure and Notify rely on that.
EditState* StateOf(HWND hwnd) { return reinterpret_cast<EditState*>(GetWindowLongPtr(hwnd, ControlStateIndex)); }

DWORD Style(const EditState& s) { return StyleOf(s.hwnd); }
bool ReadOnly(const EditState& s) { return (Style(s) & ES_READONLY) != 0; }
bool Password(const EditState& s) { return s.passwordChar != 0; }

// Never less than one pixel, so thin parts such as the caret do not vanish at a low resolution: 1
// at 40 dpi scales to (40 + 48) / 96 = 0 and becomes 1.
int Scaled(int value) { return std::max(1, ScaleToScreen(value)); }
int CaretWidth() { return Scaled(1); }

// The frame is drawn inside the client area, so TextArea has to leave this width free on each
// side. At 192 dpi a ring is 2 pixels and the frame 4.
int FrameWidth(const EditState& s)
{
    bool framed = (Style(s) & WS_BORDER) || (GetWindowLong(s.hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // A sunken edge is two rings, each a pixel at 96 dpi.
    return framed ? 2 * Scaled(1) : 0;
}

int LeftMargin(const EditState& s) { return s.leftMargin >= 0 ? s.leftMargin : Scaled(2); }
int RightMargin(const EditState& s) { return s.rightMargin >= 0 ? s.rightMargin : Scaled(2); }

// Where the line is drawn: inside the frame and the margins.
RECT TextArea(const EditState& s)
{
    RECT r{};
    GetClientRect(s.hwnd, &r);
    int frame = FrameWidth(s);
    InflateRect(&r, -frame, -frame);
    r.left += LeftMargin(s);
    r.right -= RightMargin(s);
    // A window narrower than its frame and margins gives an empty area, not one with its right
    // edge before its left.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Whether text[i] is the second half of a surrogate pair: a password shows one mask per character.
bool SecondHalf(std::u16string_view text, std::size_t i)
{
    // A low surrogate counts as a second half only straight after a high one; a stray half is a
    // character of its own and gets its own mask.
    return i > 0 && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF && text[i - 1] >= 0xD800
           && text[i - 1] <= 0xDBFF;
}

// What the person sees of the text.
std::u16string Shown(const EditState& s, std::u16string_view text)
{
    if (!Password(s))
        return std::u16string(text);
    // The masked string is shorter than the text when the text holds surrogate pairs, so an index
    // into one is not an index into the other.
    std::u16string masked;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!SecondHalf(text, i))
            masked.push_back(s.passwordChar);
    }
    return masked;
}

// A context to measure in, with the control's font selected.
class MeasuringDC {
public:
    explicit MeasuringDC(const EditState& s) : dc_(CreateCompatibleDC(nullptr)), select_(dc_, s.font.Usable()) {}
    ~MeasuringDC() { DeleteDC(dc_); }
    MeasuringDC(const MeasuringDC&) = delete;
    MeasuringDC& operator=(const MeasuringDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    ScopedSelect select_;
};

// Measures text the control does not hold yet, so it goes past the cache in Measured. Model's
// closure uses it to test whether a candidate fits.
int WidthOf(const EditState& s, std::u16string_view text)
{
    MeasuringDC dc(s);
    std::u16string shown = Shown(s, text);
    SIZE size{};
    GetTextExtentPoint32(dc.Get(), shown.data(), static_cast<int>(shown.size()), &size);
    return size.cx;
}

// Gives the offsets for the text as it is now, measuring again only when the key has changed, so
// code that changes the text, font or mask need not clear the cache. The reference is to the one
// cache in the state, which the next new measurement overwrites.
const Measure& Measured(EditState& s)
{
    Measure& m = s.measure;
    HFONT font = s.font.Usable();
    // The font compared is the one that would paint now, so a font its owner has deleted also
    // leads to a new measurement, with the dialog font.
    if (m.valid && m.font == font && m.mask == s.passwordChar && m.text == s.text.Text())
        return m;
    MeasuringDC dc(s);
    const std::u16string& text = s.text.Text();
    m.text = text;
    m.font = font;
    m.mask = s.passwordChar;
    m.valid = true;
    // One entry more than there are units, for the position after the last. The vector is
    // therefore never empty, and its last entry is the width of the line.
    m.offsets.assign(text.size() + 1, 0);
    TEXTMETRIC metrics{};
    GetTextMetrics(dc.Get(), &metrics);
    m.lineHeight = metrics.tmHeight;
    // Each character advances by one mask and the second half of a pair by nothing. With a mask 6
    // pixels wide, a letter, a pair and a letter (four units) give 0, 6, 12, 12, 18.
    if (Password(s)) {
        SIZE mask{};
        GetTextExtentPoint32(dc.Get(), &s.passwordChar, 1, &mask);
        int x = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            m.offsets[i] = x;
            if (i < text.size() && !SecondHalf(text, i))
                x += mask.cx;
        }
    } else if (!text.empty()) {
        std::vector<int> dx(text.size());
        // Each dx entry is the width up to and including that unit, so it belongs to the position
        // after it: widths 7 and 12 become offsets 0, 7, 12.
        GetTextExtentExPoint(dc.Get(), text.data(), static_cast<int>(text.size()), 0, nullptr, dx.data(), nullptr);
        for (std::size_t i = 0; i < text.size(); ++i)
            m.offsets[i + 1] = dx[i];
    }
    return m;
}

int LineWidth(EditState& s) { return Measured(s).offsets.back(); }

// Client x of the text's start: scrolled, or placed by the alignment when the line fits.
int LineX(EditState& s)
{
    RECT area = TextArea(s);
    // Keeps space for the caret, which stands after the last character when it is at the end of
    // the text.
    int room = (area.right - area.left) - CaretWidth();
    int width = LineWidth(s);
    // Alignment applies only while the whole line fits; a longer line starts at the left edge less
    // the scroll. With room 100 and width 40, a centred line starts 30 pixels in and a
    // right-aligned one 60.
    if (width <= room) {
        DWORD style = Style(s);
        if (style & ES_CENTER)
            return area.left + (room - width) / 2;
        if (style & ES_RIGHT)
            return area.left + room - width;
    }
    return area.left - s.scroll;
}

int LineTop(EditState& s)
{
    RECT area = TextArea(s);
    return area.top + std::max(0, static_cast<int>(area.bottom - area.top) - Measured(s).lineHeight) / 2;
}

// The text position nearest to a client x.
int PositionAt(EditState& s, int x)
{
    const std::vector<int>& offsets = Measured(s).offsets;
    int relative = x - LineX(s);
    // Finds the first offset at or right of the point, then steps back if the one before is
    // nearer; a tie goes right. With offsets 0, 7, 12, x = 3 gives position 0 and x = 4 gives
    // position 1.
    auto after = std::lower_bound(offsets.begin(), offsets.end(), relative);
    if (after == offsets.end())
        return s.text.Length();
    int index = static_cast<int>(after - offsets.begin());
    if (index > 0 && relative - offsets[static_cast<std::size_t>(index - 1)] < *after - relative)
        --index;
    // Inside a pair both halves share an offset: take the pair's start.
    return s.text.Boundary(index);
}

int CaretX(EditState& s) { return LineX(s) + Measured(s).offsets[static_cast<std::size_t>(s.text.Caret())]; }

RECT CaretRect(EditState& s)
{
    int x = CaretX(s);
    int top = LineTop(s);
    return RECT{x, top, x + CaretWidth(), top + Measured(s).lineHeight};
}

void Invalidate(const EditState& s) { InvalidateRect(s.hwnd, nullptr, FALSE); }

// Scrolls (with ES_AUTOHSCROLL) so the caret is in view, by a quarter of the width at a time so
// that typing at the edge does not scroll on every character.
void ScrollToCaret(EditState& s)
{
    int old = s.scroll;
    if (!(Style(s) & ES_AUTOHSCROLL)) {
        s.scroll = 0;
    } else {
        RECT area = TextArea(s);
        int room = std::max(0, static_cast<int>(area.right - area.left) - CaretWidth());
        int caret = Measured(s).offsets[static_cast<std::size_t>(s.text.Caret())];
        if (caret - s.scroll > room)
            s.scroll = caret - room + room / 4;
        else if (caret < s.scroll)
            s.scroll = caret - room / 4;
        // Keeps the scroll from going below zero or showing blank space past the end of the line.
        // When the line is only 130 wide, the 55 above is cut to 30. It also returns the scroll to
        // 0 once the text fits again.
        s.scroll = std::clamp(s.scroll, 0, std::max(0, LineWidth(s) - room));
    }
    if (s.scroll != old)
        Invalidate(s);
}

void RestartBlink(EditState& s)
{
    // Input shows the caret at once and gives it a full count of changes. Setting a timer that
    // already runs restarts it, so the caret does not go out just after a key. Without the focus
    // no timer is started.
    s.caretOn = true;
    s.blinkChangesLeft = CaretBlinkChanges;
    if (s.focused)
        SetTimer(s.hwnd, CaretTimer, CaretBlinkTime, nullptr);
}

// After the caret or the selection moved without the text changing.
void ShowSelection(EditState& s)
{
    ScrollToCaret(s);
    RestartBlink(s);
    // Needed even after ScrollToCaret, which repaints only when the scroll has changed.
    Invalidate(s);
}

// Tells the parent; false when the control did not survive it.
bool Notify(HWND hwnd, WORD code)
{
    // Takes the window and not the state, because the parent's handler runs inside this call and
    // may free the state.
    NotifyParentCommand(hwnd, code);
    return IsWindow(hwnd) && StateOf(hwnd);
}

// After an edit: shows it, then tells the parent (last, as the parent may destroy the control).
void Edited(EditState& s, EditText::Outcome outcome)
{
    // Copied first, since s may be gone after the first notification; from there on only this
    // handle and the outcome, passed by value, are used.
    HWND hwnd = s.hwnd;
    if (outcome.changed) {
        s.modified = true;
        ShowSelection(s);
        if (!Notify(hwnd, EN_UPDATE) || !Notify(hwnd, EN_CHANGE))
            return;
    }
    // Sent on its own when nothing changed, or after the other two when an edit both changed the
    // text and was cut.
    if (outcome.cut)
        Notify(hwnd, EN_MAXTEXT);
}

// The model follows the style as it is now: the program may change it at any time.
EditText& Model(EditState& s)
{
    DWORD style = Style(s);
    s.text.SetRules(
        EditText::Rules{(style & ES_NUMBER) != 0, (style & ES_LOWERCASE) != 0, (style & ES_UPPERCASE) != 0});
    if (style & ES_AUTOHSCROLL) {
        // A line that scrolls may grow past the window's width, so no test of fit applies.
        s.text.SetFits(nullptr);
    } else {
        // The closure keeps a reference to the state that owns the text, so it cannot outlive it.
        // It reads the area at each call and so follows a resized window or new margins.
        s.text.SetFits([&s](std::u16string_view candidate) {
            RECT area = TextArea(s);
            return WidthOf(s, candidate) <= (area.right - area.left) - CaretWidth();
        });
    }
    return s.text;
}

// The clipboard.

bool CopySelection(EditState& s)
{
    // A password never leaves the control.
    if (Password(s) || !s.text.HasSelection())
        return false;
    if (!OpenClipboard(s.hwnd))
        return false;
    std::u16string_view selected = s.text.Selected();
    // One unit more for the terminating null: three selected units take 8 bytes.
    std::size_t bytes = (selected.size() + 1) * sizeof(char16_t);
    HANDLE block = LocalAlloc(LMEM_FIXED, bytes);
    bool copied = false;
    if (block) {
        auto* units = static_cast<char16_t*>(LocalLock(block));
        std::memcpy(units, selected.data(), selected.size() * sizeof(char16_t));
        units[selected.size()] = u'\0';
        // Must come before SetClipboardData: it drops the old contents and makes this window the
        // clipboard's owner.
        EmptyClipboard();
        // Once this succeeds the block belongs to the clipboard and must not be freed here; after
        // a failure it is still ours.
        copied = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
        if (!copied)
            LocalFree(block);
    }
    CloseClipboard();
    return copied;
}

std::u16string ClipboardText(HWND hwnd)
{
    std::u16string text;
    if (!OpenClipboard(hwnd))
        return text;
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        const auto* units = static_cast<const char16_t*>(LocalLock(block));
        // The size of the block bounds the search for the null, so text without a terminator ends
        // with the block.
        std::size_t capacity = LocalSize(block) / sizeof(char16_t);
        std::size_t length = 0;
        while (length < capacity && units[length])
            ++length;
        // Copied while the clipboard is open, because the block is the clipboard's and may go once
        // it is closed.
        text.assign(units, length);
    }
    CloseClipboard();
    return text;
}

LRESULT OnCopy(EditState& s)
{
    CopySelection(s);
    return 0;
}

LRESULT OnCut(EditState& s)
{
    // Deletes only after the copy has succeeded, so the text is not lost when the clipboard cannot
    // be opened. A password cannot be cut either, as CopySelection refuses it.
    if (ReadOnly(s) || !CopySelection(s))
        return 0;
    Edited(s, Model(s).DeleteSelection());
    return 0;
}

LRESULT OnPaste(EditState& s)
{
    if (ReadOnly(s))
        return 0;
    // The clipboard is closed again before the edit, so a parent that handles EN_CHANGE can open
    // it itself.
    std::u16string text = ClipboardText(s.hwnd);
    Edited(s, Model(s).Paste(text));
    return 0;
}

LRESULT OnClear(EditState& s)
{
    if (ReadOnly(s))
        return 0;
    Edited(s, Model(s).DeleteSelection());
    return 0;
}

LRESULT OnUndo(EditState& s)
{
    if (!s.text.Undo())
        return FALSE;
    Edited(s, EditText::Outcome{true, false});
    return TRUE;
}

// Painting.

void DrawFrame(const EditState& s, HDC dc, RECT client)
{
    if (!FrameWidth(s))
        return;
    // BF_ADJUST shrinks the rectangle after each ring, so the next is drawn inside it. The two
    // loops together draw as many pixels as FrameWidth reserves.
    int rings = Scaled(1);
    for (int i = 0; i < rings; ++i)
        DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    for (int i = 0; i < rings; ++i)
        DrawEdge(dc, &client, BDR_SUNKENINNER, BF_RECT | BF_ADJUST);
}

// The selection shows while the control has the focus, or always with ES_NOHIDESEL.
bool SelectionShown(const EditState& s)
{
    return s.text.HasSelection() && (s.focused || (Style(s) & ES_NOHIDESEL));
}

void DrawLine(EditState& s, HDC dc)
{
    RECT area = TextArea(s);
    const Measure& m = Measured(s);
    std::u16string shown = Shown(s, s.text.Text());
    int x = LineX(s);
    int top = LineTop(s);
    auto count = static_cast<UINT>(shown.size());
    ScopedSelect font(dc, s.font.Usable());
    SetBkMode(dc, TRANSPARENT);
    ExtTextOut(dc, x, top, ETO_CLIPPED, &area, shown.data(), count, nullptr);

    if (SelectionShown(s)) {
        // The offsets belong to positions in the real text, so they hold for a password too, where
        // the shown string may be shorter.
        RECT line{x + m.offsets[static_cast<std::size_t>(s.text.SelectionStart())], top,
                  x + m.offsets[static_cast<std::size_t>(s.text.SelectionEnd())], top + m.lineHeight};
        RECT selection{};
        if (IntersectRect(&selection, &line, &area)) {
            FillRect(dc, &selection, GetSysColorBrush(COLOR_HIGHLIGHT));
            COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            // The same line again, clipped to the selection, so the glyphs line up exactly.
            ExtTextOut(dc, x, top, ETO_CLIPPED, &selection, shown.data(), count, nullptr);
            SetTextColor(dc, old);
        }
    }

    if (s.focused && s.caretOn && !s.text.HasSelection()) {
        RECT caret = CaretRect(s);
        RECT visible{};
        RECT bounds = area;
        // A caret at the right edge of the text area may reach into the margin by its own width
        // and is not cut off there.
        bounds.right += CaretWidth();
        if (IntersectRect(&visible, &caret, &bounds)) {
            // The caret takes the text colour in force, which the parent may have chosen.
            OwnedBrush brush(CreateSolidBrush(GetTextColor(dc)));
            FillRect(dc, &visible, brush.Get());
        }
    }
}

LRESULT OnPaint(EditState& s)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(s.hwnd, &paint);
    if (!dc)
        return 0;
    RECT client{};
    GetClientRect(s.hwnd, &client);
    bool enabled = IsWindowEnabled(s.hwnd) != FALSE;
    // A disabled or read-only control asks for its colours as a static does, and has the button
    // face as its default background.
    bool plain = enabled && !ReadOnly(s);
    HBRUSH background = ControlColors(s.hwnd, dc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, COLOR_WINDOWTEXT,
                                      plain ? COLOR_WINDOW : COLOR_BTNFACE);
    // Comes after ControlColors, which sets the text colour itself and lets the parent change it;
    // set earlier, the grey would be lost.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // Fills the whole client area here because WM_ERASEBKGND erases nothing, which avoids a flash
    // between erasing and drawing.
    FillRect(dc, &client, background);
    DrawFrame(s, dc, client);
    DrawLine(s, dc);
    EndPaint(s.hwnd, &paint);
    return 0;
}

// Focus and the caret's blinking: one timer, only while focused.

LRESULT OnSetFocus(EditState& s)
{
    // Set before RestartBlink, which starts the timer only for a focused control.
    s.focused = true;
    RestartBlink(s);
    Invalidate(s);
    Notify(s.hwnd, EN_SETFOCUS);
    return 0;
}

LRESULT OnKillFocus(EditState& s)
{
    s.focused = false;
    s.caretOn = false;
    KillTimer(s.hwnd, CaretTimer);
    Invalidate(s);
    Notify(s.hwnd, EN_KILLFOCUS);
    return 0;
}

LRESULT OnTimer(EditState& s, UINT_PTR id)
{
    if (id != CaretTimer)
        return 0;
    // A tick may still arrive after the focus has gone; it must not bring the caret back.
    if (!s.focused) {
        KillTimer(s.hwnd, CaretTimer);
        return 0;
    }
    s.caretOn = !s.caretOn;
    // The last change leaves the caret shown and ends the timer until RestartBlink starts both
    // again.
    if (--s.blinkChangesLeft <= 0) {
        s.caretOn = true;
        KillTimer(s.hwnd, CaretTimer);
    }
    // Only the caret's rectangle is repainted, not the whole line at every blink.
    RECT caret = CaretRect(s);
    InvalidateRect(s.hwnd, &caret, FALSE);
    return 0;
}

// Keys and characters.

bool KeyDown(UINT key) { return GetKeyState(static_cast<int>(key)) < 0; }

void MoveCaret(EditState& s, EditText::Motion motion, bool extend)
{
    // Word moves would give away where a password's blanks are.
    if (Password(s) && motion == EditText::Motion::WordLeft)
        motion = EditText::Motion::Home;
    if (Password(s) && motion == EditText::Motion::WordRight)
        motion = EditText::Motion::End;
    s.text.Move(motion, extend);
    ShowSelection(s);
}

LRESULT OnControlKey(EditState& s, UINT key)
{
    switch (key) {
    // Letter keys arrive as virtual key codes, which equal the capital letters whether or not
    // Shift is down.
    case 'A':
        s.text.SelectAll();
        ShowSelection(s);
        return 0;
    case 'C':
    case VK_INSERT: return OnCopy(s);
    case 'X': return OnCut(s);
    case 'V': return OnPaste(s);
    case 'Z':
        // Tested here because OnUndo, which also serves WM_UNDO and EM_UNDO, does not look at the
        // style.
        if (!ReadOnly(s))
            OnUndo(s);
        return 0;
    default: return 0;
    }
}

LRESULT OnKeyDown(EditState& s, UINT key)
{
    using Motion = EditText::Motion;
    bool shift = KeyDown(VK_SHIFT);
    bool control = KeyDown(VK_CONTROL);
    switch (key) {
    case VK_LEFT: MoveCaret(s, control ? Motion::WordLeft : Motion::CharLeft, shift); return 0;
    case VK_RIGHT: MoveCaret(s, control ? Motion::WordRight : Motion::CharRight, shift); return 0;
    case VK_HOME: MoveCaret(s, Motion::Home, shift); return 0;
    case VK_END: MoveCaret(s, Motion::End, shift); return 0;
    case VK_DELETE:
        // Shift+Delete, Shift+Insert and Ctrl+Insert are the older keys for cut, paste and copy.
        if (shift)
            return OnCut(s);
        if (!ReadOnly(s))
            Edited(s, Model(s).DeleteForward());
        return 0;
    case VK_INSERT:
        if (shift)
            return OnPaste(s);
        return control ? OnCopy(s) : 0;
    case VK_F1:
        // Help is the window manager's: it reaches the parents as WM_HELP.
        return DefWindowProc(s.hwnd, WM_KEYDOWN, key, 0);
    default: return control ? OnControlKey(s, key) : 0;
    }
}

LRESULT OnChar(EditState& s, char16_t unit)
{
    if (ReadOnly(s))
        return 0;
    // Backspace comes as a character, like every key that stands for one.
    if (unit == u'\b') {
        Edited(s, Model(s).DeleteBackward());
        return 0;
    }
    EditText::Outcome outcome = Model(s).Type(unit);
    if (!outcome.changed && !outcome.cut)
        return 0;
    Edited(s, outcome);
    return 0;
}

// The stylus: a press places the caret, a drag selects, a double tap selects a word.

LRESULT OnLButtonDown(EditState& s, POINT point, WPARAM keys)
{
    HWND hwnd = s.hwnd;
    // Taking the focus sends EN_SETFOCUS to the parent, which may destroy this control or cause it
    // to be replaced, so the state is checked before it is used again.
    if (GetFocus() != hwnd) {
        SetFocus(hwnd);
        if (!IsWindow(hwnd) || StateOf(hwnd) != &s)
            return 0;
    }
    int position = PositionAt(s, point.x);
    if (s.doubleTap.Press(point, 0)) {
        // Selecting a word would show where a password's blanks are, so the whole text is
        // selected.
        if (Password(s))
            s.text.SelectAll();
        else
            s.text.SelectWordAt(position);
    } else {
        s.text.PlaceCaret(position, (keys & MK_SHIFT) != 0);
    }
    s.pressPosition = position;
    RECT client{};
    GetClientRect(hwnd, &client);
    s.press.Begin(hwnd, client);
    ShowSelection(s);
    return 0;
}

LRESULT OnMouseMove(EditState& s, POINT point)
{
    if (!s.press.Pressed())
        return 0;
    s.press.Move(point);
    int position = PositionAt(s, point.x);
    // Until the stylus leaves the place it went down, a double tap's word stays selected.
    if (position == s.pressPosition || position == s.text.Caret())
        return 0;
    // No position equals -1, so from now on the drag may also return to where it began and still
    // move the caret there.
    s.pressPosition = -1;
    s.text.PlaceCaret(position, true);
    ShowSelection(s);
    return 0;
}

LRESULT OnLButtonUp(EditState& s, POINT point)
{
    s.press.End(point);
    return 0;
}

// Text and selection by message.

LRESULT OnSetText(EditState& s, const char16_t* text)
{
    Model(s).SetText(text ? text : u"");
    s.scroll = 0;
    // Text set by the program does not count as a change by the person, which is why this does not
    // go through Edited. The flag is cleared before the notifications, so the parent already sees
    // it clear.
    s.modified = false;
    HWND hwnd = s.hwnd;
    ShowSelection(s);
    if (Notify(hwnd, EN_UPDATE))
        Notify(hwnd, EN_CHANGE);
    return TRUE;
}

LRESULT OnGetText(const EditState& s, WPARAM capacity, char16_t* buffer)
{
    if (!buffer || capacity == 0)
        return 0;
    const std::u16string& text = s.text.Text();
    // Leaves one unit for the null: with room for 4 units, a text of 5 gives 3 and the terminator,
    // and the answer is 3. Zero capacity has returned above, so the subtraction cannot wrap.
    std::size_t count = std::min(text.size(), static_cast<std::size_t>(capacity) - 1);
    std::copy_n(text.data(), count, buffer);
    buffer[count] = u'\0';
    return static_cast<LRESULT>(count);
}

LRESULT OnGetSel(const EditState& s, DWORD* start, DWORD* end)
{
    auto first = static_cast<DWORD>(s.text.SelectionStart());
    auto last = static_cast<DWORD>(s.text.SelectionEnd());
    if (start)
        *start = first;
    if (end)
        *end = last;
    // The packed answer has 16 bits for each position, so larger ones are reported only through
    // the pointers, which are filled by now.
    if (first > 0xFFFF || last > 0xFFFF)
        return -1;
    return MAKELONG(static_cast<WORD>(first), static_cast<WORD>(last));
}

// Positions travel sign-extended: -1 has a meaning of its own.
int Position(std::uintptr_t value) { return static_cast<int>(static_cast<std::intptr_t>(value)); }

LRESULT OnSetSel(EditState& s, WPARAM start, LPARAM end)
{
    s.text.Select(Position(start), Position(static_cast<std::uintptr_t>(end)));
    ShowSelection(s);
    return 0;
}

LRESULT OnReplaceSel(EditState& s, WPARAM undoable, const char16_t* text)
{
    // The read-only style is not tested, here or in OnSetText: it holds back the person's edits,
    // not text the program writes.
    Edited(s, Model(s).Replace(text ? text : u"", EditText::Source::Program,
                               undoable ? EditText::Undoable::Yes : EditText::Undoable::No));
    return 0;
}

LRESULT OnLimitText(EditState& s, WPARAM limit)
{
    // Zero asks for the largest limit. The comparison is made before the cast, so a huge value
    // becomes the largest limit and not a negative number.
    s.text.SetLimit(limit == 0 || limit > static_cast<WPARAM>(LargestLimit) ? LargestLimit : static_cast<int>(limit));
    return 0;
}

LRESULT OnSetPasswordChar(EditState& s, WPARAM character)
{
    // This field decides whether the text is masked; the style bit is only kept in step for those
    // who read the style. Zero shows the text again. The cached offsets need no clearing, as the
    // mask is part of their key.
    s.passwordChar = static_cast<char16_t>(character);
    DWORD style = Style(s);
    style = s.passwordChar ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD);
    SetWindowLong(s.hwnd, GWL_STYLE, static_cast<LONG>(style));
    ShowSelection(s);
    return 0;
}

LRESULT OnSetReadOnly(EditState& s, WPARAM readOnly)
{
    // The style bit is the only record of this, and ReadOnly reads it afresh each time. The
    // repaint is needed because the background changes with it.
    DWORD style = Style(s);
    style = readOnly ? (style | ES_READONLY) : (style & ~ES_READONLY);
    SetWindowLong(s.hwnd, GWL_STYLE, static_cast<LONG>(style));
    Invalidate(s);
    return TRUE;
}

LRESULT OnSetMargins(EditState& s, WPARAM which, LPARAM margins)
{
    // Compared as a whole value and first, because it has the bits of both margin flags set and
    // would otherwise be taken for explicit margins. Here -1 brings back the scaled default.
    if (which == EC_USEFONTINFO) {
        s.leftMargin = s.rightMargin = -1;
    } else {
        if (which & EC_LEFTMARGIN)
            s.leftMargin = LOWORD(static_cast<std::uintptr_t>(margins));
        if (which & EC_RIGHTMARGIN)
            s.rightMargin = HIWORD(static_cast<std::uintptr_t>(margins));
    }
    ShowSelection(s);
    return 0;
}

LRESULT OnPosFromChar(EditState& s, WPARAM index)
{
    // An index equal to the length is valid and gives the end of the text. The comparison is
    // unsigned, so a negative index is refused as well.
    if (index > static_cast<WPARAM>(s.text.Length()))
        return -1;
    int x = LineX(s) + Measured(s).offsets[static_cast<std::size_t>(s.text.Boundary(static_cast<int>(index)))];
    int y = LineTop(s);
    // The casts keep the sign in 16 bits, since text scrolled out to the left has a negative x: -5
    // travels as 0xFFFB.
    return MAKELONG(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

LRESULT OnCharFromPos(EditState& s, LPARAM point)
{
    return MAKELONG(static_cast<WORD>(PositionAt(s, GET_X_LPARAM(point))), 0);
}

LRESULT OnGetLine(const EditState& s, char16_t* buffer)
{
    if (!buffer)
        return 0;
    // The buffer's first unit holds its size.
    std::size_t capacity = static_cast<WORD>(buffer[0]);
    const std::u16string& text = s.text.Text();
    std::size_t count = std::min(text.size(), capacity);
    // Overwrites the size in the first unit, which has been read by now. No null is added, so the
    // caller must go by the returned count.
    std::copy_n(text.data(), count, buffer);
    return static_cast<LRESULT>(count);
}

LRESULT OnLineLength(const EditState& s, WPARAM index)
{
    // An index of -1 asks for the units of the line that are not selected: 10 units with 3
    // selected give 7.
    if (Position(index) == -1)
        return s.text.Length() - (s.text.SelectionEnd() - s.text.SelectionStart());
    return s.text.Length();
}

LRESULT OnGetRect(const EditState& s, RECT* rect)
{
    if (rect)
        *rect = TextArea(s);
    return 0;
}

LRESULT OnSetFont(EditState& s, HFONT font, bool redraw)
{
    s.font.Set(font);
    // The new font changes the offsets, so the caret may have left the view. This may repaint by
    // itself, even when no redraw was asked for.
    ScrollToCaret(s);
    if (redraw)
        Invalidate(s);
    return 0;
}

LRESULT OnNcCreate(HWND hwnd, const CREATESTRUCT* create)
{
    auto owned = std::make_unique<EditState>(hwnd);
    EditState& s = *owned;
    // The window owns the state from here until OnNcDestroy takes it back.
    SetWindowLongPtr(hwnd, ControlStateIndex, reinterpret_cast<LONG_PTR>(owned.release()));
    if (create && (create->style & ES_PASSWORD))
        s.passwordChar = u'*';
    // The name may be a resource number in place of a pointer, which must not be read as text. The
    // parent gets no notification for this first text.
    if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
        Model(s).SetText(create->lpszName);
    return TRUE;
}

void OnNcDestroy(HWND hwnd)
{
    // Takes ownership back and frees the state when the function ends, after the window's pointer
    // has been cleared, so a later message finds null and not a freed state.
    std::unique_ptr<EditState> state(StateOf(hwnd));
    SetWindowLongPtr(hwnd, ControlStateIndex, 0);
}

LRESULT Dispatch(EditState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto text = reinterpret_cast<const char16_t*>(lParam);
    switch (message) {
    case WM_PAINT: return OnPaint(s);
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: ScrollToCaret(s); return 0;
    case WM_ENABLE: Invalidate(s); return 0;
    case WM_SETFOCUS: return OnSetFocus(s);
    case WM_KILLFOCUS: return OnKillFocus(s);
    case WM_TIMER: return OnTimer(s, wParam);
    // Tells the dialog manager to leave characters and arrow keys to the control and to select its
    // text when the focus comes by Tab.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_KEYDOWN: return OnKeyDown(s, static_cast<UINT>(wParam));
    case WM_CHAR: return OnChar(s, static_cast<char16_t>(wParam));
    case WM_LBUTTONDOWN: return OnLButtonDown(s, PointFromLParam(lParam), wParam);
    case WM_MOUSEMOVE: return OnMouseMove(s, PointFromLParam(lParam));
    case WM_LBUTTONUP: return OnLButtonUp(s, PointFromLParam(lParam));
    case WM_CAPTURECHANGED: s.press.Cancel(); return 0;
    case WM_SETTEXT: return OnSetText(s, text);
    case WM_GETTEXT: return OnGetText(s, wParam, reinterpret_cast<char16_t*>(lParam));
    case WM_GETTEXTLENGTH: return s.text.Length();
    case WM_SETFONT:
        return OnSetFont(s, reinterpret_cast<HFONT>(wParam), LOWORD(static_cast<std::uintptr_t>(lParam)) != 0);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.Get());
    case WM_CUT: return OnCut(s);
    case WM_COPY: return OnCopy(s);
    case WM_PASTE: return OnPaste(s);
    case WM_CLEAR: return OnClear(s);
    case WM_UNDO:
    case EM_UNDO: return OnUndo(s);
    case EM_CANUNDO: return s.text.CanUndo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: s.text.EmptyUndo(); return 0;
    case EM_GETSEL: return OnGetSel(s, reinterpret_cast<DWORD*>(wParam), reinterpret_cast<DWORD*>(lParam));
    case EM_SETSEL: return OnSetSel(s, wParam, lParam);
    case EM_REPLACESEL: return OnReplaceSel(s, wParam, text);
    case EM_LIMITTEXT: return OnLimitText(s, wParam);
    case EM_GETLIMITTEXT: return s.text.Limit();
    case EM_SETPASSWORDCHAR: return OnSetPasswordChar(s, wParam);
    case EM_GETPASSWORDCHAR: return s.passwordChar;
    case EM_SETREADONLY: return OnSetReadOnly(s, wParam);
    case EM_GETMODIFY: return s.modified ? TRUE : FALSE;
    case EM_SETMODIFY: s.modified = wParam != 0; return 0;
    case EM_SETMARGINS: return OnSetMargins(s, wParam, lParam);
    case EM_GETMARGINS: return MAKELONG(static_cast<WORD>(LeftMargin(s)), static_cast<WORD>(RightMargin(s)));
    case EM_SCROLLCARET: ScrollToCaret(s); return TRUE;
    case EM_POSFROMCHAR: return OnPosFromChar(s, wParam);
    case EM_CHARFROMPOS: return OnCharFromPos(s, lParam);
    case EM_GETRECT: return OnGetRect(s, reinterpret_cast<RECT*>(lParam));
    case EM_GETLINE: return OnGetLine(s, reinterpret_cast<char16_t*>(lParam));
    case EM_LINELENGTH: return OnLineLength(s, wParam);
    case EM_GETLINECOUNT: return 1;
    case EM_LINEINDEX: return (Position(wParam) == -1 || wParam == 0) ? 0 : -1;
    case EM_LINEFROMCHAR: return 0;
    case EM_GETFIRSTVISIBLELINE: return PositionAt(s, TextArea(s).left);
    default: return DefWindowProc(s.hwnd, message, wParam, lParam);
    }
}

LRESULT EditProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        return OnNcCreate(hwnd, reinterpret_cast<const CREATESTRUCT*>(lParam));
    if (message == WM_NCDESTROY) {
        OnNcDestroy(hwnd);
        return 0;
    }
    EditState* state = StateOf(hwnd);
    // Some messages, such as WM_GETMINMAXINFO, can come before WM_NCCREATE, when there is no state
    // to work on.
    if (!state)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return Dispatch(*state, message, wParam, lParam);
}

} // namespace

// Asks for no class style of its own, so without CS_DBLCLKS a second quick press also arrives as
// WM_LBUTTONDOWN, where DoubleTap counts it.
bool RegisterEditClass() { return RegisterControlClass(WC_EDIT, EditProcedure); }

} // namespace win::controls
