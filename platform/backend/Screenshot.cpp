#include "platform/backend/Screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

namespace win::screen {

bool SavePng(const gdi::Surface& screen, const std::string& path)
{
    if (screen.Width() == 0 || screen.Height() == 0 || path.empty())
        return false;
    // The surface's pixels are 0x00RRGGBB words, which SDL calls RGB888.
    SDL_Surface* wrapped = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<gdi::Pixel*>(screen.Data()), screen.Width(),
                                                              screen.Height(), 32, screen.Pitch(), SDL_PIXELFORMAT_RGB888);
    if (!wrapped)
        return false;
    bool saved = IMG_SavePNG(wrapped, path.c_str()) == 0;
    SDL_FreeSurface(wrapped);
    return saved;
}

bool WriteScreenshotIfAsked(const gdi::Surface& screen)
{
    const char* path = std::getenv("QUILLON_SCREENSHOT");
    return path && *path && SavePng(screen, path);
}

} // namespace win::screen
