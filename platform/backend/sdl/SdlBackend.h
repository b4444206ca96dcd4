#pragma once
// The device screen in a desktop window: the mouse is the stylus (the right button an immediate
// tap-and-hold), the keyboard and text input are the device's keyboard, the desktop's clipboard
// is the device's.

#include "platform/user/Screen.h"

#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;
struct SDL_Renderer;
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
    // The desktop's clipboard is Quillon's.
    bool SharesClipboard() const override { return true; }
    void SetClipboardText(std::u16string_view text) override;
    std::u16string ClipboardText() override;

    // Writes the last presented screen as PNG; false when it could not.
    bool SaveScreenshot(const std::string& path) const;

private:
    SdlBackend() = default;
    void Handle(const ::SDL_Event& event);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    gdi::Surface lastScreen_;
    std::uint32_t wakeEvent_ = 0;
};

// The sentence shown when no display can be opened.
extern const char* const NoDisplayMessage;

} // namespace win::sdl
