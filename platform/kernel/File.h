#pragma once
// Files over the host's descriptors. Paths are UTF-16; "\" and "/" both separate directories.

#include "platform/kernel/ErrorNumbers.h"
#include "platform/kernel/Handle.h"

namespace win {

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_ALL = 0x10000000;

// Sharing is accepted and not enforced: the host has no mandatory file locks.
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
// A symbolic link as the last part of the path is not followed: the call fails with
// ERROR_ACCESS_DENIED, since the host cannot open a link itself. Links among the folders above it
// are followed.
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;

constexpr DWORD FILE_TYPE_UNKNOWN = 0;
constexpr DWORD FILE_TYPE_DISK = 1; // a regular file
constexpr DWORD FILE_TYPE_CHAR = 2; // a character device
constexpr DWORD FILE_TYPE_PIPE = 3; // a FIFO or a socket

constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// INVALID_HANDLE_VALUE on failure. On success the last error is ERROR_ALREADY_EXISTS when
// CREATE_ALWAYS or OPEN_ALWAYS found the file, else ERROR_SUCCESS. New files get mode 0644
// (0444 with FILE_ATTRIBUTE_READONLY), less the umask. Directories can't be opened
// (ERROR_ACCESS_DENIED). Opening never waits for the other end of a FIFO.
HANDLE CreateFile(const char16_t* path, DWORD access, DWORD share, void* security, DWORD creation,
                  DWORD flagsAndAttributes, HANDLE templateFile);

// Synchronous only: `overlapped` must be null. A read at the end of the file succeeds with 0 bytes.
BOOL ReadFile(HANDLE file, void* buffer, DWORD toRead, DWORD* read, void* overlapped);
// Writes everything or fails (ERROR_DISK_FULL when the disk is full); *written tells how much went.
BOOL WriteFile(HANDLE file, const void* buffer, DWORD toWrite, DWORD* written, void* overlapped);

// Without `distanceHigh` the distance is a signed 32-bit value and the new position must fit in
// 32 bits; with it, the two form a signed 64-bit distance and it receives the high half of the
// new position. Returns the low half, or INVALID_SET_FILE_POINTER with the error in
// GetLastError (which is ERROR_SUCCESS when the low half merely happens to be 0xFFFFFFFF).
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);

// The low half of the size; `high` (optional) receives the high half. The last error is
// ERROR_SUCCESS on success, so INVALID_FILE_SIZE can be told from a failure.
DWORD GetFileSize(HANDLE file, DWORD* high);

// FILE_TYPE_DISK for a regular file, FILE_TYPE_CHAR, FILE_TYPE_PIPE, or FILE_TYPE_UNKNOWN (also
// on failure, with the error in GetLastError).
DWORD GetFileType(HANDLE file);
// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for anything else, and
// INVALID_FILE_ATTRIBUTES (with the error in GetLastError) when there is nothing there.
DWORD GetFileAttributes(const char16_t* path);

constexpr DWORD LOCKFILE_FAIL_IMMEDIATELY = 0x00000001;
constexpr DWORD LOCKFILE_EXCLUSIVE_LOCK = 0x00000002;
// Locks the whole file, whatever the range (the host's locks are advisory and per open file: reads
// and writes are not stopped, and another CreateFile of the same path, in this process or another,
// does not share the lock). Held until UnlockFile or the handle's close, also at the process's end.
// With LOCKFILE_FAIL_IMMEDIATELY a file locked elsewhere fails at once with ERROR_LOCK_VIOLATION;
// without it the call waits. `overlapped` must be null.
BOOL LockFileEx(HANDLE file, DWORD flags, DWORD reserved, DWORD bytesLow, DWORD bytesHigh, void* overlapped);
BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh);

// Cuts or extends the file to the current position.
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFile(const char16_t* path);

} // namespace win
