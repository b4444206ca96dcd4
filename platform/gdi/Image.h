#pragma once
// Pictures from files.

#include "platform/gdi/GdiTypes.h"

namespace win::gdi {

// Decodes a BMP, GIF, PNG or JPEG file into a bitmap in the screen's format, scaled down (keeping
// its proportions) to fit the device screen. Transparent parts are laid on white. Null on failure,
// with the last error ERROR_FILE_NOT_FOUND (or another file error) or ERROR_INVALID_DATA.
HBITMAP LoadImageFile(const char16_t* path);

} // namespace win::gdi
