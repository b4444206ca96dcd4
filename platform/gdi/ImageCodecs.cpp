#include "platform/gdi/ImageCodecs.h"

#include <dlfcn.h>

namespace win::gdi {

namespace {

template <typename Call>
bool Bind(void* handle, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(handle, name));
    return call != nullptr;
}

} // namespace

ImageCodecs::ImageCodecs()
{
    handle_ = dlopen("libSDL2_image-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        return;
    bool bound = Bind(handle_, "IMG_isBMP", isBMP) && Bind(handle_, "IMG_isGIF", isGIF) &&
                 Bind(handle_, "IMG_isPNG", isPNG) && Bind(handle_, "IMG_isJPG", isJPG) &&
                 Bind(handle_, "IMG_Load_RW", Load_RW) && Bind(handle_, "IMG_SavePNG", SavePNG);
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
