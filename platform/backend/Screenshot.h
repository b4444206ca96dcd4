#pragma once
// Pictures of the device screen for people to look at: PNG files.

#include "platform/gdi/Surface.h"

#include <string>

namespace win::screen {

// Writes the screen as a PNG file; false when it could not.
bool SavePng(const gdi::Surface& screen, const std::string& path);

// When QUILLON_SCREENSHOT names a file, writes the screen there. Backends call it when the program
// ends, with the screen they presented last. Returns whether a file was written.
bool WriteScreenshotIfAsked(const gdi::Surface& screen);

} // namespace win::screen
