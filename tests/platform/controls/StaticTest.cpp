// Statics: text placed and wrapped as the style says, the parent's colours, notifications, fonts,
// icons and pictures, and how they look.

#include "tests/platform/user/MessageLog.h"

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/LastError.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/OwnedObject.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ControlSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace user_test {
namespace {

using namespace win;
using namespace std::chrono_literals;

constexpr const char16_t* Parent = u"StaticParent";
constexpr int StaticId = 31;
constexpr COLORREF Navy = RGB(0, 0, 64);

// Made on the first call and shared afterwards. The static paints with the handle after the parent
// has answered, so the brush must outlive the message.
HBRUSH NavyBrush()
{
    static HBRUSH brush = CreateSolidBrush(Navy);
    return brush;
}

// Reads the screen itself, not the window's own drawing, so the window must be painted and
// uncovered at that point.
COLORREF At(HWND hwnd, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return gdi::ColorRefFromPixel(headless::Screen().At(p.x, p.y));
}

// Where a window shows anything but its background: the bounds of its ink, and the colours used.
struct Ink {
    // Starts inside out, so the first pixel of ink sets all four sides. A right side still at -1
    // means that nothing was drawn.
    RECT bounds{INT_MAX, INT_MAX, -1, -1};
    std::vector<COLORREF> colours;

    // `colours` holds each colour once, in the order the scan met it.
    bool Has(COLORREF colour) const { return std::find(colours.begin(), colours.end(), colour) != colours.end(); }
    // Right and bottom are exclusive, so the size is a plain difference. It means something only
    // when there is ink.
    int Width() const { return bounds.right - bounds.left; }
    int Height() const { return bounds.bottom - bounds.top; }
};

// Looks at every client pixel and counts whatever differs from `background`, so the caller must
// pass the exact colour the static is filled with.
Ink InkOf(HWND hwnd, COLORREF background)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    Ink ink;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) {
            COLORREF colour = At(hwnd, x, y);
            if (colour == background)
                continue;
            // The + 1 makes the far sides exclusive: a single pixel at (5, 7) gives 5, 7, 6, 8,
            // which is one wide and one high.
            ink.bounds = RECT{std::min<LONG>(ink.bounds.left, x), std::min<LONG>(ink.bounds.top, y),
                              std::max<LONG>(ink.bounds.right, x + 1), std::max<LONG>(ink.bounds.bottom, y + 1)};
            if (!ink.Has(colour))
                ink.colours.push_back(colour);
        }
    }
    return ink;
}

// Measures the dialog font, the one a static paints with when it is given none. The old font goes
// back into the DC before it is released.
int LineHeight()
{
    HDC dc = GetDC(nullptr);
    TEXTMETRIC metrics{};
    HGDIOBJ old = SelectObject(dc, controls::DialogFont());
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return metrics.tmHeight;
}

// A parent that records its statics' notifications and colours the one marked `coloured`.
class StaticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, 192});
        headless::Start();
        ASSERT_TRUE(InitCommonControls());
        // Installed before the parent is created. Apart from the answered brush it returns
        // nothing, so recorded messages still get their normal handling.
        log.hook = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            // WM_COMMAND has the notification code in its high word and the control's id in the
            // low one.
            if (message == WM_COMMAND)
                notes.push_back(HIWORD(wParam));
            if (message == WM_CTLCOLORSTATIC) {
                auto dc = reinterpret_cast<HDC>(wParam);
                // Colours set without answering a brush must not stick.
                SetTextColor(dc, RGB(255, 0, 0));
                // White replaces the red set just above, and answering a brush makes both count.
                // With `coloured` null no static matches, and the parent declines.
                if (reinterpret_cast<HWND>(lParam) == coloured) {
                    SetTextColor(dc, RGB(255, 255, 255));
                    return reinterpret_cast<LRESULT>(NavyBrush());
                }
            }
            return std::nullopt;
        };
        parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent);
        headless::Stop();
    }

    // Pumps before returning, so the label is painted and its pixels can be read at once.
    HWND Make(DWORD style, const char16_t* text, RECT at = RECT{20, 20, 320, 120})
    {
        HWND label = CreateWindowEx(0, WC_STATIC, text, WS_CHILD | WS_VISIBLE | style, at.left, at.top, at.right - at.left,
                                    at.bottom - at.top, parent,
                                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(StaticId)), nullptr, nullptr);
        headless::PumpUntilIdle();
        return label;
    }

    // Hands over the notifications and leaves the list empty for the next case.
    std::vector<WORD> TakeNotes() { return std::exchange(notes, {}); }

    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_STATIC + 1))};
    HWND parent = nullptr;
    HWND coloured = nullptr;
    std::vector<WORD> notes;
};

TEST_F(StaticTest, PlacesAndWrapsTextAsItsStyleSays)
{
    const int line = LineHeight();
    // The slack allowed between ink and the client's edge, scaled because letters have side
    // bearings that grow with the resolution.
    const int edge = controls::ScaleToScreen(3);
    const std::u16string sentence = u"To SEND files your router must allow incoming connections";
    struct Case {
        const char* description;
        DWORD style;
        std::u16string text;
        std::function<void(const Ink&, const RECT&)> check;
    };
    const Case cases[] = {
        {"left", SS_LEFT, u"Nickname",
         [&](const Ink& ink, const RECT&) {
             // Left text starts within the slack of the edge, and its top lies within the first
             // line.
             EXPECT_LT(ink.bounds.left, edge);
             EXPECT_LT(ink.bounds.top, line);
         }},
        {"centred", SS_CENTER, u"Nickname",
         [&](const Ink& ink, const RECT& client) {
             // Compares the middle of the ink with the middle of the client, as the ink is
             // narrower than the text's cell.
             EXPECT_NEAR((ink.bounds.left + ink.bounds.right) / 2, client.right / 2, edge);
         }},
        {"right", SS_RIGHT, u"Nickname",
         [&](const Ink& ink, const RECT& client) { EXPECT_GT(ink.bounds.right, client.right - edge); }},
        {"a long text wraps by words", SS_LEFT, sentence,
         [&](const Ink& ink, const RECT& client) {
             // Ink taller than one line can only come from a second line.
             EXPECT_GT(ink.Height(), line);
             EXPECT_LE(ink.bounds.right, client.right);
         }},
        {"centred lines wrap too", SS_CENTER, sentence, [&](const Ink& ink, const RECT&) { EXPECT_GT(ink.Height(), line); }},
        {"no word wrap keeps one line, cut at the edge", SS_LEFTNOWORDWRAP, sentence,
         [&](const Ink& ink, const RECT& client) {
             EXPECT_LE(ink.Height(), line);
             // The sentence is wider than the label, so the ink runs right up to the edge instead
             // of wrapping before it.
             EXPECT_GT(ink.bounds.right, client.right - edge);
         }},
        {"a line break still breaks", SS_LEFTNOWORDWRAP, u"one\ntwo",
         [&](const Ink& ink, const RECT&) { EXPECT_GT(ink.Height(), line); }},
        {"centre-image text is one line in the middle", SS_LEFT | SS_CENTERIMAGE, u"Nickname",
         [&](const Ink& ink, const RECT& client) {
             // Ink is not centred within its line, because room for accents and descenders stays
             // empty, so half a line of difference is allowed.
             EXPECT_NEAR((ink.bounds.top + ink.bounds.bottom) / 2, client.bottom / 2, line / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The cases use the same place one after another, which is why each label is destroyed at
        // the end of its turn.
        HWND label = Make(c.style, c.text.c_str(), RECT{20, 20, 320, 220});
        RECT client{};
        GetClientRect(label, &client);
        Ink ink = InkOf(label, GetSysColor(COLOR_STATIC));
        // Stops here when there is no ink, since the checks would otherwise work on the inside-out
        // starting bounds.
        ASSERT_GE(ink.bounds.right, 0) << "nothing drawn";
        c.check(ink, client);
        DestroyWindow(label);
    }

    // '&' underlines the next letter unless SS_NOPREFIX shows it as it is.
    HWND prefixed = Make(SS_LEFT, u"&Nick");
    // The three labels lie one below another so that all can be read at once. Ink bounds are in
    // client coordinates, so they still compare directly.
    HWND plain = Make(SS_LEFT | SS_NOPREFIX, u"&Nick", RECT{20, 140, 320, 240});
    HWND bare = Make(SS_LEFT, u"Nick", RECT{20, 260, 320, 360});
    Ink withPrefix = InkOf(prefixed, GetSysColor(COLOR_STATIC));
    Ink withAmpersand = InkOf(plain, GetSysColor(COLOR_STATIC));
    Ink without = InkOf(bare, GetSysColor(COLOR_STATIC));
    EXPECT_NEAR(withPrefix.Width(), without.Width(), controls::ScaleToScreen(2)) << "the & is not shown";
    // "Nick" has no letter below the baseline, so ink reaching lower can only be the underline.
    EXPECT_GT(withPrefix.bounds.bottom, without.bounds.bottom) << "the underline";
    EXPECT_GT(withAmpersand.Width(), without.Width());
}

TEST_F(StaticTest, TakesItsColoursFromTheParent)
{
    struct Case {
        const char* description;
        bool colouredByParent;
        bool enabled;
        COLORREF background;
        COLORREF text;
    };
    const Case cases[] = {
        {"the defaults when the parent declines", false, true, GetSysColor(COLOR_STATIC), GetSysColor(COLOR_STATICTEXT)},
        {"the parent's brush and text colour", true, true, Navy, RGB(255, 255, 255)},
        {"disabled is grey", false, false, GetSysColor(COLOR_STATIC), GetSysColor(COLOR_GRAYTEXT)},
        {"disabled on the parent's brush", true, false, Navy, GetSysColor(COLOR_GRAYTEXT)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Created hidden, so the parent's colouring and the enabled state are set before the first
        // paint. The text is all upright strokes, which are likely to contain pixels of the pure
        // text colour even where edges are smoothed.
        HWND label = CreateWindowEx(0, WC_STATIC, u"Il|", WS_CHILD | SS_LEFT, 20, 20, 200, 80, parent, nullptr, nullptr, nullptr);
        coloured = c.colouredByParent ? label : nullptr;
        EnableWindow(label, c.enabled);
        ShowWindow(label, SW_SHOW);
        headless::PumpUntilIdle();
        // The last pixel of a 200 by 80 label, far from the text, shows the background alone.
        EXPECT_EQ(At(label, 199, 79), c.background);
        Ink ink = InkOf(label, c.background);
        EXPECT_TRUE(ink.Has(c.text)) << "the strokes in the text colour";
        // The hook sets red for each static it is asked about, so red would show up here if a
        // colour set without a brush were kept.
        EXPECT_FALSE(ink.Has(RGB(255, 0, 0))) << "a declining parent's colour";
        DestroyWindow(label);
    }
}

TEST_F(StaticTest, NotifiesOnlyWithSsNotify)
{
    struct Case {
        const char* description;
        DWORD style;
        std::vector<WORD> notes;
    };
    // The first two taps come close together and make a click and a double click. The third, two
    // seconds later, is a click again. Then come the disabling and the enabling; the tap between
    // them adds nothing.
    const Case cases[] = {
        {"with SS_NOTIFY", SS_NOTIFY, {STN_CLICKED, STN_DBLCLK, STN_CLICKED, STN_DISABLE, STN_ENABLE}},
        {"without", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        HWND label = Make(c.style, u"Tap me");
        POINT p{40, 40};
        ClientToScreen(label, &p);
        // Separates this case's first tap from the last tap of the case before, so the two cannot
        // pair into a double click.
        headless::AdvanceTime(2s);
        headless::Tap(p.x, p.y);
        headless::Tap(p.x, p.y);
        headless::AdvanceTime(2s);
        headless::Tap(p.x, p.y);
        EnableWindow(label, FALSE);
        headless::Tap(p.x, p.y);
        EnableWindow(label, TRUE);
        EXPECT_EQ(TakeNotes(), c.notes);
        // The dialog code and the focus are the same with and without SS_NOTIFY, so both cases
        // check them.
        EXPECT_EQ(SendMessage(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
        EXPECT_NE(GetFocus(), label) << "a tap does not give a static the focus";
        DestroyWindow(label);
    }
}

TEST_F(StaticTest, PaintsWithItsFontAndTheDialogFontWhenThatIsDeleted)
{
    // Keeps the dialog font throughout and gives the size to compare with, before and after the
    // other label's font is deleted.
    HWND reference = Make(SS_LEFT, u"Server name", RECT{20, 20, 320, 120});
    HWND label = Make(SS_LEFT, u"Server name", RECT{20, 140, 320, 240});
    // A negative height asks for the height of the characters themselves, without the internal
    // leading.
    HFONT big = CreateFont(-50, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, u"Tahoma");
    EXPECT_EQ(SendMessage(label, WM_GETFONT, 0, 0), 0) << "none given";
    SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    headless::PumpUntilIdle();
    EXPECT_EQ(SendMessage(label, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(big));
    Ink normal = InkOf(reference, GetSysColor(COLOR_STATIC));
    EXPECT_GT(InkOf(label, GetSysColor(COLOR_STATIC)).Height(), normal.Height());

    // The static still holds this handle, so its next paint finds a font that no longer exists.
    ASSERT_TRUE(DeleteObject(big));
    // Deleting a font repaints nothing, so the label has to be invalidated for the change to show.
    InvalidateRect(label, nullptr, FALSE);
    headless::PumpUntilIdle();
    Ink fallback = InkOf(label, GetSysColor(COLOR_STATIC));
    // Exactly the reference's bounds, which shows that the fallback is the dialog font and not
    // just some smaller one.
    EXPECT_EQ(Corners(fallback.bounds), Corners(normal.bounds));

    // New text shows at once.
    SetWindowText(label, u"Server name and port");
    headless::PumpUntilIdle();
    EXPECT_GT(InkOf(label, GetSysColor(COLOR_STATIC)).Width(), normal.Width());
}

// A 16 x 16 icon: the left half red, the right half transparent.
HICON MakeHalfIcon()
{
    HDC memory = CreateCompatibleDC(nullptr);
    // Only half of each bitmap is painted. The rest counts on a new bitmap being black, which in
    // the mask means opaque: the left half shows red, and the white right half of the mask lets
    // the background through.
    OwnedBitmap color(CreateCompatibleBitmap(nullptr, 16, 16));
    OwnedBitmap mask(CreateCompatibleBitmap(nullptr, 16, 16));
    RECT left{0, 0, 8, 16}, right{8, 0, 16, 16};
    HGDIOBJ old = SelectObject(memory, color.Get());
    OwnedBrush red(CreateSolidBrush(RGB(255, 0, 0)));
    FillRect(memory, &left, red.Get());
    SelectObject(memory, mask.Get());
    FillRect(memory, &right, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Both bitmaps must be out of the DC before the icon is made from them.
    SelectObject(memory, old);
    DeleteDC(memory);
    ICONINFO info{TRUE, 0, 0, mask.Get(), color.Get()};
    // The icon gets copies of the bitmaps, so the owned ones can be freed on return. The caller
    // owns the icon.
    return CreateIconIndirect(&info);
}

TEST_F(StaticTest, IconsFromResourcesAndPicturesGiven)
{
    HICON icon = MakeHalfIcon();
    ASSERT_NE(icon, nullptr);
    RegisterIconResource(111, icon);
    // The same handle comes back, not a copy, so later checks can compare handles.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(111)), icon);

    // The text "#111" names the icon by number, the same resource that MAKEINTRESOURCE(111) names.
    HWND sized = Make(SS_ICON, u"#111", RECT{20, 20, 120, 120});
    EXPECT_EQ(SendMessage(sized, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
    RECT client{};
    GetClientRect(sized, &client);
    // The label was made 100 by 100 and shrank to the icon's 16 by 16. The points below, x = 3 and
    // x = 12, fall in the red and the transparent half.
    EXPECT_EQ(Corners(client), (std::vector<LONG>{0, 0, 16, 16})) << "sized to the icon";
    EXPECT_EQ(At(sized, 3, 8), RGB(255, 0, 0));
    EXPECT_EQ(At(sized, 12, 8), GetSysColor(COLOR_STATIC)) << "the background shows through the mask";

    HWND centred = Make(SS_ICON | SS_CENTERIMAGE, u"#111", RECT{20, 140, 120, 240});
    GetClientRect(centred, &client);
    EXPECT_EQ(client.right, 100) << "keeps its size";
    // In a client 100 wide the icon starts at (100 - 16) / 2 = 42, so its red half covers 42 to 49
    // and x = 45 lies within it.
    EXPECT_EQ(At(centred, 45, 50), RGB(255, 0, 0));
    EXPECT_EQ(At(centred, 10, 10), GetSysColor(COLOR_STATIC));

    // A shared icon survives DestroyIcon; one's own goes once.
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(LoadIcon(nullptr, u"#111"), icon);
    HICON own = MakeHalfIcon();
    // Setting an icon answers the one it replaces, here the shared one from the resource.
    EXPECT_EQ(SendMessage(sized, STM_SETICON, reinterpret_cast<WPARAM>(own), 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessage(sized, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(own));
    DestroyWindow(sized);
    // Destroying the static left the icon alone: it still belongs to the test, so this first
    // DestroyIcon succeeds and the second has nothing left to destroy.
    EXPECT_TRUE(DestroyIcon(own));
    EXPECT_FALSE(DestroyIcon(own));

    // A picture on an SS_BITMAP static; the wrong kind of image is refused.
    HDC memory = CreateCompatibleDC(nullptr);
    OwnedBitmap picture(CreateCompatibleBitmap(nullptr, 30, 20));
    HGDIOBJ old = SelectObject(memory, picture.Get());
    RECT all{0, 0, 30, 20};
    OwnedBrush green(CreateSolidBrush(RGB(0, 160, 0)));
    FillRect(memory, &all, green.Get());
    SelectObject(memory, old);
    DeleteDC(memory);
    HWND pictured = Make(SS_BITMAP, u"", RECT{200, 20, 300, 120});
    // Answers 0 because it is refused. The bitmap below also answers 0, but only because no
    // picture was there before, so STM_GETIMAGE is what tells the two apart.
    EXPECT_EQ(SendMessage(pictured, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessage(pictured, STM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_EQ(SendMessage(pictured, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture.Get())), 0);
    headless::PumpUntilIdle();
    EXPECT_EQ(SendMessage(pictured, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(picture.Get()));
    GetClientRect(pictured, &client);
    // Like an icon static, it takes the size of its picture, 30 by 20, and (29, 19) below is the
    // last pixel.
    EXPECT_EQ(Corners(client), (std::vector<LONG>{0, 0, 30, 20}));
    EXPECT_EQ(At(pictured, 29, 19), RGB(0, 160, 0));
    // The static goes first, while the bitmap it shows still exists; `picture` keeps ownership of
    // it.
    DestroyWindow(pictured);

    struct Bad {
        const char* description;
        std::function<bool()> fails;
    };
    OwnedBitmap small(CreateCompatibleBitmap(nullptr, 4, 4));
    // Each entry answers true when the call fails as it should, so one loop can check them all.
    const Bad bad[] = {
        {"no icon info", [] { return CreateIconIndirect(nullptr) == nullptr; }},
        {"no colour bitmap", [&] {
             ICONINFO info{TRUE, 0, 0, small.Get(), nullptr};
             return CreateIconIndirect(&info) == nullptr;
         }},
        {"a mask of another size", [&] {
             // The mask is 4 by 4 and the colour bitmap 30 by 20; an icon needs both of one size.
             ICONINFO info{TRUE, 0, 0, small.Get(), picture.Get()};
             return CreateIconIndirect(&info) == nullptr;
         }},
        {"an icon never registered", [] {
             // The error must be read directly after the failing call, before another call can
             // change it.
             return LoadIcon(nullptr, MAKEINTRESOURCE(999)) == nullptr && GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND;
         }},
        {"a name that is no number", [] { return LoadIcon(nullptr, u"#11x") == nullptr; }},
        {"an SS_ICON naming nothing shows nothing", [&] {
             HWND empty = Make(SS_ICON, u"#999", RECT{20, 300, 60, 340});
             // No icon is held, and the middle of the 40 by 40 label still shows the background.
             bool blank = SendMessage(empty, STM_GETICON, 0, 0) == 0 && At(empty, 20, 20) == GetSysColor(COLOR_STATIC);
             DestroyWindow(empty);
             return blank;
         }},
    };
    for (const Bad& b : bad)
        EXPECT_TRUE(b.fails()) << b.description;
}

// The screenshots: labels left, centred, right, wrapped, coloured and disabled, and an icon, at both
// resolutions.
class StaticLookTest : public ::testing::TestWithParam<int> {};

// Paints one parent full of labels at the given resolution, saves the picture and then checks a
// few pixels. It does its own setting up, as the resolution must be known before the backend
// starts.
TEST_P(StaticLookTest, LooksLikeLabelsAtEachResolution)
{
    int dpi = GetParam();
    gdi::SetDeviceScreenForTesting(gdi::DeviceScreenInfo{480, 640, dpi});
    headless::Start();
    ASSERT_TRUE(InitCommonControls());
    MessageLog log;
    RecordingClass parentClass{Parent, 0, reinterpret_cast<HBRUSH>(static_cast<std::intptr_t>(COLOR_STATIC + 1))};
    HWND coloured = nullptr;
    // Captures `coloured` by reference, because the label it names is made only later.
    log.hook = [&](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == coloured) {
            SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 0));
            return reinterpret_cast<LRESULT>(NavyBrush());
        }
        return std::nullopt;
    };
    HWND parent = CreateWindowEx(0, Parent, u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
    auto s = [](int v) { return controls::ScaleToScreen(v); };
    // Positions and sizes are in units scaled to the screen: 6 + 228 + 6 makes a width of 240, and
    // the same layout serves both resolutions.
    auto make = [&](DWORD style, const char16_t* text, int y, int height) {
        HWND label = CreateWindowEx(0, WC_STATIC, text, WS_CHILD | WS_VISIBLE | style, s(6), s(y), s(228), s(height), parent,
                                    nullptr, nullptr, nullptr);
        SendMessage(label, WM_SETFONT, reinterpret_cast<WPARAM>(controls::DialogFont()), FALSE);
        return label;
    };
    make(SS_LEFT, u"Left: &Nickname", 6, 13);
    make(SS_CENTER, u"Centred label", 22, 13);
    make(SS_RIGHT, u"Right label", 38, 13);
    make(SS_LEFT,
         u"To SEND files and CHATs, your router, firewall and ISP must all allow incoming connections to your "
         u"device's IP address and ports above",
         54, 54);
    // The handle is stored before the messages are pumped, so the hook already knows this label
    // when it paints.
    coloured = make(SS_CENTER, u"Coloured by the parent, wrapped over two lines of text", 112, 28);
    HWND disabled = make(SS_LEFT, u"Disabled label", 144, 13);
    EnableWindow(disabled, FALSE);
    make(SS_LEFT | SS_NOPREFIX, u"No prefix: R&D", 160, 13);

    // An icon at the screen's resolution: a blue disc on a transparent square.
    int size = s(32);
    HDC memory = CreateCompatibleDC(nullptr);
    OwnedBitmap color(CreateCompatibleBitmap(nullptr, size, size));
    OwnedBitmap mask(CreateCompatibleBitmap(nullptr, size, size));
    HGDIOBJ old = SelectObject(memory, mask.Get());
    RECT all{0, 0, size, size};
    // The mask starts all white, which is transparent; the first pass then cuts the opaque disc
    // out of it in black.
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The same disc is drawn twice, first into the mask and then into the colour bitmap, so the
    // opaque part and the blue cover the same pixels.
    for (int pass = 0; pass < 2; ++pass) {
        SelectObject(memory, pass == 0 ? mask.Get() : color.Get());
        OwnedBrush brush(CreateSolidBrush(pass == 0 ? RGB(0, 0, 0) : RGB(0, 78, 152)));
        for (int y = 0; y < size; ++y) {
            // Twice the distance from the centre to the pixel's middle, which keeps the sums
            // whole. At size 32 the first pixel gives 1 - 32 = -31.
            int dy = 2 * y + 1 - size;
            for (int x = 0; x < size; ++x) {
                int dx = 2 * x + 1 - size;
                RECT pixel{x, y, x + 1, y + 1};
                // Doubled distances make the radius equal to `size`. At size 32 the corner gives
                // 961 + 961 = 1922, over 1024, and stays outside; the pixel at 16, 16 gives 2 and
                // is inside.
                if (dx * dx + dy * dy <= size * size)
                    FillRect(memory, &pixel, brush.Get());
            }
        }
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    ICONINFO info{TRUE, 0, 0, mask.Get(), color.Get()};
    HICON icon = CreateIconIndirect(&info);
    HWND iconStatic = make(SS_ICON, u"", 178, 32);
    SendMessage(iconStatic, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    headless::PumpUntilIdle();

    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("static_" + std::to_string(dpi) + "dpi.png")).string()));

    // Near the label's corner there is no text, so this shows that the parent's brush filled the
    // background.
    EXPECT_EQ(At(coloured, 1, 1), Navy);
    EXPECT_EQ(At(iconStatic, size / 2, size / 2), RGB(0, 78, 152));
    // The disc does not reach the icon's corner, so the mask must let the parent's background
    // colour show there.
    EXPECT_EQ(At(iconStatic, 0, 0), GetSysColor(COLOR_STATIC));
    DestroyWindow(parent);
    // The static did not take ownership of the icon, so it is destroyed here, after the window
    // that showed it.
    DestroyIcon(icon);
    headless::Stop();
}

INSTANTIATE_TEST_SUITE_P(Resolutions, StaticLookTest, ::testing::Values(192, 96));

} // namespace
} // namespace user_test
