#pragma once
// The program's menus, registered as menu resources under the identifiers of ResourceIds.h.

namespace quillon {

void RegisterMenus();

} // namespace quillon
