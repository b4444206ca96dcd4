#pragma once
// The drawing objects derived from the settings and shared by every window: the text views' font,
// the small user-interface font, the background picture and the nickname list's background brush.
// User-interface thread only.

#include "platform/gdi/GdiTypes.h"

#include <string_view>

namespace quillon {

// Replaces DisplayFont, BackBitmap and BackBrush from the global settings; makes UIFont the first
// time. Called after the settings are loaded and after every confirmed change of them.
void RebuildDisplayResources();

// The current handles; null before the first rebuild (and BackBitmap also when there is no picture).
win::HFONT DisplayFont();
win::HFONT UIFont();
win::HBITMAP BackBitmap();
win::HBRUSH BackBrush();

// The picture in a file, decoded for the screen; null when the path is empty or the file cannot be
// opened or decoded.
win::HBITMAP LoadBackgroundImage(std::u16string_view path);

} // namespace quillon
