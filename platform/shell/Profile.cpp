// The profile store: each profile is a SQLite file with one table of
// (application, key, value). SQLite gives us atomic writes and several
// processes writing one profile at once; names only ever reach it as
// bound parameters.
#include "prf.h"

#include "dos/DosProcInternal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Kept per thread, so a failure in one thread cannot replace the reason another thread is about to
// read through pm_prf_last_error.
thread_local ULONG lastError = PRFERR_NONE;

// Returns FALSE so that a BOOL function can record the reason and leave in one statement.
// Functions that return a handle or a length call it and then return 0 themselves.
BOOL fail(ULONG reason)
{
    lastError = reason;
    return FALSE;
}

BOOL succeed()
{
    lastError = PRFERR_NONE;
    return TRUE;
}

constexpr int kBusyTimeoutMs = 30000;
// A program holding the profile locked for itself must not keep the start
// waiting with no window: past this the profile is read as it stands.
constexpr int kOpenBusyTimeoutMs = 2000;
// Settings left in the pending-writes file are taken up at the next open;
// a profile still locked then must not hold up the start for long.
constexpr int kPendingApplyTimeoutMs = 500;
constexpr int kCheckpointTimeoutMs = 500;

// One change to a profile, as it is held until it is committed.
struct Change {
    enum Kind : char { Put = 'P', DeleteKey = 'K', DeleteApp = 'A' };
    Kind kind;
    std::string app, key, value;
};

// What a profile's held changes say about one key.
enum class Held { Unknown, Value, Gone };

// The primary key is what ON CONFLICT in writeOnce and INSERT OR IGNORE in replaceDamaged act on.
// The table keeps its implicit rowid, by which lookup orders names, so it must not become WITHOUT
// ROWID. Names compare byte for byte, so "Font" and "font" are two keys.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS profile ("
    " app TEXT NOT NULL,"
    " key TEXT NOT NULL,"
    " value BLOB NOT NULL,"
    " PRIMARY KEY (app, key))";

// RAII for one prepared statement.
class Statement {
public:
    // A failed prepare leaves stmt_ null and throws nothing; callers test ok() before stepping and
    // take the reason from the connection.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    // Parameter indexes count from 1. The length -1 makes SQLite read up to the NUL, and
    // SQLITE_TRANSIENT makes it copy the text, so the caller's buffer need not live until step().
    void bind(int index, const char* text) { sqlite3_bind_text(stmt_, index, text, -1, SQLITE_TRANSIENT); }
    void bindBlob(int index, const void* data, size_t size)
    {
        // A zero-length blob must still be a blob, not NULL.
        static const char empty = 0;
        // SQLite binds NULL for a null pointer whatever the size, and the NOT NULL on the value
        // column would then refuse the row.
        sqlite3_bind_blob64(stmt_, index, size ? data : &empty, size, SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(stmt_); }
    // Needed before the parameters can be bound again: SQLite refuses new bindings on a statement
    // that has been stepped and not reset.
    void reset() { sqlite3_reset(stmt_); }
    sqlite3_stmt* get() { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Local time to the second: eight digits, a hyphen and six digits, which fits the buffer. Two
// calls within one second give the same text, so setAside adds a counter when the name is taken.
std::string timeStamp()
{
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    char buf[32];
    strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &t);
    return buf;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The base name, or base-1, base-2, ...: files set aside in the same second
// must not overwrite each other.
std::string unusedName(const std::string& base)
{
    std::string name = base;
    struct stat st;
    for (int n = 1; lstat(name.c_str(), &st) == 0; ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// The pending-writes file beside a profile: the changes an exit could not
// commit, taken up when the profile is next opened. A header, then per
// change its kind and three length-prefixed byte strings, then a trailer,
// so that a file cut short is told from a whole one.
const char kPendingHeader[] = "QPRF-PENDING-1\n";
const char kPendingTrailer[] = "QPRF-END\n";

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long changedNs = 0;
    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && changedNs == o.changedNs;
    }
};

FileIdentity identityFrom(const struct stat& st)
{
    return FileIdentity {st.st_dev, st.st_ino, st.st_size,
                         static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec};
}

bool identityOf(const std::string& path, FileIdentity& id)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    id = identityFrom(st);
    return true;
}

void appendField(std::string& out, const std::string& field)
{
    uint32_t n = static_cast<uint32_t>(field.size());
    unsigned char size[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                             static_cast<unsigned char>(n >> 16), static_cast<unsigned char>(n >> 24)};
    out.append(reinterpret_cast<const char*>(size), 4);
    out += field;
}

bool takeField(const std::string& in, size_t& at, std::string& field)
{
    if (in.size() - at < 4)
        return false;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(in.data() + at);
    size_t n = size_t(b[0]) | size_t(b[1]) << 8 | size_t(b[2]) << 16 | size_t(b[3]) << 24;
    at += 4;
    if (in.size() - at < n)
        return false;
    field.assign(in, at, n);
    at += n;
    return true;
}

enum class PendingFile { Absent, Read, Malformed };

PendingFile readPendingFile(const std::string& path, std::vector<Change>& changes, FileIdentity& id)
{
    changes.clear();
    // Not blocking: a pipe or device put in its place would hold up the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return PendingFile::Absent;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return PendingFile::Malformed;
    }
    std::string in;
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            in.append(buf, size_t(n));
    bool readAll = n == 0;
    if (fstat(fd, &st) == 0)
        id = identityFrom(st);
    close(fd);
    const size_t header = sizeof kPendingHeader - 1, trailer = sizeof kPendingTrailer - 1;
    if (!readAll || in.size() < header + trailer || in.compare(0, header, kPendingHeader) != 0 ||
        in.compare(in.size() - trailer, trailer, kPendingTrailer) != 0)
        return PendingFile::Malformed;
    std::string body = in.substr(header, in.size() - header - trailer);
    for (size_t at = 0; at < body.size();) {
        Change c {Change::Put, {}, {}, {}};
        char kind = body[at++];
        if (kind != Change::Put && kind != Change::DeleteKey && kind != Change::DeleteApp)
            return PendingFile::Malformed;
        c.kind = static_cast<Change::Kind>(kind);
        if (!takeField(body, at, c.app) || !takeField(body, at, c.key) || !takeField(body, at, c.value) ||
            c.app.empty() || (c.kind != Change::DeleteApp && c.key.empty()))
            return PendingFile::Malformed;
        changes.push_back(std::move(c));
    }
    return PendingFile::Read;
}

bool writeAll(int fd, const std::string& data)
{
    for (size_t at = 0; at < data.size();) {
        ssize_t n = ::write(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

// Written beside and renamed into place: a kill or a full disk leaves the
// previous file or the new one, never half of one.
bool writePendingFile(const std::string& path, const std::vector<Change>& changes, FileIdentity& id)
{
    std::string out = kPendingHeader;
    for (const Change& c : changes) {
        out.push_back(c.kind);
        appendField(out, c.app);
        appendField(out, c.key);
        appendField(out, c.value);
    }
    out += kPendingTrailer;
    std::string temporary = path + ".tmp-" + std::to_string(getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, out) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return identityOf(path, id);
}

// Applies changes in order inside one transaction: all of them or none.
int commitChanges(sqlite3* db, const std::vector<Change>& changes);

// One profile file, opened lazily, and again in a forked child: a SQLite
// connection must not be used across fork.
bool isDamage(int rc)
{
    // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xFF is 11, SQLITE_CORRUPT.
    int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One profile file, opened lazily, and again in a forked child: a SQLite
// connection must not be used across fork.
class ProfileFile {
public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    ~ProfileFile()
    {
        // A forked child leaves the inherited connection alone, since closing it there could
        // disturb the locks and log the parent still relies on.
        if (db_ && owner_ == getpid())
            sqlite3_close_v2(db_);
    }
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const std::string& path() const { return path_; }

    // Closes the current connection, so an sqlite3 pointer obtained earlier is dead afterwards and
    // the caller must ask db() again.
    bool replaceDamaged();

    sqlite3* db()
    {
        if (db_ && owner_ == getpid())
            return db_;
        db_ = nullptr;
        if (!open())
            return nullptr;
        takeUpPending();
        return db_;
    }

    // Changes not yet in the file (left by an earlier exit, or held by an
    // open batch) as the reads of this process see them.
    Held held(const std::string& app, const std::string& key, std::string& value) const;
    void applyHeldKeys(const std::string& app, std::vector<std::string>& keys) const;
    void applyHeldApps(std::vector<std::string>& apps) const;

    bool batching() const { return batching_; }
    void beginBatch() { batching_ = true; }
    void hold(Change change) { batch_.push_back(std::move(change)); }

    // The changes left pending, then these, in one transaction that waits
    // at most timeoutMs for another writer. SQLITE_OK or the code that
    // stopped it.
    int commitWith(const std::vector<Change>& changes, int timeoutMs);

    enum class BatchEnd { Committed, Kept, Failed };
    BatchEnd endBatch(int timeoutMs, int& rc);

    // Folds the write-ahead log into the file and closes it.
    bool flush();

    std::string pendingPath() const { return path_ + "-pending"; }

private:
    void forEachHeld(const std::function<void(const Change&)>& visit) const
    {
        for (const Change& c : pending_)
            visit(c);
        for (const Change& c : batch_)
            visit(c);
    }
    void takeUpPending();
    bool keepPending(const std::vector<Change>& changes);
    void dropPending();

    // Whether db is a sound profile, or an empty database that can become
    // one. Looks only: a file of another program must not be touched.
    static int checkShape(sqlite3* db)
    {
        // SQLite opens files lazily, so a file that is no database at all first shows itself here,
        // as SQLITE_NOTADB. quick_check skips the comparison of index and rows, which damageFound
        // makes later.
        Statement check(db, "PRAGMA quick_check");
        if (!check.ok())
            return sqlite3_errcode(db);
        int rc = check.step();
        if (rc != SQLITE_ROW)
            return rc;
        if (strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)), "ok") != 0)
            return SQLITE_CORRUPT;
        // The comparison yields 1 or 0 for each table, so the sum counts tables named profile. In
        // an empty database the sum is NULL, which sqlite3_column_int reads as 0: the result 0, 0
        // passes, while 3, 0 is refused below.
        Statement tables(db, "SELECT count(*), sum(name = 'profile') FROM sqlite_master WHERE type = 'table'");
        if (!tables.ok() || tables.step() != SQLITE_ROW)
            return sqlite3_errcode(db);
        int count = sqlite3_column_int(tables.get(), 0);
        int ours = sqlite3_column_int(tables.get(), 1);
        if (count > 0 && ours == 0)
            return SQLITE_CORRUPT; // some other program's database
        if (ours) {
            // A table of that name from some other program would not hold
            // our columns.
            Statement probe(db, "SELECT app, key, value FROM profile LIMIT 0");
            // Preparing already resolves the column names, so the probe is never stepped.
            if (!probe.ok())
                return SQLITE_CORRUPT;
        }
        return SQLITE_OK;
    }

    // The file as a read-only URI that needs no side files and no locks.
    std::string unwritableUri() const
    {
        // In a URI the characters ?, # and % have a meaning of their own, so bytes outside the
        // plain set are written as %XX: "/a b.ini" becomes "file:/a%20b.ini?mode=ro&immutable=1".
        std::string uri = "file:";
        for (unsigned char c : path_) {
            if (isalnum(c) || strchr("/-._~", c)) {
                uri += char(c);
            } else {
                char escaped[4];
                snprintf(escaped, sizeof escaped, "%%%02X", c);
                uri += escaped;
            }
        }
        return uri + "?mode=ro&immutable=1";
    }

    bool openOnce(bool& damaged, int mode)
    {
        damaged = false;
        sqlite3* db = nullptr;
        bool writable = mode & SQLITE_OPEN_READWRITE;
        std::string name = writable ? path_ : unwritableUri();
        int rc = sqlite3_open_v2(name.c_str(), &db, mode | SQLITE_OPEN_FULLMUTEX | (writable ? 0 : SQLITE_OPEN_URI),
                                 nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            return false;
        }
        sqlite3_busy_timeout(db, kOpenBusyTimeoutMs);
        rc = checkShape(db);
        if (rc == SQLITE_OK && !sqlite3_db_readonly(db, "main")) {
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            int primary = rc & 0xFF;
            damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
            lockedAtOpen_ = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
            sqlite3_close_v2(db);
            return false;
        }
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        lockedAtOpen_ = false;
        db_ = db;
        owner_ = getpid();
        return true;
    }

public:
    // Read-only because another program held the profile locked at the
    // open: a write tries the file again, and waits in the pending-writes
    // file while the lock lasts.
    bool writableAgain()
    {
        if (!readOnlyWhileLocked_)
            return true;
        sqlite3* readOnly = db_;
        db_ = nullptr;
        bool damaged = false;
        if (openOnce(damaged, kReadWrite)) {
            sqlite3_close_v2(readOnly);
            readOnlyWhileLocked_ = false;
            return true;
        }
        db_ = readOnly;
        return false;
    }

private:

    // Only a definite finding counts: a check that could not run (busy,
    // out of memory) must not set a sound profile aside.
    bool damageFound()
    {
        // Unlike quick_check, this compares the index with the rows. The argument 1 ends the check
        // at the first problem, as one is enough to decide.
        Statement check(db_, "PRAGMA integrity_check(1)");
        if (!check.ok())
            return isDamage(sqlite3_errcode(db_));
        int rc = check.step();
        if (rc != SQLITE_ROW)
            return isDamage(rc);
        const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
        return verdict && strcmp(reinterpret_cast<const char*>(verdict), "ok") != 0;
    }

    // A file that is no profile is kept under a new name, so its bytes
    // are not lost, and a fresh profile takes its place.
    bool setAside()
    {
        std::string target = unusedName(path_ + ".corrupt-" + timeStamp());
        if (rename(path_.c_str(), target.c_str()) != 0)
            return false;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::string side = path_ + suffix;
            if (exists(side))
                rename(side.c_str(), (target + suffix).c_str());
        }
        return true;
    }

    bool open()
    {
        readOnlyWhileLocked_ = false;
        bool damaged = false;
        if (openOnce(damaged, kReadWrite)) {
            // The look at opening reads the pages, not whether the index
            // still agrees with the rows; a profile is small enough for
            // the full check once a process.
            if (!damageFound() || replaceDamaged())
                return true;
            return db_ || openOnce(damaged, kReadWrite);
        }
        if (damaged)
            return setAside() && openOnce(damaged, kReadWrite);
        // A profile in a folder we may not write (no room for the WAL's
        // side files), or locked by another program, can still be read:
        // its settings are shown, only storing fails or waits.
        bool locked = lockedAtOpen_;
        if (!exists(path_) || !openOnce(damaged, SQLITE_OPEN_READONLY))
            return false;
        readOnlyWhileLocked_ = locked;
        return true;
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    pid_t owner_ = 0;
    bool lockedAtOpen_ = false;
    bool readOnlyWhileLocked_ = false;
    bool batching_ = false;
    std::vector<Change> batch_;
    std::vector<Change> pending_;
    bool ownsPendingFile_ = false;
    FileIdentity pendingIdentity_;
    static constexpr int kReadWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
};

// Writes run in one transaction each; BEGIN IMMEDIATE takes the write
// lock up front so that the busy timeout, not a deadlock, settles
// contention between processes.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db) : db_(db)
    {
        // If the lock cannot be had within the busy timeout, started() is false and the destructor
        // has nothing to undo.
        started_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteTransaction()
    {
        // Any return without a successful commit ends here. A failed COMMIT leaves done_ false, so
        // it is rolled back as well.
        if (started_ && !done_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool started() const { return started_; }
    bool commit()
    {
        done_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return done_;
    }

private:
    sqlite3* db_;
    bool started_ = false;
    bool done_ = false;
};

// A profile that passed the look at opening but proves damaged in use:
// the settings that can still be read move into a fresh file, and the
// damaged one is kept under a new name.
bool ProfileFile::replaceDamaged()
{
    if (!db_ || owner_ != getpid())
        return false;
    struct Row {
        std::string app, key, value;
    };
    // The rows are held in memory because the old connection must be closed before its file is
    // renamed. Reading ends at the first error, and the rows gathered until then are the ones
    // carried over.
    std::vector<Row> rows;
    {
        // The enclosing braces finalize this statement before the close below; sqlite3_close_v2
        // keeps a connection alive as long as one of its statements exists.
        Statement all(db_, "SELECT app, key, value FROM profile");
        while (all.ok() && all.step() == SQLITE_ROW) {
            auto text = [&](int column) {
                // A zero-length blob comes back as a null pointer, which std::string must not be
                // given, hence the empty literal with length 0.
                const void* bytes = sqlite3_column_blob(all.get(), column);
                return std::string(static_cast<const char*>(bytes ? bytes : ""),
                                   size_t(sqlite3_column_bytes(all.get(), column)));
            };
            rows.push_back(Row{text(0), text(1), text(2)});
        }
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    bool damaged = false;
    if (!setAside() || !openOnce(damaged, kReadWrite))
        return false;
    WriteTransaction tx(db_);
    // The fresh table takes each pair once. If the damaged file yields a pair twice, the first one
    // read is kept and the other is skipped without failing the copy.
    Statement put(db_, "INSERT OR IGNORE INTO profile (app, key, value) VALUES (?1, ?2, ?3)");
    if (!tx.started() || !put.ok())
        return false;
    for (const Row& row : rows) {
        put.bind(1, row.app.c_str());
        put.bind(2, row.key.c_str());
        put.bindBlob(3, row.value.data(), row.value.size());
        put.step();
        put.reset();
    }
    return tx.commit();
}

int commitChanges(sqlite3* db, const std::vector<Change>& changes)
{
    auto failure = [db](int rc = SQLITE_OK) {
        if (rc == SQLITE_OK)
            rc = sqlite3_errcode(db);
        return rc != SQLITE_OK ? rc : SQLITE_ERROR;
    };
    WriteTransaction tx(db);
    if (!tx.started())
        return failure();
    Statement deleteApp(db, "DELETE FROM profile WHERE app = ?1");
    Statement deleteKey(db, "DELETE FROM profile WHERE app = ?1 AND key = ?2");
    // An update keeps the row, and with it the key's place in listings.
    Statement put(db, "INSERT INTO profile (app, key, value) VALUES (?1, ?2, ?3)"
                      " ON CONFLICT (app, key) DO UPDATE SET value = excluded.value");
    if (!deleteApp.ok() || !deleteKey.ok() || !put.ok())
        return failure();
    for (const Change& c : changes) {
        Statement& statement = c.kind == Change::DeleteApp ? deleteApp : c.kind == Change::DeleteKey ? deleteKey : put;
        statement.reset();
        statement.bind(1, c.app.c_str());
        if (c.kind != Change::DeleteApp)
            statement.bind(2, c.key.c_str());
        if (c.kind == Change::Put)
            statement.bindBlob(3, c.value.data(), c.value.size());
        int rc = statement.step();
        if (rc != SQLITE_DONE)
            return failure(rc);
    }
    if (!tx.commit())
        return failure();
    return SQLITE_OK;
}

Held ProfileFile::held(const std::string& app, const std::string& key, std::string& value) const
{
    Held state = Held::Unknown;
    forEachHeld([&](const Change& c) {
        if (c.app != app)
            return;
        if (c.kind == Change::DeleteApp) {
            state = Held::Gone;
        } else if (c.key == key) {
            state = c.kind == Change::Put ? Held::Value : Held::Gone;
            if (state == Held::Value)
                value = c.value;
        }
    });
    return state;
}

void ProfileFile::applyHeldKeys(const std::string& app, std::vector<std::string>& keys) const
{
    forEachHeld([&](const Change& c) {
        if (c.app != app)
            return;
        if (c.kind == Change::DeleteApp) {
            keys.clear();
            return;
        }
        auto at = std::find(keys.begin(), keys.end(), c.key);
        if (c.kind == Change::DeleteKey && at != keys.end())
            keys.erase(at);
        else if (c.kind == Change::Put && at == keys.end())
            keys.push_back(c.key);
    });
}

void ProfileFile::applyHeldApps(std::vector<std::string>& apps) const
{
    forEachHeld([&](const Change& c) {
        auto at = std::find(apps.begin(), apps.end(), c.app);
        if (c.kind == Change::DeleteApp && at != apps.end())
            apps.erase(at);
        else if (c.kind == Change::Put && at == apps.end())
            apps.push_back(c.app);
    });
}

int ProfileFile::commitWith(const std::vector<Change>& changes, int timeoutMs)
{
    std::vector<Change> all = pending_;
    all.insert(all.end(), changes.begin(), changes.end());
    sqlite3_busy_timeout(db_, timeoutMs);
    int rc = commitChanges(db_, all);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (rc == SQLITE_OK)
        dropPending();
    return rc;
}

// What an earlier exit left beside the profile goes in now, or stays held
// (and seen by reads) until a later write can take it along.
void ProfileFile::takeUpPending()
{
    std::vector<Change> changes;
    FileIdentity id;
    switch (readPendingFile(pendingPath(), changes, id)) {
    case PendingFile::Absent:
        return;
    case PendingFile::Malformed: {
        // Not ours to read, but not ours to lose either.
        std::string aside = unusedName(pendingPath() + ".unreadable-" + timeStamp());
        rename(pendingPath().c_str(), aside.c_str());
        fprintf(stderr, "profile: %s could not be read and was kept as %s\n", pendingPath().c_str(), aside.c_str());
        return;
    }
    case PendingFile::Read:
        break;
    }
    pending_ = std::move(changes);
    pendingIdentity_ = id;
    ownsPendingFile_ = true;
    if (!sqlite3_db_readonly(db_, "main"))
        commitWith({}, kPendingApplyTimeoutMs);
}

// Another process may have written a pending file since this one read its
// own: its changes are older than ours and go first.
bool ProfileFile::keepPending(const std::vector<Change>& changes)
{
    std::vector<Change> merged;
    FileIdentity theirs;
    if (readPendingFile(pendingPath(), merged, theirs) != PendingFile::Read ||
        (ownsPendingFile_ && theirs == pendingIdentity_))
        merged.clear();
    merged.insert(merged.end(), changes.begin(), changes.end());
    FileIdentity written;
    if (!writePendingFile(pendingPath(), merged, written))
        return false;
    pending_ = std::move(merged);
    pendingIdentity_ = written;
    ownsPendingFile_ = true;
    return true;
}

// Only the file this process read or wrote is removed: one that another
// process put there since holds changes not yet applied.
void ProfileFile::dropPending()
{
    FileIdentity now;
    if (ownsPendingFile_ && identityOf(pendingPath(), now) && now == pendingIdentity_)
        unlink(pendingPath().c_str());
    ownsPendingFile_ = false;
    pending_.clear();
}

ProfileFile::BatchEnd ProfileFile::endBatch(int timeoutMs, int& rc)
{
    batching_ = false;
    std::vector<Change> batch = std::move(batch_);
    batch_.clear();
    if (batch.empty() && pending_.empty()) {
        rc = SQLITE_OK;
        return BatchEnd::Committed;
    }
    rc = SQLITE_CANTOPEN;
    if (db() && !writableAgain()) {
        rc = SQLITE_BUSY;
    } else if (db()) {
        rc = commitWith(batch, timeoutMs);
        if (isDamage(rc) && replaceDamaged())
            rc = db() ? commitWith(batch, timeoutMs) : SQLITE_CANTOPEN;
    }
    if (rc == SQLITE_OK)
        return BatchEnd::Committed;
    std::vector<Change> all = pending_;
    all.insert(all.end(), batch.begin(), batch.end());
    // Only a lock passes; a profile that cannot be written (made read-only,
    // a full disk) keeps what it holds, and the caller says so.
    int primary = rc & 0xFF;
    bool locked = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    if (locked && keepPending(all))
        return BatchEnd::Kept;
    // Still held, so that a later write in this process takes them along.
    pending_ = std::move(all);
    return BatchEnd::Failed;
}

bool ProfileFile::flush()
{
    if (!db_ || owner_ != getpid())
        return true;
    sqlite3_busy_timeout(db_, kCheckpointTimeoutMs);
    int rc = sqlite3_db_readonly(db_, "main") ? SQLITE_OK
                                                : sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return rc == SQLITE_OK;
}

// Everything the Prf functions share. The lock is held for the whole of a database operation, not
// just the map access, because PrfCloseProfile or PrfReset in another thread would otherwise
// destroy a ProfileFile in use.
struct Profiles {
    std::mutex lock;
    std::unique_ptr<ProfileFile> user;
    std::unique_ptr<ProfileFile> system;
    std::map<HINI, std::unique_ptr<ProfileFile>> opened;
    // Handles count upward and are not reused after closing, so a stale handle is refused instead
    // of reaching a profile opened later.
    HINI nextHandle = 0x100;
};

Profiles& profiles()
{
    // Deliberately not destroyed, so calls made during process exit still find it.
    static auto* p = new Profiles();
    return *p;
}

// The name must not be null. PrfOpenProfile and PrfReset treat an empty result as a name they
// cannot use.
std::string hostPathOf(const char* name)
{
    if (pm::proc::looksLikeOs2Path(name))
        return pm::proc::os2ToHostPath(name);
    return name;
}

std::string defaultProfilePath(const char* variable, const char* fileName)
{
    if (const char* given = getenv(variable); given && *given)
        return hostPathOf(given);
    std::string dir;
    if (const char* xdg = getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        dir = xdg;
    else if (const char* home = getenv("HOME"); home && *home)
        dir = std::string(home) + "/.config";
    else
        dir = "/tmp";
    dir += "/os2";
    // Every missing level, as a fresh account may not have ~/.config yet.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        mkdir(dir.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
    return dir + "/" + fileName;
}

ProfileFile& userProfile(Profiles& p)
{
    // The path is settled at the first use, so a later change of the environment has no effect;
    // PrfReset is the way to switch. The caller holds p.lock.
    if (!p.user)
        p.user = std::make_unique<ProfileFile>(defaultProfilePath("USER_INI", "os2user.ini"));
    return *p.user;
}

ProfileFile& systemProfile(Profiles& p)
{
    if (!p.system)
        p.system = std::make_unique<ProfileFile>(defaultProfilePath("SYSTEM_INI", "os2sys.ini"));
    return *p.system;
}

// The files a handle reads from, first match wins.
bool filesFor(Profiles& p, HINI hini, std::vector<ProfileFile*>& files)
{
    if (hini == HINI_USERPROFILE) {
        files = {&userProfile(p)};
    } else if (hini == HINI_SYSTEMPROFILE) {
        files = {&systemProfile(p)};
    } else if (hini == HINI_PROFILE) {
        // The order matters: lookup stops at the first value, so a user setting hides the system
        // one.
        files = {&userProfile(p), &systemProfile(p)};
    } else {
        auto it = p.opened.find(hini);
        if (it == p.opened.end())
            return false;
        files = {it->second.get()};
    }
    return true;
}

// HINI_PROFILE writes go to the user profile.
ProfileFile* fileForWrite(Profiles& p, HINI hini)
{
    if (hini == HINI_USERPROFILE || hini == HINI_PROFILE)
        return &userProfile(p);
    if (hini == HINI_SYSTEMPROFILE)
        return &systemProfile(p);
    auto it = p.opened.find(hini);
    return it == p.opened.end() ? nullptr : it->second.get();
}

void appendName(std::string& list, const std::string& s, std::vector<std::string>& seen)
{
    for (const std::string& known : seen)
        if (known == s)
            return;
    seen.push_back(s);
    list += s;
    list.push_back('\0');
}

// Missing lets PrfQueryProfileString use the caller's default; Failed does not, so a read error is
// not passed off as an unset key.
enum class Lookup { Found, Missing, Failed };

// The value of a key, or a NUL-separated name list for a null key or
// application (with its final extra NUL).
Lookup lookup(Profiles& p, HINI hini, PCSZ app, PCSZ key, std::string& value)
{
    std::vector<ProfileFile*> files;
    if (!filesFor(p, hini, files))
        return Lookup::Failed;
    value.clear();
    bool anyOpened = false;
    bool anyFound = false;
    std::vector<std::string> seen;
    for (ProfileFile* file : files) {
        sqlite3* db = file->db();
        if (!db)
            continue;
        anyOpened = true;
        if (app && key) {
            Held state = file->held(app, key, value);
            if (state == Held::Value)
                return Lookup::Found;
            if (state == Held::Gone)
                continue;
            Statement q(db, "SELECT value FROM profile WHERE app = ?1 AND key = ?2");
            if (!q.ok())
                return Lookup::Failed;
            q.bind(1, app);
            q.bind(2, key);
            int rc = q.step();
            if (rc == SQLITE_ROW) {
                const void* blob = sqlite3_column_blob(q.get(), 0);
                int size = sqlite3_column_bytes(q.get(), 0);
                value.assign(static_cast<const char*>(blob ? blob : ""), static_cast<size_t>(size));
                return Lookup::Found;
            }
            if (rc != SQLITE_DONE)
                return Lookup::Failed;
            continue;
        }
        // Names come in the order they were first written.
        const char* sql = app ? "SELECT key FROM profile WHERE app = ?1 ORDER BY rowid"
                              : "SELECT app FROM profile GROUP BY app ORDER BY min(rowid)";
        Statement q(db, sql);
        if (!q.ok())
            return Lookup::Failed;
        if (app)
            q.bind(1, app);
        std::vector<std::string> found;
        int rc;
        while ((rc = q.step()) == SQLITE_ROW)
            found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0)),
                               size_t(sqlite3_column_bytes(q.get(), 0)));
        if (rc != SQLITE_DONE)
            return Lookup::Failed;
        if (app)
            file->applyHeldKeys(app, found);
        else
            file->applyHeldApps(found);
        for (const std::string& name : found) {
            anyFound = true;
            appendName(value, name, seen);
        }
    }
    if (!anyOpened)
        return Lookup::Failed;
    if (app && key)
        return Lookup::Missing;
    if (!value.empty())
        value.push_back('\0');
    // An application with no keys does not exist; an empty profile still
    // lists (nothing) successfully.
    if (app && !anyFound)
        return Lookup::Missing;
    return Lookup::Found;
}

// lookup returns Failed both for an unknown handle and for a read error; asking filesFor again
// tells them apart. The caller must still hold p.lock.
BOOL lookupFailure(Lookup result, HINI hini, Profiles& p)
{
    std::vector<ProfileFile*> files;
    if (!filesFor(p, hini, files))
        return fail(PRFERR_INVALID_HANDLE);
    return fail(result == Lookup::Missing ? PRFERR_NOT_FOUND : PRFERR_READ_FAILED);
}

BOOL write(HINI hini, PCSZ app, PCSZ key, const void* data, size_t size, bool remove)
{
    if (!app || !*app || (key && !*key))
        return fail(PRFERR_INVALID_PARAMETER);
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    ProfileFile* file = fileForWrite(p, hini);
    if (!file)
        return fail(PRFERR_INVALID_HANDLE);
    Change change {!key ? Change::DeleteApp : remove ? Change::DeleteKey : Change::Put, app, key ? key : "",
                   remove ? std::string() : std::string(static_cast<const char*>(data), size)};
    // Held even when the file cannot be opened now: the batch's end reports
    // the failure, which a save must not take for success.
    if (file->batching()) {
        file->db();
        file->hold(std::move(change));
        return succeed();
    }
    if (!file->db())
        return fail(PRFERR_CANNOT_OPEN);
    if (!file->writableAgain())
        return fail(PRFERR_BUSY);
    int rc = file->commitWith({change}, kBusyTimeoutMs);
    if (isDamage(rc) && file->replaceDamaged())
        rc = file->db() ? file->commitWith({change}, kBusyTimeoutMs) : SQLITE_CANTOPEN;
    if (rc != SQLITE_OK)
        return fail(PRFERR_WRITE_FAILED);
    return succeed();
}

// Why a commit did not happen, in the terms a caller can report.
ULONG reasonFor(int rc)
{
    int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return PRFERR_BUSY;
    if (primary == SQLITE_FULL)
        return PRFERR_DISK_FULL;
    return PRFERR_WRITE_FAILED;
}

bool fitsName(PSZ buffer, ULONG size, const std::string& name)
{
    // Strictly greater, to leave room for the NUL: a name of 10 characters needs a size of 11.
    return buffer && size > name.size();
}

std::string reportedName(const std::string& hostPath)
{
    std::string os2 = pm::proc::hostToOs2Path(hostPath);
    return os2.empty() ? hostPath : os2;
}

} // namespace

extern "C" ULONG pm_prf_last_error(void)
{
    return lastError;
}

extern "C" HINI APIENTRY PrfOpenProfile(HAB hab, PCSZ pszFileName)
{
    if (!pszFileName || !*pszFileName) {
        fail(PRFERR_INVALID_PARAMETER);
        return 0;
    }
    std::string path = hostPathOf(pszFileName);
    if (path.empty()) {
        fail(PRFERR_CANNOT_OPEN);
        return 0;
    }
    auto file = std::make_unique<ProfileFile>(path);
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    // Opened at once, not at the first query, so the caller learns of a failure now. A file that
    // does not exist is created. The handle is given out only after this succeeds.
    if (!file->db()) {
        fail(PRFERR_CANNOT_OPEN);
        return 0;
    }
    HINI handle = p.nextHandle++;
    p.opened[handle] = std::move(file);
    succeed();
    return handle;
}

extern "C" BOOL APIENTRY PrfCloseProfile(HINI hini)
{
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.opened.find(hini);
    if (it == p.opened.end())
        return fail(PRFERR_INVALID_HANDLE);
    if (it->second->batching()) {
        int rc = SQLITE_OK;
        it->second->endBatch(kBusyTimeoutMs, rc);
    }
    p.opened.erase(it);
    return succeed();
}

extern "C" BOOL pm_prf_begin_batch(HINI hini)
{
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    ProfileFile* file = fileForWrite(p, hini);
    if (!file)
        return fail(PRFERR_INVALID_HANDLE);
    file->beginBatch();
    return succeed();
}

extern "C" ULONG pm_prf_end_batch(HINI hini, ULONG ulTimeoutMs, PSZ pszKeptIn, ULONG cchKeptIn)
{
    if (pszKeptIn && cchKeptIn)
        pszKeptIn[0] = 0;
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    ProfileFile* file = fileForWrite(p, hini);
    if (!file) {
        fail(PRFERR_INVALID_HANDLE);
        return PRF_BATCH_FAILED;
    }
    int rc = SQLITE_OK;
    int timeout = ulTimeoutMs > ULONG(INT32_MAX) ? INT32_MAX : int(ulTimeoutMs);
    ProfileFile::BatchEnd end = file->endBatch(timeout, rc);
    if (end == ProfileFile::BatchEnd::Committed) {
        succeed();
        return PRF_BATCH_COMMITTED;
    }
    fail(reasonFor(rc));
    if (end == ProfileFile::BatchEnd::Kept && pszKeptIn && cchKeptIn)
        snprintf(pszKeptIn, cchKeptIn, "%s", file->pendingPath().c_str());
    return end == ProfileFile::BatchEnd::Kept ? PRF_BATCH_KEPT : PRF_BATCH_FAILED;
}

extern "C" BOOL pm_prf_flush(HINI hini)
{
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    ProfileFile* file = fileForWrite(p, hini);
    if (!file)
        return fail(PRFERR_INVALID_HANDLE);
    return file->flush() ? succeed() : fail(PRFERR_WRITE_FAILED);
}

extern "C" BOOL APIENTRY PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pulReqLen)
{
    if (!pulReqLen || (!pszApp && pszKey))
        return fail(PRFERR_INVALID_PARAMETER);
    *pulReqLen = 0;
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    std::string value;
    // The size is that of the stored bytes, including the NUL written by PrfWriteProfileString:
    // the string "abc" gives 4. For a list it includes the separators and the closing NUL.
    Lookup result = lookup(p, hini, pszApp, pszKey, value);
    if (result != Lookup::Found)
        return lookupFailure(result, hini, p);
    *pulReqLen = static_cast<ULONG>(value.size());
    return succeed();
}

extern "C" BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer,
                                             PULONG pulBufferLength)
{
    if (!pulBufferLength || (!pszApp && pszKey) || (!pBuffer && *pulBufferLength))
        return fail(PRFERR_INVALID_PARAMETER);
    // Saved before the length is zeroed, so that lookup failures report 0 bytes copied.
    ULONG room = *pulBufferLength;
    *pulBufferLength = 0;
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    std::string value;
    Lookup result = lookup(p, hini, pszApp, pszKey, value);
    if (result != Lookup::Found)
        return lookupFailure(result, hini, p);
    // A value too long is cut, not withheld: 10 bytes into room for 4 copies 4, sets the length to
    // 4 and fails with PRFERR_BUFFER_TOO_SMALL.
    size_t n = value.size() < room ? value.size() : room;
    // With no room the buffer may be null, which memcpy does not allow even for 0 bytes.
    if (n)
        memcpy(pBuffer, value.data(), n);
    *pulBufferLength = static_cast<ULONG>(n);
    if (n < value.size())
        return fail(PRFERR_BUFFER_TOO_SMALL);
    return succeed();
}

extern "C" ULONG APIENTRY PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault,
                                                PVOID pBuffer, ULONG cchBufferMax)
{
    if (!pBuffer || cchBufferMax == 0 || (!pszApp && pszKey)) {
        fail(PRFERR_INVALID_PARAMETER);
        return 0;
    }
    char* out = static_cast<char*>(pBuffer);
    std::string value;
    Lookup result;
    {
        // The lock covers the lookup alone; value is a copy, so the rest needs no protection.
        Profiles& p = profiles();
        std::lock_guard<std::mutex> guard(p.lock);
        result = lookup(p, hini, pszApp, pszKey, value);
        if (result == Lookup::Failed) {
            lookupFailure(result, hini, p);
            return 0;
        }
    }
    bool list = !pszApp || !pszKey;
    if (result == Lookup::Missing) {
        if (!pszDefault) {
            fail(PRFERR_NOT_FOUND);
            return 0;
        }
        value.assign(pszDefault);
    } else if (!list) {
        // A value written as data may lack its NUL, or hold one early.
        if (size_t nul = value.find('\0'); nul != std::string::npos)
            value.resize(nul);
    }
    if (list) {
        // Lists keep their NULs and are cut at a name boundary's byte.
        size_t n = value.size() < cchBufferMax ? value.size() : cchBufferMax;
        memcpy(out, value.data(), n);
        // The buffer has at least one byte here, so n is 0 only for empty text. The call then
        // returns 0 but records success, and pm_prf_last_error tells this from a failure.
        if (n == 0)
            out[0] = 0;
        else if (n < value.size())
            out[n - 1] = 0;
        succeed();
        return static_cast<ULONG>(n);
    }
    // One byte is kept for the NUL: "hello" into 4 bytes gives "hel" and returns 4. Unlike in
    // PrfQueryProfileData, cutting is no error. The subtraction cannot wrap, as a size of 0 was
    // refused above.
    size_t n = value.size() < cchBufferMax - 1 ? value.size() : cchBufferMax - 1;
    memcpy(out, value.data(), n);
    out[n] = 0;
    succeed();
    return static_cast<ULONG>(n + 1);
}

extern "C" LONG APIENTRY PrfQueryProfileInt(HINI hini, PCSZ pszApp, PCSZ pszKey, LONG sDefault)
{
    if (!pszApp || !pszKey) {
        fail(PRFERR_INVALID_PARAMETER);
        return sDefault;
    }
    char buf[64];
    // With a null default a missing key returns 0, which leads to sDefault. A stored empty string
    // returns 1 and goes on to the parsing.
    if (PrfQueryProfileString(hini, pszApp, pszKey, nullptr, buf, sizeof buf) == 0)
        return sDefault;
    char* end = nullptr;
    errno = 0;
    long long v = strtoll(buf, &end, 10);
    // A value that exists but does not start with a number counts as 0, not as sDefault. Text
    // after the digits is ignored, so "12pt" gives 12.
    if (end == buf)
        return 0;
    // Values out of range are clamped instead of wrapping: "3000000000" gives 2147483647. strtoll
    // itself stops at the limits of long long, so longer numbers end here too.
    if (v > INT32_MAX)
        v = INT32_MAX;
    if (v < INT32_MIN)
        v = INT32_MIN;
    return static_cast<LONG>(v);
}

extern "C" BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cchDataLen)
{
    // Null data deletes the key, while a non-null pointer with length 0 stores an empty value.
    return write(hini, pszApp, pszKey, pData, pData ? cchDataLen : 0, pData == nullptr);
}

extern "C" BOOL APIENTRY PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszData)
{
    // The NUL is stored with the text, so an empty string takes one byte and stays distinct from a
    // deleted key.
    return write(hini, pszApp, pszKey, pszData, pszData ? strlen(pszData) + 1 : 0, pszData == nullptr);
}

extern "C" BOOL APIENTRY PrfQueryProfile(HAB hab, PPRFPROFILE pPrfProfile)
{
    if (!pPrfProfile)
        return fail(PRFERR_INVALID_PARAMETER);
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    // Needs the paths only, so neither profile is opened by this query.
    std::string user = reportedName(userProfile(p).path());
    std::string system = reportedName(systemProfile(p).path());
    bool fits = fitsName(pPrfProfile->pszUserName, pPrfProfile->cchUserName, user) &&
                fitsName(pPrfProfile->pszSysName, pPrfProfile->cchSysName, system);
    if (!fits) {
        // The two length fields are capacities on entry and required sizes, NUL included, on
        // return. If either name does not fit, both sizes are reported and neither buffer is
        // written, so the caller can allocate and call again.
        pPrfProfile->cchUserName = static_cast<ULONG>(user.size() + 1);
        pPrfProfile->cchSysName = static_cast<ULONG>(system.size() + 1);
        return fail(PRFERR_BUFFER_TOO_SMALL);
    }
    memcpy(pPrfProfile->pszUserName, user.c_str(), user.size() + 1);
    memcpy(pPrfProfile->pszSysName, system.c_str(), system.size() + 1);
    pPrfProfile->cchUserName = static_cast<ULONG>(user.size() + 1);
    pPrfProfile->cchSysName = static_cast<ULONG>(system.size() + 1);
    return succeed();
}

extern "C" BOOL APIENTRY PrfReset(HAB hab, PPRFPROFILE pPrfProfile)
{
    if (!pPrfProfile || !pPrfProfile->pszUserName || !pPrfProfile->pszSysName || !*pPrfProfile->pszUserName ||
        !*pPrfProfile->pszSysName)
        return fail(PRFERR_INVALID_PARAMETER);
    std::string userPath = hostPathOf(pPrfProfile->pszUserName);
    std::string systemPath = hostPathOf(pPrfProfile->pszSysName);
    if (userPath.empty() || systemPath.empty() || userPath == systemPath)
        return fail(PRFERR_INVALID_PARAMETER);
    // Both must open before either replaces the current one.
    auto user = std::make_unique<ProfileFile>(userPath);
    auto system = std::make_unique<ProfileFile>(systemPath);
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!user->db() || !system->db())
        return fail(PRFERR_CANNOT_OPEN);
    // The assignment destroys the former ProfileFile and closes its connection, which the lock
    // makes possible while other threads are running. Handles from PrfOpenProfile keep their own
    // files.
    p.user = std::move(user);
    p.system = std::move(system);
    return succeed();
}
