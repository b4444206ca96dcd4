/*
 * Checks how gdi::LoadImageFile and gdi::LoadPicture turn picture files into bitmaps, and what
 * they report when they refuse a file. BMP, GIF and header-only PNG files are put together byte by
 * byte, so their sizes and contents are known exactly, while complete PNG and JPEG files are
 * written through SDL_image. The Pictures fixture keeps them in a temporary folder of its own, and
 * its Write and Save return the UTF-16 path that goes straight to the loader. The tests then
 * compare size, pixels or error with the expected values, and delete the bitmaps they were given.
 */
#include "tests/platform/gdi/GdiTestSupport.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace win;
using namespace win::test;

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as BMP and GIF store their numbers: 0x1234 becomes 34 12. Bits above the
// sixteenth are dropped.
void Put16(Bytes& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

// The low half goes first, so the four bytes are in little-endian order too: 54 becomes 36 00 00
// 00 in hexadecimal.
void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A 24-bit bottom-up BMP of width x height from a function of the position.
Bytes MakeBmp(int width, int height, const std::function<COLORREF(int, int)>& color)
{
    // BMP rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and are rounded up to
    // 12, while 40 pixels take 120 and need no padding.
    int rowBytes = (width * 3 + 3) & ~3;
    Bytes out{'B', 'M'};
    // The whole file's size: 14 bytes of file header, 40 of picture header, then the rows. A 40 x
    // 30 picture gives 54 + 120 * 30 = 3654.
    Put32(out, 54 + rowBytes * height);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, width);
    // A positive height declares the rows as bottom-up, which the loop below must match.
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, rowBytes * height);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            COLORREF c = color(x, y);
            // BMP keeps its pixels as blue, green, red, the reverse of the order in the GIF
            // palette below.
            out.insert(out.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
        }
        out.resize(out.size() + (rowBytes - width * 3), 0);
    }
    return out;
}

// A GIF of up to four palette colours. The image data sends a clear code before every pixel, so
// every code stays three bits wide and the decoder's table never grows.
Bytes MakeGif(int width, int height, const std::vector<COLORREF>& palette, const std::vector<int>& indices)
{
    // The indices must number width * height and lie between 0 and 3, since 4 and 5 are the clear
    // and end codes.
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    out.insert(out.end(), {0x81, 0, 0}); // global palette of 4 entries
    // The header promises four entries, so a shorter palette is filled up with black; leaving
    // entries out would shift all that follows.
    for (int i = 0; i < 4; ++i) {
        COLORREF c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
        out.insert(out.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
    }
    out.push_back(',');
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back(0);
    out.push_back(2); // minimum code size: clear = 4, end = 5

    Bytes packed;
    std::uint32_t bits = 0;
    int count = 0;
    // Packs three-bit codes from the low end of each byte. Codes 4, 0, 4 make 0x104 in nine bits:
    // the byte 04 goes out, and one bit, a 1, waits for the next code.
    auto emit = [&](unsigned code) {
        bits |= code << count;
        count += 3;
        while (count >= 8) {
            packed.push_back(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    for (int index : indices) {
        emit(4);
        emit(static_cast<unsigned>(index));
    }
    emit(5);
    // The last code seldom ends on a byte boundary; the bits left over go out in a byte of their
    // own, with zeros above them.
    if (count > 0)
        packed.push_back(bits & 0xFF);
    // A block's length is a single byte, so the data is cut into pieces of at most 255. The 1200
    // pixels of a 40 x 30 picture make 2401 codes, 901 bytes, and so blocks of 255, 255, 255 and
    // 136.
    for (std::size_t i = 0; i < packed.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, packed.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), packed.begin() + i, packed.begin() + i + n);
    }
    // A block of length zero ends the image data, and ";" ends the file.
    out.push_back(0);
    out.push_back(';');
    return out;
}

// PNG stores its numbers high byte first: 20000 becomes 00 00 4E 20.
void Put32BigEndian(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The CRC that PNG puts after each chunk, worked out bit by bit without a table. Subtracting the
// low bit from zero gives a mask of all ones or all zeros, so the polynomial is mixed in just when
// that bit is set.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A PNG of the given size made of its header chunk and the end chunk alone: tiny, but a decoder
// trusting it would make a picture of width x height before finding that no pixels follow.
Bytes MakePngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const Bytes& body) {
        Put32BigEndian(out, static_cast<std::uint32_t>(body.size()));
        // Taken after the length is written, because the checksum covers the chunk's type and body
        // but not its length. A wrong checksum could get the file refused for a reason the tests
        // do not mean.
        std::size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        Put32BigEndian(out, Crc32(out.data() + start, out.size() - start));
    };
    Bytes header;
    Put32BigEndian(header, width);
    Put32BigEndian(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, no interlace
    chunk("IHDR", header);
    chunk("IEND", {});
    return out;
}

class Pictures : public GdiTest {
protected:
    void SetUp() override
    {
        GdiTest::SetUp();
        // mkdtemp writes the name it made over the X's, so it needs a buffer of its own, which
        // afterwards holds the real folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-gdi-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(directory);
        GdiTest::TearDown();
    }

    std::u16string Write(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before its path is returned.
        std::ofstream(directory / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return Utf8ToUtf16((directory / name).string());
    }

    // Saves an SDL-made picture with SDL_image's own writer.
    std::u16string Save(const std::string& name, int width, int height, const std::function<COLORREF(int, int)>& color,
                        bool jpeg = false, std::uint8_t alpha = 255) const
    {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < height; ++y) {
            // The pitch is the length of a row in bytes and may be more than width * 4, so the row
            // is found by bytes before it is treated as pixels.
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < width; ++x) {
                COLORREF c = color(x, y);
                // COLORREF keeps red in its lowest byte and this surface keeps blue there, so the
                // channels are put in place one by one: opaque red, 0x0000FF, becomes 0xFFFF0000.
                row[x] = (Uint32{alpha} << 24) | (Uint32{GetRValue(c)} << 16) | (Uint32{GetGValue(c)} << 8) | GetBValue(c);
            }
        }
        std::string path = (directory / name).string();
        // The flag picks the format, not the name, which lets a test store JPEG data under a .png
        // name.
        int result = jpeg ? IMG_SaveJPG(surface, path.c_str(), 95) : IMG_SavePNG(surface, path.c_str());
        SDL_FreeSurface(surface);
        EXPECT_EQ(result, 0) << SDL_GetError();
        return Utf8ToUtf16(path);
    }

    std::filesystem::path directory;
};

// Left half red, right half blue.
COLORREF Halves(int x, int y, int width)
{
    (void)y;
    return x < width / 2 ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

// Each channel must be within the tolerance by itself; with 0 the colours must be equal.
bool Near(COLORREF a, COLORREF b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST_F(Pictures, EachFormatDecodes)
{
    auto halves = [](int x, int y) { return Halves(x, y, 40); };
    struct Case {
        const char* format;
        std::u16string path;
        int tolerance;
    } cases[] = {
        {"BMP", Write("picture.bmp", MakeBmp(40, 30, halves)), 0},
        {"GIF", Write("picture.gif", MakeGif(40, 30, {RGB(255, 0, 0), RGB(0, 0, 255)}, [] {
                          // Row by row from the top, index 0 for the red left half and 1 for the
                          // blue right half, the same picture that Halves describes.
                          std::vector<int> indices;
                          for (int y = 0; y < 30; ++y)
                              for (int x = 0; x < 40; ++x)
                                  indices.push_back(x < 20 ? 0 : 1);
                          return indices;
                      }())),
         0},
        {"PNG", Save("picture.png", 40, 30, halves), 0},
        {"JPEG", Save("picture.jpg", 40, 30, halves, true), 40},
        {"JPEG named .png", Save("misnamed.png", 40, 30, halves, true), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        HBITMAP bitmap = gdi::LoadImageFile(c.path.c_str());
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, 40);
        EXPECT_EQ(info.bmHeight, 30);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Two points in each half, at least five pixels from the border at x = 20, where JPEG
        // blurs the colours into each other.
        for (POINT p : {POINT{2, 2}, POINT{15, 27}, POINT{25, 3}, POINT{37, 28}})
            EXPECT_TRUE(Near(GetPixel(dc, p.x, p.y), Halves(p.x, p.y, 40), c.tolerance)) << p.x << "," << p.y;
        // The bitmap is taken out of the context first, as GDI does not delete one that is still
        // selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
}

TEST_F(Pictures, LargePicturesAreScaledToTheScreen)
{
    struct Case {
        const char* description;
        int width, height;
        // The picture shrinks by one factor for both sides until it fits 480 x 640: 100 x 2000 is
        // scaled by 640 / 2000 = 0.32 to 32 x 640. For 4000 x 1 the factor 0.12 would leave no
        // height, so one line is kept.
        int expectedWidth, expectedHeight;
    } cases[] = {
        {"fits", 480, 640, 480, 640},
        {"twice as wide", 960, 640, 480, 320},
        {"tall and thin", 100, 2000, 32, 640},
        {"one line", 4000, 1, 480, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        std::u16string path = Save("large.png", c.width, c.height, [&](int x, int y) { return Halves(x, y, c.width); });
        HBITMAP bitmap = gdi::LoadImageFile(path.c_str());
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        EXPECT_EQ(info.bmWidth, c.expectedWidth);
        EXPECT_EQ(info.bmHeight, c.expectedHeight);
        const gdi::Surface& pixels = *gdi::SurfaceOfBitmap(bitmap);
        // Opposite corners show that the whole picture was scaled and not just cut off at the
        // screen's size.
        EXPECT_EQ(gdi::ColorRefFromPixel(pixels.At(0, 0)), RGB(255, 0, 0));
        EXPECT_EQ(gdi::ColorRefFromPixel(pixels.At(info.bmWidth - 1, info.bmHeight - 1)), RGB(0, 0, 255));
        DeleteObject(bitmap);
    }
}

TEST_F(Pictures, TransparencyLiesOnWhite)
{
    // Black with alpha 0: if the loader ignored the alpha, the pixel would come out black and not
    // white.
    std::u16string path = Save("clear.png", 4, 4, [](int, int) { return RGB(0, 0, 0); }, false, 0);
    HBITMAP bitmap = gdi::LoadImageFile(path.c_str());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(gdi::ColorRefFromPixel(gdi::SurfaceOfBitmap(bitmap)->At(1, 1)), RGB(255, 255, 255));
    DeleteObject(bitmap);
}

TEST_F(Pictures, FailuresLeaveNoBitmap)
{
    Bytes tga(18, 0);
    tga[2] = 2; // an uncompressed true-colour TGA header: a picture, but not one of the four formats
    struct Case {
        const char* description;
        std::u16string path;
        DWORD error;
    } cases[] = {
        {"missing file", Utf8ToUtf16((directory / "absent.png").string()), ERROR_FILE_NOT_FOUND},
        {"missing folder", Utf8ToUtf16((directory / "absent" / "x.png").string()), ERROR_FILE_NOT_FOUND},
        {"empty path", u"", ERROR_FILE_NOT_FOUND},
        {"empty file", Write("empty.png", {}), ERROR_INVALID_DATA},
        {"text", Write("text.png", {'h', 'e', 'l', 'l', 'o'}), ERROR_INVALID_DATA},
        {"truncated PNG", Write("cut.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0}), ERROR_INVALID_DATA},
        {"other format", Write("picture.tga", tga), ERROR_INVALID_DATA},
        {"a folder", Utf8ToUtf16(directory.string()), ERROR_INVALID_DATA},
        {"too many pixels", Write("huge.png", MakePngHeaderOnly(20000, 20000)), ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Cleared so that an error left by the case before cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(gdi::LoadImageFile(c.path.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Refused from what the file is and what its header says, before a byte is decoded: a FIFO would
// block the open for ever, and a small file claiming a huge picture would take gigabytes.
TEST_F(Pictures, RefusedBeforeDecodingWithTheReason)
{
    std::string fifo = (directory / "back.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: as large as it says, with nothing written.
    std::u16string large = Write("large.png", MakePngHeaderOnly(8, 8));
    // The file still begins with a well-formed header for a small picture, so its size, one byte
    // over the limit, is the sole ground for refusing it.
    std::filesystem::resize_file(directory / "large.png", gdi::MaxPictureFileSize + 1);
    struct Case {
        const char* description;
        std::u16string path;
        gdi::PictureProblem problem;
        // The size the header claims, which is reported even for a refused picture; it stays 0
        // where the file is turned down before its header is read. The limit falls between 4000 x
        // 4000 = 16,000,000 pixels, let through, and 4000 x 4001 = 16,004,000.
        std::uint32_t width, height;
    } cases[] = {
        {"a FIFO", Utf8ToUtf16(fifo), gdi::PictureProblem::NotARegularFile, 0, 0},
        {"a folder", Utf8ToUtf16(directory.string()), gdi::PictureProblem::NotARegularFile, 0, 0},
        {"20000 x 20000", Write("huge.png", MakePngHeaderOnly(20000, 20000)), gdi::PictureProblem::TooManyPixels, 20000, 20000},
        {"one line over the limit", Write("over.png", MakePngHeaderOnly(4000, 4001)), gdi::PictureProblem::TooManyPixels, 4000, 4001},
        // At the limit the decoder is let in, and finds no pixels.
        {"at the limit", Write("limit.png", MakePngHeaderOnly(4000, 4000)), gdi::PictureProblem::NotAPicture, 4000, 4000},
        {"missing", Utf8ToUtf16((directory / "absent.png").string()), gdi::PictureProblem::NotFound, 0, 0},
        {"a file too large to read", large, gdi::PictureProblem::FileTooLarge, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        gdi::LoadedPicture picture = gdi::LoadPicture(c.path.c_str());
        EXPECT_EQ(picture.bitmap, nullptr);
        EXPECT_EQ(picture.problem, c.problem);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
    // The header-only PNG takes 45 bytes: 8 of signature, 25 for the header chunk and 12 for the
    // end chunk.
    EXPECT_LE(std::filesystem::file_size(directory / "huge.png"), 100u) << "the file itself is small";
}

} // namespace
