#pragma once
// SQLite, loaded only while the registry file is open. The program reads its settings at the start
// and writes them when they change; in between, a megabyte of library code need not stay resident.

#include <sqlite3.h>

namespace win::registry {

// The calls the registry makes, bound from the loaded library.
struct SqliteLibrary {
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes = nullptr;
    decltype(&::sqlite3_busy_handler) busy_handler = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_prepare_v3) prepare_v3 = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_clear_bindings) clear_bindings = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_blob64) bind_blob64 = nullptr;
    decltype(&::sqlite3_bind_zeroblob) bind_zeroblob = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_blob) column_blob = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_changes) changes = nullptr;
};

// Loads the library (or counts one more user of it) and returns its calls; null when it cannot be
// loaded. Every successful call is matched by one ReleaseSqlite; the last one unloads the library,
// after SQLite has let go of its memory, unless the program had it loaded already.
const SqliteLibrary* AcquireSqlite();
void ReleaseSqlite();

} // namespace win::registry
