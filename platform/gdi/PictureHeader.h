#pragma once
// The size a picture file says it has, read from its first bytes before anything is decoded, so a
// small file that claims a huge picture can be refused before the decoder allocates for it.
//
// BMP: the info header (core or Windows); GIF: the logical screen and the first image's own size
// (the decoder allocates the image, which may be larger than the screen); PNG: IHDR; JPEG: the
// first start-of-frame segment. Pure: no allocation beyond the result, any input is safe.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>

namespace win::gdi {

enum class PictureFormat { None, BMP, GIF, PNG, JPEG };

enum class PictureHeaderError {
    None,
    // Not one of the four formats.
    NotAPicture,
    // One of them, but the bytes end before the size.
    Truncated,
    // The size is zero, negative or out of the format's range, or the segments are inconsistent.
    Malformed,
};

struct PictureHeader {
    PictureHeaderError error = PictureHeaderError::None;
    PictureFormat format = PictureFormat::None;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool Ok() const { return error == PictureHeaderError::None; }
    std::uint64_t Pixels() const { return std::uint64_t{width} * height; }
    bool operator==(const PictureHeader&) const = default;
};

PictureHeader ReadPictureHeader(std::span<const std::uint8_t> bytes);

std::ostream& operator<<(std::ostream& out, const PictureHeader& header);

} // namespace win::gdi
