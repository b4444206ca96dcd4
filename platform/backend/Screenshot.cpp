/*
 * Wraps rows of screen pixels in an SDL surface and writes them as a PNG through the image codecs,
 * on request or when an environment variable names the target.
 */
#include "platform/backend/Screenshot.h"

#include "platform/gdi/ImageCodecs.h"

#include <SDL.h>

#include <cstdlib>

namespace win::screen {

bool SavePng(const PixelRows& screen, const std::string& path)
{
    if (!screen.data || screen.width <= 0 || screen.height <= 0 || path.empty())
        return false;
    gdi::ImageCodecs codecs;
    if (!codecs.Loaded())
        return false;
    // The pixels are 0x00RRGGBB words, which SDL calls RGB888.
    SDL_Surface* wrapped = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<gdi::Pixel*>(screen.data), screen.width,
                                                              screen.height, 32, screen.pitch, SDL_PIXELFORMAT_RGB888);
    if (!wrapped)
        return false;
    bool saved = codecs.SavePNG(wrapped, path.c_str()) == 0;
    // The surface only borrows the caller's pixels, so freeing it leaves them in place.
    SDL_FreeSurface(wrapped);
    return saved;
}

bool WriteScreenshotIfAsked(const PixelRows& screen)
{
    const char* path = std::getenv("QUILLON_SCREENSHOT");
    // An unset or empty variable gives false before any codec is loaded.
    return path && *path && SavePng(screen, path);
}

} // namespace win::screen
