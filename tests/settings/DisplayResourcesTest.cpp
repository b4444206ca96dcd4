/*
 * Sets fields of the global g_options and a pretend screen, calls RebuildDisplayResources, and
 * inspects the font, brush and bitmap it leaves through DisplayFont, UIFont, BackBrush and
 * BackBitmap. The text that the rebuild returns is checked too: it explains a refused background
 * picture and is empty otherwise. Options and screen are process-wide, so the fixture saves and
 * resets them around each test. Picture files are written byte by byte into a temporary directory
 * that goes with the test.
 */
#include "src/settings/display/DisplayResources.h"

#include "src/settings/Options.h"

#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace quillon {
namespace {

using namespace win;

// The third number is the resolution in dots per inch, the one the font height is computed from.
constexpr gdi::DeviceScreenInfo DefaultScreen{480, 640, 192};

// A 24-bit BMP of one colour, written byte by byte.
void WriteBmp(const std::filesystem::path& path, int width, int height)
{
    // BMP rows are padded to a multiple of four bytes. A width of 30 needs 90 bytes, and (90 + 3)
    // & ~3 makes 92; a width of 4 needs 12 and stays at 12.
    int rowBytes = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> out{'B', 'M'};
    // BMP numbers are little-endian, so the low byte goes out first.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(v & 0xFF);
        out.push_back(v >> 8);
    };
    // The file size: 14 bytes of file header, 40 of info header, then the rows. A 30 x 20 picture
    // gives 54 + 92 * 20 = 1894.
    put32(54 + rowBytes * height);
    put32(0);
    // Where the pixels start, directly behind the two headers.
    put32(54);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(24);
    // The last six header fields. Field 1 is the size of the pixel data; the others may be zero,
    // which for field 0 means uncompressed.
    for (int i = 0; i < 6; ++i)
        put32(i == 1 ? rowBytes * height : 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            out.insert(out.end(), {0x20, 0x80, 0xE0});
        // Fills the row up to rowBytes, two zero bytes at width 30. Without them a reader would
        // take each following row from the wrong offset.
        out.resize(out.size() + (rowBytes - width * 3), 0);
    }
    // The stream is a temporary, so the file is flushed and closed before the function returns and
    // can be loaded at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
}

// The signature and header chunk of a PNG of the given size, and nothing after: the size is all a
// refusal reads (the chunk's check value is left zero).
void WritePngHeader(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG numbers are big-endian: 20000 goes out as 00 00 4E 20.
    for (std::uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<std::uint8_t>(value >> shift));
    out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
}

class DisplayResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(DefaultScreen);
        saved = g_options;
        // Tests start from the defaults and set just the fields they are about.
        g_options.ApplyDefaults();
        // mkdtemp replaces the six X characters in place, so it needs a writable string, which
        // afterwards holds the real name.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-display-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
    }
    // The display objects are not rebuilt here and still show the last test's options, so a test
    // has to call RebuildDisplayResources before it looks at them.
    void TearDown() override
    {
        g_options = saved;
        gdi::SetDeviceScreenForTesting(DefaultScreen);
        std::filesystem::remove_all(directory);
    }

    static LOGFONT Describe(HFONT font)
    {
        // Starts zeroed, so when GetObject fails the caller compares against zeros, not against
        // stray memory.
        LOGFONT logical{};
        EXPECT_EQ(GetObject(font, sizeof logical, &logical), static_cast<int>(sizeof logical));
        return logical;
    }

    Options saved;
    std::filesystem::path directory;
};

TEST_F(DisplayResources, FontHeightFollowsPointsAndResolution)
{
    // The height is points * dpi / 72, rounded to the nearest pixel and negated. 8 points at 96
    // dpi are 10.67, so -11; at 192 dpi they are 21.33, so -21. The minus sign asks for a
    // character height instead of a cell height.
    struct Case {
        int points;
        int dpi;
        LONG height;
    } cases[] = {
        {8, 96, -11}, {8, 192, -21}, {9, 96, -12}, {11, 96, -15}, {10, 192, -27}, {12, 120, -20}, {1, 96, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points at " + std::to_string(c.dpi));
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, c.dpi});
        g_options.FontSize = c.points;
        RebuildDisplayResources();
        ASSERT_NE(DisplayFont(), nullptr);
        EXPECT_EQ(Describe(DisplayFont()).lfHeight, c.height);

        // The font drawn is that tall: its character height is the asked height.
        HDC dc = CreateCompatibleDC(nullptr);
        // The old font goes back before the context is deleted, so that no context still holds the
        // display font when the next rebuild destroys it.
        HGDIOBJ old = SelectObject(dc, DisplayFont());
        TEXTMETRIC metrics{};
        GetTextMetrics(dc, &metrics);
        EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, -c.height);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
}

// A size no font can have, from a damaged store or a dialog, draws at the default 8 points instead
// of overflowing the height computation.
TEST_F(DisplayResources, SizeOutOfRangeDrawsAtTheDefaultSize)
{
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
    // At 192 dpi the product for 100000000 points is far beyond 32 bits. 73 is the first size
    // above the range and 0 the first below it; -8 must not be taken as a height that is already
    // negative.
    for (std::int32_t points : {100000000, std::numeric_limits<std::int32_t>::max(), 73, 0, -8,
                                std::numeric_limits<std::int32_t>::min()}) {
        SCOPED_TRACE(points);
        g_options.FontSize = points;
        RebuildDisplayResources();
        ASSERT_NE(DisplayFont(), nullptr);
        EXPECT_EQ(Describe(DisplayFont()).lfHeight, -21);
    }
    // The largest accepted size is used as it is: 72 * 192 / 72 = 192.
    g_options.FontSize = 72;
    RebuildDisplayResources();
    EXPECT_EQ(Describe(DisplayFont()).lfHeight, -192);
}

TEST_F(DisplayResources, FaceNameIsCutToThirtyOneCharacters)
{
    // The face name field of LOGFONT has room for 32 characters, the last of them the terminating
    // NUL.
    g_options.FontName = u"DejaVu Sans Mono With A Very Long Face Name";
    RebuildDisplayResources();
    EXPECT_EQ(std::u16string(Describe(DisplayFont()).lfFaceName), g_options.FontName.substr(0, 31));

    g_options.FontName = u"DejaVu Serif";
    RebuildDisplayResources();
    EXPECT_EQ(std::u16string(Describe(DisplayFont()).lfFaceName), u"DejaVu Serif");
}

TEST_F(DisplayResources, BackgroundPictureOnlyWhenItDecodes)
{
    WriteBmp(directory / "back.bmp", 30, 20);
    // The name ends in .bmp but the content is text, so the content has to decide.
    std::ofstream(directory / "notes.bmp") << "not a picture";
    struct Case {
        const char* description;
        std::u16string path;
        bool picture;
    } cases[] = {
        {"a picture", Utf8ToUtf16((directory / "back.bmp").string()), true},
        {"no picture set", u"", false},
        {"missing file", Utf8ToUtf16((directory / "gone.bmp").string()), false},
        {"not a picture", Utf8ToUtf16((directory / "notes.bmp").string()), false},
    };
    // The good picture comes first, so the later rows also show that a rebuild drops the bitmap it
    // had when the new path gives none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        g_options.BackImage = c.path;
        RebuildDisplayResources();
        EXPECT_EQ(BackBitmap() != nullptr, c.picture);
        if (c.picture) {
            BITMAP info{};
            GetObject(BackBitmap(), sizeof info, &info);
            EXPECT_EQ(info.bmWidth, 30);
            EXPECT_EQ(info.bmHeight, 20);
        }
        EXPECT_EQ(LoadBackgroundImage(c.path) != nullptr, c.picture);
    }
}

// A FIFO would hold the start for ever and a huge picture take gigabytes: both are refused with
// words that name the file, and the text views keep their plain background.
TEST_F(DisplayResources, ARefusedPictureIsToldWithItsPathAndReason)
{
    const std::string fifo = (directory / "pipe.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // That is 400 megapixels against a limit of 16, told from the header alone.
    WritePngHeader(directory / "huge.png", 20000, 20000);
    WriteBmp(directory / "back.bmp", 4, 4);
    std::ofstream(directory / "notes.bmp") << "not a picture";
    // The text in told is what the rebuild must return. Missing and undecodable files stay silent;
    // the refusals made before decoding are the ones with words.
    struct Case {
        const char* description;
        std::u16string path;
        std::u16string told;
        bool picture = false;
    } cases[] = {
        {"a FIFO", Utf8ToUtf16(fifo),
         u"The background picture \"" + Utf8ToUtf16(fifo) +
             u"\" was not loaded: it is not a regular file (a folder, a device or a pipe), so it cannot be read as a "
             u"picture."},
        {"a folder", Utf8ToUtf16(directory.string()),
         u"The background picture \"" + Utf8ToUtf16(directory.string()) +
             u"\" was not loaded: it is not a regular file (a folder, a device or a pipe), so it cannot be read as a "
             u"picture."},
        {"20000 x 20000 pixels", Utf8ToUtf16((directory / "huge.png").string()),
         u"The background picture \"" + Utf8ToUtf16((directory / "huge.png").string()) +
             u"\" was not loaded: it is 20000 x 20000 pixels, more than the 16 megapixels a background may have. "
             u"Choose a smaller picture."},
        {"a picture", Utf8ToUtf16((directory / "back.bmp").string()), u"", true},
        {"missing file", Utf8ToUtf16((directory / "gone.bmp").string()), u""},
        {"not a picture", Utf8ToUtf16((directory / "notes.bmp").string()), u""},
        {"no picture set", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        g_options.BackImage = c.path;
        EXPECT_EQ(Utf16ToUtf8(RebuildDisplayResources()), Utf16ToUtf8(c.told));
        EXPECT_EQ(BackBitmap() != nullptr, c.picture);
    }
}

TEST_F(DisplayResources, RebuildReplacesAllButTheInterfaceFont)
{
    WriteBmp(directory / "back.bmp", 8, 8);
    g_options.BackImage = Utf8ToUtf16((directory / "back.bmp").string());
    g_options.BackColor = RGB(10, 20, 30);
    RebuildDisplayResources();
    HFONT font = DisplayFont();
    HFONT ui = UIFont();
    HBITMAP bitmap = BackBitmap();
    HBRUSH brush = BackBrush();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(bitmap, nullptr);
    LOGBRUSH logical{};
    ASSERT_GT(GetObject(brush, sizeof logical, &logical), 0);
    EXPECT_EQ(logical.lbColor, RGB(10, 20, 30));
    LOGFONT uiFont = Describe(ui);
    EXPECT_EQ(std::u16string(uiFont.lfFaceName), u"Tahoma");
    EXPECT_LT(uiFont.lfHeight, 0);

    // The colour alone changes, yet font and bitmap are made anew as well.
    g_options.BackColor = RGB(200, 100, 0);
    RebuildDisplayResources();
    EXPECT_NE(DisplayFont(), font);
    EXPECT_NE(BackBitmap(), bitmap);
    EXPECT_NE(BackBrush(), brush);
    EXPECT_EQ(UIFont(), ui);
    // The replaced objects are gone.
    EXPECT_EQ(GetObjectType(font), 0u);
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetObjectType(brush), 0u);
    GetObject(BackBrush(), sizeof logical, &logical);
    EXPECT_EQ(logical.lbColor, RGB(200, 100, 0));
}

// A window that keeps the font it is given, as controls do.
LRESULT KeepsFont(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFONT:
        // The handle is stored, not copied, so this window would hold a dead font if the old one
        // were destroyed without a message.
        SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
        return 0;
    case WM_GETFONT:
        return GetWindowLongPtr(hwnd, GWLP_USERDATA);
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

TEST_F(DisplayResources, WindowsHoldingTheOldFontAreHandedTheNewOneBeforeItGoes)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = KeepsFont;
    windowClass.lpszClassName = u"KeepsFont";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    g_options.FontName = u"DejaVu Sans";
    RebuildDisplayResources();
    HFONT old = DisplayFont();
    // Three cases: a window never given a font, one holding the display font, and one holding the
    // interface font. The middle one alone has to change.
    HWND top = CreateWindowEx(0, u"KeepsFont", u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, u"KeepsFont", u"", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    HWND other = CreateWindowEx(0, u"KeepsFont", u"", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(old), TRUE);
    SendMessage(other, WM_SETFONT, reinterpret_cast<WPARAM>(UIFont()), TRUE);

    g_options.FontSize = 12;
    RebuildDisplayResources();
    auto fontOf = [](HWND hwnd) { return reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0)); };
    EXPECT_EQ(fontOf(child), DisplayFont());
    EXPECT_EQ(GetObjectType(fontOf(child)), OBJ_FONT);
    EXPECT_EQ(fontOf(other), UIFont());
    EXPECT_EQ(fontOf(top), nullptr);
    EXPECT_EQ(GetObjectType(old), 0u);
    // Destroying the parent takes both children with it, which has to happen before the class can
    // be unregistered.
    DestroyWindow(top);
    UnregisterClass(u"KeepsFont", nullptr);
}

} // namespace
} // namespace quillon
