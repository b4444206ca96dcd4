#pragma once
// Pictures from files.

#include "platform/gdi/GdiTypes.h"

#include <cstdint>

namespace win::gdi {

// A picture larger than this is refused before it is decoded: a small compressed file can claim a
// picture that takes gigabytes to decode, and a handheld screen shows a fraction of a megapixel.
constexpr std::uint64_t MaxPicturePixels = 16'000'000;
// Pictures for a handheld screen are small; a larger file is not worth reading.
constexpr std::uint64_t MaxPictureFileSize = 64u * 1024 * 1024;

enum class PictureProblem {
    None,
    NotFound,
    AccessDenied,
    // A folder, a FIFO, a device: nothing a picture can be read from without waiting on a writer.
    NotARegularFile,
    FileTooLarge,
    // The header claims more than MaxPicturePixels; the size is in the result.
    TooManyPixels,
    // Not a BMP, GIF, PNG or JPEG picture, or one that does not decode.
    NotAPicture,
    // No decoder on this system, or no memory for the picture.
    CannotDecode,
};

struct LoadedPicture {
    HBITMAP bitmap = nullptr;
    PictureProblem problem = PictureProblem::None;
    // The size the file's header gives, when it was read.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decodes a BMP, GIF, PNG or JPEG file into a bitmap in the screen's format, scaled down (keeping
// its proportions) to fit the device screen. Transparent parts are laid on white. The file is
// opened without waiting (a FIFO is refused, not read) and its size read from its header first.
LoadedPicture LoadPicture(const char16_t* path);

// As LoadPicture; null on failure, with the last error ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_NOT_ENOUGH_MEMORY (too many pixels, or no memory) or ERROR_INVALID_DATA (anything else).
HBITMAP LoadImageFile(const char16_t* path);

} // namespace win::gdi
