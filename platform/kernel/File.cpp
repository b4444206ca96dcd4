/*
 * Carries Win32-style file calls over to POSIX descriptors. CreateFile opens a descriptor, wraps
 * it in an object and puts that in the process-wide handle table; the calls that take a handle
 * look the object up again and work on its descriptor. Reads, writes, seeks and SetEndOfFile share
 * the one file position the kernel keeps per open file, so threads using the same handle must
 * order their calls themselves. Failures turn errno into a last-error code. Reads, writes,
 * flushes, SetEndOfFile and DeleteFile leave the last error alone on success, so test their return
 * value first.
 */
#include "platform/kernel/File.h"

#include "platform/base/Utf16.h"
#include "platform/kernel/KernelObject.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Owns the descriptor and closes it with the last reference. A call in progress holds its own
// reference, so CloseHandle on another thread can't close the descriptor under it, nor let its
// number be reused midway.
class FileObject : public kernel::Object {
public:
    FileObject(int fd, bool canRead, bool canWrite) : fd(fd), canRead(canRead), canWrite(canWrite) {}
    ~FileObject() override { ::close(fd); }

    const int fd;
    // What the caller asked for at opening. Checked before reading or writing so that a refusal
    // gives ERROR_ACCESS_DENIED; the host's EBADF would come out as ERROR_INVALID_HANDLE.
    const bool canRead;
    const bool canWrite;
};

struct ErrnoRow {
    int number;
    DWORD error;
};

// Searched from the top, first match wins. ENOENT and ELOOP have rows here, but CreateFile treats
// them specially before it falls back to the table.
constexpr ErrnoRow errnoTable[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EEXIST, ERROR_FILE_EXISTS},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EFBIG, ERROR_FILE_TOO_LARGE},
    {ETXTBSY, ERROR_SHARING_VIOLATION},
    {EBUSY, ERROR_SHARING_VIOLATION},
    {ELOOP, ERROR_PATH_NOT_FOUND},
};

DWORD ErrorFromErrno(int number)
{
    for (const ErrnoRow& row : errnoTable) {
        if (row.number == number)
            return row.error;
    }
    // Anything without a row ends here, such as ENXIO from opening a FIFO for writing only while
    // nobody reads it.
    return ERROR_GEN_FAILURE;
}

// Replacing single bytes after the conversion is sound because every byte of a multi-byte UTF-8
// character is 0x80 or above, so none can look like a backslash. Nothing else in the path changes.
std::string NativePath(const char16_t* path)
{
    std::string native = Utf16ToUtf8(path);
    for (char& c : native) {
        if (c == '\\')
            c = '/';
    }
    return native;
}

// Follows symbolic links; a path that can't be examined, for whatever reason, counts as no
// directory.
bool IsDirectory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// ENOENT names the file when its directory exists, and the path otherwise.
DWORD MissingError(const std::string& path)
{
    auto slash = path.find_last_of('/');
    // "a/b" gives "a", a bare "b" gives the current directory, and "/b" keeps one character so
    // that the root is tested rather than an empty path.
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    return IsDirectory(directory) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Opened without waiting: a FIFO would otherwise hold the caller until a peer opens its other end.
// Blocking is restored once the file is open, so reads and writes behave as before.
int Open(const std::string& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
            // close may overwrite errno, which the caller reads to pick the last error.
            int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
    }
    return fd;
}

std::shared_ptr<FileObject> FindFile(HANDLE file)
{
    // The cast also yields null for a live handle of another kind, such as an event or a thread.
    auto object = kernel::FindHandleAs<FileObject>(file);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

} // namespace

HANDLE CreateFile(const char16_t* path, DWORD access, DWORD, void*, DWORD creation, DWORD flagsAndAttributes, HANDLE)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool canRead = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
    // With neither right requested the file is still opened, as O_RDONLY: size, type and seeking
    // work, while ReadFile and WriteFile refuse.
    bool canWrite = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    int flags = canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    const bool noFollow = (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0;
    if (noFollow)
        flags |= O_NOFOLLOW;
    // Takes effect only when the open creates the file; an existing one keeps its mode.
    mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    std::string native = NativePath(path);

    int fd = -1;
    bool existed = false;
    switch (creation) {
    case CREATE_NEW:
        fd = Open(native, flags | O_CREAT | O_EXCL, mode);
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // Creating exclusively first tells whether the file was there, which the caller learns.
        fd = Open(native, flags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST) {
            existed = true;
            // O_CREAT stays in case the file was removed between the two opens. O_EXCL has to go,
            // or the existing file would fail again.
            fd = Open(native, flags | O_CREAT | (creation == CREATE_ALWAYS ? O_TRUNC : 0), mode);
        }
        break;
    case OPEN_EXISTING:
        fd = Open(native, flags, 0);
        break;
    case TRUNCATE_EXISTING:
        if (!canWrite) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        fd = Open(native, flags | O_TRUNC, 0);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP is how the host reports a link as the last part of the path.
        // Without the flag it means too many links on the way and the table makes it
        // ERROR_PATH_NOT_FOUND.
        if (noFollow && errno == ELOOP)
            SetLastError(ERROR_ACCESS_DENIED);
        else
            SetLastError(errno == ENOENT ? MissingError(native) : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat status {};
    // The host opens a directory for reading without complaint, so it has to be turned away here;
    // opening one for writing has already failed with EISDIR, which maps to the same error.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = kernel::InsertHandle(std::make_shared<FileObject>(fd, canRead, canWrite));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped)
{
    // Zeroed before any check, so an early failure can't leave an old count behind.
    if (read)
        *read = 0;
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    if (overlapped || (!buffer && toRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!object->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto* bytes = static_cast<char*>(buffer);
    DWORD done = 0;
    // One read may return less than asked, so this goes on until the buffer is full or the end is
    // reached. On a pipe it therefore waits for all `toRead` bytes or for the writers to close.
    while (done < toRead) {
        ssize_t n = ::read(object->fd, bytes + done, toRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError(ErrorFromErrno(errno));
            // Bytes read before the error are in the buffer and the position has moved past them,
            // so they are reported even though the call fails.
            if (read)
                *read = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (read)
        *read = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped)
{
    if (written)
        *written = 0;
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    if (overlapped || (!buffer && toWrite > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!object->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const auto* bytes = static_cast<const char*>(buffer);
    DWORD done = 0;
    // A short write is continued from where it stopped: if 100 bytes are asked for and 60 go out,
    // the next round offers the last 40. No progress at all is taken as a full disk, which also
    // keeps the loop from spinning.
    while (done < toWrite) {
        ssize_t n = ::write(object->fd, bytes + done, toWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetLastError(n == 0 ? ERROR_DISK_FULL : ErrorFromErrno(errno));
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    auto object = FindFile(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    // The halves are joined as unsigned values. Widening a negative low half directly would fill
    // the upper 32 bits with ones and swamp the high half. High -1 with low -16 gives
    // 0xFFFFFFFFFFFFFFF0, which is -16.
    long long offset = distanceHigh
                           ? static_cast<long long>((static_cast<unsigned long long>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                    static_cast<DWORD>(distance))
                           : static_cast<long long>(distance);
    long long base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(object->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat status {};
        base = ::fstat(object->fd, &status) == 0 ? status.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    long long target = base + offset;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Checked before the seek, so a refused call leaves the position where it was. A target of
    // exactly 0xFFFFFFFF passes.
    if (!distanceHigh && target > 0xFFFFFFFFLL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Seeking past the end is allowed and doesn't grow the file; a later write or SetEndOfFile
    // does.
    if (::lseek(object->fd, target, SEEK_SET) < 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // Written only on success. A target of 0x100000005 stores 1 here and returns 5.
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<DWORD>(static_cast<unsigned long long>(target) >> 32));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE file, DWORD* high)
{
    auto object = FindFile(file);
    if (!object)
        return INVALID_FILE_SIZE;
    struct stat status {};
    if (::fstat(object->fd, &status) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<unsigned long long>(status.st_size);
    if (high)
        *high = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

DWORD GetFileType(HANDLE file)
{
    auto object = FindFile(file);
    if (!object)
        return FILE_TYPE_UNKNOWN;
    struct stat status {};
    if (::fstat(object->fd, &status) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FILE_TYPE_UNKNOWN;
    }
    SetLastError(ERROR_SUCCESS);
    if (S_ISREG(status.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(status.st_mode))
        return FILE_TYPE_CHAR;
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

BOOL LockFileEx(HANDLE file, DWORD flags, DWORD, DWORD, DWORD, void* overlapped)
{
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    // Locking again through the same handle converts the lock it holds, from shared to exclusive
    // or back, rather than adding a second one.
    int operation = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? LOCK_EX : LOCK_SH;
    if (flags & LOCKFILE_FAIL_IMMEDIATELY)
        operation |= LOCK_NB;
    int result;
    while ((result = ::flock(object->fd, operation)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        // EWOULDBLOCK comes up only with LOCK_NB, when another open file holds a conflicting lock.
        SetLastError(errno == EWOULDBLOCK ? ERROR_LOCK_VIOLATION : ErrorFromErrno(errno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Releases the whole file whatever range is given; unlocking a file that isn't locked succeeds
// too.
BOOL UnlockFile(HANDLE file, DWORD, DWORD, DWORD, DWORD)
{
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    if (::flock(object->fd, LOCK_UN) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileAttributes(const char16_t* path)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string native = NativePath(path);
    struct stat status {};
    // Follows links, so a link to a folder reports a folder and a dangling link reports a missing
    // file. The host's permissions play no part in the result: a file of mode 0444 is still
    // FILE_ATTRIBUTE_NORMAL.
    if (::stat(native.c_str(), &status) != 0) {
        SetLastError(errno == ENOENT ? MissingError(native) : ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetEndOfFile(HANDLE file)
{
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    if (!object->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Position 10 in a 100-byte file cuts it to 10 bytes; position 200 extends it with zeros. The
    // position itself doesn't move.
    off_t position = ::lseek(object->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->fd, position) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    // Returns once the host has passed the file's data and metadata on to the device, so it can
    // take long.
    if (::fsync(object->fd) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFile(const char16_t* path)
{
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string native = NativePath(path);
    // Removes the name, and for a link the link itself. Handles already open keep working on the
    // contents until they close. A directory is refused with ERROR_ACCESS_DENIED, whether the host
    // says EISDIR or EPERM.
    if (::unlink(native.c_str()) != 0) {
        SetLastError(errno == ENOENT ? MissingError(native) : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

} // namespace win
