#pragma once
// Menu-bar resources: the buttons of a shell menu bar as data, registered under a numeric
// identifier for SHCreateMenuBar.

#include "platform/base/Types.h"
#include "platform/gdi/Surface.h"

#include <string>
#include <vector>

namespace win {

// A button's image index when it shows its text instead.
constexpr int I_IMAGENONE = -2;
// A button's sub-menu index when it opens no menu.
constexpr int NOMENU = 0xFFFF;

struct MenuBarButtonTemplate {
    UINT command = 0;
    int image = I_IMAGENONE; // index into the menu bar's bitmap
    BYTE state = 0;          // TBSTATE_ flags
    BYTE style = 0;          // TBSTYLE_ / BTNS_ flags
    std::u16string text;
    int subMenu = NOMENU;    // index of the pop-up (in the menu resource) that the button drops down
};

struct MenuBarTemplate {
    // The menu resource whose pop-ups the buttons drop down (0: none).
    int menu = 0;
    std::vector<MenuBarButtonTemplate> buttons;
};

// A later registration under the same identifier replaces the earlier one.
void RegisterMenuBarResource(int id, MenuBarTemplate menuBar);
// A copy of the registered template, or false.
bool FindMenuBarResource(int id, MenuBarTemplate& out);

// The images of menu-bar buttons: cells of equal width side by side, magenta (0xFF00FF)
// transparent, scaled to the button when drawn. SHMENUBARINFO.nBmpId names them.
void RegisterMenuBarImages(int id, gdi::Surface strip);
// A copy of the registered strip, or false.
bool FindMenuBarImages(int id, gdi::Surface& out);

} // namespace win
