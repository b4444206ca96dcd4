// The size a picture's header claims, read without decoding, for each format and for the headers
// a damaged or hostile file can have.

#include "platform/gdi/PictureHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace win::gdi;
using Bytes = std::vector<std::uint8_t>;

// The left operand is a copy, so a chain of + grows its own temporary and leaves shared constants
// such as Soi as they were. Pieces land in the order written, so each builder reads like the
// layout of its file.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Low byte first, with bits above the sixteenth dropped: 640 is 0x0280 and gives 80 02, where Be16
// gives 02 80.
Bytes Le16(unsigned v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
Bytes Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
Bytes Be16(unsigned v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
Bytes Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
// Keeps the first `size` bytes. A size above the length would pad with zeros instead of cutting.
Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

const Bytes PngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
Bytes Png(std::uint32_t width, std::uint32_t height, const std::string& chunk = "IHDR")
{
    // The width starts at offset 16 and the height at 20, so a cut at 22 leaves half the height.
    // The last four bytes are zero in place of a computed CRC, so the rows that expect a size need
    // a reader that doesn't check it.
    return PngSignature + Be32(13) + Text(chunk) + Be32(width) + Be32(height) + Bytes{8, 6, 0, 0, 0} + Be32(0);
}

// A GIF89a with a global palette of two colours, a graphics control extension and a comment
// before its first image.
Bytes Gif(unsigned screenWidth, unsigned screenHeight, unsigned imageWidth, unsigned imageHeight)
{
    // Offsets the cuts depend on: screen size at 6, palette at 13, comment at 27, image descriptor
    // at 37 with its width at 42. A cut at 9 splits the screen's height, one at 30 stops after the
    // comment's first length byte. The comment has two sub-blocks, so skipping it means following
    // lengths up to the closing zero.
    return Text("GIF89a") + Le16(screenWidth) + Le16(screenHeight) + Bytes{0x80, 0, 0} + Bytes(6, 0) +
           Bytes{0x21, 0xF9, 4, 0, 0, 0, 0, 0} + Bytes{0x21, 0xFE, 3, 'h', 'i', '!', 2, 'y', 'o', 0} + Bytes{0x2C} +
           Le16(0) + Le16(0) + Le16(imageWidth) + Le16(imageHeight) + Bytes{0, 2, 2, 0x4C, 0x01, 0, 0x3B};
}

Bytes Bmp(std::int32_t width, std::int32_t height, std::uint32_t infoSize = 40)
{
    // The width is at offset 18 and the height at 22, so a cut at 24 splits the height. `infoSize`
    // changes the stated size but not the bytes that follow: the version 5 row claims 124 and has
    // 40. A negative height is stored as two's complement, -20000 as 0xFFFFB1E0.
    return Text("BM") + Le32(0) + Le32(0) + Le32(54) + Le32(infoSize) + Le32(static_cast<std::uint32_t>(width)) +
           Le32(static_cast<std::uint32_t>(height)) + Le16(1) + Le16(24) + Bytes(24, 0);
}

Bytes CoreBmp(unsigned width, unsigned height)
{
    // The core header is 12 bytes long and has 16-bit sizes; pixels would start at 14 + 12 = 26.
    return Text("BM") + Le32(0) + Le32(0) + Le32(26) + Le32(12) + Le16(width) + Le16(height) + Le16(1) + Le16(24);
}

// The length counts its own two bytes but not the marker: App0's body of 14 bytes is written as
// 16.
Bytes Segment(std::uint8_t marker, const Bytes& body) { return Bytes{0xFF, marker} + Be16(body.size() + 2) + body; }
Bytes Frame(std::uint8_t marker, unsigned width, unsigned height)
{
    // Height comes before width. A cut at 7 keeps the height and loses the width.
    return Segment(marker, Bytes{8} + Be16(height) + Be16(width) + Bytes{1, 1, 0x11, 0});
}
const Bytes Soi{0xFF, 0xD8};
const Bytes App0 = Segment(0xE0, Text("JFIF") + Bytes{0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
const Bytes Dqt = Segment(0xDB, Bytes(65, 1));
// 0xC4 lies among the frame markers from 0xC0 to 0xCF but holds Huffman tables. Taken for a frame,
// this body of zeros would give no size, and the row with tables ahead of its frame would fail.
const Bytes Dht = Segment(0xC4, Bytes(29, 0));
const Bytes Sos = Segment(0xDA, Bytes{1, 1, 0, 0, 63, 0});

PictureHeader Ok(PictureFormat format, std::uint32_t width, std::uint32_t height)
{
    return PictureHeader{PictureHeaderError::None, format, width, height};
}
// The format stays named once a signature has matched; F::None goes with NotAPicture.
PictureHeader Error(PictureFormat format, PictureHeaderError error) { return PictureHeader{error, format, 0, 0}; }

TEST(PictureHeader, SizeOrTheReasonThereIsNone)
{
    using F = PictureFormat;
    using E = PictureHeaderError;
    struct Row {
        const char* description;
        Bytes bytes;
        PictureHeader expected;
    };
    // Truncated is expected where the bytes stop before a size is settled, Malformed where the
    // bytes present rule one out, such as a GIF trailer or a JPEG end marker ahead of any picture.
    // INT32_MIN has its own row because its negation doesn't fit in 32 bits.
    const Row rows[] = {
        {"PNG", Png(640, 480), Ok(F::PNG, 640, 480)},
        {"PNG claiming 20000 x 20000", Png(20000, 20000), Ok(F::PNG, 20000, 20000)},
        {"PNG of no width", Png(0, 10), Error(F::PNG, E::Malformed)},
        {"PNG past the format's limit", Png(0x80000000u, 1), Error(F::PNG, E::Malformed)},
        {"PNG whose first chunk is not IHDR", Png(10, 10, "IDAT"), Error(F::PNG, E::Malformed)},
        {"PNG cut inside IHDR", Cut(Png(640, 480), 22), Error(F::PNG, E::Truncated)},
        {"PNG signature alone", PngSignature, Error(F::PNG, E::Truncated)},

        {"GIF", Gif(640, 480, 640, 480), Ok(F::GIF, 640, 480)},
        {"GIF whose image is larger than its screen", Gif(1, 1, 20000, 20000), Ok(F::GIF, 20000, 20000)},
        {"GIF whose image is smaller than its screen", Gif(800, 600, 10, 10), Ok(F::GIF, 800, 600)},
        {"GIF87a without palette",
         Text("GIF87a") + Le16(2) + Le16(3) + Bytes{0, 0, 0, 0x2C} + Le16(0) + Le16(0) + Le16(2) + Le16(3) + Bytes{0},
         Ok(F::GIF, 2, 3)},
        {"GIF of no size", Gif(0, 0, 0, 0), Error(F::GIF, E::Malformed)},
        {"GIF cut inside an extension", Cut(Gif(4, 4, 4, 4), 30), Error(F::GIF, E::Truncated)},
        {"GIF cut inside the image's descriptor", Cut(Gif(4, 4, 4, 4), 42), Error(F::GIF, E::Truncated)},
        {"GIF cut inside the screen", Cut(Gif(4, 4, 4, 4), 9), Error(F::GIF, E::Truncated)},
        {"GIF ending before any image", Text("GIF89a") + Le16(4) + Le16(4) + Bytes{0, 0, 0, 0x3B}, Error(F::GIF, E::Malformed)},

        {"BMP", Bmp(320, 240), Ok(F::BMP, 320, 240)},
        {"BMP stored top row first", Bmp(20000, -20000), Ok(F::BMP, 20000, 20000)},
        {"BMP with a version 5 header", Bmp(7, 5, 124), Ok(F::BMP, 7, 5)},
        {"BMP with a core header", CoreBmp(100, 50), Ok(F::BMP, 100, 50)},
        {"BMP of negative width", Bmp(-5, 5), Error(F::BMP, E::Malformed)},
        {"BMP of no height", Bmp(5, 0), Error(F::BMP, E::Malformed)},
        {"BMP of the most negative height", Bmp(5, INT32_MIN), Error(F::BMP, E::Malformed)},
        {"BMP with an unknown header size", Bmp(5, 5, 8), Error(F::BMP, E::Malformed)},
        {"BMP cut inside its info header", Cut(Bmp(5, 5), 24), Error(F::BMP, E::Truncated)},

        {"JPEG", Soi + App0 + Dqt + Frame(0xC0, 640, 480) + Dht + Sos, Ok(F::JPEG, 640, 480)},
        {"progressive JPEG after Huffman tables", Soi + Dht + Frame(0xC2, 1024, 768) + Sos, Ok(F::JPEG, 1024, 768)},
        {"JPEG with fill and stray bytes between segments",
         Soi + Bytes{0xFF, 0xFF} + App0 + Bytes{0x00, 0x17} + Frame(0xC1, 3, 2), Ok(F::JPEG, 3, 2)},
        {"JPEG claiming 65535 x 65535", Soi + Frame(0xC0, 65535, 65535), Ok(F::JPEG, 65535, 65535)},
        {"JPEG whose height comes later", Soi + Frame(0xC0, 640, 0), Error(F::JPEG, E::Malformed)},
        {"JPEG with scan data before a frame", Soi + Dqt + Sos + Frame(0xC0, 8, 8), Error(F::JPEG, E::Malformed)},
        {"JPEG ending before a frame", Soi + App0 + Bytes{0xFF, 0xD9}, Error(F::JPEG, E::Malformed)},
        {"JPEG with a segment shorter than its length", Soi + Bytes{0xFF, 0xE1, 0x00, 0x01}, Error(F::JPEG, E::Malformed)},
        {"JPEG cut inside a segment", Soi + Cut(App0, 8), Error(F::JPEG, E::Truncated)},
        {"JPEG cut inside its frame", Soi + Cut(Frame(0xC0, 640, 480), 7), Error(F::JPEG, E::Truncated)},
        {"JPEG start alone", Soi, Error(F::JPEG, E::Truncated)},

        {"nothing", Bytes{}, Error(F::None, E::NotAPicture)},
        {"text", Text("hello, world"), Error(F::None, E::NotAPicture)},
        {"a GIF of an unknown version", Text("GIF88a") + Bytes(20, 1), Error(F::None, E::NotAPicture)},
        {"TGA", Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0}, Error(F::None, E::NotAPicture)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadPictureHeader(row.bytes), row.expected) << row.description;
}

} // namespace
