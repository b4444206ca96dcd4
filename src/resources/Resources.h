#pragma once
// Makes the program's resources known to the platform, so LoadMenu, SHCreateMenuBar and friends
// find them by their identifiers. Called once at start-up, before any window is made.

namespace quillon {

void RegisterResources();

} // namespace quillon
