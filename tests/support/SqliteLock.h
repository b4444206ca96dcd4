#pragma once
// Another connection to a SQLite file holding its exclusive lock, as another program writing it
// would: nobody else reads or writes the file until Release.

#include <sqlite3.h>

#include <string>

namespace quillon::test {

class SqliteLock {
public:
    explicit SqliteLock(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    SqliteLock(const SqliteLock&) = delete;
    SqliteLock& operator=(const SqliteLock&) = delete;
    ~SqliteLock() { Release(); }

    bool locked() const { return locked_; }
    void Release()
    {
        if (db_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
        }
        db_ = nullptr;
        locked_ = false;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

} // namespace quillon::test
