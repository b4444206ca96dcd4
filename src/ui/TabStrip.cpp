/*
 * Draws a row of tabs, shows the window of the selected one and scrolls by arrows when the tabs do
 * not fit. Painting and hit testing both walk from firstVisible over cached tab widths, so a
 * change of text, font, tab count or firstVisible has to be followed by UpdateScroll, which
 * settles the arrows and with them the left edge of the tabs. A change of selected reaches the
 * windows only when Select runs. tabOfOwner maps an owner to its first tab and has to be kept in
 * step with the vector.
 */
#include "src/ui/TabStrip.h"

#include "platform/base/Trace.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/shell/Gesture.h"
#include "platform/user/Input.h"
#include "platform/user/Paint.h"
#include "platform/user/Window.h"
#include "platform/user/controls/ControlSupport.h"

#include <algorithm>

namespace quillon {

namespace {

using win::HDC;
using win::POINT;
using win::RECT;

// Lengths at 96 dots per inch.
constexpr int TabPadding = 7;
constexpr int ArrowLength = 10;
constexpr int TopLineThickness = 1;
constexpr const char16_t* HeightSample = u"oishii!";
constexpr win::COLORREF Black = 0x000000;


// One line of text in `font`, measured on the window's context (the screen's while it has none).
RECT MeasureLine(win::HWND hwnd, win::HFONT font, std::u16string_view text)
{
    HDC dc = win::GetDC(hwnd);
    // Without a font the context's default one measures, just as PaintTabs then draws with the
    // default one. DT_NOPREFIX has to match there too, or a title with "&" would be measured and
    // drawn differently.
    win::HGDIOBJ old = font ? win::SelectObject(dc, font) : nullptr;
    RECT r{};
    win::DrawText(dc, text.data(), static_cast<int>(text.size()), &r, win::DT_CALCRECT | win::DT_SINGLELINE | win::DT_NOPREFIX);
    if (old)
        win::SelectObject(dc, old);
    win::ReleaseDC(hwnd, dc);
    return r;
}

void FillBlack(HDC dc, const RECT& r)
{
    win::OwnedBrush black(win::CreateSolidBrush(Black));
    win::FillRect(dc, &r, black.Get());
}

} // namespace

TabStrip::TabStrip() { TRACE(u"TabStrip(0x%08X)::TabStrip()", this); }

TabStrip::~TabStrip() { TRACE(u"TabStrip(0x%08X)::~TabStrip()", this); }

const char16_t* TabStrip::GetWindowClassName() { return TabStripClassName; }

win::LRESULT TabStrip::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_CREATE:
        OnCreate();
        return 0;
    case win::WM_DESTROY:
        OnDestroy();
        return 0;
    case win::WM_SIZE:
        UpdateScroll();
        return 0;
    case win::WM_PAINT:
        OnPaint();
        return 0;
    case win::WM_ERASEBKGND:
        // Painting is opaque through a memory bitmap.
        return 1;
    case win::WM_LBUTTONDOWN:
        OnLButtonDown(win::controls::PointFromLParam(lParam));
        return 0;
    case win::WM_LBUTTONUP:
        OnLButtonUp(win::controls::PointFromLParam(lParam));
        return 0;
    // The capture can be lost without a button-up message; the pressed arrow has to be released
    // then as well.
    case win::WM_CAPTURECHANGED:
        OnCaptureChanged();
        return 0;
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void TabStrip::OnCreate()
{
    TRACE(u"TabStrip(0x%08X)::OnCreate()", this);
    // Taps on the strip must leave the keyboard focus in the input bar.
    win::SetWindowLong(hwnd, win::GWL_EXSTYLE,
                       win::GetWindowLong(hwnd, win::GWL_EXSTYLE) | static_cast<win::LONG>(win::WS_EX_NOACTIVATE));
}

int TabStrip::AddTab(std::u16string_view text, win::HWND window, TabOwner* owner)
{
    TRACE(u"TabStrip(0x%08X)::AddTab(\"%s\", 0x%08X, 0x%08X)", this, text, window, owner);
    tabs.push_back(std::make_unique<TabItem>(TabItem{std::u16string(text), window, owner, MeasureTab(text), Black}));
    // emplace leaves an existing entry alone, so an owner with several tabs stays mapped to its
    // first.
    tabOfOwner.emplace(owner, static_cast<int>(tabs.size()) - 1);
    UpdateScroll();
    Select();
    Repaint();
    return static_cast<int>(tabs.size()) - 1;
}

bool TabStrip::RemoveTab(int index)
{
    TRACE(u"TabStrip(0x%08X)::RemoveTab(%d)", this, index);
    if (!InRange(index))
        return false;
    const TabOwner* owner = tabs[static_cast<std::size_t>(index)]->owner;
    tabs.erase(tabs.begin() + index);
    // The entry goes only when it names the removed tab. An owner that also has an earlier tab
    // keeps its entry; one that has a later tab gets a new entry from ReindexFrom.
    if (auto found = tabOfOwner.find(owner); found != tabOfOwner.end() && found->second == index)
        tabOfOwner.erase(found);
    ReindexFrom(static_cast<std::size_t>(index));
    // Scrolled past the end, the strip would show nothing but a left arrow.
    firstVisible = std::clamp(firstVisible, 0, std::max(0, static_cast<int>(tabs.size()) - 1));
    Select();
    UpdateScroll();
    Repaint();
    return true;
}

bool TabStrip::SetTabText(int index, std::u16string_view text, bool repaint)
{
    TRACE(u"TabStrip(0x%08X)::SetTabText(%d, \"%s\", %d)", this, index, text, repaint);
    if (!InRange(index))
        return false;
    TabItem& tab = *tabs[static_cast<std::size_t>(index)];
    tab.text = text;
    tab.width = MeasureTab(text);
    // The new width can make an arrow appear or vanish, so this runs even without a repaint; the
    // caller then has to see to the redraw.
    UpdateScroll();
    if (repaint)
        Repaint();
    return true;
}

bool TabStrip::SetTabColor(int index, win::COLORREF color, bool repaint)
{
    TRACE(u"TabStrip(0x%08X)::SetTabColor(%d, 0x%06X, %d)", this, index, color, repaint);
    if (!InRange(index))
        return false;
    tabs[static_cast<std::size_t>(index)]->textColor = color;
    if (repaint)
        Repaint();
    return true;
}

int TabStrip::FindTab(const TabOwner* owner) const
{
    auto found = tabOfOwner.find(owner);
    return found == tabOfOwner.end() ? -1 : found->second;
}

// Renumbers the map after the tabs from `first` on have moved. With owners A, B, C, B and tab 0
// removed, B:1 and C:2 are erased, then B:0 and C:1 are entered, and the second B at 2 is ignored
// by emplace. The loops must stay separate: in a single one the second B would erase the fresh B:0
// and take its place.
void TabStrip::ReindexFrom(std::size_t first)
{
    // Owners whose first tab lies in the moved range are numbered again; earlier ones keep theirs.
    for (std::size_t i = first; i < tabs.size(); ++i) {
        auto found = tabOfOwner.find(tabs[i]->owner);
        if (found != tabOfOwner.end() && found->second >= static_cast<int>(first))
            tabOfOwner.erase(found);
    }
    for (std::size_t i = first; i < tabs.size(); ++i)
        tabOfOwner.emplace(tabs[i]->owner, static_cast<int>(i));
}

TabOwner* TabStrip::GetTabOwner(int index) const
{
    return InRange(index) ? tabs[static_cast<std::size_t>(index)]->owner : nullptr;
}

// The index is the stored one, which may lie out of range between SetSelectedIndex and the next
// Select.
std::optional<int> TabStrip::GetSelected() const
{
    if (tabs.empty())
        return std::nullopt;
    return selected;
}

// Only stores the index: no window is switched and nothing is redrawn. Select limits it later, so
// 7 with three tabs becomes 2.
void TabStrip::SetSelectedIndex(int index)
{
    TRACE(u"TabStrip(0x%08X)::SetSelectedIndex(%d)", this, index);
    selected = index;
}

// Brings the selected tab's window to the front and hides the one shown before. It also runs when
// tabs are added or removed, so a window that stays selected gets WM_ACTIVATE again.
void TabStrip::Select()
{
    TRACE(u"TabStrip(0x%08X)::Select()", this);
    if (tabs.empty()) {
        selected = 0;
        return;
    }
    selected = std::clamp(selected, 0, static_cast<int>(tabs.size()) - 1);
    win::HWND window = tabs[static_cast<std::size_t>(selected)]->window;
    // The new window is shown before the old one is hidden, so the area is not left bare in
    // between. The old window then hears of its deactivation before the new one of its activation.
    win::SetWindowPos(window, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_SHOWWINDOW);
    // The window shown before may be gone already when its tab went with it.
    if (shownWindow && shownWindow != window && win::IsWindow(shownWindow)) {
        win::ShowWindow(shownWindow, win::SW_HIDE);
        win::SendMessage(shownWindow, win::WM_ACTIVATE, win::MAKEWPARAM(win::WA_INACTIVE, 0), 0);
    }
    win::SendMessage(window, win::WM_ACTIVATE, win::MAKEWPARAM(win::WA_ACTIVE, 0), 0);
    shownWindow = window;
}

// The handle is selected again at later measuring and painting, so it must stay valid until
// another is set. The widths are cached per tab and have to be measured anew.
void TabStrip::SetFont(win::HFONT newFont, bool repaint)
{
    TRACE(u"TabStrip(0x%08X)::SetFont(0x%08X, %d)", this, newFont, repaint);
    font = newFont;
    for (auto& tab : tabs)
        tab->width = MeasureTab(tab->text);
    UpdateScroll();
    if (repaint)
        Repaint();
}

int TabStrip::GetHeight()
{
    RECT line = MeasureLine(hwnd, font, HeightSample);
    return (line.bottom - line.top) + win::controls::ScaleToScreen(TabPadding);
}

int TabStrip::MeasureTab(std::u16string_view text)
{
    RECT line = MeasureLine(hwnd, font, text);
    return (line.right - line.left) + 2 * win::controls::ScaleToScreen(TabPadding);
}

int TabStrip::ArrowWidth() const { return win::controls::ScaleToScreen(ArrowLength); }

int TabStrip::TabsLeft() const { return leftArrow ? ArrowWidth() : 0; }

// Empty while there is no window; UpdateScroll then turns the right arrow on for any tab with a
// width, until WM_SIZE has it computed again.
RECT TabStrip::Client() const
{
    RECT client{};
    if (hwnd)
        win::GetClientRect(hwnd, &client);
    return client;
}

// No rectangle for a tab scrolled off to the left. One that starts beyond the right edge still
// gets its rectangle, outside the client area.
std::optional<RECT> TabStrip::GetTabRect(int index) const
{
    if (!InRange(index) || index < firstVisible)
        return std::nullopt;
    int x = TabsLeft();
    for (int i = firstVisible; i < index; ++i)
        x += tabs[static_cast<std::size_t>(i)]->width;
    return RECT{x, 0, x + tabs[static_cast<std::size_t>(index)]->width, Client().bottom};
}

// The left edge belongs to a tab, the right edge to the next: behind a left arrow of 10, tabs of
// 50 and 60 cover 10 to 59 and 60 to 119. The blank space after the last tab gives -1.
int TabStrip::TabAt(int x) const
{
    int left = TabsLeft();
    for (int i = firstVisible; i < static_cast<int>(tabs.size()); ++i) {
        int right = left + tabs[static_cast<std::size_t>(i)]->width;
        if (x >= left && x < right)
            return i;
        left = right;
    }
    return -1;
}

void TabStrip::UpdateScroll()
{
    // This comes first because TabsLeft depends on it. In a strip 240 wide with tabs of 100, 90
    // and 60, the end is at 250 and the right arrow shows; scrolled by one tab it is at 10 + 90 +
    // 60 = 160, and only the left arrow shows.
    leftArrow = firstVisible > 0;
    int right = TabsLeft();
    for (int i = firstVisible; i < static_cast<int>(tabs.size()); ++i)
        right += tabs[static_cast<std::size_t>(i)]->width;
    rightArrow = !tabs.empty() && right > Client().right;
}

void TabStrip::Repaint()
{
    if (hwnd)
        win::InvalidateRect(hwnd, nullptr, win::FALSE);
}

void TabStrip::OnPaint()
{
    win::PAINTSTRUCT paint{};
    HDC dc = win::BeginPaint(hwnd, &paint);
    RECT client = Client();
    if (dc && client.right > 0 && client.bottom > 0) {
        HDC memory = win::CreateCompatibleDC(dc);
        win::OwnedBitmap bitmap(win::CreateCompatibleBitmap(dc, client.right, client.bottom));
        win::HGDIOBJ oldBitmap = win::SelectObject(memory, bitmap.Get());
        Paint(memory, client);
        win::BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, win::SRCCOPY);
        // The bitmap has to leave the context before its owner deletes it at the end of the block.
        win::SelectObject(memory, oldBitmap);
        win::DeleteDC(memory);
    }
    // Runs even when nothing was drawn: EndPaint closes what BeginPaint opened.
    win::EndPaint(hwnd, &paint);
}

void TabStrip::Paint(HDC dc, const RECT& client)
{
    win::FillRect(dc, &client, win::GetSysColorBrush(win::COLOR_BTNFACE));
    FillBlack(dc, RECT{0, 0, client.right, std::max(1, win::controls::ScaleToScreen(TopLineThickness))});
    int arrow = ArrowWidth();
    if (leftArrow) {
        RECT r{-1, 0, arrow, client.bottom + 1};
        win::DrawFrameControl(dc, &r, win::DFC_SCROLL, win::DFCS_SCROLLLEFT | (leftPressed ? win::DFCS_PUSHED : 0));
    }
    PaintTabs(dc, client);
    // Drawn after the tabs, to cover the one that reaches under it; UpdateScroll reserves no room
    // for this arrow.
    if (rightArrow) {
        RECT r{client.right - arrow, 0, client.right, client.bottom + 1};
        win::DrawFrameControl(dc, &r, win::DFC_SCROLL, win::DFCS_SCROLLRIGHT | (rightPressed ? win::DFCS_PUSHED : 0));
    }
}

void TabStrip::PaintTabs(HDC dc, const RECT& client)
{
    win::HGDIOBJ oldFont = font ? win::SelectObject(dc, font) : nullptr;
    win::SetBkMode(dc, win::TRANSPARENT);
    int x = TabsLeft();
    for (int i = firstVisible; i < static_cast<int>(tabs.size()) && x < client.right; ++i) {
        const TabItem& tab = *tabs[static_cast<std::size_t>(i)];
        RECT r{x, 0, x + tab.width, client.bottom};
        // The fill starts at 0 and so covers the black top line over the selected tab's width.
        if (i == selected)
            win::FillRect(dc, &r, win::GetSysColorBrush(win::COLOR_WINDOW));
        win::SetTextColor(dc, tab.textColor);
        win::DrawText(dc, tab.text.c_str(), static_cast<int>(tab.text.size()), &r,
                      win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER | win::DT_NOPREFIX);
        FillBlack(dc, RECT{r.right - 1, 0, r.right, client.bottom});
        x = r.right;
    }
    if (oldFont)
        win::SelectObject(dc, oldFont);
}

void TabStrip::OnLButtonDown(POINT point)
{
    TRACE(u"TabStrip(0x%08X)::OnLButtonDown(%d, %d)", this, point.x, point.y);
    RECT client = Client();
    int arrow = ArrowWidth();
    if (leftArrow && point.x < arrow) {
        PressArrow(true, RECT{0, 0, arrow, client.bottom});
        return;
    }
    // The right arrow lies over whatever tab reaches under it.
    if (rightArrow && point.x >= client.right - arrow) {
        PressArrow(false, RECT{client.right - arrow, 0, client.right, client.bottom});
        return;
    }
    int index = TabAt(point.x);
    if (index < 0)
        return;
    if (index != selected) {
        selected = index;
        Select();
        // The new selection is painted at once, because the gesture recognition below waits to see
        // whether the stylus is held.
        Repaint();
        win::UpdateWindow(hwnd);
    }
    // A tap-and-hold reaches the parent as GN_CONTEXTMENU, for the selected window's tab menu.
    win::SHRGINFO gesture{sizeof(win::SHRGINFO), hwnd, point, win::SHRG_NOTIFYPARENT};
    win::SHRecognizeGesture(&gesture);
}

// Scrolls by one tab on the press itself, not on the release. The limits keep at least the last
// tab in view: with three tabs firstVisible stops at 2.
void TabStrip::PressArrow(bool left, const RECT& arrow)
{
    arrowPress.Begin(hwnd, arrow);
    int last = std::max(0, static_cast<int>(tabs.size()) - 1);
    if (left) {
        firstVisible = std::max(0, firstVisible - 1);
        leftPressed = true;
    } else {
        firstVisible = std::min(last, firstVisible + 1);
        rightPressed = true;
    }
    UpdateScroll();
    Repaint();
}

void TabStrip::OnLButtonUp(POINT point)
{
    arrowPress.End(point);
    OnCaptureChanged();
}

// Can run twice for one press, from the button-up and from WM_CAPTURECHANGED; the second time both
// flags are clear and nothing is repainted.
void TabStrip::OnCaptureChanged()
{
    arrowPress.Cancel();
    if (!leftPressed && !rightPressed)
        return;
    leftPressed = false;
    rightPressed = false;
    Repaint();
}

} // namespace quillon
