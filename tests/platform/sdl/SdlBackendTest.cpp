// The SDL backend for real, on SDL's offscreen video driver: a frame is shown, a click reaches the
// window under it, and the program quits cleanly; the clipboard is the desktop's. Frames go through
// the window's own surface with no OpenGL library loaded, screenshots show what was presented, a
// window of another size is scaled and composed again (the screen is composed straight into the
// window's pixels while they match it), and the renderer serves when asked for.

#include "platform/backend/sdl/SdlBackend.h"

#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/Gdi.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Window.h"
#include "platform/user/WindowPaint.h"
#include "tests/support/MessagePump.h"

#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace win {
namespace {

struct Seen {
    int paints = 0;
    int clicks = 0;
    LPARAM clickAt = 0;
} seen;

LRESULT SmokeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all;
        GetClientRect(hwnd, &all);
        FillRect(dc, &all, red);
        DeleteObject(red);
        EndPaint(hwnd, &paint);
        ++seen.paints;
        return 0;
    }
    case WM_LBUTTONDOWN:
        ++seen.clicks;
        seen.clickAt = lParam;
        PostQuitMessage(0);
        return 0;
    case WM_TIMER:
        // Nothing arrived in time: end the loop so that the test fails instead of hanging.
        PostQuitMessage(1);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

TEST(SdlBackend, ShowsAFrameTakesAClickAndQuits)
{
    seen = {};
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    auto backend = sdl::SdlBackend::Create(error);
    ASSERT_NE(backend, nullptr) << error;
    screen::SetBackend(backend.get());

    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = SmokeWindowProc;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.lpszClassName = u"SdlSmoke";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND window = CreateWindowEx(0, u"SdlSmoke", u"smoke", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                 GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    SetTimer(window, 1, 10000, nullptr);

    // The click comes through SDL's own event queue, as a person's would.
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 20;
    press.button.y = 30;
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    SDL_PushEvent(&press);
    SDL_PushEvent(&release);

    MSG message;
    int code = -1;
    while (GetMessage(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    code = static_cast<int>(message.wParam);
    EXPECT_EQ(code, 0) << "the click did not arrive";
    EXPECT_GE(seen.paints, 1);
    EXPECT_EQ(seen.clicks, 1);
    EXPECT_EQ(seen.clickAt, MAKELPARAM(20, 30));

    const char* path = "sdl-smoke.png";
    EXPECT_TRUE(backend->SaveScreenshot(path)) << "a frame was presented";

    DestroyWindow(window);
    UnregisterClass(u"SdlSmoke", GetModuleHandle(nullptr));
    screen::SetBackend(nullptr);
    backend.reset();
}

std::u16string TextIn(HANDLE block) { return block ? std::u16string(static_cast<const char16_t*>(LocalLock(block))) : u"(none)"; }

TEST(SdlBackend, SharesTheDesktopsClipboardWithItsLineEnds)
{
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    auto backend = sdl::SdlBackend::Create(error);
    ASSERT_NE(backend, nullptr) << error;
    screen::SetBackend(backend.get());

    // Copied here, pasted on the desktop.
    const std::u16string copied = u"caf\u00e9 one\r\ntwo";
    HANDLE block = LocalAlloc(LMEM_FIXED, (copied.size() + 1) * sizeof(char16_t));
    std::memcpy(LocalLock(block), copied.c_str(), (copied.size() + 1) * sizeof(char16_t));
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    EXPECT_EQ(TextIn(GetClipboardData(CF_UNICODETEXT)), copied) << "the same text reads back unchanged";
    ASSERT_TRUE(CloseClipboard());
    char* onDesktop = SDL_GetClipboardText();
    EXPECT_STREQ(onDesktop, "caf\xc3\xa9 one\ntwo");
    SDL_free(onDesktop);

    // Copied on the desktop, pasted here.
    ASSERT_EQ(SDL_SetClipboardText("from\nthe desktop\r\nand on"), 0);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(TextIn(GetClipboardData(CF_UNICODETEXT)), u"from\r\nthe desktop\r\nand on");
    EXPECT_EQ(GetClipboardOwner(), nullptr) << "another program owns what it copied";

    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(SDL_HasClipboardText()) << "emptied here, empty on the desktop";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));

    screen::SetBackend(nullptr);
    backend.reset();
}

TEST(SdlBackend, WithoutADisplayItSaysHowToRunIt)
{
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    std::string error;
    auto backend = sdl::SdlBackend::Create(error);
    EXPECT_EQ(backend, nullptr);
    EXPECT_NE(error.find("xvfb-run"), std::string::npos) << error;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

// The OpenGL (or Vulkan) libraries this process has mapped, one a line; empty when there are none.
std::string GraphicsDriversMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line, found;
    while (std::getline(maps, line)) {
        std::string path = line.substr(line.rfind(' ') + 1);
        for (const char* name : {"libGL", "libEGL", "libOpenGL", "/dri/", "libLLVM", "libvulkan"}) {
            if (path.find(name) != std::string::npos && found.find(path) == std::string::npos) {
                found += path + "\n";
                break;
            }
        }
    }
    return found;
}

// A pixel of a 32-bit SDL surface, without its alpha byte.
Uint32 PixelOf(const SDL_Surface* surface, int x, int y)
{
    const auto* row = static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
    return reinterpret_cast<const Uint32*>(row)[x] & 0xFFFFFF;
}

// A picture that shows any shift, flip or colour swap: four coloured quarters and a diagonal.
gdi::Surface Pattern(int width, int height)
{
    gdi::Surface pattern(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool left = x < width / 2;
            gdi::Pixel quarter = y < height / 2 ? (left ? 0xFF0000 : 0x00FF00) : (left ? 0x0000FF : 0xFFFF00);
            pattern.Row(y)[x] = x == y ? 0x123456 : quarter;
        }
    }
    return pattern;
}

// The first pixel where a PNG file differs from a surface, as a sentence; empty when they are equal.
std::string DifferenceFrom(const std::string& path, const gdi::Surface& expected)
{
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        return "the file does not load: " + std::string(SDL_GetError());
    SDL_Surface* pixels = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    std::string difference;
    if (pixels->w != expected.Width() || pixels->h != expected.Height()) {
        difference = "the picture is " + std::to_string(pixels->w) + " x " + std::to_string(pixels->h);
    } else {
        for (int y = 0; y < pixels->h && difference.empty(); ++y) {
            for (int x = 0; x < pixels->w && difference.empty(); ++x)
                if (PixelOf(pixels, x, y) != expected.At(x, y))
                    difference = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
        }
    }
    SDL_FreeSurface(pixels);
    return difference;
}

// The backend's desktop window: the only one there is.
SDL_Window* TheDesktopWindow()
{
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id))
            return window;
    return nullptr;
}

TEST(SdlBackend, PresentsThroughTheWindowsSurfaceWithoutOpenGL)
{
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::unsetenv("QUILLON_SDL_RENDERER");
    std::string error;
    auto backend = sdl::SdlBackend::Create(error);
    ASSERT_NE(backend, nullptr) << error;
    EXPECT_FALSE(backend->SaveScreenshot("sdl-nothing-yet.png")) << "no frame has been presented";

    const auto& device = gdi::DeviceScreen();
    gdi::Surface frame = Pattern(device.width, device.height);
    backend->Present(frame);
    EXPECT_EQ(backend->FramesShown(), 1);
    EXPECT_EQ(GraphicsDriversMapped(), "") << "showing a frame loaded a graphics driver";

    // The window's surface holds the frame; the screenshot is taken from it.
    SDL_Surface* shown = SDL_GetWindowSurface(TheDesktopWindow());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->w, device.width);
    ASSERT_EQ(shown->h, device.height);
    ASSERT_TRUE(backend->SaveScreenshot("sdl-surface.png"));
    EXPECT_EQ(DifferenceFrom("sdl-surface.png", frame), "");

    // A frame of another size is scaled into the window; the screenshot is the frame as it came.
    gdi::Surface small = Pattern(device.width / 4, device.height / 4);
    backend->Present(small);
    ASSERT_TRUE(backend->SaveScreenshot("sdl-small.png"));
    EXPECT_EQ(DifferenceFrom("sdl-small.png", small), "");
    EXPECT_EQ(PixelOf(shown, device.width / 4, device.height / 4), 0xFF0000u);
    EXPECT_EQ(PixelOf(shown, device.width * 3 / 4, device.height * 3 / 4), 0xFFFF00u);

    // F12 takes a picture to QUILLON_SCREENSHOT, and so does the end of the program.
    backend->Present(frame);
    std::remove("sdl-f12.png");
    ::setenv("QUILLON_SCREENSHOT", "sdl-f12.png", 1);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.sym = SDLK_F12;
    SDL_PushEvent(&key);
    backend->WaitForInput(0);
    EXPECT_EQ(DifferenceFrom("sdl-f12.png", frame), "");
    std::remove("sdl-f12.png");
    backend.reset();
    EXPECT_EQ(DifferenceFrom("sdl-f12.png", frame), "") << "written at the end";
    ::unsetenv("QUILLON_SCREENSHOT");
    std::remove("sdl-f12.png");
}

struct Resized {
    int clicks = 0;
    LPARAM clickAt = 0;
} resized;

LRESULT BlueWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        RECT all;
        GetClientRect(hwnd, &all);
        FillRect(dc, &all, blue);
        DeleteObject(blue);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_LBUTTONDOWN:
        ++resized.clicks;
        resized.clickAt = lParam;
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

TEST(SdlBackend, AWindowOfAnotherSizeIsComposedAgainAndScaled)
{
    resized = {};
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::unsetenv("QUILLON_SDL_RENDERER");
    std::string error;
    auto backend = sdl::SdlBackend::Create(error);
    ASSERT_NE(backend, nullptr) << error;
    screen::SetBackend(backend.get());
    const auto& device = gdi::DeviceScreen();

    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = BlueWindowProc;
    windowClass.hInstance = GetModuleHandle(nullptr);
    windowClass.lpszClassName = u"SdlBlue";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND window = CreateWindowEx(0, u"SdlBlue", u"blue", WS_POPUP | WS_VISIBLE, 0, 0, device.width, device.height,
                                 nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(quillon::testing::PumpUntil([&] { return backend->FramesShown() > 0; }));

    // While the window holds the screen pixel for pixel, the screen is composed in its own pixels.
    SDL_Window* desktop = TheDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(static_cast<void*>(user::ScreenSurface().Data()), SDL_GetWindowSurface(desktop)->pixels);

    // The desktop makes the window half as large: SDL drops its surface, and the whole screen is
    // composed again for the new one, nothing in the program having changed.
    int frames = backend->FramesShown();
    SDL_SetWindowSize(desktop, device.width / 2, device.height / 2);
    ASSERT_TRUE(quillon::testing::PumpUntil([&] { return backend->FramesShown() > frames; }))
        << "the window was left empty";
    SDL_Surface* shown = SDL_GetWindowSurface(desktop);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->w, device.width / 2);
    EXPECT_EQ(shown->h, device.height / 2);
    for (int y : {0, shown->h / 2, shown->h - 1}) {
        for (int x : {0, shown->w / 2, shown->w - 1})
            EXPECT_EQ(PixelOf(shown, x, y), 0x0000FFu) << "at " << x << "," << y;
    }
    // The screenshot is of the device screen, not of the scaled window.
    ASSERT_TRUE(backend->SaveScreenshot("sdl-scaled.png"));
    EXPECT_EQ(DifferenceFrom("sdl-scaled.png", gdi::Surface(device.width, device.height, 0x0000FF)), "");

    // The stylus still lands in device-screen pixels.
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 10;
    press.button.y = 15;
    SDL_PushEvent(&press);
    ASSERT_TRUE(quillon::testing::PumpUntil([] { return resized.clicks > 0; }));
    EXPECT_EQ(resized.clickAt, MAKELPARAM(20, 30));
    EXPECT_NE(static_cast<void*>(user::ScreenSurface().Data()), shown->pixels);

    // Back at its own size, the window's new surface is composed into again, whole.
    frames = backend->FramesShown();
    SDL_SetWindowSize(desktop, device.width, device.height);
    ASSERT_TRUE(quillon::testing::PumpUntil([&] { return backend->FramesShown() > frames; }));
    shown = SDL_GetWindowSurface(desktop);
    ASSERT_EQ(shown->w, device.width);
    EXPECT_EQ(static_cast<void*>(user::ScreenSurface().Data()), shown->pixels);
    EXPECT_EQ(PixelOf(shown, device.width - 1, device.height - 1), 0x0000FFu);

    DestroyWindow(window);
    UnregisterClass(u"SdlBlue", GetModuleHandle(nullptr));
    screen::SetBackend(nullptr);
    backend.reset();
}

TEST(SdlBackend, TheRendererPresentsWhenAskedFor)
{
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("QUILLON_SDL_RENDERER", "accelerated", 1);
    // SDL's own software renderer, so that this test program loads no graphics driver either.
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    std::string error;
    auto backend = sdl::SdlBackend::Create(error);
    ::unsetenv("QUILLON_SDL_RENDERER");
    ::unsetenv("SDL_RENDER_DRIVER");
    ASSERT_NE(backend, nullptr) << error;
    ASSERT_NE(SDL_GetRenderer(TheDesktopWindow()), nullptr) << "the renderer was asked for";

    const auto& device = gdi::DeviceScreen();
    gdi::Surface frame = Pattern(device.width, device.height);
    backend->Present(frame);
    ASSERT_TRUE(backend->SaveScreenshot("sdl-renderer.png"));
    EXPECT_EQ(DifferenceFrom("sdl-renderer.png", frame), "");
    backend.reset();
}

} // namespace
} // namespace win
