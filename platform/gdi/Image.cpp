/*
 * Turns a picture file into a bitmap no larger than the device screen. A file passes its checks in
 * a fixed order: type and length, then the dimensions its header claims, then the format probes,
 * and only after those the decode. Decoded pixels are flattened onto white, reduced if they exceed
 * the screen and handed over as a bitmap. The first stage to refuse ends the work with a
 * PictureProblem, which LoadImageFile turns into a last-error value.
 */
#include "platform/gdi/Image.h"

#include "platform/base/LastError.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/DeviceScreen.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/ImageCodecs.h"
#include "platform/gdi/PictureHeader.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace win::gdi {

namespace {

PictureProblem ProblemFromErrno(int number)
{
    switch (number) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return PictureProblem::NotFound;
    case EACCES:
    case EPERM: return PictureProblem::AccessDenied;
    case ENXIO:
    case ENODEV:
    case EISDIR: return PictureProblem::NotARegularFile;
    case ENOMEM: return PictureProblem::CannotDecode;
    default: return PictureProblem::NotAPicture;
    }
}

// Closes the descriptor on every way out of ReadWholeFile. Copying is barred because two owners
// would close the same number twice, and by the second time it may belong to another file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    // Negative when the open failed; the destructor then has nothing to close.
    int fd_;
};

PictureProblem ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; the type is
    // checked on the open descriptor, so the file cannot be swapped between the check and the read.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return ProblemFromErrno(errno);
    struct stat info {};
    // The errno passed on below is read before the destructor's close can change it.
    if (fstat(file.Get(), &info) != 0)
        return ProblemFromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return PictureProblem::NotARegularFile;
    if (static_cast<std::uint64_t>(info.st_size) > MaxPictureFileSize)
        return PictureProblem::FileTooLarge;
    if (info.st_size <= 0)
        return PictureProblem::NotAPicture;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // A read may deliver fewer bytes than asked, so each pass continues at `done`. Bytes appended
    // after the fstat are not read.
    while (done < bytes.size()) {
        ssize_t got = read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return PictureProblem::NotAPicture; // an error, or a file cut short while read
        done += static_cast<std::size_t>(got);
    }
    return PictureProblem::None;
}

DWORD ErrorOf(PictureProblem problem)
{
    switch (problem) {
    case PictureProblem::None: return ERROR_SUCCESS;
    case PictureProblem::NotFound: return ERROR_FILE_NOT_FOUND;
    case PictureProblem::AccessDenied: return ERROR_ACCESS_DENIED;
    case PictureProblem::TooManyPixels: return ERROR_NOT_ENOUGH_MEMORY;
    case PictureProblem::CannotDecode:
    case PictureProblem::NotARegularFile:
    case PictureProblem::FileTooLarge:
    case PictureProblem::NotAPicture: return ERROR_INVALID_DATA;
    }
    // Reached only by a value outside the enumerators.
    return ERROR_INVALID_DATA;
}

// Only the four formats a handheld's decoder takes, recognised by their content.
bool IsAcceptedFormat(const ImageCodecs& codecs, SDL_RWops* stream)
{
    // Each SDL_image probe puts the stream back where it found it, so the next probe, and the
    // decode after them, start at the first byte.
    return codecs.isBMP(stream) || codecs.isGIF(stream) || codecs.isPNG(stream) || codecs.isJPG(stream);
}

// 32-bit pixels with alpha, laid on white where transparent.
Surface FromDecoded(SDL_Surface* decoded)
{
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb)
        return Surface();
    Surface pixels(argb->w, argb->h, 0);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        // Rows lie `pitch` bytes apart, which may be more than width * 4, so the step is taken in
        // bytes before the cast.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        Pixel* out = pixels.Row(y);
        for (int x = 0; x < argb->w; ++x) {
            Uint32 value = row[x];
            Uint32 alpha = value >> 24;
            Pixel result = 0;
            // Each channel becomes a rounded mix with 255: channel 100 at alpha 128 gives (12800 +
            // 32385 + 127) / 255 = 177. Alpha 255 keeps the channel and alpha 0 gives 255. The top
            // byte of the result stays zero.
            for (int shift = 0; shift < 24; shift += 8) {
                Uint32 channel = (value >> shift) & 0xFF;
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
        // Neighbouring bands share their edge, so no source row is skipped or counted twice when
        // reducing: 5 rows into 2 gives rows 0 to 1 and 2 to 4. The product is taken in 64 bits so
        // it cannot overflow an int.
        int top = static_cast<int>(static_cast<long long>(y) * source.Height() / height);
        // At least one row, so the pixel count divided by below is never zero.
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
            // Adding n / 2 rounds to the nearest value: a sum of 10 over 4 pixels gives 12 / 4 =
            // 3.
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
    // The lower bound matters for very thin pictures: 4000 x 2 at scale 0.06 would round to a
    // height of 0.
    int width = std::clamp(static_cast<int>(pixels.Width() * scale + 0.5), 1, screen.width);
    int height = std::clamp(static_cast<int>(pixels.Height() * scale + 0.5), 1, screen.height);
    return ScaledDown(pixels, width, height);
}

} // namespace

LoadedPicture LoadPicture(const char16_t* path)
{
    LoadedPicture result;
    // Works on the shared `result`, so a size already stored goes out with the failure.
    auto fail = [&](PictureProblem problem) {
        result.problem = problem;
        return result;
    };
    if (!path || !*path)
        return fail(PictureProblem::NotFound);
    std::vector<std::uint8_t> bytes;
    if (PictureProblem read = ReadWholeFile(Utf16ToUtf8(path), bytes); read != PictureProblem::None)
        return fail(read);

    PictureHeader header = ReadPictureHeader(bytes);
    if (!header.Ok())
        return fail(PictureProblem::NotAPicture);
    // Stored before the pixel limit is tested, so a TooManyPixels result still tells the size.
    result.width = header.width;
    result.height = header.height;
    if (header.Pixels() > MaxPicturePixels)
        return fail(PictureProblem::TooManyPixels);

    // Made only after the cheaper checks, so a file they refuse does not load the library.
    ImageCodecs codecs;
    if (!codecs.Loaded())
        return fail(PictureProblem::CannotDecode);
    // The stream reads straight from `bytes` without copying, so the vector must outlive it.
    // MaxPictureFileSize keeps the length within an int.
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream)
        return fail(PictureProblem::CannotDecode);
    // The 0 leaves the stream open after decoding, so the one close below serves both outcomes.
    SDL_Surface* decoded = IsAcceptedFormat(codecs, stream) ? codecs.Load_RW(stream, 0) : nullptr;
    SDL_RWclose(stream);
    if (!decoded)
        return fail(PictureProblem::NotAPicture);
    Surface pixels = FromDecoded(decoded);
    SDL_FreeSurface(decoded);
    // FitToScreen divides by both sides, so a zero must stop here.
    if (pixels.Width() == 0 || pixels.Height() == 0)
        return fail(PictureProblem::NotAPicture);
    result.bitmap = CreateBitmapFromSurface(FitToScreen(std::move(pixels)));
    if (!result.bitmap)
        return fail(PictureProblem::CannotDecode);
    return result;
}

HBITMAP LoadImageFile(const char16_t* path)
{
    LoadedPicture picture = LoadPicture(path);
    // Every return without a bitmap went through `fail`, so `problem` is set here. On success the
    // last error is left as it was.
    if (!picture.bitmap)
        SetLastError(ErrorOf(picture.problem));
    return picture.bitmap;
}

} // namespace win::gdi
