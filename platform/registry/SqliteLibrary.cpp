#include "platform/registry/SqliteLibrary.h"

#include "platform/base/LibrarySymbol.h"

#include <dlfcn.h>

#include <mutex>

namespace win::registry {

namespace {

constexpr const char* LibraryName = "libsqlite3.so.0";

struct Loaded {
    std::mutex mutex;
    void* handle = nullptr;
    // Whether this process had SQLite before the registry loaded it (a tool that links it): then it
    // is neither shut down nor unloaded here.
    bool sharedWithProgram = false;
    unsigned users = 0;
    SqliteLibrary calls;
    decltype(&::sqlite3_config) config = nullptr;
    decltype(&::sqlite3_shutdown) shutdown = nullptr;
};

Loaded& State()
{
    static auto* loaded = new Loaded;
    return *loaded;
}

bool BindAll(void* handle, SqliteLibrary& c)
{
    return BindSymbol(handle, "sqlite3_open_v2", c.open_v2) &&
           BindSymbol(handle, "sqlite3_close_v2", c.close_v2) &&
           BindSymbol(handle, "sqlite3_extended_result_codes", c.extended_result_codes) &&
           BindSymbol(handle, "sqlite3_busy_handler", c.busy_handler) &&
           BindSymbol(handle, "sqlite3_exec", c.exec) &&
           BindSymbol(handle, "sqlite3_prepare_v2", c.prepare_v2) &&
           BindSymbol(handle, "sqlite3_prepare_v3", c.prepare_v3) &&
           BindSymbol(handle, "sqlite3_finalize", c.finalize) &&
           BindSymbol(handle, "sqlite3_reset", c.reset) &&
           BindSymbol(handle, "sqlite3_clear_bindings", c.clear_bindings) &&
           BindSymbol(handle, "sqlite3_bind_int64", c.bind_int64) &&
           BindSymbol(handle, "sqlite3_bind_blob64", c.bind_blob64) &&
           BindSymbol(handle, "sqlite3_bind_zeroblob", c.bind_zeroblob) &&
           BindSymbol(handle, "sqlite3_step", c.step) &&
           BindSymbol(handle, "sqlite3_column_int64", c.column_int64) &&
           BindSymbol(handle, "sqlite3_column_blob", c.column_blob) &&
           BindSymbol(handle, "sqlite3_column_bytes", c.column_bytes) &&
           BindSymbol(handle, "sqlite3_column_text", c.column_text) &&
           BindSymbol(handle, "sqlite3_get_autocommit", c.get_autocommit) &&
           BindSymbol(handle, "sqlite3_last_insert_rowid", c.last_insert_rowid) &&
           BindSymbol(handle, "sqlite3_changes", c.changes);
}

bool Load(Loaded& state)
{
    void* already = dlopen(LibraryName, RTLD_NOW | RTLD_NOLOAD);
    state.sharedWithProgram = already != nullptr;
    if (already)
        dlclose(already);
    state.handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!state.handle)
        return false;
    if (!BindAll(state.handle, state.calls) || !BindSymbol(state.handle, "sqlite3_config", state.config) ||
        !BindSymbol(state.handle, "sqlite3_shutdown", state.shutdown)) {
        dlclose(state.handle);
        state.handle = nullptr;
        return false;
    }
    // Statement journals in small in-memory chunks: the default 64 KiB chunk, allocated and freed
    // for every statement of a transaction, made a save several times slower. The setting only
    // takes before SQLite's first use, which a fresh load always is.
    state.config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
    return true;
}

} // namespace

const SqliteLibrary* AcquireSqlite()
{
    Loaded& state = State();
    std::lock_guard guard(state.mutex);
    if (state.users == 0 && !state.handle && !Load(state))
        return nullptr;
    ++state.users;
    return &state.calls;
}

void ReleaseSqlite()
{
    Loaded& state = State();
    std::lock_guard guard(state.mutex);
    if (state.users == 0 || --state.users > 0)
        return;
    if (state.sharedWithProgram)
        return;
    state.shutdown();
    dlclose(state.handle);
    state.handle = nullptr;
    state.calls = {};
}

} // namespace win::registry
