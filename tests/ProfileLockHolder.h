// Another program writing a profile: holds its write lock until released,
// as a second instance or a backup tool would.
#ifndef QUILLON_TESTS_PROFILE_LOCK_HOLDER_H
#define QUILLON_TESTS_PROFILE_LOCK_HOLDER_H

#include <sqlite3.h>

#include <string>

class ProfileLockHolder {
public:
    enum Kind { Writing, Exclusive };  // Exclusive: not even read by others
    explicit ProfileLockHolder(const std::string& path, Kind kind = Writing)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return;
        if (kind == Exclusive) {
            sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
            held_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                                 nullptr) == SQLITE_OK;
        } else {
            held_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    }
    ~ProfileLockHolder() { release(); }
    ProfileLockHolder(const ProfileLockHolder&) = delete;
    ProfileLockHolder& operator=(const ProfileLockHolder&) = delete;

    bool held() const { return held_; }
    void release()
    {
        if (held_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        held_ = false;
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

#endif
