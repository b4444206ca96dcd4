#include "platform/gdi/SystemColors.h"

#include "platform/gdi/ObjectTable.h"

#include <array>

namespace win {

namespace {

constexpr int ColorCount = COLOR_GRADIENTINACTIVECAPTION + 1;

// Light and plain, as a handheld's default scheme: white windows and menus, light grey buttons,
// a blue selection.
constexpr std::array<COLORREF, ColorCount> Colors = {
    RGB(224, 224, 224), // COLOR_SCROLLBAR
    RGB(0, 78, 152),    // COLOR_BACKGROUND
    RGB(0, 78, 152),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(255, 255, 255), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(49, 106, 197),  // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(214, 211, 206), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(236, 233, 227), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(255, 255, 255), // COLOR_STATIC
    RGB(0, 0, 0),       // COLOR_STATICTEXT
    RGB(74, 138, 206),  // COLOR_GRADIENTACTIVECAPTION
    RGB(180, 180, 180), // COLOR_GRADIENTINACTIVECAPTION
};

} // namespace

COLORREF GetSysColor(int index)
{
    return index >= 0 && index < ColorCount ? Colors[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    static const auto* brushes = [] {
        auto* handles = new std::array<std::uintptr_t, ColorCount>;
        for (int i = 0; i < ColorCount; ++i) {
            auto brush = std::make_shared<gdi::Brush>(Colors[i], false);
            brush->stock = true;
            (*handles)[i] = gdi::InsertObject(std::move(brush));
        }
        return handles;
    }();
    if (index < 0 || index >= ColorCount)
        return nullptr;
    return gdi::HandleFromValue<HBRUSH>((*brushes)[index]);
}

} // namespace win
