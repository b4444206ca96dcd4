#pragma once
// The row of tabs along the bottom of the main window, one per hosted window: tapping a tab shows
// its window, a tab's text colour tells its window's activity, and arrows scroll through more tabs
// than fit. A tap-and-hold on a tab asks the parent for the tab menu (GN_CONTEXTMENU).
// User-interface thread only.

#include "src/ui/TabOwner.h"
#include "src/ui/window/Window.h"

#include "platform/gdi/GdiTypes.h"
#include "platform/user/PressTracker.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillon {

constexpr win::UINT IDC_TABSTRIP = 100;
constexpr const char16_t* TabStripClassName = u"QuillonTabStrip";
constexpr const char16_t* TabStripTitle = u"i r teh strippar!";
// To the main window: wParam 0 asks for the previous tab, 1 for the next.
constexpr win::UINT WM_SWITCH_TAB = win::WM_USER + 1;

class TabStrip : public Window {
public:
    TabStrip();
    ~TabStrip() override;

    const char16_t* GetWindowClassName() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

    // Appends a tab (black text) without switching to it; returns its index.
    int AddTab(std::u16string_view text, win::HWND window, TabOwner* owner);
    // False for an index out of range. The selection moves back when the last tab went.
    bool RemoveTab(int index);
    bool SetTabText(int index, std::u16string_view text, bool repaint);
    bool SetTabColor(int index, win::COLORREF color, bool repaint);
    // The index of the owner's (first) tab, or -1; constant time.
    int FindTab(const TabOwner* owner) const;
    // Null for an index out of range.
    TabOwner* GetTabOwner(int index) const;
    int GetTabCount() const { return static_cast<int>(tabs.size()); }

    // The selected index; nothing when there are no tabs.
    std::optional<int> GetSelected() const;
    // Sets the selection without showing anything; Select shows it.
    void SetSelectedIndex(int index);
    // Brings the selected tab's window to the top and shows it, hides the one shown before, and
    // tells both by WM_ACTIVATE.
    void Select();

    // The font is not owned.
    void SetFont(win::HFONT font, bool repaint);
    // The strip's height for its font.
    int GetHeight();
    // A tab's width for its text.
    int MeasureTab(std::u16string_view text);
    // Where a tab is drawn, in client coordinates; nothing when it is scrolled out of view or out
    // of range.
    std::optional<win::RECT> GetTabRect(int index) const;
    bool HasLeftArrow() const { return leftArrow; }
    bool HasRightArrow() const { return rightArrow; }
    int GetFirstVisible() const { return firstVisible; }

private:
    struct TabItem {
        std::u16string text;
        win::HWND window;
        TabOwner* owner; // not owned
        int width;
        win::COLORREF textColor;
    };

    void OnCreate();
    void OnPaint();
    void OnLButtonDown(win::POINT point);
    void OnLButtonUp(win::POINT point);
    void OnCaptureChanged();

    void UpdateScroll();
    void Paint(win::HDC dc, const win::RECT& client);
    void PaintTabs(win::HDC dc, const win::RECT& client);
    void PressArrow(bool left, const win::RECT& arrow);
    void Repaint();
    int TabsLeft() const;
    int ArrowWidth() const;
    int TabAt(int x) const;
    win::RECT Client() const;
    bool InRange(int index) const { return index >= 0 && index < static_cast<int>(tabs.size()); }
    // Indexes the tabs from `first` on again after the ones before it moved.
    void ReindexFrom(std::size_t first);

    std::vector<std::unique_ptr<TabItem>> tabs;
    // Each owner's first tab, for FindTab.
    std::unordered_map<const TabOwner*, int> tabOfOwner;
    int selected = 0;
    int firstVisible = 0;
    win::HFONT font = nullptr;
    bool leftArrow = false;
    bool leftPressed = false;
    bool rightArrow = false;
    bool rightPressed = false;
    win::HWND shownWindow = nullptr;
    // The stylus on an arrow, until it lifts.
    win::PressTracker arrowPress;
};

} // namespace quillon
