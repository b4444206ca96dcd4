/*
 * Keeps a registry tree in two SQLite tables, one row for each key and one for each value, and
 * reports results as Win32 error codes. Open picks write or read access, checks the file, creates
 * the tables when it is empty and prepares the fixed statements, which the key and value
 * operations then run by binding parameters and stepping once. Lookups compare a case-folded copy
 * of the name, while enumeration returns the name as it was stored. A storage failure inside a
 * transaction is remembered in shared state, so later operations and the commit see it until the
 * transaction ends. Close must finalize the statements before the connection, and the connection
 * before the library that holds their code is released.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/registry/ConfigDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/registry/SodiumLibrary.h"
#include "platform/registry/SqliteLibrary.h"

#include "platform/base/Utf16.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win::registry {

namespace {

// Marks the file as ours, so that another program's database is never taken for a registry.
constexpr int ApplicationId = 0x51494C4E;

// The SQL runs under a write lock and uses IF NOT EXISTS, so when two processes both find the file
// empty, the second one to get the lock finds the tables made and changes nothing. The application
// id is set in the same transaction as the tables, so Check cannot meet tables without it.
constexpr const char* Schema = R"sql(
BEGIN IMMEDIATE;
PRAGMA application_id = 1363758158;
PRAGMA user_version = 1;
-- Names are UTF-16 as given; "fold" is the case-folded form that lookups compare. The row id is the
-- creation order that enumeration follows.
CREATE TABLE IF NOT EXISTS reg_key(
  id INTEGER PRIMARY KEY,
  parent INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  UNIQUE(parent, fold));
CREATE INDEX IF NOT EXISTS reg_key_by_parent ON reg_key(parent);
CREATE TABLE IF NOT EXISTS reg_value(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL,
  name BLOB NOT NULL,
  fold BLOB NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  UNIQUE(key, fold));
CREATE INDEX IF NOT EXISTS reg_value_by_key ON reg_value(key);
COMMIT;
)sql";
// The SQL text needs the id as a decimal literal; this stops the build if the two forms drift
// apart, which would make Check take a freshly made file for a foreign one.
static_assert(ApplicationId == 1363758158);

// Collects the id bound to ?1 and all ids below it. With key 5 holding 8, and 8 holding 9, it
// yields 5, 8, 9. The starting id needs no row of its own, so RootKeyId yields the whole tree.
#define SUBTREE                                                                                            \
    "WITH RECURSIVE subtree(id) AS (SELECT ?1 UNION ALL "                                                  \
    "SELECT reg_key.id FROM reg_key JOIN subtree ON reg_key.parent = subtree.id) "

// Indexed by the Query enum in the header: the entries must stay in the same order, as a swapped
// pair would still compile. Replacing a value keeps its row, so its place in the enumeration and
// the spelling of its first name stay; only type and data change.
constexpr const char* QueryText[] = {
    "SELECT id FROM reg_key WHERE parent = ?1 AND fold = ?2",
    "INSERT INTO reg_key(parent, name, fold) VALUES(?1, ?2, ?3)",
    "SELECT 1 FROM reg_key WHERE id = ?1",
    "SELECT name FROM reg_key WHERE parent = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
    (SUBTREE "DELETE FROM reg_value WHERE key IN (SELECT id FROM subtree)"),
    (SUBTREE "DELETE FROM reg_key WHERE id IN (SELECT id FROM subtree)"),
    ("INSERT INTO reg_value(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
     "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data"),
    "SELECT type, data FROM reg_value WHERE key = ?1 AND fold = ?2",
    "DELETE FROM reg_value WHERE key = ?1 AND fold = ?2",
    "SELECT name, type, data FROM reg_value WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2",
};

#undef SUBTREE

// Folds each UTF-16 unit by itself, so the result has the same length as the name. The folded form
// is stored in the file: a change to the folding would leave existing rows that lookups no longer
// find.
std::u16string Fold(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded)
        c = FoldCase(c);
    return folded;
}

// One use of a prepared statement: binds in order, and resets the statement when done.
class Use {
public:
    // The statement is borrowed from queries_ and not finalized here. Two objects must not be
    // alive on the same statement, since the first to end would reset it under the other.
    Use(const SqliteLibrary& sqlite, sqlite3_stmt* statement) : sqlite_(sqlite), statement_(statement) {}
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use()
    {
        // A statement that returned a row and was not reset would keep its read lock on the file.
        // Clearing the bindings then drops the pointers to the caller's bytes, which SQLite was
        // given without a copy.
        sqlite_.reset(statement_);
        sqlite_.clear_bindings(statement_);
    }

    Use& Int(std::int64_t value)
    {
        sqlite_.bind_int64(statement_, ++index_, value);
        return *this;
    }
    // The bytes must stay alive until the statement is reset.
    Use& Blob(const void* data, std::size_t size)
    {
        // A null pointer would bind NULL, not an empty blob.
        if (size == 0)
            sqlite_.bind_zeroblob(statement_, ++index_, 0);
        else
            sqlite_.bind_blob64(statement_, ++index_, data, size, SQLITE_STATIC);
        return *this;
    }
    // The size is in bytes: a name of 3 units binds 6. An empty name binds an empty blob, which
    // satisfies the NOT NULL columns and can be looked up like another name.
    Use& Name(std::u16string_view name) { return Blob(name.data(), name.size() * sizeof(char16_t)); }

    int Step() { return sqlite_.step(statement_); }

    std::int64_t IntColumn(int column) { return sqlite_.column_int64(statement_, column); }
    std::vector<BYTE> BytesColumn(int column)
    {
        // The pointer belongs to SQLite and ends with the reset, so the bytes are copied out.
        // SQLite returns null for an empty blob, which becomes an empty vector.
        const auto* data = static_cast<const BYTE*>(sqlite_.column_blob(statement_, column));
        int size = sqlite_.column_bytes(statement_, column);
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }
    std::u16string NameColumn(int column)
    {
        const void* data = sqlite_.column_blob(statement_, column);
        int size = sqlite_.column_bytes(statement_, column);
        // The division drops an odd last byte: 5 stored bytes give 2 units. The copy goes through
        // memcpy because the blob need not be aligned for char16_t.
        std::u16string name(static_cast<std::size_t>(size) / sizeof(char16_t), u'\0');
        if (data && !name.empty())
            std::memcpy(name.data(), data, name.size() * sizeof(char16_t));
        return name;
    }

private:
    const SqliteLibrary& sqlite_;
    sqlite3_stmt* statement_;
    // SQLite numbers parameters from 1, so the increment comes before the use; columns, in
    // contrast, count from 0. The index never goes back, so one object serves one set of bindings.
    int index_ = 0;
};

LONG ErrorFromSqlite(int result)
{
    // The connection reports extended codes, whose low byte is the primary one. SQLITE_IOERR_READ
    // is 266, and 266 & 0xFF gives 10, SQLITE_IOERR, which falls to the default.
    switch (result & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return ERROR_BADDB;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_LOCK_VIOLATION;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// Tells a broken file from one that merely could not be read now. Only the former may lead Open to
// move the file away; a lock or a lack of memory must not.
bool IsDamage(int result)
{
    return (result & 0xFF) == SQLITE_CORRUPT || (result & 0xFF) == SQLITE_NOTADB;
}

} // namespace

RegistryStore::~RegistryStore()
{
    Close();
}

LONG RegistryStore::Open()
{
    if (db_)
        return ERROR_SUCCESS;
    // One deadline covers the whole call, including the second OpenFile after a damaged file was
    // moved, so the waits do not add up.
    lockDeadline_ = std::chrono::steady_clock::now() + LockWait;
    std::string directory;
    if (LONG error = EnsureConfigDirectory(directory))
        return error;
    path_ = directory + "/" + RegistryFileName;
    // Must come before OpenFile, which picks its open flags and its steps by the writeError_ set
    // here.
    if (LONG error = ChooseAccess(directory, path_))
        return error;
    bool damaged = false;
    LONG error = OpenFile(path_, damaged);
    // A file opened for reading is never moved: whatever made it read-only was meant to keep it.
    if (error == ERROR_SUCCESS && damaged && writeError_ == ERROR_SUCCESS) {
        // The connection must let go of the file before it is moved. Close leaves path_ and
        // writeError_ alone, so both still hold for the second attempt.
        Close();
        std::string movedTo;
        // The journal belongs to the damaged file and must never be played into a new one.
        if (MoveAside(path_, {"-journal", "-wal"}, movedTo) != ERROR_SUCCESS)
            return ERROR_BADDB;
        // The shared-memory file is only an index into the write-ahead log, so it is dropped
        // rather than kept, and its absence is no error.
        unlink((path_ + "-shm").c_str());
        RecordDamage(path_, movedTo);
        // OpenFile does not pass SQLITE_OPEN_CREATE, so the file has to be in place again before
        // it runs.
        if (LONG prepared = PreparePrivateFile(path_))
            return prepared;
        error = OpenFile(path_, damaged);
    }
    // OpenFile reports damage with ERROR_SUCCESS. What is left here is a damaged file open for
    // reading, or a replacement that is damaged too; there is no second replacement.
    if (error == ERROR_SUCCESS && damaged)
        error = ERROR_BADDB;
    // Also frees what a half-finished open left behind: a handle from a failed open, some of the
    // statements, the loaded libraries.
    if (error != ERROR_SUCCESS)
        Close();
    return error;
}

namespace {

bool RefusesWriting(LONG error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

// A regular file that this process can read.
bool Readable(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat info {};
    // The check is made on the open descriptor, so it concerns the very file that was opened, even
    // if the path is replaced meanwhile.
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

} // namespace

// Success with writeError_ set means reading only. An error that is not a refusal to write ends
// the open, as it says nothing about whether reading would work.
LONG RegistryStore::ChooseAccess(const std::string& directory, const std::string& path)
{
    writeError_ = ERROR_SUCCESS;
    LONG error = PreparePrivateFile(path);
    if (error != ERROR_SUCCESS) {
        if (!RefusesWriting(error))
            return error;
        writeError_ = error;
        // Absent and impossible to make: nothing to read, and the caller knows nothing can be kept.
        return Readable(path) ? ERROR_SUCCESS : error;
    }
    // SQLite writes its journal beside the file: without the folder, no change could be kept.
    if (access(directory.c_str(), W_OK | X_OK) != 0)
        writeError_ = ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

// ERROR_SUCCESS with damaged set means the file was read and judged unfit; the statements are then
// not prepared and the caller has to close. On other failures too, cleaning up is left to Open.
LONG RegistryStore::OpenFile(const std::string& path, bool& damaged)
{
    damaged = false;
    // Acquired only when not yet held, so that the single release in Close balances the count.
    if (!sqlite_ && !(sqlite_ = AcquireSqlite()))
        return ERROR_REGISTRY_IO_FAILED;
    if (!sodiumHeld_) {
        // The settings protect and open their secrets while the file is open: data protection's
        // library is loaded once for them all (failing to load it fails only those calls).
        sodiumHeld_ = AcquireSodium() != nullptr;
    }
    const int access = writeError_ == ERROR_SUCCESS ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    // NOMUTEX leaves out SQLite's lock on the connection, so this store must not be used from two
    // threads at once. Even a failed open can hand back a handle, which Close frees.
    int result = sqlite_->open_v2(path.c_str(), &db_, access | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (result != SQLITE_OK)
        return Fail(result);
    sqlite_->extended_result_codes(db_, 1);
    // Set before Check, whose first read can already meet another process's lock. SQLite keeps the
    // pointer to this object for the life of the connection.
    sqlite_->busy_handler(db_, &RegistryStore::OnBusy, this);

    bool empty = false;
    if (LONG error = Check(damaged, empty); error != ERROR_SUCCESS || damaged)
        return error;
    // The read-only path stops here because the settings and the tables below are for a file that
    // can be changed.
    if (writeError_ != ERROR_SUCCESS)
        return empty ? OpenEmptyReadOnly() : PrepareQueries();
    // Comes before the schema: synchronous cannot be changed inside a transaction, and the
    // creation of the tables is to be committed under these settings.
    if (LONG error = Configure())
        return error;
    if (empty) {
        if (LONG error = Execute(Schema)) {
            // exec stops at the first statement that fails, which can leave the BEGIN open. When
            // BEGIN itself failed there is nothing to roll back; that result is ignored and the
            // first error returned.
            Execute("ROLLBACK");
            return error;
        }
    }
    return PrepareQueries();
}

// An empty file that cannot be written holds no keys: an empty registry in memory stands in for
// it, since its tables cannot be made in the file.
LONG RegistryStore::OpenEmptyReadOnly()
{
    // writeError_ stays set, so the changing operations keep refusing although the database in
    // memory could take writes. It needs no busy handler, as no other connection can lock it.
    sqlite_->close_v2(db_);
    db_ = nullptr;
    int result = sqlite_->open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK)
        return Fail(result);
    sqlite_->extended_result_codes(db_, 1);
    if (LONG error = Execute(Schema))
        return error;
    return PrepareQueries();
}

int RegistryStore::OnBusy(void* self, int /*count*/)
{
    // Returning 0 makes SQLite give up with SQLITE_BUSY, which becomes ERROR_LOCK_VIOLATION;
    // returning 1 makes it try again. Time decides, not the number of tries. With 1500 ms left the
    // nap is 10 ms, with 3 ms left it is 3 ms.
    const auto left = static_cast<RegistryStore*>(self)->lockDeadline_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // SQLite's own busy timeout sleeps the same way; the lock holder gives no signal to wait on.
    const auto nap = std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(nap).count();
    // timespec wants less than a second in its second part: 10 ms is 10000000 ns, giving 0 s and
    // 10000000 ns. A signal that cuts the nap short only brings the next try forward.
    timespec pause{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&pause, nullptr);
    return 1;
}

// Sound means: SQLite's integrity check passes, and the file is empty or one of ours.
LONG RegistryStore::Check(bool& damaged, bool& empty)
{
    // Reading the check also plays back a journal left by a process that died mid-commit.
    sqlite3_stmt* check = nullptr;
    int result = sqlite_->prepare_v2(db_, "PRAGMA integrity_check", -1, &check, nullptr);
    bool sound = true;
    if (result == SQLITE_OK) {
        // A sound file yields the single row "ok", a broken one a row for each problem found. The
        // loop runs to the end so that result holds the final code, which can itself report
        // damage.
        while ((result = sqlite_->step(check)) == SQLITE_ROW) {
            const unsigned char* text = sqlite_->column_text(check, 0);
            sound = sound && text && std::strcmp(reinterpret_cast<const char*>(text), "ok") == 0;
        }
    }
    sqlite_->finalize(check);
    if (IsDamage(result) || !sound) {
        damaged = true;
        return ERROR_SUCCESS;
    }
    if (result != SQLITE_DONE)
        return Fail(result);

    sqlite3_stmt* identity = nullptr;
    result = sqlite_->prepare_v2(
        db_, "SELECT (SELECT count(*) FROM sqlite_schema), (SELECT application_id FROM pragma_application_id)", -1,
        &identity, nullptr);
    if (result == SQLITE_OK)
        result = sqlite_->step(identity);
    // The columns are read before finalize, which ends their life. The zeros for a failed step are
    // not used, since both failure branches return first.
    const std::int64_t objects = result == SQLITE_ROW ? sqlite_->column_int64(identity, 0) : 0;
    const std::int64_t application = result == SQLITE_ROW ? sqlite_->column_int64(identity, 1) : 0;
    sqlite_->finalize(identity);
    if (IsDamage(result)) {
        damaged = true;
        return ERROR_SUCCESS;
    }
    if (result != SQLITE_ROW)
        return Fail(result);
    empty = objects == 0;
    // A file without tables counts as empty whatever its id, so a zero-length file is accepted and
    // filled. One with 3 tables and another id counts as damaged, though SQLite finds it sound.
    damaged = !empty && application != ApplicationId;
    return ERROR_SUCCESS;
}

// The synchronous and secure_delete settings belong to the connection and are not stored in the
// file, so they are set at each writable open.
LONG RegistryStore::Configure()
{
    // A rollback journal, synced fully and its removal synced too: a commit survives a crash and a
    // power loss, and a process killed mid-commit leaves the previous state for the next open.
    if (LONG error = Execute("PRAGMA journal_mode = DELETE"))
        return error;
    if (LONG error = Execute("PRAGMA synchronous = EXTRA"))
        return error;
    // Old protected blobs and replaced values leave no readable remains in free pages.
    return Execute("PRAGMA secure_delete = ON");
}

// Preparing resolves table names, so the tables must exist by now. After a failure part of the
// way, the remaining entries are still null, and finalizing null does nothing.
LONG RegistryStore::PrepareQueries()
{
    for (int query = 0; query < QueryCount; ++query) {
        int result =
            sqlite_->prepare_v3(db_, QueryText[query], -1, SQLITE_PREPARE_PERSISTENT, &queries_[query], nullptr);
        if (result != SQLITE_OK)
            return Fail(result);
    }
    return ERROR_SUCCESS;
}

void RegistryStore::Close()
{
    inTransaction_ = false;
    transactionError_ = ERROR_SUCCESS;
    if (!sqlite_)
        return;
    // An unfinalized statement would keep the connection alive after close_v2, and its code may be
    // unloaded by ReleaseSqlite below. Nulling each entry lets the store be opened again.
    for (sqlite3_stmt*& query : queries_) {
        sqlite_->finalize(query);
        query = nullptr;
    }
    if (db_) {
        // Closing with a transaction open rolls it back.
        sqlite_->close_v2(db_);
        db_ = nullptr;
    }
    // Cleared before the release, as the calls it points to may be gone afterwards. A null sqlite_
    // also makes a second Close return early, so the library is released once.
    sqlite_ = nullptr;
    ReleaseSqlite();
    if (sodiumHeld_) {
        sodiumHeld_ = false;
        ReleaseSodium();
    }
}

LONG RegistryStore::Execute(const char* sql)
{
    int result = sqlite_->exec(db_, sql, nullptr, nullptr, nullptr);
    return result == SQLITE_OK ? ERROR_SUCCESS : Fail(result);
}

LONG RegistryStore::Fail(int sqliteResult)
{
    // Callers come here when a result is not the one they needed, even if it is a success code for
    // SQLite. A SQLITE_DONE where a row was due must not be returned as success.
    LONG error = ErrorFromSqlite(sqliteResult);
    if (error == ERROR_SUCCESS)
        error = ERROR_REGISTRY_IO_FAILED;
    // A write lost in storage leaves the transaction incomplete, and committing the rest would
    // store half a change. Only a value too large to store is the caller's problem alone.
    if (inTransaction_ && error != ERROR_INVALID_PARAMETER && transactionError_ == ERROR_SUCCESS)
        transactionError_ = error;
    return error;
}

LONG RegistryStore::BeginTransaction()
{
    // A file opened for reading takes a read transaction: one consistent view, no write lock.
    if (LONG error = Execute(writeError_ == ERROR_SUCCESS ? "BEGIN IMMEDIATE" : "BEGIN"))
        return error;
    inTransaction_ = true;
    transactionError_ = ERROR_SUCCESS;
    return ERROR_SUCCESS;
}

LONG RegistryStore::Commit()
{
    lockDeadline_ = std::chrono::steady_clock::now() + LockWait;
    LONG error = CheckTransaction();
    if (error == ERROR_SUCCESS)
        error = Execute("COMMIT");
    // Autocommit is on when no transaction is open, so this rolls back only if SQLite has not done
    // so itself. A COMMIT refused by a lock leaves the transaction open and is undone here; the
    // caller gets the first error.
    if (error != ERROR_SUCCESS && !sqlite_->get_autocommit(db_))
        Execute("ROLLBACK");
    inTransaction_ = false;
    transactionError_ = ERROR_SUCCESS;
    return error;
}

void RegistryStore::Rollback()
{
    if (db_ && !sqlite_->get_autocommit(db_))
        Execute("ROLLBACK");
    inTransaction_ = false;
    transactionError_ = ERROR_SUCCESS;
}

LONG RegistryStore::CheckTransaction()
{
    // inTransaction_ is what this class believes, autocommit what SQLite knows. When they
    // disagree, the earlier changes are gone, and the error set here sticks until the transaction
    // ends.
    if (inTransaction_ && sqlite_->get_autocommit(db_) && transactionError_ == ERROR_SUCCESS)
        transactionError_ = ERROR_REGISTRY_IO_FAILED;
    return transactionError_;
}

LONG RegistryStore::Savepoint()
{
    if (LONG error = CheckTransaction())
        return error;
    // Outside a transaction SAVEPOINT opens one, and the matching RELEASE commits it. The fixed
    // name may nest, since SQLite takes the most recent savepoint of that name.
    return Execute("SAVEPOINT registry_operation");
}

LONG RegistryStore::FinishSavepoint(LONG error)
{
    if (error == ERROR_SUCCESS)
        error = Execute("RELEASE registry_operation");
    // ROLLBACK TO undoes the changes but keeps the savepoint, hence the RELEASE after it. exec is
    // called directly, so a failure here is not recorded by Fail and the original error stands. An
    // error that did not pass through Fail leaves the outer transaction usable.
    if (error != ERROR_SUCCESS && !sqlite_->get_autocommit(db_))
        sqlite_->exec(db_, "ROLLBACK TO registry_operation; RELEASE registry_operation", nullptr, nullptr, nullptr);
    return error;
}

LONG RegistryStore::FindKey(KeyId parent, std::u16string_view name, KeyId& id)
{
    if (LONG error = CheckTransaction())
        return error;
    // Declared before the Use so that it is destroyed after it: the statement points into this
    // string until it is reset. The other operations that fold a name depend on the same order.
    const std::u16string folded = Fold(name);
    Use use(*sqlite_, queries_[FindKeyQuery]);
    use.Int(parent).Name(folded);
    int result = use.Step();
    if (result == SQLITE_ROW) {
        id = use.IntColumn(0);
        return ERROR_SUCCESS;
    }
    return result == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(result);
}

LONG RegistryStore::CreateKey(KeyId parent, std::u16string_view name, KeyId& id, bool& created)
{
    created = false;
    LONG error = FindKey(parent, name, id);
    // Success means the key exists: its id is returned and created stays false. This comes before
    // the write check, so existing keys can still be opened in a read-only registry.
    if (error != ERROR_FILE_NOT_FOUND)
        return error;
    if (writeError_ != ERROR_SUCCESS)
        return writeError_;
    const std::u16string folded = Fold(name);
    Use use(*sqlite_, queries_[InsertKeyQuery]);
    use.Int(parent).Name(name).Name(folded);
    int result = use.Step();
    if (result != SQLITE_DONE)
        return Fail(result);
    // Read right after the insert, because the connection remembers only the last row id.
    id = sqlite_->last_insert_rowid(db_);
    created = true;
    return ERROR_SUCCESS;
}

bool RegistryStore::KeyExists(KeyId id)
{
    // The root has no row, so the query would not find it.
    if (id == RootKeyId)
        return true;
    Use use(*sqlite_, queries_[KeyExistsQuery]);
    use.Int(id);
    return use.Step() == SQLITE_ROW;
}

LONG RegistryStore::DeleteKey(KeyId id)
{
    if (writeError_ != ERROR_SUCCESS)
        return writeError_;
    return Atomically([&]() -> LONG {
        // Values go first: the subtree is worked out from the rows of reg_key, so with the keys
        // already deleted the values of the subkeys would no longer be found. An id without rows
        // is not an error.
        for (Query query : {DeleteSubtreeValuesQuery, DeleteSubtreeKeysQuery}) {
            Use use(*sqlite_, queries_[query]);
            use.Int(id);
            int result = use.Step();
            if (result != SQLITE_DONE)
                return Fail(result);
        }
        return ERROR_SUCCESS;
    });
}

LONG RegistryStore::EnumKey(KeyId parent, DWORD index, std::u16string& name)
{
    if (LONG error = CheckTransaction())
        return error;
    Use use(*sqlite_, queries_[EnumKeyQuery]);
    // The index counts the rows present now. With subkeys 4, 7 and 9, index 1 gives 7; once 4 is
    // deleted it gives 9, so a caller that deletes while counting up skips keys.
    use.Int(parent).Int(index);
    int result = use.Step();
    if (result == SQLITE_ROW) {
        name = use.NameColumn(0);
        return ERROR_SUCCESS;
    }
    return result == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : Fail(result);
}

LONG RegistryStore::SetValue(KeyId key, std::u16string_view name, DWORD type, const BYTE* data, DWORD size)
{
    if (writeError_ != ERROR_SUCCESS)
        return writeError_;
    if (LONG error = CheckTransaction())
        return error;
    const std::u16string folded = Fold(name);
    Use use(*sqlite_, queries_[SetValueQuery]);
    // The order of the calls is the order of the parameters: key, name, fold, type, data. The type
    // widens to 64 bits, so 0xFFFFFFFF is stored as 4294967295 and narrows back unchanged when
    // read.
    use.Int(key).Name(name).Name(folded).Int(type).Blob(data, size);
    int result = use.Step();
    return result == SQLITE_DONE ? ERROR_SUCCESS : Fail(result);
}

LONG RegistryStore::QueryValue(KeyId key, std::u16string_view name, DWORD& type, std::vector<BYTE>& data)
{
    if (LONG error = CheckTransaction())
        return error;
    const std::u16string folded = Fold(name);
    Use use(*sqlite_, queries_[QueryValueQuery]);
    use.Int(key).Name(folded);
    int result = use.Step();
    // type and data are written only when the value is found; on an error they keep what the
    // caller had in them.
    if (result == SQLITE_ROW) {
        type = static_cast<DWORD>(use.IntColumn(0));
        data = use.BytesColumn(1);
        return ERROR_SUCCESS;
    }
    return result == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : Fail(result);
}

LONG RegistryStore::DeleteValue(KeyId key, std::u16string_view name)
{
    if (writeError_ != ERROR_SUCCESS)
        return writeError_;
    if (LONG error = CheckTransaction())
        return error;
    const std::u16string folded = Fold(name);
    Use use(*sqlite_, queries_[DeleteValueQuery]);
    use.Int(key).Name(folded);
    int result = use.Step();
    if (result != SQLITE_DONE)
        return Fail(result);
    // A DELETE that matches nothing also ends with SQLITE_DONE, so the count of changed rows tells
    // a deleted value from a missing one.
    return sqlite_->changes(db_) > 0 ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG RegistryStore::EnumValue(KeyId key, DWORD index, std::u16string& name, DWORD& type, std::vector<BYTE>& data)
{
    if (LONG error = CheckTransaction())
        return error;
    Use use(*sqlite_, queries_[EnumValueQuery]);
    // Position works as in EnumKey: deleting a value moves the later ones down by one, while
    // replacing its data moves nothing.
    use.Int(key).Int(index);
    int result = use.Step();
    if (result == SQLITE_ROW) {
        name = use.NameColumn(0);
        type = static_cast<DWORD>(use.IntColumn(1));
        data = use.BytesColumn(2);
        return ERROR_SUCCESS;
    }
    return result == SQLITE_DONE ? ERROR_NO_MORE_ITEMS : Fail(result);
}

} // namespace win::registry
