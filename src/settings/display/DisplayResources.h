#pragma once
// The drawing objects derived from the settings and shared by every window: the text views' font,
// the small user-interface font, the background picture and the nickname list's background brush.
// User-interface thread only.

#include "platform/gdi/GdiTypes.h"

#include <string>
#include <string_view>

namespace quillon {

// Replaces DisplayFont, BackBitmap and BackBrush from the global settings; makes UIFont the first
// time. Called after the settings are loaded and after every confirmed change of them. Returns what
// the person must be told (the background picture was refused, and why), or nothing.
std::u16string RebuildDisplayResources();

// The current handles; null before the first rebuild (and BackBitmap also when there is no picture).
win::HFONT DisplayFont();
win::HFONT UIFont();
win::HBITMAP BackBitmap();
win::HBRUSH BackBrush();

struct BackgroundPicture {
    win::HBITMAP bitmap = nullptr;
    // Why a file was refused unread, in words naming it: it is not a regular file (a FIFO would
    // hold the start for ever), or it is too large to decode. Empty otherwise: a missing file or one
    // that does not decode simply leaves the plain background.
    std::u16string refusal;
};

// The picture in a file, decoded for the screen; no bitmap when the path is empty or the file
// cannot be opened, read or decoded.
BackgroundPicture LoadBackgroundPicture(std::u16string_view path);
win::HBITMAP LoadBackgroundImage(std::u16string_view path);

} // namespace quillon
