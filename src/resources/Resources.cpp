#include "src/resources/Resources.h"

#include "src/resources/MenuBars.h"
#include "src/resources/Menus.h"

namespace quillon {

void RegisterResources()
{
    RegisterMenus();
    RegisterMenuBars();
}

} // namespace quillon
