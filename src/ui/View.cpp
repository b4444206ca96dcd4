/*
 * Shows a store of text lines as a scrolling pane and handles the stylus on it. The message
 * handlers change the store, then Repaint decides between painting now and waiting for WM_PAINT.
 * Painting and hit testing both walk upwards from the line at the scroll position, which sits on
 * the bottom edge, and share the wrapped height cached in each line. That height depends on font
 * and width, so a change of either must invalidate it. A selection gesture starts in OnLButtonDown
 * and ends through EndSel, on release, on lost capture or when it turns into a tap-and-hold.
 */
#include "src/ui/View.h"

#include "src/core/ControlCodes.h"
#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"
#include "src/ui/LineLayout.h"

#include "platform/base/Trace.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Drawing.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/kernel/LocalMemory.h"
#include "platform/shell/Gesture.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Input.h"
#include "platform/user/Paint.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/TestClock.h"
#include "platform/user/Window.h"

#include <cstring>

namespace quillon {

namespace {

using win::HDC;
using win::POINT;
using win::RECT;

// While lines keep coming, the view is painted at least this often.
constexpr auto FrameInterval = std::chrono::milliseconds(16);
// Exclusive-or with this inverts red, green and blue and keeps the top byte of the colour:
// 0x00000080 becomes 0x00FFFF7F.
constexpr win::COLORREF ColorBits = 0x00FFFFFF;

// The coordinates are signed: with the mouse captured, a point left of or above the client area is
// negative, and a plain LOWORD would turn -1 into 65535.
POINT PointFrom(win::LPARAM lParam) { return POINT{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

// The display font selected into a context for as long as this lives.
class FontSelection {
public:
    // Without a font the context keeps the one it has, and the null old_ tells the destructor that
    // there is nothing to put back.
    FontSelection(HDC dc, win::HFONT font) : dc_(dc), old_(font ? win::SelectObject(dc, font) : nullptr) {}
    ~FontSelection()
    {
        if (old_)
            win::SelectObject(dc_, old_);
    }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    HDC dc_;
    win::HGDIOBJ old_;
};

} // namespace

View::View() { TRACE(u"View(0x%08X)::View()", this); }

// Handlers hold their own reference to the flag, so they can still read it after the object is
// gone.
View::~View()
{
    TRACE(u"View(0x%08X)::~View()", this);
    *alive = false;
}

const char16_t* View::GetWindowClassName() { return ViewClassName; }

win::LRESULT View::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_CREATE:
        OnCreate();
        return 0;
    case win::WM_DESTROY:
        OnDestroy();
        return 0;
    case win::WM_SIZE:
        OnSize();
        return 0;
    case win::WM_PAINT:
        OnPaint();
        return 0;
    case win::WM_ERASEBKGND:
        // Painting is opaque through a memory bitmap; erasing first would only flicker.
        return 1;
    case win::WM_VSCROLL:
        // Only the request is taken from wParam; the thumb position beside it has just 16 bits, so
        // OnVScroll asks the scroll bar for the full value.
        OnVScroll(win::LOWORD(static_cast<win::DWORD>(wParam)));
        return 0;
    case win::WM_MOUSEMOVE:
        OnMouseMove(PointFrom(lParam));
        return 0;
    case win::WM_LBUTTONDOWN:
        OnLButtonDown(PointFrom(lParam));
        return 0;
    case win::WM_LBUTTONUP:
        OnLButtonUp();
        return 0;
    case win::WM_CAPTURECHANGED:
        OnCaptureChanged(reinterpret_cast<win::HWND>(lParam));
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void View::OnDestroy()
{
    TRACE(u"View(0x%08X)::OnDestroy()", this);
    store.Clear();
    Window::OnDestroy();
}

void View::OnCreate()
{
    TRACE(u"View(0x%08X)::OnCreate()", this);
    // Tapping the view must not take activation away from the input bar.
    win::SetWindowLong(hwnd, win::GWL_EXSTYLE, win::GetWindowLong(hwnd, win::GWL_EXSTYLE) | static_cast<win::LONG>(win::WS_EX_NOACTIVATE));
}

void View::AddLine(std::u16string_view text)
{
    TRACE(u"View(0x%08X)::AddLine(\"%s\")", this, text);
    // Stored before the window check, so a line added while there is no window is kept.
    store.Append(text);
    if (!hwnd)
        return;
    UpdateScrollBar(false);
    Repaint();
}

void View::Redraw(bool relayout)
{
    TRACE(u"View(0x%08X)::Redraw(%d)", this, relayout);
    if (relayout) {
        store.InvalidateHeights();
        UpdateScrollBar(true);
    }
    Repaint();
}

void View::ClearLines()
{
    TRACE(u"View(0x%08X)::ClearLines()", this);
    store.Clear();
    if (!hwnd)
        return;
    UpdateScrollBar(true);
    Repaint();
}

std::u16string View::GetWordAt(int line, int character) const { return store.GetWordAt(line, character); }

std::u16string View::GetSelectedWord() const { return store.GetSelectedWord(); }

// The result refers to a member buffer that the next call overwrites, so a caller must be done
// with one line before asking for another. Painting and hit testing both take their text from
// here, which keeps their wrapping and character positions in step.
const std::u16string& View::ShownText(int index)
{
    if (!g_options.StripAll) {
        store.Line(index).CopyTo(shown);
        return shown;
    }
    store.Line(index).CopyTo(stored);
    shown = StripAttributes(stored);
    return shown;
}

void View::Repaint()
{
    if (!hwnd)
        return;
    // A hidden window keeps no update area, so a hidden view does no work here.
    win::InvalidateRect(hwnd, nullptr, win::FALSE);
    // UpdateWindow paints before it returns, ahead of other queued messages. With a paint at 0 ms,
    // lines arriving at 5 and 10 ms only mark the view as invalid, and one at 17 ms paints all
    // three, unless the queue ran empty earlier.
    if (win::IsWindowVisible(hwnd) && win::user::Now() - lastPaint >= FrameInterval)
        win::UpdateWindow(hwnd);
}

void View::UpdateScrollBar(bool redraw)
{
    win::SCROLLINFO info{sizeof(win::SCROLLINFO), win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS, 0, store.ScrollMaximum(),
                         static_cast<win::UINT>(ViewScrollPage), store.ScrollPosition(), 0};
    win::SetScrollInfo(hwnd, win::SB_VERT, &info, redraw ? win::TRUE : win::FALSE);
}

void View::OnSize()
{
    RECT client{};
    win::GetClientRect(hwnd, &client);
    // A client rectangle starts at 0,0, so right and bottom alone give its size.
    bool changed = client.right != lastClientRect.right || client.bottom != lastClientRect.bottom;
    // Remembered first: the scroll bar coming or going below sends a WM_SIZE of its own.
    lastClientRect = client;
    if (!changed)
        return;
    store.InvalidateHeights();
    UpdateScrollBar(true);
    Repaint();
}

void View::OnPaint()
{
    win::PAINTSTRUCT paint{};
    // BeginPaint also clears the update region; without it Windows would keep sending WM_PAINT.
    HDC dc = win::BeginPaint(hwnd, &paint);
    if (dc)
        Paint(dc);
    win::EndPaint(hwnd, &paint);
}

void View::Paint(HDC dc)
{
    // Taken at the start, so the interval in Repaint runs from the start of one paint to the next.
    lastPaint = win::user::Now();
    RECT client{};
    win::GetClientRect(hwnd, &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    HDC memory = win::CreateCompatibleDC(dc);
    win::OwnedBitmap bitmap(win::CreateCompatibleBitmap(dc, client.right, client.bottom));
    win::HGDIOBJ oldBitmap = win::SelectObject(memory, bitmap.Get());
    {
        FontSelection font(memory, DisplayFont());
        PaintBackground(memory, client);
        PaintLines(memory, client);
    }
    win::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, win::SRCCOPY);
    // The bitmap must leave the context before its owner deletes it at the end of the function, as
    // GDI does not delete a bitmap that is still selected.
    win::SelectObject(memory, oldBitmap);
    win::DeleteDC(memory);
}

void View::PaintBackground(HDC memory, const RECT& client)
{
    win::OwnedBrush brush(win::CreateSolidBrush(g_options.BackColor));
    // The colour fills the whole area first, because the picture may be missing or smaller than
    // the view. With a client height of 200 and bottom alignment, a picture 50 high starts at 150,
    // and one 300 high starts at -100 and loses its upper part.
    win::FillRect(memory, &client, brush.Get());
    win::HBITMAP picture = BackBitmap();
    if (!picture)
        return;
    win::BITMAP size{};
    if (!win::GetObject(picture, sizeof(size), &size))
        return;
    // Unscaled and untiled, against the top or the bottom edge.
    int y = g_options.BackAlignTop ? 0 : client.bottom - size.bmHeight;
    HDC source = win::CreateCompatibleDC(memory);
    win::HGDIOBJ old = win::SelectObject(source, picture);
    win::BitBlt(memory, 0, y, size.bmWidth, size.bmHeight, source, 0, 0, win::SRCCOPY);
    win::SelectObject(source, old);
    win::DeleteDC(source);
}

void View::PaintLines(HDC memory, const RECT& client)
{
    defaultAttributes = LineDefaultAttributes();
    if (store.Count() == 0)
        return;
    int width = client.right;
    int height = client.bottom;
    bool selecting = store.Selecting();
    auto [from, to] = store.OrderedSelection();
    win::COLORREF selectionText = g_options.TextColor ^ ColorBits;
    int sum = 0;
    // In a view 100 high, lines of 20, 36 and 60 pixels get the tops 80, 44 and -16; the last is
    // cut off at the upper edge, and the sum of 116 ends the loop.
    for (int index = store.ScrollPosition(); index >= 0 && sum < height; --index) {
        ViewLine& line = store.Line(index);
        const std::u16string& text = ShownText(index);
        if (line.height == 0)
            line.height = LayoutLine(memory, text, 0, 0, width, defaultAttributes, LayoutMode::Measure);
        int top = height - sum - line.height;
        LayoutLine(memory, text, 0, top, width, defaultAttributes, LayoutMode::Draw);
        if (selecting && index >= from.line && index <= to.line) {
            std::u16string plain = StripAttributes(text);
            std::size_t first = index == from.line ? static_cast<std::size_t>(from.character) : 0;
            std::size_t last = index == to.line ? static_cast<std::size_t>(to.character) : plain.size();
            PaintSelection(memory, plain, 0, top, width, first, std::min(last, plain.size()), selectionText,
                           g_options.TextColor);
        }
        sum += line.height;
    }
}

// Must use the same font, width, default attributes and line order as PaintLines, or the position
// found would not match what is on screen. Heights measured here are cached for painting too.
std::optional<TextPosition> View::HitTest(POINT point)
{
    RECT client{};
    win::GetClientRect(hwnd, &client);
    if (store.Count() == 0 || point.x < 0 || point.x >= client.right)
        return std::nullopt;
    HDC dc = win::GetDC(hwnd);
    std::optional<TextPosition> found;
    {
        FontSelection font(dc, DisplayFont());
        TextAttributes defaults = LineDefaultAttributes();
        int sum = 0;
        for (int index = store.ScrollPosition(); index >= 0 && sum < client.bottom; --index) {
            ViewLine& line = store.Line(index);
            const std::u16string& text = ShownText(index);
            if (line.height == 0)
                line.height = LayoutLine(dc, text, 0, 0, client.right, defaults, LayoutMode::Measure);
            int top = client.bottom - sum - line.height;
            // The lower bound belongs to the next line down: with a bottom line of 20 in a height
            // of 100, y 80 hits that line and y 79 the one above.
            if (point.y >= top && point.y < client.bottom - sum) {
                std::u16string plain = StripAttributes(text);
                std::size_t character = CharFromPoint(dc, plain, client.right, POINT{point.x, point.y - top});
                found = TextPosition{index, static_cast<int>(character)};
                // Leaves only the loop, so that the old font is selected again and the context
                // released below.
                break;
            }
            sum += line.height;
        }
    }
    win::ReleaseDC(hwnd, dc);
    return found;
}

void View::OnVScroll(win::WORD request)
{
    win::SCROLLINFO info{sizeof(win::SCROLLINFO), win::SIF_ALL, 0, 0, 0, 0, 0};
    win::GetScrollInfo(hwnd, win::SB_VERT, &info);
    int position = info.nPos;
    switch (request) {
    case win::SB_LINEUP: position -= 1; break;
    case win::SB_LINEDOWN: position += 1; break;
    case win::SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case win::SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case win::SB_TOP: position = info.nMin; break;
    case win::SB_BOTTOM: position = info.nMax; break;
    case win::SB_THUMBPOSITION:
    case win::SB_THUMBTRACK: position = info.nTrackPos; break;
    default: break;
    }
    win::SCROLLINFO set{sizeof(win::SCROLLINFO), win::SIF_POS, 0, 0, 0, position, 0};
    // SetScrollInfo returns the position after limiting it to the range, so the cases above need
    // no checks: a line up at 0 asks for -1 and gets 0.
    position = win::SetScrollInfo(hwnd, win::SB_VERT, &set, win::TRUE);
    if (store.ScrollToPosition(position))
        Repaint();
}

void View::OnLButtonDown(POINT point)
{
    std::shared_ptr<bool> living = alive;
    win::SHRGINFO gesture{sizeof(win::SHRGINFO), hwnd, point, win::SHRG_NOTIFYPARENT};
    win::DWORD recognized = win::SHRecognizeGesture(&gesture);
    // The parent's reaction to the gesture may have closed its window and this view with it.
    if (!*living)
        return;
    if (recognized == win::GN_CONTEXTMENU) {
        // The shell has told the parent already.
        EndSel(false);
        return;
    }
    // With the capture held, moves and the release arrive here even when the stylus leaves the
    // view.
    win::SetCapture(hwnd);
    if (std::optional<TextPosition> hit = HitTest(point))
        store.StartSel(*hit);
    else
        store.EndSel();
}

void View::OnMouseMove(POINT point)
{
    if (!store.Selecting())
        return;
    // Over no line, the selection keeps the end it had.
    if (std::optional<TextPosition> hit = HitTest(point))
        store.MoveSel(*hit);
    Repaint();
}

void View::OnLButtonUp()
{
    std::shared_ptr<bool> living = alive;
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED to this window:
    // OnCaptureChanged would end the gesture without notifying, and the tap or the copy would be
    // lost.
    bool ended = EndSel(true);
    if (!*living)
        return;
    if (ended)
        Repaint();
    if (win::GetCapture() == hwnd)
        win::ReleaseCapture();
}

void View::OnCaptureChanged(win::HWND newCapture)
{
    // Capture that goes elsewhere cancels the gesture with neither click nor copy. After a normal
    // release the gesture has already ended, so nothing is repainted here.
    if (newCapture != hwnd && EndSel(false))
        Repaint();
}

bool View::EndSel(bool notify)
{
    LineStore::GestureEnd end = store.EndSel();
    if (end == LineStore::GestureEnd::None)
        return false;
    if (!notify)
        return true;
    if (end == LineStore::GestureEnd::Tap) {
        win::NMHDR header{hwnd, static_cast<win::UINT_PTR>(win::GetWindowLongPtr(hwnd, win::GWLP_ID)), win::NM_CLICK};
        // The parent may destroy this view while it handles the click, so no member is touched
        // after the call, and OnLButtonUp checks its flag.
        win::SendMessage(win::GetParent(hwnd), win::WM_NOTIFY, header.idFrom, reinterpret_cast<win::LPARAM>(&header));
    } else {
        CopySelection();
    }
    return true;
}

void View::CopySelection()
{
    std::u16string text = store.SelectedText();
    if (!win::OpenClipboard(hwnd))
        return;
    if (win::EmptyClipboard()) {
        // CF_UNICODETEXT needs the closing null: three characters take 8 bytes.
        std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
        if (win::HLOCAL block = win::LocalAlloc(win::LMEM_FIXED, bytes)) {
            std::memcpy(win::LocalLock(block), text.c_str(), bytes);
            win::LocalUnlock(block);
            // The clipboard owns the block once it took it; a refused block is still ours.
            if (!win::SetClipboardData(win::CF_UNICODETEXT, block))
                win::LocalFree(block);
        }
    }
    // Reached on each path once the clipboard is open; left open, it would stay blocked for other
    // programs.
    win::CloseClipboard();
}

} // namespace quillon
