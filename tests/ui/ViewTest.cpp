// The text view as a window on the headless screen: scrolling, taps, drags, holds, the clipboard,
// hidden bursts, narrow panes, the background picture and the pixels of the shown text.

#include "src/ui/View.h"

#include "src/settings/display/DisplayResources.h"
#include "src/settings/Options.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Gesture.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Input.h"
#include "platform/user/Paint.h"
#include "platform/user/ScrollBar.h"
#include "platform/user/TestClock.h"
#include "platform/user/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* ParentClass = u"ViewTestParent";

// One WM_NOTIFY as the parent window got it. Comparing all three fields lets a test check a whole
// log at once.
struct Notice {
    HWND from;
    UINT_PTR id;
    UINT code;
    bool operator==(const Notice&) const = default;
};
// Codes such as NM_CLICK are small negative numbers kept in an unsigned field; the cast prints
// them as such.
void PrintTo(const Notice& n, std::ostream* os) { *os << "{code " << static_cast<int>(n.code) << " id " << n.id << "}"; }

// Points at the running test's log. While it is null, notifications get the default handling.
std::vector<Notice>* notices = nullptr;

LRESULT ParentProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && notices) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The fields are copied because the header belongs to the sender and need not outlive the
        // message.
        notices->push_back(Notice{header->hwndFrom, header->idFrom, header->code});
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Widens byte by byte, which is right for ASCII only.
std::u16string Utf16(std::string_view text) { return std::u16string(text.begin(), text.end()); }
// The number starts at character 5, which is where the tests ask GetWordAt for it.
std::u16string Numbered(int n) { return u"line " + Utf16(std::to_string(n)); }

// A 24-bit BMP whose rows are coloured by `rowColor` (row 0 at the top).
template <class RowColor>
void WriteBmp(const std::filesystem::path& path, int width, int height, RowColor rowColor)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 300 needs 900 and stays at 900.
    int rowBytes = (width * 3 + 3) & ~3;
    std::vector<std::uint8_t> out{'B', 'M'};
    // BMP fields are little-endian, so the lowest byte goes out first whatever the machine's own
    // order.
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [&](std::uint16_t v) {
        out.push_back(v & 0xFF);
        out.push_back(v >> 8);
    };
    // The file header takes 14 bytes and the info header 40, so the pixels start at 54. A picture
    // of 300 by 600 makes a file of 540054 bytes.
    put32(54 + rowBytes * height);
    put32(0);
    put32(54);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(24);
    // The last six fields of the info header. Field 1 is the size of the pixel data; zero in the
    // others means no compression, no stated resolution and no colour table.
    for (int i = 0; i < 6; ++i)
        put32(i == 1 ? rowBytes * height : 0);
    // A positive height in the header means that rows are stored from the bottom up, so the last
    // row is written first.
    for (int y = height - 1; y >= 0; --y) {
        COLORREF color = rowColor(y);
        // A 24-bit BMP pixel is stored as blue, green, red.
        for (int x = 0; x < width; ++x)
            out.insert(out.end(), {GetBValue(color), GetGValue(color), GetRValue(color)});
        out.resize(out.size() + (rowBytes - width * 3), 0);
    }
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), out.size());
}

// Gives each test a view that fills a 480 by 640 screen, under a parent that logs its
// notifications. Lines sit against the bottom edge, so the helpers count rows upwards from there.
// Input and added lines take full effect only after PumpUntilIdle, which is why nearly every step
// is followed by it.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        saved = g_options;
        g_options.ApplyDefaults();
        RebuildDisplayResources();
        notices = &log;
        ASSERT_EQ(Window::RegisterClass(ViewClassName), S_OK);
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = ParentProcedure;
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_WINDOW + 1));
        windowClass.lpszClassName = ParentClass;
        RegisterClass(&windowClass);
        parent = CreateWindowEx(0, ParentClass, u"Parent", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(view.Create(parent, ViewWindowTitle, WS_CHILD | WS_VISIBLE, IDC_VIEW, 0, 0, 240, 100), S_OK);
        // The view now covers the whole screen from its origin, so client and screen coordinates
        // agree. At, ClientPixels and ScreenAt rely on that.
        MoveWindow(view.GetHwnd(), 0, 0, 480, 640, TRUE);
        headless::PumpUntilIdle();
        // Measured once in the default font, after the resources were built. The field keeps this
        // value when a test changes the font.
        cellHeight = CellHeight();
        // A marker: tests that expect nothing to be copied check that it is still there.
        SetClipboard(u"before");
    }
    void TearDown() override
    {
        // Destroying the parent takes the child view with it. Both have to be gone before their
        // classes can be unregistered.
        if (IsWindow(parent))
            DestroyWindow(parent);
        Window::UnRegisterClass(ViewClassName);
        UnregisterClass(ParentClass, nullptr);
        headless::Stop();
        notices = nullptr;
        g_options = saved;
        // Builds the shared fonts and pictures again from the restored options, so a font size or
        // picture set by one test doesn't leak into the next.
        RebuildDisplayResources();
        if (!directory.empty())
            std::filesystem::remove_all(directory);
    }

    // Measures in the display font without formatting, so a prefix passed here or to At has to
    // leave out the codes and should not cover bold text.
    static int Extent(std::u16string_view text)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, DisplayFont());
        SIZE size{};
        GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
        // The old font is selected back first, so the shared display font isn't still held by the
        // device context when that is deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        return size.cx;
    }
    // Measures the display font as it is now, unlike the field cellHeight.
    static int CellHeight()
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, DisplayFont());
        SIZE size{};
        GetTextExtentPoint32(dc, u"M", 1, &size);
        SelectObject(dc, old);
        DeleteDC(dc);
        return size.cy;
    }
    RECT Client() const
    {
        RECT client{};
        GetClientRect(view.GetHwnd(), &client);
        return client;
    }
    // The point over `prefix.size()` characters into a row of the line whose row lies `rowsUp`
    // rows above the bottom edge (0: the bottom row). The view sits at the screen's origin.
    POINT At(std::u16string_view prefix, int rowsUp) const
    {
        // One pixel past the prefix lands inside the next character, and half a cell up lands in
        // the middle of the row. With a client height of 640 and cells of 20, rowsUp 2 gives y =
        // 640 - 40 - 10 = 590.
        return POINT{Extent(prefix) + 1, Client().bottom - rowsUp * cellHeight - cellHeight / 2};
    }
    int BottomLine()
    {
        // Probes two pixels in from the bottom left corner. An empty view gives no hit, hence -1.
        std::optional<TextPosition> hit = view.HitTest(POINT{2, Client().bottom - 2});
        return hit ? hit->line : -1;
    }
    void AddLines(int from, int to)
    {
        for (int n = from; n < to; ++n)
            view.AddLine(Numbered(n));
    }
    void SetClipboard(std::u16string_view text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // LPTR memory is zeroed, so the one extra character is already the terminator.
        HLOCAL block = LocalAlloc(LPTR, (text.size() + 1) * sizeof(char16_t));
        std::copy(text.begin(), text.end(), static_cast<char16_t*>(LocalLock(block)));
        // From here the clipboard owns the block, so it is not freed in this function.
        SetClipboardData(CF_UNICODETEXT, block);
        CloseClipboard();
    }
    std::u16string ClipboardText()
    {
        std::u16string text;
        if (!OpenClipboard(nullptr))
            return u"(not opened)";
        // The handle stays the clipboard's, so the text is copied out before the clipboard is
        // closed.
        if (HANDLE block = GetClipboardData(CF_UNICODETEXT))
            text = static_cast<const char16_t*>(LocalLock(block));
        CloseClipboard();
        return text;
    }
    // The client area's pixels as last presented.
    std::vector<gdi::Pixel> ClientPixels()
    {
        std::vector<gdi::Pixel> pixels;
        RECT client = Client();
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                pixels.push_back(headless::Screen().At(x, y));
        return pixels;
    }
    int CountOnScreen(COLORREF color)
    {
        int count = 0;
        gdi::Pixel pixel = gdi::PixelFromColorRef(color);
        RECT client = Client();
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                count += headless::Screen().At(x, y) == pixel;
        return count;
    }
    COLORREF ScreenAt(int x, int y) { return gdi::ColorRefFromPixel(headless::Screen().At(x, y)); }
    std::filesystem::path TempDirectory()
    {
        if (directory.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "quillon-view-XXXXXX").string();
            // mkdtemp replaces the X's in place, so `pattern` holds the real name afterwards. The
            // directory is made on first use and TearDown removes it.
            EXPECT_NE(mkdtemp(pattern.data()), nullptr);
            directory = pattern;
        }
        return directory;
    }
    Notice Click() const { return Notice{view.GetHwnd(), IDC_VIEW, NM_CLICK}; }

    Options saved;
    std::vector<Notice> log;
    HWND parent = nullptr;
    View view;
    int cellHeight = 0;
    std::filesystem::path directory;
};

TEST_F(ViewTest, IsAChildThatDoesNotTakeActivation)
{
    HWND hwnd = view.GetHwnd();
    EXPECT_EQ(view.GetText(), ViewWindowTitle);
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_ID), static_cast<LONG_PTR>(IDC_VIEW));
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_NOACTIVATE));
    // A nonzero answer tells the system that the background is taken care of, so it isn't erased
    // separately before painting.
    EXPECT_EQ(SendMessage(hwnd, WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(ViewTest, ScrollingBackAndNewLines)
{
    AddLines(0, 30);
    headless::PumpUntilIdle();
    HWND hwnd = view.GetHwnd();
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    // The range is stretched so that the thumb can reach the newest line: 30 lines and a page of
    // 10 give 29 + 9 = 38, and the highest reachable position is 38 - 10 + 1 = 29. The position is
    // the index of the line at the bottom.
    EXPECT_EQ(info.nMax, 38);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(info.nPos, 29);
    EXPECT_EQ(BottomLine(), 29);

    SendMessage(hwnd, WM_VSCROLL, SB_PAGEUP, 0);
    headless::PumpUntilIdle();
    EXPECT_EQ(view.GetScrollOffset(), 10);
    EXPECT_EQ(BottomLine(), 19) << "page up shows the line 10 older at the bottom";

    SendMessage(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(view.GetScrollOffset(), 0);
    view.AddLine(u"newest");
    headless::PumpUntilIdle();
    EXPECT_EQ(BottomLine(), 30) << "at the bottom a new line shows at the bottom";

    for (int i = 0; i < 5; ++i)
        SendMessage(hwnd, WM_VSCROLL, SB_LINEUP, 0);
    headless::PumpUntilIdle();
    EXPECT_EQ(view.GetScrollOffset(), 5);
    std::vector<gdi::Pixel> before = ClientPixels();
    view.AddLine(u"arrives while reading");
    headless::PumpUntilIdle();
    EXPECT_EQ(view.GetScrollOffset(), 6);
    EXPECT_TRUE(ClientPixels() == before) << "the same lines stay on screen";

    SendMessage(hwnd, WM_VSCROLL, SB_TOP, 0);
    // At the far end the oldest line sits on the bottom row: 32 lines give an offset of 31.
    EXPECT_EQ(view.GetScrollOffset(), view.Lines().Count() - 1);
    SendMessage(hwnd, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(view.GetScrollOffset(), view.Lines().Count() - 1) << "not past the oldest line";
}

TEST_F(ViewTest, TheHundredAndFirstLineTrimsTheStoreAndTheScrollRange)
{
    AddLines(0, 101);
    headless::PumpUntilIdle();
    EXPECT_EQ(view.Lines().Count(), 91);
    EXPECT_EQ(view.GetWordAt(90, 5), u"100");
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(view.GetHwnd(), SB_VERT, &info);
    // 90 + 9, by the same rule as for 30 lines.
    EXPECT_EQ(info.nMax, 99);
    EXPECT_EQ(info.nPos, 90);
}

TEST_F(ViewTest, ATapOnAWordSendsAClickAndSelectsTheWord)
{
    view.AddLine(u"hello world");
    view.AddLine(u"<\x03" u"4joe\x03> tap the nick");
    headless::PumpUntilIdle();
    // The prefix stops inside the word, so the tap lands on the "e" of "the" and the whole word
    // has to be found from there.
    POINT on = At(u"<joe> tap th", 0);
    headless::Tap(on.x, on.y);
    EXPECT_EQ(log, std::vector<Notice>{Click()});
    EXPECT_EQ(view.GetSelectedWord(), u"the");
    EXPECT_EQ(ClipboardText(), u"before") << "a tap copies nothing";

    log.clear();
    on = At(u"hello w", 1);
    headless::Tap(on.x, on.y);
    EXPECT_EQ(log, std::vector<Notice>{Click()});
    EXPECT_EQ(view.GetSelectedWord(), u"world");
}

TEST_F(ViewTest, ADragOverThreeLinesCopiesTheStrippedText)
{
    view.AddLine(u"<\x03" u"4joe\x03> first line");
    view.AddLine(u"\x02second\x02 line");
    view.AddLine(u"third \x1Fline\x1F here");
    headless::PumpUntilIdle();
    // The copy starts with the character under the first point and stops before the one under the
    // last, so the blank after "third line" is left out. Prefixes are given as shown on screen,
    // without the codes.
    headless::Drag(At(u"<joe> ", 2), At(u"third line", 0), 6);
    EXPECT_EQ(ClipboardText(), u"first line\r\nsecond line\r\nthird line");
    EXPECT_TRUE(log.empty()) << "a drag sends no click";
    EXPECT_FALSE(view.Lines().Selecting());
}

TEST_F(ViewTest, ATapAboveTheOldestLineDoesNothing)
{
    view.AddLine(u"only line");
    headless::PumpUntilIdle();
    POINT on = At(u"only l", 0);
    headless::Tap(on.x, on.y);
    // Gives the view a selected word first, so that the tap on empty space below could be seen to
    // change it.
    ASSERT_EQ(view.GetSelectedWord(), u"line");
    log.clear();

    headless::Tap(20, 20);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(view.GetSelectedWord(), u"line") << "no selection was started";
    // Where the pointer goes down decides: a drag that begins above the text selects nothing, even
    // though it ends on a line.
    headless::Drag(POINT{20, 20}, At(u"only", 0), 5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ClipboardText(), u"before");
}

TEST_F(ViewTest, AHoldTellsTheParentAndNeitherClicksNorCopies)
{
    view.AddLine(u"hold this word");
    headless::PumpUntilIdle();
    POINT on = At(u"hold th", 0);
    headless::Hold(on.x, on.y);
    // Exactly one notice, so the release at the end of the hold added no click.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, GN_CONTEXTMENU);
    EXPECT_EQ(log[0].id, IDC_VIEW);
    EXPECT_EQ(ClipboardText(), u"before");
    EXPECT_FALSE(view.Lines().Selecting());
}

TEST_F(ViewTest, LosingTheCaptureEndsTheSelectionWithoutAction)
{
    view.AddLine(u"first words here");
    view.AddLine(u"second words here");
    headless::PumpUntilIdle();
    POINT from = At(u"sec", 0);
    POINT to = At(u"first wo", 1);
    screen::InjectPointer(screen::PointerAction::Down, from.x, from.y);
    screen::InjectPointer(screen::PointerAction::Move, to.x, to.y);
    headless::PumpUntilIdle();
    ASSERT_TRUE(view.Lines().Selecting());
    // Taking the capture away tells the view by a sent message, not a queued one, so the selection
    // has to be over before the next line without pumping.
    SetCapture(parent);
    EXPECT_FALSE(view.Lines().Selecting());
    // The release arrives after the selection was dropped, so it must not count as a click or as
    // the end of a drag.
    screen::InjectPointer(screen::PointerAction::Up, to.x, to.y);
    headless::PumpUntilIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ClipboardText(), u"before");
    ReleaseCapture();
}

TEST_F(ViewTest, ASelectionAcrossATrimStaysInsideTheStore)
{
    // Fills the store to its limit, so the next line added trims it.
    AddLines(0, 100);
    headless::PumpUntilIdle();
    // Selecting over the two newest lines while the 101st arrives: the same text is copied.
    POINT from = At(u"line ", 1);
    POINT to = At(u"line", 0);
    screen::InjectPointer(screen::PointerAction::Down, from.x, from.y);
    screen::InjectPointer(screen::PointerAction::Move, to.x, to.y);
    headless::PumpUntilIdle();
    view.AddLine(u"trims the store");
    screen::InjectPointer(screen::PointerAction::Up, to.x, to.y + cellHeight / 4);
    headless::PumpUntilIdle();
    EXPECT_EQ(view.Lines().Count(), 91);
    EXPECT_EQ(ClipboardText(), u"98\r\nline");

    // Selecting on the oldest line when it is dropped: the gesture ends with nothing done.
    SetClipboard(u"before");
    // Brings the 91 lines back to 100, so that the next one trims again.
    AddLines(0, 9);
    SendMessage(view.GetHwnd(), WM_VSCROLL, SB_TOP, 0);
    headless::PumpUntilIdle();
    from = At(u"li", 0);
    to = At(u"line", 0);
    screen::InjectPointer(screen::PointerAction::Down, from.x, from.y);
    screen::InjectPointer(screen::PointerAction::Move, to.x, to.y);
    headless::PumpUntilIdle();
    ASSERT_TRUE(view.Lines().Selecting());
    view.AddLine(u"trims again");
    EXPECT_FALSE(view.Lines().Selecting());
    // Further movement and the release must not bring the ended selection back to life.
    screen::InjectPointer(screen::PointerAction::Move, to.x + 20, to.y);
    screen::InjectPointer(screen::PointerAction::Up, to.x + 20, to.y);
    headless::PumpUntilIdle();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ClipboardText(), u"before");
    // The anchor's line was dropped, so its index has to be moved back inside the store.
    EXPECT_LT(view.Lines().Anchor().line, view.Lines().Count());
    EXPECT_EQ(view.GetSelectedWord(), u"");
}

TEST_F(ViewTest, AOnePixelWideViewDoesNotHang)
{
    MoveWindow(view.GetHwnd(), 0, 0, 1, 640, TRUE);
    view.AddLine(u"\x02" u"twenty characters!!!");
    // The time limit turns an endless wrapping loop into a failed test.
    ASSERT_TRUE(headless::PumpUntilIdle(5s));
    // No character fits in one pixel, yet each row has to take at least one or wrapping would
    // never advance. The bold code takes no row of its own.
    EXPECT_EQ(view.Lines().Line(0).height, 20 * cellHeight) << "one character a row";
    std::optional<TextPosition> hit = view.HitTest(POINT{0, 640 - 1});
    ASSERT_TRUE(hit);
    // The last of twenty characters, counted without the leading code.
    EXPECT_EQ(hit->character, 19);
    // With the scroll bar there is no room left at all.
    view.AddLine(u"second");
    EXPECT_TRUE(headless::PumpUntilIdle(5s));
}

TEST_F(ViewTest, AThousandLineBurstIntoAHiddenViewIsOnlyStoredUntilShown)
{
    ShowWindow(parent, SW_HIDE);
    headless::PumpUntilIdle();
    AddLines(0, 1000);
    EXPECT_EQ(view.Lines().Count(), 100);
    for (int i = 0; i < view.Lines().Count(); ++i)
        ASSERT_EQ(view.Lines().Line(i).height, 0) << "nothing laid out while hidden";

    ShowWindow(parent, SW_SHOW);
    headless::PumpUntilIdle();
    EXPECT_EQ(BottomLine(), 99);
    EXPECT_EQ(view.GetWordAt(99, 5), u"999");
    EXPECT_EQ(view.Lines().Line(99).height, cellHeight);
    // A height of 0 marks a line that has not been measured. Lines above the visible part stay
    // that way until they are needed.
    EXPECT_EQ(view.Lines().Line(0).height, 0) << "only what is seen is measured";
}

TEST_F(ViewTest, ALineIsPaintedWhenIdleOrOnceAFrameHasPassed)
{
    // Time stands still until the test moves it, so what counts as within a frame doesn't depend
    // on the speed of the machine.
    user::EnableTestClock(true);
    view.AddLine(u"first");
    headless::PumpUntilIdle();
    RECT update{};
    view.AddLine(u"second");
    // A nonempty update region means that painting is still owed.
    EXPECT_TRUE(GetUpdateRect(view.GetHwnd(), &update, FALSE)) << "within a frame: painted when the queue is empty";
    headless::PumpUntilIdle();
    EXPECT_FALSE(GetUpdateRect(view.GetHwnd(), &update, FALSE));

    // A burst that never lets the queue run empty still shows a frame every 16 ms.
    view.AddLine(u"third");
    EXPECT_TRUE(GetUpdateRect(view.GetHwnd(), &update, FALSE));
    // Moves the clock on by a whole frame while the paint for "third" is still owed. The next
    // AddLine has to paint without the queue being pumped.
    user::SetTestClock(user::Now() + 16ms);
    view.AddLine(u"fourth");
    EXPECT_FALSE(GetUpdateRect(view.GetHwnd(), &update, FALSE)) << "painted at once";
}

TEST_F(ViewTest, StripAllDrawsEveryLineInTheDefaultColours)
{
    view.AddLine(u"\x03" u"4,8red on yellow");
    struct Case {
        bool stripAll;
        bool yellow;
    } cases[] = {{false, true}, {true, false}, {false, true}};
    // The third case goes back to the first setting, to show that stripping affects the drawing
    // and not the stored line.
    for (const Case& c : cases) {
        g_options.StripAll = c.stripAll;
        view.Redraw(true);
        headless::PumpUntilIdle();
        // Yellow is the line's background colour, so it covers far more than 100 pixels when
        // drawn.
        EXPECT_EQ(CountOnScreen(RGB(255, 255, 0)) > 100, c.yellow) << "StripAll " << c.stripAll;
    }
}

TEST_F(ViewTest, TheBackgroundPictureSitsAtTheTopOrTheBottom)
{
    const COLORREF top = RGB(0, 128, 0), middle = RGB(240, 240, 200), bottom = RGB(0, 0, 200);
    // Taller than the view (pictures are decoded no larger than the screen): the first 100 and the
    // last 50 of its 600 rows marked.
    MoveWindow(view.GetHwnd(), 0, 0, 480, 400, TRUE);
    std::filesystem::path picture = TempDirectory() / "tall.bmp";
    WriteBmp(picture, 300, 600, [&](int y) { return y < 100 ? top : y >= 550 ? bottom : middle; });
    g_options.BackImage = picture.u16string();
    g_options.BackColor = RGB(255, 255, 255);
    RebuildDisplayResources();
    ASSERT_NE(BackBitmap(), nullptr);
    int last = Client().bottom - 1;

    // With the view 400 high and the picture 600, view row y shows picture row y + 200. Row 399
    // shows 599, row 350 shows 550, the first marked one, and row 349 shows 549.
    g_options.BackAlignTop = false;
    view.Redraw(true);
    headless::PumpUntilIdle();
    EXPECT_EQ(ScreenAt(10, last), bottom) << "the picture's bottom edge on the view's";
    EXPECT_EQ(ScreenAt(10, last - 49), bottom);
    EXPECT_EQ(ScreenAt(10, last - 50), middle);
    EXPECT_EQ(ScreenAt(10, 0), middle);
    // The picture is 300 wide, so x = 350 lies beside it and shows the plain background colour.
    EXPECT_EQ(ScreenAt(350, last), RGB(255, 255, 255)) << "neither stretched nor tiled";

    g_options.BackAlignTop = true;
    // The alignment doesn't touch the layout of the text, so a redraw without measuring again has
    // to be enough. View row y now shows picture row y.
    view.Redraw(false);
    headless::PumpUntilIdle();
    EXPECT_EQ(ScreenAt(10, 0), top);
    EXPECT_EQ(ScreenAt(10, 99), top);
    EXPECT_EQ(ScreenAt(10, 100), middle);
    EXPECT_EQ(ScreenAt(10, last), middle);
}

TEST_F(ViewTest, ARelayoutMeasuresInTheNewFont)
{
    view.AddLine(u"measured");
    headless::PumpUntilIdle();
    EXPECT_EQ(view.Lines().Line(0).height, cellHeight);
    g_options.FontSize = 16;
    RebuildDisplayResources();
    view.Redraw(true);
    headless::PumpUntilIdle();
    EXPECT_EQ(view.Lines().Line(0).height, CellHeight());
    // Shows that the font really grew; otherwise the comparison above would pass without a new
    // measurement.
    EXPECT_GT(CellHeight(), cellHeight);

    view.ClearLines();
    headless::PumpUntilIdle();
    EXPECT_EQ(view.Lines().Count(), 0);
    EXPECT_EQ(BottomLine(), -1);
}

TEST_F(ViewTest, Screenshot)
{
    std::filesystem::path picture = TempDirectory() / "back.bmp";
    WriteBmp(picture, 480, 260, [](int y) { return RGB(235 - y / 8, 240 - y / 10, 255); });
    g_options.BackImage = picture.u16string();
    g_options.BackColor = RGB(255, 255, 240);
    g_options.BackAlignTop = false;
    RebuildDisplayResources();
    view.Redraw(true);
    view.AddLine(u"\x03" u"14[12:00]\x03 \x03" u"3*** Now talking in #quillon");
    view.AddLine(u"\x03" u"14[12:01]\x03 <\x03" u"12joe\x03> has anyone tried the new build on a handheld yet? the text view "
                 u"wraps long lines at a blank near the edge and indents what follows");
    view.AddLine(u"\x03" u"14[12:01]\x03 <\x03" u"4ann\x03> \x02" u"bold\x02, \x1Funderlined\x1F, \x16reversed\x16 and "
                 u"\x03" u"0,2white on navy\x03 text");
    // Seventy characters with no blank to break at, so the wrap has to split the word itself.
    view.AddLine(u"\x03" u"14[12:02]\x03 <\x03" u"12joe\x03> " + std::u16string(70, u'x'));
    view.AddLine(u"\x03" u"14[12:03]\x03 <\x03" u"6kim\x03> select this text with the stylus, over two lines of it");
    view.AddLine(u"\x03" u"14[12:03]\x03 \x03" u"7*** kim is now known as kimberly");
    headless::PumpUntilIdle();
    // The line from kim wraps onto two rows, so its first row is two above the bottom one.
    POINT from = At(u"[12:03] <kim> select ", 2);
    POINT to = At(u"[12:03] *** kim", 0);
    screen::InjectPointer(screen::PointerAction::Down, from.x, from.y);
    screen::InjectPointer(screen::PointerAction::Move, to.x, to.y);
    headless::PumpUntilIdle();
    ASSERT_TRUE(view.Lines().Selecting());
    std::filesystem::create_directories(QUILLON_ARTIFACTS_DIR);
    // Saved while the pointer is still down, so the picture shows the selection.
    EXPECT_TRUE(headless::SaveScreenshot(std::string(QUILLON_ARTIFACTS_DIR) + "/view-wrapped-selection.png"));
    screen::InjectPointer(screen::PointerAction::Up, to.x, to.y);
    headless::PumpUntilIdle();
    // One line break for two lines: the wrap inside kim's line adds none to the copied text.
    EXPECT_EQ(ClipboardText(), u"this text with the stylus, over two lines of it\r\n[12:03] *** kim");
}

} // namespace
} // namespace quillon
