// The geometry of pop-up menus.

#include "platform/user/menu/MenuLayout.h"

#include "platform/gdi/DeviceScreen.h"

#include <algorithm>

namespace win::menu {

namespace {

// Moves [start, start + length) to lie within [low, high) when it can; a span longer than the
// range starts at its low end.
LONG Fit(LONG start, LONG length, LONG low, LONG high)
{
    // The high end is corrected first and the low end last, so the low end wins. In [0, 320),
    // start 300 with length 100 moves to 220, while length 400 gives -80 and then 0.
    if (start + length > high)
        start = high - length;
    return std::max(start, low);
}

} // namespace

// Adding 48, half of 96, rounds non-negative values to the nearest pixel: 7 at 120 dpi is 8.75 and
// gives 9.
int ScaleForDpi(int value, int dpi) { return (value * dpi + 48) / 96; }

int Scale(int value) { return ScaleForDpi(value, gdi::DeviceScreen().dpi); }

MenuMetrics MenuMetrics::ForDpi(int dpi)
{
    // Filled by position, so the order must match the field order of MenuMetrics.
    return MenuMetrics{
        ScaleForDpi(1, dpi),
        ScaleForDpi(4, dpi),
        ScaleForDpi(7, dpi),
        ScaleForDpi(18, dpi),
        ScaleForDpi(18, dpi),
        ScaleForDpi(64, dpi),
    };
}

// Right and bottom edges are exclusive, so adjoining items never both match. Separators and grayed
// items are returned too; the frame gives -1.
int PopupLayout::ItemAt(POINT point) const
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        const RECT& r = items[i].rect;
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

PopupLayout LayoutPopup(const MenuRecord& menu, const MenuMetrics& metrics, int lineHeight,
                        const std::function<int(std::u16string_view)>& textWidth)
{
    PopupLayout layout;
    int widest = 0;
    int y = metrics.border;
    const int itemHeight = lineHeight + 2 * metrics.itemPadding;
    for (const MenuItem& item : menu.items) {
        ShownItem shown;
        shown.separator = item.IsSeparator();
        shown.id = item.id;
        shown.subMenu = item.subMenu;
        shown.grayed = item.IsGrayed();
        shown.checked = item.IsChecked();
        if (!shown.separator) {
            shown.text = DisplayText(item.text);
            shown.mnemonic = Mnemonic(item.text);
            widest = std::max(widest, textWidth(shown.text));
        }
        int height = shown.separator ? metrics.separator : itemHeight;
        // The right edge stays 0 until all texts are measured, since every item shares the final
        // width.
        shown.rect = RECT{metrics.border, y, 0, y + height};
        y += height;
        layout.items.push_back(std::move(shown));
    }
    // At 96 dpi a widest text of 40 gives 2 + 18 + 40 + 18 = 78, above the minimum of 64; items
    // then run from 1 to 77.
    int width = std::max(metrics.minimumWidth, 2 * metrics.border + metrics.checkColumn + widest + metrics.arrowColumn);
    for (ShownItem& shown : layout.items)
        shown.rect.right = width - metrics.border;
    layout.size = SIZE{width, y + metrics.border};
    return layout;
}

RECT PlacePopup(SIZE size, POINT at, UINT flags, const RECT& screen)
{
    LONG x = at.x;
    if (flags & TPM_RIGHTALIGN)
        x = at.x - size.cx;
    else if (flags & TPM_CENTERALIGN)
        x = at.x - size.cx / 2;
    LONG y = at.y;
    if (flags & TPM_BOTTOMALIGN)
        y = at.y - size.cy;
    else if (flags & TPM_VCENTERALIGN)
        y = at.y - size.cy / 2;
    x = Fit(x, size.cx, screen.left, screen.right);
    y = Fit(y, size.cy, screen.top, screen.bottom);
    return RECT{x, y, x + size.cx, y + size.cy};
}

RECT PlaceSubMenu(SIZE size, const RECT& item, const RECT& parent, const RECT& screen)
{
    LONG x = parent.right;
    // Flips left only if the menu fits there whole. Otherwise it stays on the right and Fit slides
    // it back over the parent: on a 320-wide screen, a parent spanning 50 to 250 and a width of
    // 100 give x = 220.
    if (x + size.cx > screen.right && parent.left - size.cx >= screen.left)
        x = parent.left - size.cx;
    x = Fit(x, size.cx, screen.left, screen.right);
    // The menu's top lines up with the item that opened it.
    LONG y = Fit(item.top, size.cy, screen.top, screen.bottom);
    return RECT{x, y, x + size.cx, y + size.cy};
}

} // namespace win::menu
