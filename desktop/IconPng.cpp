// Writes the program's icon as PNG files in the layout of an icon theme:
//   quillon_icon_png FOLDER SIZE...   ->   FOLDER/<SIZE>x<SIZE>/apps/quillon.png
// Run at build time, so the installed icons are always the program's own.

#include "src/resources/ProgramIconShape.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Enough samples that the edge of a 256-pixel icon is smooth.
constexpr int Samples = 8;

bool WriteIcon(int size, const std::string& path)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return false;
    for (int y = 0; y < size; ++y) {
        auto* row = static_cast<Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < size; ++x) {
            quillon::IconPixel pixel = quillon::ProgramIconPixel(x, y, size, Samples);
            row[4 * x] = static_cast<Uint8>(pixel.color >> 16);
            row[4 * x + 1] = static_cast<Uint8>(pixel.color >> 8);
            row[4 * x + 2] = static_cast<Uint8>(pixel.color);
            row[4 * x + 3] = pixel.alpha;
        }
    }
    bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "%s: no icon size: %s\n", argv[0], argv[i]);
            return 2;
        }
        std::string folder = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error || !WriteIcon(size, folder + "/quillon.png")) {
            std::fprintf(stderr, "%s: cannot write %s/quillon.png: %s\n", argv[0], folder.c_str(), SDL_GetError());
            return 1;
        }
    }
    return 0;
}
