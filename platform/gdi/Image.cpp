/*
 * Turns a picture file into a bitmap handle. The file is read whole into memory, checked for an
 * accepted format and decoded by SDL2_image, then blended onto white, reduced if it exceeds the
 * device screen, and handed to CreateBitmapFromSurface. Each stage sets the last error itself or
 * leaves that to LoadImageFile, which stops at the first failure. The decoder library is held only
 * during that call.
 */
#include "platform/gdi/Image.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/ImageCodecs.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace win::gdi {

namespace {

// Pictures for a handheld screen are small; a larger file is not worth reading.
constexpr long MaxFileSize = 64L * 1024 * 1024;

// Folds errno into the few error codes callers can expect; whatever is not listed counts as
// unreadable data.
DWORD ErrorFromErrno(int number)
{
    switch (number) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_DATA;
    }
}

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    // The deleter closes the file on every return path below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return false;
    }
    long size = std::ftell(file.get());
    // The lower bound catches both an empty file and the -1 that ftell returns on failure, before
    // the size is converted to an unsigned type.
    if (size <= 0 || size > MaxFileSize || std::fseek(file.get(), 0, SEEK_SET) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    // A short read, as when the file shrinks meanwhile, fails the whole load rather than decoding
    // a partial picture.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return true;
}

// Only the four formats a handheld's decoder takes, recognised by their content.
bool IsAcceptedFormat(const ImageCodecs& codecs, SDL_RWops* stream)
{
    // Each probe puts the stream back where it was, so the next probe and the decoder start from
    // the beginning. Other formats the library knows are refused here.
    return codecs.isBMP(stream) || codecs.isGIF(stream) || codecs.isPNG(stream) || codecs.isJPG(stream);
}

// 32-bit pixels with alpha, laid on white where transparent.
Surface FromDecoded(SDL_Surface* decoded)
{
    // One fixed layout spares the loop below from handling palettes and differing channel orders.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return Surface();
    Surface pixels(argb->w, argb->h, 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // The pitch counts bytes and may include padding, so the row address is computed on a byte
        // pointer.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        Pixel* out = pixels.Row(y);
        for (int x = 0; x < argb->w; ++x) {
            Uint32 value = row[x];
            Uint32 alpha = value >> 24;
            Pixel result = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                Uint32 channel = (value >> shift) & 0xFF;
                // Adding 127 rounds to nearest. Black at alpha 128 gives (0 + 255 * 127 + 127) /
                // 255 = 127; alpha 255 leaves the channel unchanged and alpha 0 gives 255. The top
                // byte of the result stays 0.
                result |= ((channel * alpha + 255 * (255 - alpha) + 127) / 255) << shift;
            }
            out[x] = result;
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return pixels;
}

// Box-filtered reduction: each result pixel is the mean of the source pixels it covers.
Surface ScaledDown(const Surface& source, int width, int height)
{
    Surface result(width, height, 0);
    for (int y = 0; y < height; ++y) {
        int top = static_cast<int>(static_cast<long long>(y) * source.Height() / height);
        // Each box ends where the next begins: 5 rows reduced to 2 give rows 0-1 and 2-4. The max
        // keeps a box at least one pixel high, so the division by n below is never by zero.
        int bottom = std::max(top + 1, static_cast<int>(static_cast<long long>(y + 1) * source.Height() / height));
        for (int x = 0; x < width; ++x) {
            int left = static_cast<int>(static_cast<long long>(x) * source.Width() / width);
            int right = std::max(left + 1, static_cast<int>(static_cast<long long>(x + 1) * source.Width() / width));
            std::uint64_t r = 0, g = 0, b = 0;
            for (int sy = top; sy < bottom; ++sy) {
                const Pixel* row = source.Row(sy);
                for (int sx = left; sx < right; ++sx) {
                    r += (row[sx] >> 16) & 0xFF;
                    g += (row[sx] >> 8) & 0xFF;
                    b += row[sx] & 0xFF;
                }
            }
            std::uint64_t n = static_cast<std::uint64_t>(bottom - top) * (right - left);
            // Adding n / 2 rounds the mean to nearest. The sums are 64-bit because a box of more
            // than about 16.8 million white pixels would overflow 32 bits.
            result.Row(y)[x] = static_cast<Pixel>((((r + n / 2) / n) << 16) | (((g + n / 2) / n) << 8) | ((b + n / 2) / n));
        }
    }
    return result;
}

Surface FitToScreen(Surface pixels)
{
    const DeviceScreenInfo& screen = DeviceScreen();
    if (pixels.Width() <= screen.width && pixels.Height() <= screen.height)
        return pixels;
    // The smaller of the two ratios, so both sides fit; each side at least one pixel.
    double scale = std::min(static_cast<double>(screen.width) / pixels.Width(),
                            static_cast<double>(screen.height) / pixels.Height());
    // On a 320 x 240 screen, 1000 x 400 has the ratios 0.32 and 0.6 and becomes 320 x 128. A 3200
    // x 1 strip would round to height 0, which the clamp lifts to 1.
    int width = std::clamp(static_cast<int>(pixels.Width() * scale + 0.5), 1, screen.width);
    int height = std::clamp(static_cast<int>(pixels.Height() * scale + 0.5), 1, screen.height);
    return ScaledDown(pixels, width, height);
}

} // namespace

HBITMAP LoadImageFile(const char16_t* path)
{
    if (!path || !*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    if (!ReadFile(Utf16ToUtf8(path), bytes))
        return nullptr;

    ImageCodecs codecs;
    if (!codecs.Loaded()) {
        // No decoder on this system: as for a picture it cannot read.
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // The stream reads straight from bytes, which must stay unchanged until it is closed.
    // MaxFileSize keeps the length within an int.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The 0 tells Load_RW not to close the stream, so the single close below serves both the
    // refused and the decoded case.
    SDL_Surface* decoded = IsAcceptedFormat(codecs, stream) ? codecs.Load_RW(stream, 0) : nullptr;
    SDL_RWclose(stream);
    if (!decoded) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    Surface pixels = FromDecoded(decoded);
    SDL_FreeSurface(decoded);
    // A failed conversion comes back as a default Surface, so the size is checked before anything
    // is scaled.
    if (pixels.Width() == 0 || pixels.Height() == 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return CreateBitmapFromSurface(FitToScreen(std::move(pixels)));
}

} // namespace win::gdi
