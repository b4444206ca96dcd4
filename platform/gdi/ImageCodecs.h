#pragma once
// SDL2_image, loaded for as long as a picture is read or written. Pictures are rare (a background
// read once, a screenshot), and the library with its decoders for TIFF, WebP, JPEG and the rest
// need not stay resident in between: the last object to go unloads them.

#include <SDL_image.h>

namespace win::gdi {

class ImageCodecs {
public:
    ImageCodecs();
    ~ImageCodecs();
    ImageCodecs(const ImageCodecs&) = delete;
    ImageCodecs& operator=(const ImageCodecs&) = delete;

    // False when the library could not be loaded; then every call below is null.
    bool Loaded() const { return handle_ != nullptr; }

    decltype(&::IMG_isBMP) isBMP = nullptr;
    decltype(&::IMG_isGIF) isGIF = nullptr;
    decltype(&::IMG_isPNG) isPNG = nullptr;
    decltype(&::IMG_isJPG) isJPG = nullptr;
    decltype(&::IMG_Load_RW) Load_RW = nullptr;
    decltype(&::IMG_SavePNG) SavePNG = nullptr;

private:
    void* handle_ = nullptr;
};

} // namespace win::gdi
