#pragma once
// The registry's storage: one SQLite connection to registry.db with the key and value operations by
// key id (SQLite itself is loaded while the connection is open). It knows nothing of handles or
// paths; Registry.cpp builds the Win32 calls on it.

#include "platform/base/LastError.h"
#include "platform/base/Types.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace win::registry {

struct SqliteLibrary;

using KeyId = std::int64_t;

// The root (HKEY_CURRENT_USER) has no row of its own; its subkeys have it as parent.
constexpr KeyId RootKeyId = 0;

class RegistryStore {
public:
    RegistryStore() = default;
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;
    ~RegistryStore();

    // Opens registry.db in the configuration directory, creating it when absent. A damaged file is
    // moved aside (and recorded) and an empty registry started in its place. A file that can be
    // read but not written is opened for reading (see WriteError). Waits for another process's
    // lock until LockWait has passed since the call.
    LONG Open();
    // Rolls back an unfinished transaction.
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // The file of the last Open, and why it could not be written (ERROR_SUCCESS when it could).
    const std::string& Path() const { return path_; }
    LONG WriteError() const { return writeError_; }

    LONG BeginTransaction();
    // Commits; when the transaction was spoilt or the commit fails, rolls back and returns the error.
    LONG Commit();
    void Rollback();

    LONG FindKey(KeyId parent, std::u16string_view name, KeyId& id);
    LONG CreateKey(KeyId parent, std::u16string_view name, KeyId& id, bool& created);
    bool KeyExists(KeyId id);
    // The key, its subkeys and all their values.
    LONG DeleteKey(KeyId id);
    LONG EnumKey(KeyId parent, DWORD index, std::u16string& name);

    LONG SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size);
    LONG QueryValue(KeyId key, std::u16string_view name, DWORD& type, std::vector<BYTE>& data);
    LONG DeleteValue(KeyId key, std::u16string_view name);
    LONG EnumValue(KeyId key, DWORD index, std::u16string& name, DWORD& type, std::vector<BYTE>& data);

    // Runs `body` inside a savepoint: all of it or nothing, also outside a transaction.
    template <typename Body>
    LONG Atomically(Body body)
    {
        if (LONG error = Savepoint())
            return error;
        LONG error = body();
        return FinishSavepoint(error);
    }

private:
    enum Query {
        FindKeyQuery,
        InsertKeyQuery,
        KeyExistsQuery,
        EnumKeyQuery,
        DeleteSubtreeValuesQuery,
        DeleteSubtreeKeysQuery,
        SetValueQuery,
        QueryValueQuery,
        DeleteValueQuery,
        EnumValueQuery,
        QueryCount
    };

    LONG OpenFile(const std::string& path, bool& damaged);
    // Whether the file can be written, or else read; sets writeError_.
    LONG ChooseAccess(const std::string& directory, const std::string& path);
    LONG OpenEmptyReadOnly();
    static int OnBusy(void* self, int count);
    LONG Check(bool& damaged, bool& empty);
    LONG Configure();
    LONG PrepareQueries();
    LONG Execute(const char* sql);
    // The error that spoilt the current transaction: an operation that failed in storage, or SQLite
    // rolling the transaction back on its own (after an I/O error, a full disk). Nothing runs in a
    // spoilt transaction: outside it, a write would commit on its own.
    LONG CheckTransaction();
    LONG Savepoint();
    LONG FinishSavepoint(LONG error);
    LONG Fail(int sqliteResult);

    // Loaded while the file is open, and data protection's library held with it.
    const SqliteLibrary* sqlite_ = nullptr;
    bool sodiumHeld_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* queries_[QueryCount] = {};
    bool inTransaction_ = false;
    LONG transactionError_ = ERROR_SUCCESS;
    std::string path_;
    LONG writeError_ = ERROR_SUCCESS;
    // Another process's lock is waited for until then: a bounded wait, so that a start with the
    // file locked shows its window and says so instead of hanging.
    std::chrono::steady_clock::time_point lockDeadline_;
};

// How long a locked file is waited for, in all, by one open or one commit.
inline constexpr std::chrono::milliseconds LockWait{2000};
constexpr const char* RegistryFileName = "registry.db";

} // namespace win::registry
