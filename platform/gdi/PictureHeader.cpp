#include "platform/gdi/PictureHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace win::gdi {

namespace {

using Bytes = std::span<const std::uint8_t>;

PictureHeader Failure(PictureFormat format, PictureHeaderError error)
{
    PictureHeader header;
    header.format = format;
    header.error = error;
    return header;
}

PictureHeader Sized(PictureFormat format, std::uint64_t width, std::uint64_t height)
{
    // Every format's own limit is below this; a size past it is a damaged header.
    constexpr std::uint64_t Largest = std::numeric_limits<std::int32_t>::max();
    if (width == 0 || height == 0 || width > Largest || height > Largest)
        return Failure(format, PictureHeaderError::Malformed);
    PictureHeader header;
    header.format = format;
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    return header;
}

bool StartsWith(Bytes bytes, std::span<const std::uint8_t> magic)
{
    return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

std::uint32_t Little16(Bytes b, std::size_t at) { return b[at] | (std::uint32_t{b[at + 1]} << 8); }
std::uint32_t Little32(Bytes b, std::size_t at) { return Little16(b, at) | (Little16(b, at + 2) << 16); }
std::uint32_t Big16(Bytes b, std::size_t at) { return (std::uint32_t{b[at]} << 8) | b[at + 1]; }
std::uint32_t Big32(Bytes b, std::size_t at) { return (Big16(b, at) << 16) | Big16(b, at + 2); }

std::uint64_t Magnitude(std::int32_t value)
{
    return value < 0 ? std::uint64_t{0} - static_cast<std::int64_t>(value) : static_cast<std::uint64_t>(value);
}

PictureHeader ReadBmp(Bytes b)
{
    constexpr auto format = PictureFormat::BMP;
    // The file header is 14 bytes; the info header's own size tells its kind.
    if (b.size() < 18)
        return Failure(format, PictureHeaderError::Truncated);
    std::uint32_t infoSize = Little32(b, 14);
    if (infoSize == 12) {
        if (b.size() < 22)
            return Failure(format, PictureHeaderError::Truncated);
        return Sized(format, Little16(b, 18), Little16(b, 20));
    }
    if (infoSize < 16)
        return Failure(format, PictureHeaderError::Malformed);
    if (b.size() < 26)
        return Failure(format, PictureHeaderError::Truncated);
    auto width = static_cast<std::int32_t>(Little32(b, 18));
    // A negative height is a picture stored top row first.
    auto height = static_cast<std::int32_t>(Little32(b, 22));
    if (width <= 0)
        return Failure(format, PictureHeaderError::Malformed);
    return Sized(format, static_cast<std::uint64_t>(width), Magnitude(height));
}

// Skips a chain of GIF sub-blocks starting at `at`: the position after its terminator, or past the
// end when the bytes end first.
std::size_t SkipSubBlocks(Bytes b, std::size_t at)
{
    while (at < b.size()) {
        std::size_t length = b[at];
        ++at;
        if (length == 0)
            return at;
        at += length;
    }
    return at;
}

PictureHeader ReadGif(Bytes b)
{
    constexpr auto format = PictureFormat::GIF;
    constexpr std::size_t ScreenEnd = 13;
    if (b.size() < ScreenEnd)
        return Failure(format, PictureHeaderError::Truncated);
    std::uint32_t screenWidth = Little16(b, 6), screenHeight = Little16(b, 8);
    std::uint8_t flags = b[10];
    std::size_t at = ScreenEnd;
    if (flags & 0x80)
        at += 3u * (2u << (flags & 7));
    // The decoder makes the first image at the image's own size, which the screen does not bound.
    while (at < b.size()) {
        std::uint8_t introducer = b[at];
        if (introducer == 0x2C) {
            if (b.size() < at + 9)
                return Failure(format, PictureHeaderError::Truncated);
            std::uint32_t imageWidth = Little16(b, at + 5), imageHeight = Little16(b, at + 7);
            if (std::uint64_t{imageWidth} * imageHeight > std::uint64_t{screenWidth} * screenHeight)
                return Sized(format, imageWidth, imageHeight);
            return Sized(format, screenWidth, screenHeight);
        }
        if (introducer != 0x21 || at + 1 >= b.size()) {
            // The trailer, or a block no decoder knows, before any image.
            return Failure(format, introducer == 0x21 ? PictureHeaderError::Truncated : PictureHeaderError::Malformed);
        }
        at = SkipSubBlocks(b, at + 2);
    }
    return Failure(format, PictureHeaderError::Truncated);
}

PictureHeader ReadPng(Bytes b)
{
    constexpr auto format = PictureFormat::PNG;
    // Signature, then the first chunk, which must be IHDR: length 13, type, width, height.
    if (b.size() < 24)
        return Failure(format, PictureHeaderError::Truncated);
    constexpr std::array<std::uint8_t, 4> Ihdr{'I', 'H', 'D', 'R'};
    if (Big32(b, 8) != 13 || !std::equal(Ihdr.begin(), Ihdr.end(), b.begin() + 12))
        return Failure(format, PictureHeaderError::Malformed);
    return Sized(format, Big32(b, 16), Big32(b, 20));
}

bool IsStartOfFrame(std::uint8_t marker)
{
    // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureHeader ReadJpeg(Bytes b)
{
    constexpr auto format = PictureFormat::JPEG;
    std::size_t at = 2;
    while (at < b.size()) {
        // Decoders pass over stray bytes between segments; a marker is 0xFF, any fill 0xFFs, a code.
        if (b[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < b.size() && b[at] == 0xFF)
            ++at;
        if (at >= b.size())
            break;
        std::uint8_t marker = b[at++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length follows
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return Failure(format, PictureHeaderError::Malformed); // no frame before the data or the end
        if (b.size() < at + 2)
            break;
        std::uint32_t length = Big16(b, at);
        if (length < 2)
            return Failure(format, PictureHeaderError::Malformed);
        if (IsStartOfFrame(marker)) {
            // Length, precision, height, width. A height of 0 (given later in a DNL segment) is
            // refused by the decoder as well.
            if (length < 7)
                return Failure(format, PictureHeaderError::Malformed);
            if (b.size() < at + 7)
                break;
            return Sized(format, Big16(b, at + 5), Big16(b, at + 3));
        }
        at += length;
    }
    return Failure(format, PictureHeaderError::Truncated);
}

} // namespace

PictureHeader ReadPictureHeader(std::span<const std::uint8_t> bytes)
{
    static constexpr std::array<std::uint8_t, 2> Bmp{'B', 'M'};
    static constexpr std::array<std::uint8_t, 6> Gif87{'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::array<std::uint8_t, 6> Gif89{'G', 'I', 'F', '8', '9', 'a'};
    static constexpr std::array<std::uint8_t, 8> Png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr std::array<std::uint8_t, 2> Jpeg{0xFF, 0xD8};
    if (StartsWith(bytes, Png))
        return ReadPng(bytes);
    if (StartsWith(bytes, Gif87) || StartsWith(bytes, Gif89))
        return ReadGif(bytes);
    if (StartsWith(bytes, Jpeg))
        return ReadJpeg(bytes);
    if (StartsWith(bytes, Bmp))
        return ReadBmp(bytes);
    return Failure(PictureFormat::None, PictureHeaderError::NotAPicture);
}

std::ostream& operator<<(std::ostream& out, const PictureHeader& header)
{
    static constexpr const char* Formats[] = {"none", "BMP", "GIF", "PNG", "JPEG"};
    static constexpr const char* Errors[] = {"ok", "not a picture", "truncated", "malformed"};
    out << Formats[static_cast<int>(header.format)] << ' ' << Errors[static_cast<int>(header.error)];
    if (header.Ok())
        out << ' ' << header.width << 'x' << header.height;
    return out;
}

} // namespace win::gdi
