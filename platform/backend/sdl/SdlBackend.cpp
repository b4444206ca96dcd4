#include "platform/backend/sdl/SdlBackend.h"

#include "platform/backend/Screenshot.h"
#include "platform/base/CodePage.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/user/Window.h"
#include "platform/user/WindowPaint.h"

#include <SDL.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace win::sdl {

const char* const NoDisplayMessage =
    "Quillon needs a graphical display: start it from a desktop session, or under Xvfb with "
    "\"xvfb-run -a\", or set SDL_VIDEODRIVER=offscreen to run it without showing anything.";

namespace {

// Desktop keys that the device's keyboard has, as virtual-key codes.
struct KeyMapping {
    SDL_Keycode key;
    UINT virtualKey;
};

constexpr KeyMapping Keys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},    {SDLK_RETURN, 0x0D},   {SDLK_KP_ENTER, 0x0D},
    {SDLK_ESCAPE, 0x1B},    {SDLK_SPACE, 0x20},  {SDLK_PAGEUP, 0x21},   {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23},       {SDLK_HOME, 0x24},   {SDLK_LEFT, 0x25},     {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27},     {SDLK_DOWN, 0x28},   {SDLK_DELETE, 0x2E},   {SDLK_LSHIFT, 0x10},
    {SDLK_RSHIFT, 0x10},    {SDLK_LCTRL, 0x11},  {SDLK_RCTRL, 0x11},    {SDLK_F1, 0x70},
};

UINT VirtualKeyOf(SDL_Keycode key)
{
    for (const KeyMapping& mapping : Keys)
        if (mapping.key == key)
            return mapping.virtualKey;
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    return 0;
}

// The window may be scaled by the desktop; the stylus works in device-screen pixels.
void ToScreen(SDL_Window* window, int& x, int& y)
{
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    const auto& screen = gdi::DeviceScreen();
    if (width > 0 && height > 0) {
        x = x * screen.width / width;
        y = y * screen.height / height;
    }
}

// Whether the person asked for SDL's renderer (see SdlBackend.h).
bool RendererAsked()
{
    const char* asked = std::getenv("QUILLON_SDL_RENDERER");
    return asked && SDL_strcasecmp(asked, "accelerated") == 0;
}

} // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string& error)
{
    // The termination signals are the program's to handle (user/TerminationSignals.h): SDL's own
    // handlers would turn them into a close of whichever window is in front.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Video brings SDL's events with it; audio, joysticks, haptics and sensors are never started.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = NoDisplayMessage;
        return nullptr;
    }
    std::unique_ptr<SdlBackend> backend(new SdlBackend);
    // No SDL_WINDOW_OPENGL: the window gets a plain visual, and no GL library is loaded for it.
    auto openWindow = [] {
        const auto& screen = gdi::DeviceScreen();
        return SDL_CreateWindow("Quillon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.width, screen.height,
                                SDL_WINDOW_ALLOW_HIGHDPI);
    };
    backend->window_ = openWindow();
    if (backend->window_ && RendererAsked() && !backend->OpenRenderer()) {
        // No renderer could be made (it may have remade the window for OpenGL): a plain window's
        // surface shows the frames after all.
        SDL_DestroyWindow(backend->window_);
        backend->window_ = openWindow();
    }
    if (backend->window_ && !backend->renderer_) {
        // Left to itself, SDL backs the window's surface with a renderer of its own: OpenGL on X11.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        if (!SDL_GetWindowSurface(backend->window_)) {
            SDL_DestroyWindow(backend->window_);
            backend->window_ = nullptr;
        }
    }
    if (!backend->window_) {
        error = std::string(NoDisplayMessage) + " (" + SDL_GetError() + ")";
        return nullptr;
    }
    backend->wakeEvent_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    return backend;
}

bool SdlBackend::OpenRenderer()
{
    const auto& screen = gdi::DeviceScreen();
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                     screen.height);
    if (texture_)
        return true;
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
}

SdlBackend::~SdlBackend()
{
    screen::WriteScreenshotIfAsked(Shown());
    shownIn_ = nullptr;
    if (composedIn_)
        user::PlaceScreenIn(nullptr);
    if (texture_)
        SDL_DestroyTexture(texture_);
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::WaitForInput(DWORD milliseconds)
{
    SDL_Event event;
    int timeout = milliseconds > 0x7FFFFFFF ? -1 : static_cast<int>(milliseconds);
    if (!SDL_WaitEventTimeout(&event, timeout))
        return;
    Handle(event);
    while (SDL_PollEvent(&event))
        Handle(event);
}

void SdlBackend::Wake()
{
    SDL_Event event{};
    event.type = wakeEvent_;
    SDL_PushEvent(&event);
}

void SdlBackend::Handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int x = event.button.x, y = event.button.y;
        ToScreen(window_, x, y);
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (event.button.button == SDL_BUTTON_LEFT)
            screen::InjectPointer(down ? screen::PointerAction::Down : screen::PointerAction::Up, x, y);
        else if (event.button.button == SDL_BUTTON_RIGHT)
            screen::InjectPointer(down ? screen::PointerAction::HoldDown : screen::PointerAction::HoldUp, x, y);
        break;
    }
    case SDL_MOUSEMOTION: {
        int x = event.motion.x, y = event.motion.y;
        ToScreen(window_, x, y);
        screen::InjectPointer(screen::PointerAction::Move, x, y);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.keysym.sym == SDLK_F12 && event.type == SDL_KEYDOWN) {
            if (const char* path = std::getenv("QUILLON_SCREENSHOT"))
                SaveScreenshot(path);
            break;
        }
        if (UINT virtualKey = VirtualKeyOf(event.key.keysym.sym))
            screen::InjectKey(virtualKey, event.type == SDL_KEYDOWN);
        break;
    }
    case SDL_TEXTINPUT:
        screen::InjectText(DecodeBytes(CP_UTF8, event.text.text));
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            Redraw();
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // The window's surface is made anew at the next frame, empty: the window manager
            // composes the whole screen again for it.
            shownIn_ = nullptr;
            user::MarkScreenDirty();
        }
        break;
    case SDL_QUIT:
        // Closing the desktop window closes the program's foreground window, as its own exit does.
        if (HWND foreground = GetForegroundWindow())
            PostMessage(foreground, WM_CLOSE, 0, 0);
        else
            PostQuitMessage(0);
        break;
    default:
        break;
    }
}

void SdlBackend::BringToFront()
{
    // A minimised window is restored first: raising alone leaves it in the task bar.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlBackend::Present(const gdi::Surface& screen)
{
    if (renderer_)
        PresentToRenderer(screen);
    else
        PresentToWindowSurface(screen);
    ++framesShown_;
}

// The window's surface serves as the screen itself while it holds the screen pixel for pixel: one
// copy of the screen fewer, and no copying at each frame. SDL makes a new surface when the window
// changes size, and only when its surface is asked for, which is here, before anything is composed.
void SdlBackend::PrepareFrame()
{
    if (renderer_)
        return;
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    const auto& device = gdi::DeviceScreen();
    bool holdsTheScreen = window && window->w == device.width && window->h == device.height &&
                          window->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(window) &&
                          window->pitch == device.width * static_cast<int>(sizeof(gdi::Pixel));
    void* pixels = holdsTheScreen ? window->pixels : nullptr;
    if (pixels == composedIn_)
        return;
    composedIn_ = pixels;
    shownIn_ = nullptr;
    user::PlaceScreenIn(static_cast<gdi::Pixel*>(pixels));
}

void SdlBackend::PresentToWindowSurface(const gdi::Surface& screen)
{
    SDL_Surface* window = SDL_GetWindowSurface(window_);
    if (!window || screen.Width() == 0 || screen.Height() == 0)
        return;
    bool asItIs = window->w == screen.Width() && window->h == screen.Height() &&
                  window->format->format == SDL_PIXELFORMAT_RGB888;
    if (composedIn_ && composedIn_ == window->pixels && screen.Data() == composedIn_) {
        // The usual case: the screen was composed in the window's own pixels.
        shownIn_ = window;
        lastScreen_ = gdi::Surface();
    } else if (asItIs) {
        // The window holds the screen as it is, and is its only copy.
        if (SDL_MUSTLOCK(window))
            SDL_LockSurface(window);
        const auto rowBytes = static_cast<std::size_t>(screen.Pitch());
        for (int y = 0; y < screen.Height(); ++y)
            std::memcpy(static_cast<Uint8*>(window->pixels) + static_cast<std::ptrdiff_t>(y) * window->pitch,
                        screen.Row(y), rowBytes);
        if (SDL_MUSTLOCK(window))
            SDL_UnlockSurface(window);
        shownIn_ = window;
        lastScreen_ = gdi::Surface();
    } else {
        // Scaled, or in another pixel format: SDL converts a copy, which screenshots are taken from.
        shownIn_ = nullptr;
        lastScreen_ = screen;
        SDL_Surface* wrapped =
            SDL_CreateRGBSurfaceWithFormatFrom(lastScreen_.Data(), lastScreen_.Width(), lastScreen_.Height(), 32,
                                               lastScreen_.Pitch(), SDL_PIXELFORMAT_RGB888);
        if (!wrapped)
            return;
        SDL_BlitScaled(wrapped, nullptr, window, nullptr);
        SDL_FreeSurface(wrapped);
    }
    SDL_UpdateWindowSurface(window_);
}

void SdlBackend::PresentToRenderer(const gdi::Surface& screen)
{
    lastScreen_ = screen;
    SDL_UpdateTexture(texture_, nullptr, screen.Data(), screen.Pitch());
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

void SdlBackend::Redraw()
{
    if (renderer_) {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    } else if (shownIn_ || lastScreen_.Width() > 0) {
        SDL_UpdateWindowSurface(window_);
    }
}

screen::PixelRows SdlBackend::Shown() const
{
    if (shownIn_)
        return {static_cast<const gdi::Pixel*>(shownIn_->pixels), shownIn_->w, shownIn_->h, shownIn_->pitch};
    return screen::RowsOf(lastScreen_);
}

// The desktop's text ends lines with LF alone; the device's with CR LF.
void SdlBackend::SetClipboardText(std::u16string_view text)
{
    std::u16string desktop;
    desktop.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at)
        if (!(text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n'))
            desktop += text[at];
    SDL_SetClipboardText(EncodeText(CP_UTF8, desktop).c_str());
}

std::u16string SdlBackend::ClipboardText()
{
    if (!SDL_HasClipboardText())
        return {};
    char* utf8 = SDL_GetClipboardText();
    std::u16string desktop = DecodeBytes(CP_UTF8, utf8 ? utf8 : "");
    SDL_free(utf8);
    std::u16string text;
    text.reserve(desktop.size());
    for (std::size_t at = 0; at < desktop.size(); ++at) {
        if (desktop[at] == u'\n' && (at == 0 || desktop[at - 1] != u'\r'))
            text += u'\r';
        text += desktop[at];
    }
    return text;
}

bool SdlBackend::SaveScreenshot(const std::string& path) const { return screen::SavePng(Shown(), path); }

} // namespace win::sdl
