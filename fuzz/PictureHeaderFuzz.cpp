// Arbitrary bytes as the start of a picture file: the header reader never reads past them, and
// what it reports is consistent with the bytes it was given.

#include "platform/gdi/PictureHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace win::gdi;
    PictureHeader header = ReadPictureHeader(std::span<const std::uint8_t>(data, size));
    if (header.Ok()) {
        // A size is only ever given for one of the formats, and never an empty or negative one.
        if (header.format == PictureFormat::None || header.width == 0 || header.height == 0 ||
            header.width > 0x7FFFFFFFu || header.height > 0x7FFFFFFFu)
            std::abort();
    } else if (header.width != 0 || header.height != 0) {
        std::abort();
    }
    if (header.error == PictureHeaderError::NotAPicture && header.format != PictureFormat::None)
        std::abort();
    // Once a size is found, what follows it does not change it.
    if (header.Ok()) {
        std::vector<std::uint8_t> longer(data, data + size);
        longer.push_back(0xFF);
        if (!(ReadPictureHeader(longer) == header))
            std::abort();
    }
    return 0;
}
