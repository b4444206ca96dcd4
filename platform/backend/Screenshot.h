#pragma once
// Pictures of the device screen for people to look at: PNG files.

#include "platform/gdi/Surface.h"

#include <string>

namespace win::screen {

// Pixels that may live outside a gdi::Surface (a desktop window's own buffer): `height` rows of
// `width` 0x00RRGGBB words, `pitch` bytes from one row to the next.
struct PixelRows {
    const gdi::Pixel* data = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};
inline PixelRows RowsOf(const gdi::Surface& screen)
{
    return {screen.Data(), screen.Width(), screen.Height(), screen.Pitch()};
}

// Writes the screen as a PNG file; false when it could not.
bool SavePng(const PixelRows& screen, const std::string& path);
inline bool SavePng(const gdi::Surface& screen, const std::string& path) { return SavePng(RowsOf(screen), path); }

// When QUILLON_SCREENSHOT names a file, writes the screen there. Backends call it when the program
// ends, with the screen they presented last. Returns whether a file was written.
bool WriteScreenshotIfAsked(const PixelRows& screen);
inline bool WriteScreenshotIfAsked(const gdi::Surface& screen) { return WriteScreenshotIfAsked(RowsOf(screen)); }

} // namespace win::screen
