// The main window's menu bar: the "IRC" menu and the send button.

#include "src/resources/MenuBars.h"

#include "src/resources/ResourceIds.h"

#include "platform/shell/MenuBar.h"
#include "platform/shell/MenuBarResource.h"

#include <string_view>

namespace quillon {

namespace {

// The send button's image: an arrow pointing right, 16 x 16, "." transparent.
constexpr std::string_view SendImage[] = {
    "................",
    "................",
    "........#.......",
    "........##......",
    "........###.....",
    "........####....",
    "..###########...",
    "..############..",
    "..############..",
    "..###########...",
    "........####....",
    "........###.....",
    "........##......",
    "........#.......",
    "................",
    "................",
};

win::gdi::Surface SendButtonImages()
{
    constexpr win::gdi::Pixel Transparent = 0xFF00FF;
    constexpr win::gdi::Pixel Ink = 0x004000; // dark green
    win::gdi::Surface strip(16, 16, Transparent);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (SendImage[y][static_cast<std::size_t>(x)] == '#')
                strip.Row(y)[x] = Ink;
        }
    }
    return strip;
}

} // namespace

void RegisterMenuBars()
{
    win::MenuBarTemplate main;
    main.menu = IDM_MAIN;
    // The "IRC" text is string IDS_IRC.
    main.buttons.push_back(win::MenuBarButtonTemplate{ID_MENUBAR_IRC, win::I_IMAGENONE, win::TBSTATE_ENABLED,
                                                      win::TBSTYLE_DROPDOWN | win::TBSTYLE_AUTOSIZE, u"IRC", 0});
    // Disabled until the main window is made.
    main.buttons.push_back(win::MenuBarButtonTemplate{ID_SEND, 0, 0, win::TBSTYLE_BUTTON, u"", win::NOMENU});
    win::RegisterMenuBarResource(IDR_MAIN_MENUBAR, std::move(main));
    win::RegisterMenuBarImages(IDB_MENUBAR, SendButtonImages());
}

} // namespace quillon
