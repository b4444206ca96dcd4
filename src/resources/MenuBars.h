#pragma once
// The program's menu bar and the images of its buttons, registered for SHCreateMenuBar.

namespace quillon {

void RegisterMenuBars();

} // namespace quillon
