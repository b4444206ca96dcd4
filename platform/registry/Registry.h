#pragma once
// The registry: keys below HKEY_CURRENT_USER holding typed values, kept in the SQLite file
// "registry.db" in the user's configuration directory (see ConfigDirectory.h), mode 0600.
//
// - Key and value names are compared without regard to case and keep the case they were created
//   with; paths separate keys with backslashes, and an empty path component is refused.
// - Subkeys and values enumerate by index in creation order; overwriting a value keeps its place.
// - RegDeleteKey deletes the key with its whole subtree. A handle to a deleted key fails with
//   ERROR_KEY_DELETED.
// - Transactions: every write made between the first open of a key handle and the moment the last
//   open handle is closed belongs to one transaction, committed by that last RegCloseKey (which
//   reports a failed commit). A process that dies with handles open loses those writes and
//   nothing else. A write that fails in storage (an I/O error, a full disk) spoils the
//   transaction: every later call fails with its error until the last RegCloseKey, which rolls
//   all of it back and returns that error. Calls on HKEY_CURRENT_USER while no handle is open
//   commit at once.
// - A file that is not a sound registry (not a database, failing its integrity check, another
//   program's database) is moved aside to "registry.db.damaged-<time>" when it is opened, and the
//   registry starts empty; RegistryTakeDamageReport tells the program what was moved.
// - A file that can be read but not written (a read-only file, folder or file system) is opened
//   for reading: reads work, and every write fails with the reason (ERROR_WRITE_PROTECT,
//   ERROR_ACCESS_DENIED) without harming the transaction. RegistryGetFileStatus tells which.
// - A file locked by another process is waited for about two seconds in all; then the call fails
//   with ERROR_LOCK_VIOLATION.
// - The functions may be called from any thread; a mutex serialises them.

#include "platform/base/LastError.h"
#include "platform/base/RegistryTypes.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace win {

using REGSAM = DWORD;

inline const HKEY HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<std::intptr_t>(static_cast<LONG>(0x80000001u)));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights are accepted and not enforced: every key belongs to the one user.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Beside the common numbers of LastError.h: ERROR_WRITE_PROTECT (a read-only file system),
// ERROR_LOCK_VIOLATION (locked by another process), ERROR_DISK_FULL.
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_CANTOPEN = 1011;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_REGISTRY_IO_FAILED = 1016;
constexpr DWORD ERROR_KEY_DELETED = 1018;

// Opens `subKey` below `key`, creating every missing key on the way. A null or empty `subKey` opens
// a new handle to `key` itself. `disposition` (optional) receives REG_CREATED_NEW_KEY or
// REG_OPENED_EXISTING_KEY. Class, options, access and security are accepted and ignored.
LONG RegCreateKeyEx(HKEY key, const char16_t* subKey, DWORD reserved, char16_t* className, DWORD options,
                    REGSAM samDesired, void* securityAttributes, HKEY* result, DWORD* disposition);
// As RegCreateKeyEx, but ERROR_FILE_NOT_FOUND when a key on the path is absent.
LONG RegOpenKeyEx(HKEY key, const char16_t* subKey, DWORD options, REGSAM samDesired, HKEY* result);
// Closing the last open handle commits the transaction and returns its error when that fails.
// Closing HKEY_CURRENT_USER does nothing.
LONG RegCloseKey(HKEY key);

// A null or empty name is the key's default value. A REG_DWORD must be 4 bytes.
LONG RegSetValueEx(HKEY key, const char16_t* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
// `type` and `cbData` are optional. With `data` null, `cbData` receives the size. When the value is
// larger than *cbData: ERROR_MORE_DATA, *cbData set to the size, `type` set, nothing copied.
LONG RegQueryValueEx(HKEY key, const char16_t* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData);
LONG RegDeleteValue(HKEY key, const char16_t* valueName);
// Deletes `subKey` with all its subkeys and values; an empty `subKey` deletes `key` itself.
// HKEY_CURRENT_USER itself cannot be deleted (ERROR_ACCESS_DENIED).
LONG RegDeleteKey(HKEY key, const char16_t* subKey);

// The subkey at `index` in creation order, ERROR_NO_MORE_ITEMS past the last. *cchName is the
// buffer size in characters including the NUL on entry and the name's length without it on return;
// when the buffer is too small: ERROR_MORE_DATA with *cchName set to the length needed (without the
// NUL). Keys have no class: `className` (when given) receives the empty text; `lastWriteTime` is
// not kept and left untouched.
LONG RegEnumKeyEx(HKEY key, DWORD index, char16_t* name, DWORD* cchName, DWORD* reserved = nullptr,
                  char16_t* className = nullptr, DWORD* cchClassName = nullptr, void* lastWriteTime = nullptr);
// The value at `index` in creation order: the name as for RegEnumKeyEx, type and data as for
// RegQueryValueEx (`data` and `cbData` optional).
LONG RegEnumValue(HKEY key, DWORD index, char16_t* valueName, DWORD* cchValueName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData);

struct RegistryDamage {
    std::u16string file;
    std::u16string movedTo;
};

// The files that were found damaged and moved aside (the registry file or the data-protection
// key) since the last call, with their new paths; empty when nothing happened.
std::vector<RegistryDamage> RegistryTakeDamageReport();

struct RegistryFileStatus {
    // The registry file, also before it was first opened; empty when there is no home for it.
    std::u16string path;
    // ERROR_SUCCESS when the last open could write the file, else why it was opened for reading.
    LONG writeError;
};

RegistryFileStatus RegistryGetFileStatus();

} // namespace win
