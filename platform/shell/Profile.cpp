// The profile store: each profile is a SQLite file with one table of
// (application, key, value). SQLite gives us atomic writes and several
// processes writing one profile at once; names only ever reach it as
// bound parameters.
#include "prf.h"

#include "dos/DosProcInternal.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// How long SQLite keeps retrying a lock held by another connection before it reports SQLITE_BUSY.
// The wait is spent with Profiles::lock held.
constexpr int kBusyTimeoutMs = 30000;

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

// One profile file, opened lazily, and again in a forked child: a SQLite
// connection must not be used across fork.
bool isDamage(int rc)
{
    // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_INDEX is 779,
    // and 779 & 0xFF is 11, SQLITE_CORRUPT.
    int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Ties a path to a connection and to the process that opened it. The constructor touches no disk;
// db() opens on demand. The connection is usable only while db_ is set and owner_ is the current
// process. There is no lock in here: callers use db() with Profiles::lock held.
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
        // Reached with a non-null db_ only in a forked child, where the inherited pointer is
        // dropped without being closed. A failed open is not remembered, so the next call tries
        // again.
        db_ = nullptr;
        if (!open())
            return nullptr;
        return db_;
    }

private:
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

    // Sets db_ and owner_ only after every step has succeeded; each failure closes its connection.
    // The damaged flag is raised only for SQLITE_NOTADB or SQLITE_CORRUPT, so a locked or
    // unreachable file is not mistaken for one to set aside.
    bool openOnce(bool& damaged, int mode)
    {
        damaged = false;
        sqlite3* db = nullptr;
        bool writable = mode & SQLITE_OPEN_READWRITE;
        std::string name = writable ? path_ : unwritableUri();
        // The URI flag goes with the escaped name only; without it SQLite by default takes "file:"
        // and the query part as a literal file name.
        int rc = sqlite3_open_v2(name.c_str(), &db, mode | SQLITE_OPEN_FULLMUTEX | (writable ? 0 : SQLITE_OPEN_URI),
                                 nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails, and it has to be
            // closed. Closing null does nothing.
            sqlite3_close_v2(db);
            return false;
        }
        // Set before checkShape, so the checks also wait for a lock instead of failing at once.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = checkShape(db);
        // SQLite may fall back to a read-only connection although writing was asked for. Such a
        // file is still accepted here, without the journal change and the schema, which both need
        // to write.
        if (rc == SQLITE_OK && !sqlite3_db_readonly(db, "main")) {
            // WAL lets readers go on while one process writes. With synchronous NORMAL a power
            // failure may lose the latest commits but leaves the database consistent. Neither
            // result is checked; only the schema statement decides whether the open succeeds.
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
        }
        if (rc != SQLITE_OK) {
            int primary = rc & 0xFF;
            damaged = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
            sqlite3_close_v2(db);
            return false;
        }
        db_ = db;
        owner_ = getpid();
        return true;
    }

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
        std::string base = path_ + ".corrupt-" + timeStamp();
        std::string target = base;
        // rename replaces an existing target silently, so a free name is sought first: the base,
        // then the base with "-1", "-2" and so on.
        for (int n = 1; exists(target); ++n)
            target = base + "-" + std::to_string(n);
        if (rename(path_.c_str(), target.c_str()) != 0)
            return false;
        // The side files follow under the new name. The log may hold commits not yet in the main
        // file, and a log left behind would lie beside the fresh profile that takes over the old
        // name.
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            std::string side = path_ + suffix;
            if (exists(side))
                rename(side.c_str(), (target + suffix).c_str());
        }
        return true;
    }

    // Tries to open for writing first. What opens gets the full check and is rebuilt if that finds
    // damage; what proves damaged at opening is set aside for an empty profile; any other failure
    // falls through to reading only.
    bool open()
    {
        bool damaged = false;
        if (openOnce(damaged, kReadWrite)) {
            // The look at opening reads the pages, not whether the index
            // still agrees with the rows; a profile is small enough for
            // the full check once a process.
            if (!damageFound() || replaceDamaged())
                return true;
            // The rebuild failed. If db_ is set, the fresh file did open and is used as it stands;
            // if it is null, the file now at path_ is opened once more.
            return db_ || openOnce(damaged, kReadWrite);
        }
        if (damaged)
            return setAside() && openOnce(damaged, kReadWrite);
        // A profile in a folder we may not write (no room for the WAL's
        // side files) can still be read: its settings are shown, only
        // storing fails.
        return exists(path_) && openOnce(damaged, SQLITE_OPEN_READONLY);
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    // The process that opened db_. A different getpid() means the connection was inherited through
    // fork.
    pid_t owner_ = 0;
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

// One write in its own transaction: SQLITE_OK, or the code that stopped it.
int writeOnce(sqlite3* db, PCSZ app, PCSZ key, const void* data, size_t size, bool remove)
{
    WriteTransaction tx(db);
    // SQLITE_ERROR stands in when the connection holds no error code, so that a failure cannot
    // come back as SQLITE_OK.
    if (!tx.started())
        return sqlite3_errcode(db) ? sqlite3_errcode(db) : SQLITE_ERROR;
    // A null key is tested first, so it deletes the whole application even when data was passed.
    // Deleting something that is not there still ends in SQLITE_DONE and counts as success. The
    // binds below follow the same choice: index 2 only with a key, index 3 only for the insert.
    const char* sql = !key    ? "DELETE FROM profile WHERE app = ?1"
                      : remove ? "DELETE FROM profile WHERE app = ?1 AND key = ?2"
                               // An update keeps the row, and with it the key's place in listings.
                               : "INSERT INTO profile (app, key, value) VALUES (?1, ?2, ?3)"
                                 " ON CONFLICT (app, key) DO UPDATE SET value = excluded.value";
    Statement statement(db, sql);
    if (!statement.ok())
        return sqlite3_errcode(db) ? sqlite3_errcode(db) : SQLITE_ERROR;
    statement.bind(1, app);
    if (key)
        statement.bind(2, key);
    if (key && !remove)
        statement.bindBlob(3, data, size);
    int rc = statement.step();
    if (rc != SQLITE_DONE)
        return rc;
    // The return value is worked out before the destructor of tx rolls back, which would replace
    // the connection's error code.
    if (!tx.commit())
        return sqlite3_errcode(db) ? sqlite3_errcode(db) : SQLITE_ERROR;
    return SQLITE_OK;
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

// The environment variable wins if it is not empty. Otherwise the file goes into an os2 folder
// under XDG_CONFIG_HOME, then under .config in HOME, then under /tmp.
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
    // Creates one level only. The results are ignored because the folder usually exists already; a
    // real failure shows when the profile cannot be opened. Mode 0700 keeps new folders to their
    // owner.
    mkdir(dir.c_str(), 0700);
    dir += "/os2";
    mkdir(dir.c_str(), 0700);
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

// The seen list runs across both files of HINI_PROFILE, so an application present in each is
// listed once, at its place in the user profile.
void appendName(std::string& list, const unsigned char* name, int size, std::vector<std::string>& seen)
{
    std::string s(reinterpret_cast<const char*>(name), static_cast<size_t>(size));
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
    // A file that will not open is passed over, so HINI_PROFILE can still answer from the other
    // one. The lookup fails for this reason only if none opened.
    bool anyOpened = false;
    bool anyFound = false;
    std::vector<std::string> seen;
    for (ProfileFile* file : files) {
        sqlite3* db = file->db();
        if (!db)
            continue;
        anyOpened = true;
        if (app && key) {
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
            // An error ends the search here; going on could return the system value as if the user
            // profile had none.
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
        int rc;
        while ((rc = q.step()) == SQLITE_ROW) {
            anyFound = true;
            appendName(value, sqlite3_column_text(q.get(), 0), sqlite3_column_bytes(q.get(), 0), seen);
        }
        if (rc != SQLITE_DONE)
            return Lookup::Failed;
    }
    if (!anyOpened)
        return Lookup::Failed;
    if (app && key)
        return Lookup::Missing;
    // Each name already ends in a NUL and this one closes the list: "Ab" and "C" give A b NUL C
    // NUL NUL, 6 bytes. An empty list stays at 0 bytes.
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
    // An application name is required, so no call can delete a whole profile at once.
    if (!app || !*app || (key && !*key))
        return fail(PRFERR_INVALID_PARAMETER);
    Profiles& p = profiles();
    std::lock_guard<std::mutex> guard(p.lock);
    ProfileFile* file = fileForWrite(p, hini);
    if (!file)
        return fail(PRFERR_INVALID_HANDLE);
    sqlite3* db = file->db();
    if (!db)
        return fail(PRFERR_CANNOT_OPEN);
    int rc = writeOnce(db, app, key, data, size, remove);
    // Damage found while writing is repaired and the write tried once more. There is no second
    // repair, and db is fetched again because the rebuild closed the old connection.
    if (isDamage(rc) && file->replaceDamaged()) {
        db = file->db();
        rc = db ? writeOnce(db, app, key, data, size, remove) : SQLITE_CANTOPEN;
    }
    if (rc != SQLITE_OK)
        return fail(PRFERR_WRITE_FAILED);
    return succeed();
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
    // Only profiles from PrfOpenProfile are in this map, so the shared user and system profiles
    // cannot be closed here.
    auto it = p.opened.find(hini);
    if (it == p.opened.end())
        return fail(PRFERR_INVALID_HANDLE);
    p.opened.erase(it);
    return succeed();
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
