// Showing a pop-up menu and letting the person choose from it: the modal menu loop.
//
// The loop takes every message itself: stylus and key input is the menu's, whatever window the
// window manager routed it to (a tap outside the menus dismisses them and reaches nobody);
// everything else is dispatched as usual, and messages other threads send are served inside
// GetMessage.

#include "platform/user/menu/Menu.h"
#include "platform/user/menu/MenuTable.h"
#include "platform/user/menu/MenuWindow.h"

#include "platform/base/LastError.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/user/Window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace win {

using namespace menu;

namespace {

bool IsPointerMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

RECT ScreenRect()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

class Tracker {
public:
    Tracker(HWND owner, UINT flags) : owner_(owner), flags_(flags) {}
    ~Tracker() { CloseFrom(0); }

    // The chosen command, 0 when the menu was dismissed.
    UINT Run(HMENU menu, POINT at);
    void End() { done_ = true; }

private:
    bool Open(HMENU menu, int indexInParent, const RECT* item, const RECT* parent, POINT at);
    // Closes the pop-ups from `depth` on (the sub-menus of depth - 1).
    void CloseFrom(std::size_t depth);
    OpenPopup& Deepest() { return *open_.back(); }
    void Select(std::size_t depth, int index);
    // Opens the sub-menu of the selected item of `depth`, if it has one that is not open yet.
    bool OpenSelectedSubMenu(std::size_t depth, bool selectFirst);
    void Choose(const ShownItem& item);

    void OnPointer(const MSG& msg);
    void OnKey(UINT key);
    void OnCharacter(char16_t character);
    // The open pop-up under a screen point (the deepest first), or -1.
    int DepthAt(POINT screen) const;
    int NextSelectable(const OpenPopup& popup, int from, int step) const;
    bool LiftOverSubMenuOfPress(int depth, POINT screen) const;

    HWND owner_;
    UINT flags_;
    std::vector<std::unique_ptr<OpenPopup>> open_;
    bool done_ = false;
    // A press began inside the loop: only its release chooses, never the release of the stylus
    // that opened the menu.
    bool pressed_ = false;
    // A tap outside closed the menus; its lift is still the menu's, so no window gets half a tap.
    bool dismissing_ = false;
    // Where the current press went down, and the sub-menu it opened (-1: none). A sub-menu with no
    // room beside its parent opens over it, under the stylus: lifting that same press without moving
    // must not choose the item that appeared beneath it.
    POINT pressPoint_{};
    int subMenuOfPress_ = -1;
    UINT chosen_ = 0;
};

Tracker* activeTracker = nullptr;

UINT Tracker::Run(HMENU menu, POINT at)
{
    if (!Open(menu, 0, nullptr, nullptr, at))
        return 0;
    HWND previousCapture = GetCapture();
    SetCapture(open_.front()->window);
    bool handled = true;
    while (!done_) {
        if (!IsWindow(owner_))
            break;
        MSG msg{};
        if (handled && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            handled = false;
            if (!(flags_ & TPM_NONOTIFY) && !open_.empty())
                SendMessage(owner_, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(Deepest().window));
            continue;
        }
        handled = true;
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The program is quitting: the quit is left for its own loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        if (IsPointerMessage(msg.message))
            OnPointer(msg);
        else if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
            OnKey(static_cast<UINT>(msg.wParam));
        else if (msg.message == WM_CHAR)
            OnCharacter(static_cast<char16_t>(msg.wParam));
        else if (msg.message == WM_CANCELMODE)
            done_ = true;
        else if (!IsKeyMessage(msg.message))
            DispatchMessage(&msg);
    }
    CloseFrom(0);
    if (GetCapture() && GetCapture() != previousCapture)
        ReleaseCapture();
    return chosen_;
}

bool Tracker::Open(HMENU menu, int indexInParent, const RECT* item, const RECT* parent, POINT at)
{
    if (!(flags_ & TPM_NONOTIFY))
        SendMessage(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(static_cast<WORD>(indexInParent), FALSE));
    // The owner may have changed or destroyed the menu while preparing it.
    MenuRecord* record = FindMenu(menu);
    if (!record || record->items.empty())
        return false;
    auto popup = std::make_unique<OpenPopup>();
    popup->menu = menu;
    popup->layout = LayoutPopup(*record, MenuMetrics::ForDpi(gdi::DeviceScreen().dpi), MenuLineHeight(), MenuTextWidth);
    RECT where = item && parent ? PlaceSubMenu(popup->layout.size, *item, *parent, ScreenRect())
                                : PlacePopup(popup->layout.size, at, flags_, ScreenRect());
    if (!CreatePopupWindow(*popup, where))
        return false;
    open_.push_back(std::move(popup));
    return true;
}

void Tracker::CloseFrom(std::size_t depth)
{
    while (open_.size() > depth) {
        OpenPopup& popup = *open_.back();
        if (popup.window && IsWindow(popup.window)) {
            SetWindowLongPtr(popup.window, GWLP_USERDATA, 0);
            if (GetCapture() == popup.window && open_.size() > 1)
                SetCapture(open_.front()->window);
            DestroyWindow(popup.window);
        }
        open_.pop_back();
    }
}

void Tracker::Select(std::size_t depth, int index)
{
    OpenPopup& popup = *open_[depth];
    if (popup.selected == index)
        return;
    InvalidateItem(popup, popup.selected);
    popup.selected = index;
    InvalidateItem(popup, popup.selected);
}

bool Tracker::OpenSelectedSubMenu(std::size_t depth, bool selectFirst)
{
    OpenPopup& popup = *open_[depth];
    if (popup.selected < 0)
        return false;
    const ShownItem& item = popup.layout.items[static_cast<std::size_t>(popup.selected)];
    if (!item.subMenu || item.grayed)
        return false;
    if (open_.size() > depth + 1 && open_[depth + 1]->menu == item.subMenu)
        return true;
    CloseFrom(depth + 1);
    RECT parent{};
    GetWindowRect(popup.window, &parent);
    RECT itemOnScreen = item.rect;
    itemOnScreen.left += parent.left;
    itemOnScreen.right += parent.left;
    itemOnScreen.top += parent.top;
    itemOnScreen.bottom += parent.top;
    if (!Open(item.subMenu, popup.selected, &itemOnScreen, &parent, POINT{}))
        return false;
    if (selectFirst)
        Select(open_.size() - 1, NextSelectable(Deepest(), -1, 1));
    return true;
}

void Tracker::Choose(const ShownItem& item)
{
    chosen_ = item.id;
    done_ = true;
}

int Tracker::DepthAt(POINT screen) const
{
    for (std::size_t depth = open_.size(); depth-- > 0;) {
        RECT r{};
        if (GetWindowRect(open_[depth]->window, &r) && PtInRect(&r, screen))
            return static_cast<int>(depth);
    }
    return -1;
}

void Tracker::OnPointer(const MSG& msg)
{
    POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ClientToScreen(msg.hwnd, &screen);
    bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN;
    bool release = msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP;
    bool move = msg.message == WM_MOUSEMOVE;
    if (!press && !release && !move)
        return;
    if (dismissing_) {
        done_ = release;
        return;
    }
    if ((move || release) && !pressed_)
        return;
    int depth = DepthAt(screen);
    if (depth < 0) {
        // A tap outside every menu dismisses them all.
        if (press) {
            CloseFrom(0);
            dismissing_ = true;
        }
        if (release)
            pressed_ = false;
        return;
    }
    if (press) {
        pressed_ = true;
        pressPoint_ = screen;
        subMenuOfPress_ = -1;
    }
    auto level = static_cast<std::size_t>(depth);
    OpenPopup& popup = *open_[level];
    RECT r{};
    GetWindowRect(popup.window, &r);
    int index = popup.layout.ItemAt(POINT{screen.x - r.left, screen.y - r.top});
    if (index >= 0 && !popup.layout.items[static_cast<std::size_t>(index)].Selectable())
        index = -1;
    const bool keepsSubMenu = index >= 0 && open_.size() > level + 1 &&
                              open_[level + 1]->menu == popup.layout.items[static_cast<std::size_t>(index)].subMenu;
    if (!keepsSubMenu)
        CloseFrom(level + 1);
    Select(level, index);
    if (index < 0) {
        if (release)
            pressed_ = false;
        return;
    }
    const ShownItem& item = popup.layout.items[static_cast<std::size_t>(index)];
    if (item.subMenu) {
        if (OpenSelectedSubMenu(level, false) && press)
            subMenuOfPress_ = depth + 1;
    } else if (release && item.Choosable() && !LiftOverSubMenuOfPress(depth, screen)) {
        Choose(item);
    }
    if (release)
        pressed_ = false;
}

bool Tracker::LiftOverSubMenuOfPress(int depth, POINT screen) const
{
    return depth == subMenuOfPress_ && std::abs(screen.x - pressPoint_.x) <= GetSystemMetrics(SM_CXDRAG) &&
           std::abs(screen.y - pressPoint_.y) <= GetSystemMetrics(SM_CYDRAG);
}

int Tracker::NextSelectable(const OpenPopup& popup, int from, int step) const
{
    int count = static_cast<int>(popup.layout.items.size());
    if (count == 0)
        return -1;
    int index = from;
    for (int tries = 0; tries < count; ++tries) {
        index = index < 0 && step < 0 ? count - 1 : ((index + step) % count + count) % count;
        if (popup.layout.items[static_cast<std::size_t>(index)].Selectable())
            return index;
    }
    return -1;
}

void Tracker::OnKey(UINT key)
{
    if (open_.empty())
        return;
    std::size_t depth = open_.size() - 1;
    OpenPopup& popup = Deepest();
    switch (key) {
    case VK_DOWN:
        Select(depth, NextSelectable(popup, popup.selected, 1));
        break;
    case VK_UP:
        Select(depth, NextSelectable(popup, popup.selected, -1));
        break;
    case VK_RIGHT:
        OpenSelectedSubMenu(depth, true);
        break;
    case VK_LEFT:
        if (depth > 0)
            CloseFrom(depth);
        break;
    case VK_ESCAPE:
        if (depth > 0)
            CloseFrom(depth);
        else
            done_ = true;
        break;
    case VK_RETURN:
        if (popup.selected >= 0) {
            const ShownItem& item = popup.layout.items[static_cast<std::size_t>(popup.selected)];
            if (item.subMenu)
                OpenSelectedSubMenu(depth, true);
            else if (item.Choosable())
                Choose(item);
        }
        break;
    default:
        break;
    }
}

void Tracker::OnCharacter(char16_t character)
{
    if (open_.empty())
        return;
    std::size_t depth = open_.size() - 1;
    OpenPopup& popup = Deepest();
    auto folded = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    std::vector<int> matches;
    for (std::size_t i = 0; i < popup.layout.items.size(); ++i) {
        const ShownItem& item = popup.layout.items[i];
        if (item.mnemonic && folded(item.mnemonic) == folded(character))
            matches.push_back(static_cast<int>(i));
    }
    if (matches.empty())
        return;
    if (matches.size() > 1) {
        // Several items share the letter: each press moves to the next of them.
        auto after = std::find_if(matches.begin(), matches.end(), [&](int i) { return i > popup.selected; });
        Select(depth, after == matches.end() ? matches.front() : *after);
        return;
    }
    Select(depth, matches.front());
    OnKey(VK_RETURN);
}

} // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*)
{
    if (!FindMenu(menu))
        return FALSE;
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (activeTracker) {
        // One menu at a time, as on the desktop.
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    Tracker tracker(owner, flags);
    activeTracker = &tracker;
    UINT chosen = tracker.Run(menu, POINT{x, y});
    activeTracker = nullptr;
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen && !(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return chosen ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu()
{
    if (!activeTracker)
        return FALSE;
    activeTracker->End();
    return TRUE;
}

} // namespace win
