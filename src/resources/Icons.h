#pragma once
// The program's icon, registered as icon resource IDI_PROGRAM.

namespace quillon {

// Draws the icon for the device screen's resolution and registers it.
void RegisterIcons();

} // namespace quillon
