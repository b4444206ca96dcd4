/*
 * Loads SDL2_image at run time, binds the functions the program uses, all or none, and gives the
 * library back on destruction.
 */
#include "platform/gdi/ImageCodecs.h"

#include "platform/base/LibrarySymbol.h"

#include <dlfcn.h>

namespace win::gdi {

ImageCodecs::ImageCodecs()
{
    handle_ = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return;
    bool bound = BindSymbol(handle_, "IMG_isBMP", isBMP) &&
                 BindSymbol(handle_, "IMG_isGIF", isGIF) &&
                 BindSymbol(handle_, "IMG_isPNG", isPNG) &&
                 BindSymbol(handle_, "IMG_isJPG", isJPG) &&
                 BindSymbol(handle_, "IMG_Load_RW", Load_RW) &&
                 BindSymbol(handle_, "IMG_SavePNG", SavePNG);
    // One missing symbol gives up the whole library. Pointers already bound would dangle after
    // dlclose, so all are cleared.
    if (!bound) {
        dlclose(handle_);
        handle_ = nullptr;
        isBMP = isGIF = isPNG = isJPG = nullptr;
        Load_RW = nullptr;
        SavePNG = nullptr;
    }
}

ImageCodecs::~ImageCodecs()
{
    if (handle_)
        dlclose(handle_);
}

} // namespace win::gdi
