/*
 * Checks how fonts are chosen, measured, stored and listed, and when the font lookup library is
 * kept in memory. Most tests select a font into a small canvas through SelectedFont, which also
 * deletes it, and then ask the context for metrics or the face name. The expected names require
 * the DejaVu Sans, Serif and Sans Mono families to be installed. The last test depends on the
 * order of its steps, because matching and releasing change state shared by the whole process.
 */
#include "tests/platform/gdi/GdiTestSupport.h"

#include "platform/base/Utf16.h"
#include "platform/gdi/FontMatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using namespace win;
using namespace win::test;

using Fonts = GdiTest;

// The height of the ink of a capital H: about 0.73 of the em in the DejaVu and Tahoma-like faces.
int CapHeight(HDC dc)
{
    // Draws on a canvas of its own, so the caller's bitmap may be as small as 10 x 10. The size
    // leaves room for the largest font tested, 64 pixels, at offset 10.
    MemoryCanvas canvas(200, 200);
    SelectObject(canvas.dc, GetCurrentObject(dc, OBJ_FONT));
    ExtTextOut(canvas.dc, 10, 10, 0, nullptr, u"H", 1, nullptr);
    // The font belongs to the caller, who deletes it later, so it must not stay selected in this
    // canvas.
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    RECT ink = canvas.InkBox(RGB(255, 255, 255));
    return ink.bottom - ink.top;
}

TEST_F(Fonts, HeightRules)
{
    MemoryCanvas canvas(10, 10);
    struct Case {
        const char* description;
        // A negative height asks for the character height, a positive one for the whole cell, and
        // 0 for the default. 8 points are 8 * 96 / 72 = 10.7, so 11 pixels at 96 dpi, and 21.3, so
        // 21, at 192.
        int height;
        int em; // expected character height; 0: check the cell instead
    } cases[] = {
        {"8 points at 96 dpi", -11, 11},
        {"8 points at 192 dpi", -21, 21},
        {"large", -64, 64},
        {"default", 0, 21},
        {"cell of 25", 25, 0},
        {"cell of 40", 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        SelectedFont font(canvas.dc, MakeFont(c.height, u"Tahoma"));
        TEXTMETRIC metrics{};
        ASSERT_TRUE(GetTextMetrics(canvas.dc, &metrics));
        EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
        // Internal leading is the part of the cell above the characters proper; without it the em
        // size remains.
        int em = metrics.tmHeight - metrics.tmInternalLeading;
        if (c.em) {
            EXPECT_EQ(em, c.em);
        } else {
            // The largest size whose cell fits the height asked for.
            EXPECT_LE(metrics.tmHeight, c.height);
            // Sizes move in whole steps, so a cell may fall short by up to two pixels: 23 to 25
            // pass for 25.
            EXPECT_GE(metrics.tmHeight, c.height - 2);
        }
        int cap = CapHeight(canvas.dc);
        // For an em of 21 the integer bounds are 14 and 17 pixels, which leaves room for rounding
        // and soft edges.
        EXPECT_GE(cap, em * 68 / 100);
        EXPECT_LE(cap, em * 78 / 100 + 1);
    }
}

TEST_F(Fonts, FaceNamesFindInstalledFaces)
{
    MemoryCanvas canvas(10, 10);
    // Names match whatever their case, and Tahoma is served by DejaVu Sans. With an empty name,
    // pitch and family alone decide. A null expected name checks only the pitch, as the substitute
    // depends on the machine.
    struct Case {
        const char16_t* face;
        BYTE pitchAndFamily;
        const char16_t* expected; // null: any face
        bool fixedPitch;
    } cases[] = {
        {u"Tahoma", DEFAULT_PITCH, u"DejaVu Sans", false},
        {u"tahoma", DEFAULT_PITCH, u"DejaVu Sans", false},
        {u"DejaVu Serif", DEFAULT_PITCH, u"DejaVu Serif", false},
        {u"DejaVu Sans Mono", DEFAULT_PITCH, u"DejaVu Sans Mono", true},
        {u"Courier New", DEFAULT_PITCH, nullptr, true},
        {u"", FIXED_PITCH | FF_MODERN, nullptr, true},
        {u"", VARIABLE_PITCH | FF_ROMAN, u"DejaVu Serif", false},
        {u"No Such Face Anywhere", DEFAULT_PITCH, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.face));
        HFONT font = CreateFont(-21, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, c.pitchAndFamily, c.face);
        ASSERT_NE(font, nullptr);
        SelectedFont selected(canvas.dc, font);
        char16_t name[LF_FACESIZE] = {};
        ASSERT_GT(GetTextFace(canvas.dc, LF_FACESIZE, name), 0);
        if (c.expected) {
            EXPECT_EQ(std::u16string(name), c.expected);
        }
        TEXTMETRIC metrics{};
        GetTextMetrics(canvas.dc, &metrics);
        // Despite its name, TMPF_FIXED_PITCH is set for variable-pitch fonts, so a clear bit means
        // fixed pitch.
        EXPECT_EQ((metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, c.fixedPitch);
    }
}

TEST_F(Fonts, BoldIsHeavier)
{
    const std::u16string text = u"Heavy";
    int ink[2] = {};
    LONG weights[2] = {};
    int index = 0;
    for (int weight : {FW_NORMAL, FW_BOLD}) {
        MemoryCanvas canvas(200, 40);
        SelectedFont font(canvas.dc, MakeFont(-21, u"Tahoma", weight));
        ExtTextOut(canvas.dc, 2, 2, 0, nullptr, text.c_str(), 5, nullptr);
        // Counts pure black only, so partly shaded edge pixels are left out. If the normal weight
        // gives 100, bold needs more than 125.
        ink[index] = canvas.CountOf(RGB(0, 0, 0));
        TEXTMETRIC metrics{};
        GetTextMetrics(canvas.dc, &metrics);
        weights[index++] = metrics.tmWeight;
    }
    EXPECT_GT(ink[1], ink[0] * 5 / 4);
    EXPECT_EQ(weights[0], FW_NORMAL);
    EXPECT_EQ(weights[1], FW_BOLD);
}

TEST_F(Fonts, TheFaceNameKeepsThirtyOneCharacters)
{
    LOGFONT logical{};
    logical.lfHeight = -12;
    // Fills the whole array and leaves no terminator. The stored copy must give up its last
    // character for one, or reading it as a string below would run past the field.
    for (int i = 0; i < LF_FACESIZE; ++i)
        logical.lfFaceName[i] = u'A' + (i % 26);
    HFONT font = CreateFontIndirect(&logical);
    ASSERT_NE(font, nullptr);
    LOGFONT stored{};
    ASSERT_EQ(GetObject(font, sizeof stored, &stored), static_cast<int>(sizeof stored));
    EXPECT_EQ(std::u16string(stored.lfFaceName).size(), 31u);
    EXPECT_EQ(stored.lfHeight, -12);
    DeleteObject(font);
    EXPECT_EQ(CreateFontIndirect(nullptr), nullptr);
}

TEST_F(Fonts, InstalledFamiliesAreSortedAndUnique)
{
    std::vector<std::u16string> families = gdi::InstalledFontFamilies();
    ASSERT_FALSE(families.empty());
    EXPECT_NE(std::find(families.begin(), families.end(), u"DejaVu Sans"), families.end());
    // Demanding strictly less, not less or equal, proves order and uniqueness at once, and names
    // differing only in case count as duplicates.
    for (std::size_t i = 1; i < families.size(); ++i)
        EXPECT_LT(CompareNoCase(families[i - 1], families[i]), 0)
            << Utf16ToUtf8(families[i - 1]) << " / " << Utf16ToUtf8(families[i]);

    struct Visit {
        std::vector<std::u16string> names;
        // The default of -1 equals no list size, so the enumeration runs to its end.
        int stopAfter = -1;
    };
    // Captures nothing, so that it converts to a plain function pointer; the Visit travels through
    // the LPARAM instead.
    auto callback = [](const LOGFONT* font, const TEXTMETRIC* metrics, DWORD type, LPARAM param) -> int {
        auto* visit = reinterpret_cast<Visit*>(param);
        visit->names.push_back(font->lfFaceName);
        EXPECT_GT(metrics->tmHeight, 0);
        EXPECT_EQ(type, TRUETYPE_FONTTYPE);
        // Zero ends the enumeration. With stopAfter = 2 the second name returns 0, and
        // EnumFontFamilies passes that last value on.
        return static_cast<int>(visit->names.size()) != visit->stopAfter;
    };
    Visit all;
    EXPECT_EQ(EnumFontFamilies(nullptr, nullptr, callback, reinterpret_cast<LPARAM>(&all)), 1);
    EXPECT_EQ(all.names, families);

    Visit one;
    EnumFontFamilies(nullptr, u"dejavu sans", callback, reinterpret_cast<LPARAM>(&one));
    EXPECT_EQ(one.names, std::vector<std::u16string>{u"DejaVu Sans"});

    Visit stopped;
    stopped.stopAfter = 2;
    EXPECT_EQ(EnumFontFamilies(nullptr, nullptr, callback, reinterpret_cast<LPARAM>(&stopped)), 0);
    EXPECT_EQ(stopped.names.size(), std::min<std::size_t>(2, families.size()));
}

bool FontconfigLoaded()
{
    // RTLD_NOLOAD only asks whether the library is already loaded. A hit still adds a reference,
    // which must be closed, or this check would itself keep the library in memory.
    void* handle = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST_F(Fonts, TheFontFinderIsResidentOnlyWhileInUse)
{
    std::optional<gdi::FaceFile> first = gdi::MatchFace(u"DejaVu Serif", FW_SEMIBOLD, true, 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(FontconfigLoaded());
    // The argument is the idle time required before release. An hour has not passed since the
    // match, so nothing is unloaded; zero seconds below releases at once.
    gdi::ReleaseFontMatching(std::chrono::hours(1));
    EXPECT_TRUE(FontconfigLoaded()) << "it was just used";

    gdi::ReleaseFontMatching(std::chrono::seconds(0));
    EXPECT_FALSE(FontconfigLoaded());
    // A face found before is known without it; a new one loads it again, as good as the first time.
    EXPECT_EQ(gdi::MatchFace(u"DejaVu Serif", FW_SEMIBOLD, true, 0)->path, first->path);
    EXPECT_FALSE(FontconfigLoaded());
    // Weight 601 instead of 600 makes this a different request, which the remembered answer cannot
    // serve.
    std::optional<gdi::FaceFile> again = gdi::MatchFace(u"DejaVu Serif", FW_SEMIBOLD + 1, true, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->family, u"DejaVu Serif");
    EXPECT_TRUE(FontconfigLoaded());
    gdi::ReleaseFontMatching(std::chrono::seconds(0));
    EXPECT_FALSE(gdi::ListFamilies().empty());
}

} // namespace
