// The SDL backend for real, on SDL's offscreen video driver: a frame is shown, a click reaches the
// window under it, and the program quits cleanly; the clipboard is the desktop's.

#include "platform/backend/sdl/SdlBackend.h"

#include "platform/gdi/Gdi.h"
#include "platform/user/Clipboard.h"
#include "platform/user/Window.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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

} // namespace
} // namespace win
