/*
 * Registers the menus, menu bars, dialogs and icons in one call, each kind through its own
 * function.
 */
#include "src/resources/Resources.h"

#include "src/resources/Dialogs.h"
#include "src/resources/Icons.h"
#include "src/resources/MenuBars.h"
#include "src/resources/Menus.h"

namespace quillon {

void RegisterResources()
{
    RegisterMenus();
    RegisterMenuBars();
    RegisterDialogs();
    RegisterIcons();
}

} // namespace quillon
