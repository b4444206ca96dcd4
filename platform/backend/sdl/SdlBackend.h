#pragma once
// The device screen in a desktop window: the mouse is the stylus (the right button an immediate
// tap-and-hold), the keyboard and text input are the device's keyboard, the desktop's clipboard
// is the device's.
//
// Frames are copied into the window's own surface (on X11, shared memory the X server reads), so
// no OpenGL driver is loaded: Mesa's software one alone costs some 60 MB resident to show a
// 480 x 640 picture. QUILLON_SDL_RENDERER=accelerated in the environment asks for SDL's renderer
// instead (OpenGL where there is one, or whatever SDL_RENDER_DRIVER names); unset, "surface" or
// any other value keeps the window surface.

#include "platform/backend/Screenshot.h"
#include "platform/user/Screen.h"

#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace win::sdl {

class SdlBackend : public screen::Backend {
public:
    // Opens the window at the device screen's size; null with a sentence for the person in `error`
    // when there is no display to open it on.
    static std::unique_ptr<SdlBackend> Create(std::string& error);
    ~SdlBackend() override;

    void WaitForInput(DWORD milliseconds) override;
    void Wake() override;
    void Present(const gdi::Surface& screen) override;
    void BringToFront() override;
    // The desktop's clipboard is Quillon's.
    bool SharesClipboard() const override { return true; }
    void SetClipboardText(std::u16string_view text) override;
    std::u16string ClipboardText() override;

    // Writes the last presented screen as PNG; false when it could not.
    bool SaveScreenshot(const std::string& path) const;
    // How many frames the window has been given so far.
    int FramesShown() const { return framesShown_; }

private:
    SdlBackend() = default;
    bool OpenRenderer();
    void Handle(const ::SDL_Event& event);
    void PrepareFrame() override;
    void PresentToWindowSurface(const gdi::Surface& screen);
    void PresentToRenderer(const gdi::Surface& screen);
    // The window shows its last frame again (part of it was uncovered).
    void Redraw();
    // The last presented screen; empty before the first frame.
    screen::PixelRows Shown() const;

    SDL_Window* window_ = nullptr;
    // Only when the renderer was asked for.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // The window's surface while it holds the last screen pixel for pixel: it is then the only
    // copy. SDL makes a new surface when the window changes size.
    SDL_Surface* shownIn_ = nullptr;
    // A copy of the last screen, kept only when the window cannot hold it as it is (the renderer's
    // texture cannot be read back; a scaled window or another pixel format changes the pixels).
    gdi::Surface lastScreen_;
    // The window surface's pixels while the screen is composed straight into them.
    void* composedIn_ = nullptr;
    std::uint32_t wakeEvent_ = 0;
    int framesShown_ = 0;
};

// The sentence shown when no display can be opened.
extern const char* const NoDisplayMessage;

} // namespace win::sdl
