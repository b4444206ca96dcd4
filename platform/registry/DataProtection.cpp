/*
 * Seals and opens byte blobs with libsodium's secretbox, under a key derived from a per-user key
 * file and the caller's optional entropy. Both public calls take the same path: check the
 * arguments, clear the outputs, obtain the libsodium calls, load or create the file key, derive
 * the working key, then encrypt or decrypt through buffers that wipe themselves. No key is kept in
 * memory between calls; the key file is what they share, and it is read again each time. Results
 * are handed out in blocks with a hidden size header, so they must go back through CryptMemFree
 * and not plain free.
 */
#include "platform/registry/DataProtection.h"

#include "platform/registry/ConfigDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SodiumLibrary.h"

#include "platform/base/LastError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// CryptUnprotectData compares these first bytes before it loads the key, so foreign input is
// refused without touching the key file.
constexpr unsigned char Magic[4] = {'Q', 'D', 'P', '1'};
constexpr std::size_t KeySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t NonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t HeaderSize = sizeof Magic + NonceSize;
constexpr std::size_t DescriptionSizeBytes = 4;
// The smallest blob has no description and no data: 4 + 24 header bytes, a 16-byte tag and the
// 4-byte description size, 48 in all.
constexpr std::size_t MinimumBlobSize = HeaderSize + crypto_secretbox_MACBYTES + DescriptionSizeBytes;
// Separates this use of the key from any other that might come later.
constexpr char KeyContext[] = "Quillon data protection";

// Every block handed out starts with its size, so that CryptMemFree can wipe it.
constexpr std::size_t BlockHeader = 16;
static_assert(sizeof(std::size_t) <= BlockHeader);

// Returns the address just past the header, so callers never see the size kept there. Even for
// size 0 the result is non-null on success, which lets callers treat null as out of memory. The
// 16-byte step also leaves the result aligned well enough for char16_t text.
BYTE* Allocate(std::size_t size)
{
    auto* block = static_cast<BYTE*>(std::malloc(BlockHeader + size));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    return block + BlockHeader;
}

// Wipes itself: it holds the key or a plaintext.
class SecretBuffer {
public:
    // The size is fixed here and the vector never grows, so no reallocation leaves an unwiped copy
    // of the contents behind.
    explicit SecretBuffer(std::size_t size) : bytes_(size) {}
    // Copying is off because a secret should exist in one place that is sure to be wiped.
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    // explicit_bzero is used because a plain memset just before the memory is freed may be
    // optimised away.
    ~SecretBuffer() { explicit_bzero(bytes_.data(), bytes_.size()); }
    unsigned char* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<unsigned char> bytes_;
};

// Loops because read may return fewer bytes than asked for or be interrupted by a signal. End of
// file before `size` bytes gives ERROR_INVALID_DATA, since errno says nothing in that case.
LONG ReadExactly(int fd, unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? registry::ErrorFromErrno(errno) : ERROR_INVALID_DATA;
        done += static_cast<std::size_t>(got);
    }
    return ERROR_SUCCESS;
}

LONG WriteExactly(int fd, const unsigned char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // A short write is no error: the loop goes on from `done` with what is left.
        ssize_t put = write(fd, buffer + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return registry::ErrorFromErrno(errno);
        done += static_cast<std::size_t>(put);
    }
    return ERROR_SUCCESS;
}

// Writes a new key under a temporary name and links it into place, so that a crash never leaves a
// half-written key and a key that another thread made first is never replaced.
LONG CreateKeyFile(const registry::SodiumLibrary& sodium, const std::string& directory, const std::string& path)
{
    const std::string temporary = path + ".new-" + std::to_string(getpid());
    // A file left behind by an earlier process with the same id would make the O_EXCL open below
    // fail.
    unlink(temporary.c_str());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return registry::ErrorFromErrno(errno);
    SecretBuffer key(KeySize);
    sodium.randombytes_buf(key.data(), key.size());
    // The umask can take bits away from the mode given to open, so the mode is set again on the
    // open file.
    LONG error = fchmod(fd, 0600) == 0 ? ERROR_SUCCESS : registry::ErrorFromErrno(errno);
    if (error == ERROR_SUCCESS)
        error = WriteExactly(fd, key.data(), key.size());
    // The contents must reach the disk before the final name exists; otherwise a crash could leave
    // that name on an empty or partial key.
    if (error == ERROR_SUCCESS && fsync(fd) != 0)
        error = registry::ErrorFromErrno(errno);
    close(fd);
    // link refuses to replace an existing name, where rename would overwrite it. EEXIST counts as
    // success because LoadKey then reads whichever key is in place.
    if (error == ERROR_SUCCESS && link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)
        error = registry::ErrorFromErrno(errno);
    // Removes only the temporary name; a key that was linked lives on under `path`.
    unlink(temporary.c_str());
    registry::SyncDirectory(directory);
    return error;
}

// Fills `key` from the file, creating the file when it is absent. A new key is not returned
// directly but read back on the next pass, so that callers use the key that really ended up under
// the name. Normally a first use takes two passes: the first finds nothing and creates, the second
// opens and reads.
LONG LoadKey(const registry::SodiumLibrary& sodium, SecretBuffer& key)
{
    std::string directory;
    if (LONG error = registry::EnsureConfigDirectory(directory))
        return error;
    const std::string path = directory + "/protect.key";
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_NOFOLLOW makes a symbolic link at this name fail to open; that error is returned and
        // not taken for a missing key.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            struct stat info {};
            LONG error = fstat(fd, &info) == 0 ? ERROR_SUCCESS : registry::ErrorFromErrno(errno);
            if (error == ERROR_SUCCESS && !S_ISREG(info.st_mode))
                error = ERROR_CANTOPEN;
            // Any permission for group or others counts: 0644 & 077 is 044, so such a file is set
            // back to 0600.
            if (error == ERROR_SUCCESS && (info.st_mode & 077) != 0)
                fchmod(fd, 0600);
            // Judged only when the checks before it passed, so that a failed fstat or a
            // non-regular file returns its error and is not moved aside.
            bool wrongSize = error == ERROR_SUCCESS && info.st_size != static_cast<off_t>(KeySize);
            if (error == ERROR_SUCCESS && !wrongSize)
                error = ReadExactly(fd, key.data(), key.size());
            close(fd);
            if (!wrongSize)
                return error;
            // A key of the wrong size opens nothing; keep it for inspection and start a new one.
            std::string movedTo;
            // The damaged file must be out of the way first, because CreateKeyFile takes an
            // existing name as success and the next pass would meet the same file again.
            if (LONG moveError = registry::MoveAside(path, {}, movedTo))
                return moveError;
            registry::RecordDamage(path, movedTo);
        } else if (errno != ENOENT) {
            return registry::ErrorFromErrno(errno);
        }
        if (LONG error = CreateKeyFile(sodium, directory, path))
            return error;
    }
    return ERROR_CANTOPEN;
}

// Computes a keyed hash, with the file key as its key, over the context text and then the entropy.
// Null and empty entropy give the same result, so a blob sealed with one opens with the other.
// Changing the context, the order or the output size would make existing blobs impossible to open.
void DeriveKey(const registry::SodiumLibrary& sodium, SecretBuffer& fileKey, const DATA_BLOB* entropy,
               SecretBuffer& key)
{
    crypto_generichash_state state;
    sodium.generichash_init(&state, fileKey.data(), fileKey.size(), key.size());
    // sizeof counts the terminating NUL, so that byte is part of the hashed input and has to stay.
    sodium.generichash_update(&state, reinterpret_cast<const unsigned char*>(KeyContext), sizeof KeyContext);
    if (entropy && entropy->cbData > 0)
        sodium.generichash_update(&state, entropy->pbData, entropy->cbData);
    sodium.generichash_final(&state, key.data(), key.size());
    // The hash state was set up from the file key, so it is wiped like the key itself.
    explicit_bzero(&state, sizeof state);
}

// The file key lives only in this function's buffer and is wiped on return; the caller gets just
// the derived key.
LONG PrepareKey(const registry::SodiumLibrary& sodium, const DATA_BLOB* entropy, SecretBuffer& key)
{
    SecretBuffer fileKey(KeySize);
    if (LONG error = LoadKey(sodium, fileKey))
        return error;
    DeriveKey(sodium, fileKey, entropy, key);
    return ERROR_SUCCESS;
}

// Accepts a null blob because entropy is optional; callers check `dataIn` for null themselves. A
// null pointer with a non-zero size is refused.
bool ValidBlob(const DATA_BLOB* blob)
{
    return !blob || blob->cbData == 0 || blob->pbData;
}

BOOL Failure(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL CryptProtectData(const DATA_BLOB* dataIn, const char16_t* description, const DATA_BLOB* optionalEntropy,
                      void* /*reserved*/, void* /*promptStruct*/, DWORD /*flags*/, DATA_BLOB* dataOut)
{
    if (!dataIn || !dataOut || !ValidBlob(dataIn) || !ValidBlob(optionalEntropy))
        return Failure(ERROR_INVALID_PARAMETER);
    // Cleared before the later steps can fail, so a failure from here on leaves an empty result
    // and no stale pointer to free.
    dataOut->cbData = 0;
    dataOut->pbData = nullptr;
    const std::size_t descriptionBytes = description ? std::char_traits<char16_t>::length(description) * 2 : 0;
    const std::size_t plainSize = DescriptionSizeBytes + descriptionBytes + dataIn->cbData;
    // For the description "ab" and 10 data bytes the plaintext is 4 + 4 + 10 = 18 bytes and the
    // blob 28 + 16 + 18 = 62.
    const std::size_t blobSize = HeaderSize + crypto_secretbox_MACBYTES + plainSize;
    // The total must fit cbData, which is a DWORD. This also keeps the description size within its
    // 4-byte field.
    if (blobSize > std::numeric_limits<DWORD>::max())
        return Failure(ERROR_INVALID_PARAMETER);

    registry::SodiumUse use;
    if (!use.Calls())
        return Failure(ERROR_CANTOPEN);
    const registry::SodiumLibrary& sodium = *use.Calls();
    SecretBuffer key(KeySize);
    if (LONG error = PrepareKey(sodium, optionalEntropy, key))
        return Failure(error);

    SecretBuffer plain(plainSize);
    // Shifting makes the field little-endian on any host: a size of 4 is stored as 04 00 00 00.
    for (std::size_t i = 0; i < DescriptionSizeBytes; ++i)
        plain.data()[i] = static_cast<unsigned char>(descriptionBytes >> (8 * i));
    if (descriptionBytes > 0)
        std::memcpy(plain.data() + DescriptionSizeBytes, description, descriptionBytes);
    if (dataIn->cbData > 0)
        std::memcpy(plain.data() + DescriptionSizeBytes + descriptionBytes, dataIn->pbData, dataIn->cbData);

    BYTE* blob = Allocate(blobSize);
    if (!blob)
        return Failure(ERROR_NOT_ENOUGH_MEMORY);
    std::memcpy(blob, Magic, sizeof Magic);
    // The nonce must be fresh for each blob under the same key. It is not secret and travels in
    // the blob, where CryptUnprotectData finds it.
    sodium.randombytes_buf(blob + sizeof Magic, NonceSize);
    sodium.secretbox_easy(blob + HeaderSize, plain.data(), plain.size(), blob + sizeof Magic, key.data());
    dataOut->cbData = static_cast<DWORD>(blobSize);
    dataOut->pbData = blob;
    return TRUE;
}

BOOL CryptUnprotectData(const DATA_BLOB* dataIn, char16_t** description, const DATA_BLOB* optionalEntropy,
                        void* /*reserved*/, void* /*promptStruct*/, DWORD /*flags*/, DATA_BLOB* dataOut)
{
    if (!dataIn || !dataOut || !ValidBlob(dataIn) || !ValidBlob(optionalEntropy))
        return Failure(ERROR_INVALID_PARAMETER);
    dataOut->cbData = 0;
    dataOut->pbData = nullptr;
    if (description)
        *description = nullptr;
    // The length test comes first so that a shorter input is not compared past its end. It also
    // keeps the subtractions below from wrapping: 48 bytes leave a plaintext of 4, enough for the
    // size field.
    if (dataIn->cbData < MinimumBlobSize || std::memcmp(dataIn->pbData, Magic, sizeof Magic) != 0)
        return Failure(ERROR_INVALID_DATA);

    registry::SodiumUse use;
    if (!use.Calls())
        return Failure(ERROR_CANTOPEN);
    const registry::SodiumLibrary& sodium = *use.Calls();
    SecretBuffer key(KeySize);
    if (LONG error = PrepareKey(sodium, optionalEntropy, key))
        return Failure(error);

    SecretBuffer plain(dataIn->cbData - HeaderSize - crypto_secretbox_MACBYTES);
    // The tag is checked here, so a wrong key, other entropy and altered bytes all end in the same
    // error, with no way to tell them apart.
    if (sodium.secretbox_open_easy(plain.data(), dataIn->pbData + HeaderSize, dataIn->cbData - HeaderSize,
                                   dataIn->pbData + sizeof Magic, key.data()) != 0)
        return Failure(ERROR_INVALID_DATA);
    std::size_t descriptionBytes = 0;
    for (std::size_t i = 0; i < DescriptionSizeBytes; ++i)
        descriptionBytes |= static_cast<std::size_t>(plain.data()[i]) << (8 * i);
    // An odd size cannot be UTF-16. The bound is taken by subtraction, which cannot wrap because
    // the plaintext has at least the 4 size bytes.
    if (descriptionBytes % 2 != 0 || descriptionBytes > plain.size() - DescriptionSizeBytes)
        return Failure(ERROR_INVALID_DATA);
    const std::size_t dataSize = plain.size() - DescriptionSizeBytes - descriptionBytes;

    BYTE* data = Allocate(dataSize);
    char16_t* text = nullptr;
    if (description) {
        // One extra character makes room for the NUL, which is not stored in the blob.
        text = reinterpret_cast<char16_t*>(Allocate(descriptionBytes + sizeof(char16_t)));
        if (text) {
            std::memcpy(text, plain.data() + DescriptionSizeBytes, descriptionBytes);
            text[descriptionBytes / 2] = u'\0';
        }
    }
    // Both allocations are checked together, so whichever one succeeded is released; CryptMemFree
    // ignores null.
    if (!data || (description && !text)) {
        CryptMemFree(data);
        CryptMemFree(text);
        return Failure(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (dataSize > 0)
        std::memcpy(data, plain.data() + DescriptionSizeBytes + descriptionBytes, dataSize);
    dataOut->cbData = static_cast<DWORD>(dataSize);
    dataOut->pbData = data;
    // The outputs are set only here, after the last step that can fail, so the caller never owns
    // part of a result.
    if (description)
        *description = text;
    return TRUE;
}

// Accepts only null or a pointer that came from Allocate: it reads the size from the 16 bytes in
// front, which mean nothing for other memory.
void CryptMemFree(void* memory)
{
    if (!memory)
        return;
    BYTE* block = static_cast<BYTE*>(memory) - BlockHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    explicit_bzero(memory, size);
    std::free(block);
}

} // namespace win
