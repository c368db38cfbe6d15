/*
 * Keeps values in an SQLite table through one Db at a time: the file's own, or an in-memory one
 * that stands in during an outage. Reads go through Lookup and changes through Write, which on a
 * failure has EnterOutage put memory in place of _db and then runs the change again there.
 * TryFileAgain swaps back once the rows are committed to the file; Write, Flush and the destructor
 * call it. Both swaps destroy the old Db, so a handle or statement must be taken from _db afresh
 * for each operation. Nothing here locks _db, so calls on one store must not overlap.
 */
#include "platform/store/KeyValueStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"
#include "platform/store/WebStorage.h"

namespace platform {

// One connection and its prepared statements. Null statements mean there is no usable store, which
// Lookup and Store check for. OpenInto leaves persistent alone; the code that opened the real file
// sets it, so a memory Db stays false.
struct KeyValueStore::Db {
    sqlite3* handle = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    bool persistent = false;

    ~Db() { Close(); }
    void Close() {
        // Statements go before the connection, because sqlite3_close_v2 keeps a connection alive
        // until its last statement is finalized. The pointers are cleared so that the destructor
        // can run Close again after a failed open.
        for (sqlite3_stmt** s : {&get, &set, &del}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (handle) sqlite3_close_v2(handle);
        handle = nullptr;
    }
};

namespace {

std::string LastError(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// Called only after a step has failed, so an OK code becomes SQLITE_ERROR; passed on as it is, it
// would make OpenInto report success.
int Failed(sqlite3* db) {
    int rc = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

// Only these mean the file itself is bad; anything else (a full disk, an I/O error, an
// unusable folder) says nothing about the values in it.
bool IsDamaged(int rc) {
    // Extended codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// The table has to exist before the statements that name it can be prepared. Its value column has
// no declared type, so SQLite converts nothing on the way in and the getters can tell the kinds
// apart. The chain stops at the first failure, which leaves that error on the connection for the
// caller to read.
bool Prepare(KeyValueStore::Db& db) {
    return Exec(db.handle,
                "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value)") ==
               SQLITE_OK &&
           sqlite3_prepare_v2(db.handle, "SELECT value FROM kv WHERE key = ?1", -1, &db.get,
                              nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db.handle,
                              "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                              -1, &db.set, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db.handle, "DELETE FROM kv WHERE key = ?1", -1, &db.del, nullptr) ==
               SQLITE_OK;
}

// Full open: the file must be a healthy database that takes our table and WAL mode.
// Returns SQLite's code for the first failure (SQLITE_CORRUPT for a failed check).
int OpenInto(KeyValueStore::Db& db, const std::string& name, const char* vfs, std::string& error) {
    int rc =
        sqlite3_open_v2(name.c_str(), &db.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    // SQLite usually hands out a handle even when the open fails; it holds the message and still
    // has to be closed.
    if (rc != SQLITE_OK) {
        error = LastError(db.handle);
        db.Close();
        return rc;
    }
    sqlite3_extended_result_codes(db.handle, 1);
    sqlite3_busy_timeout(db.handle, 2000);
    // An in-memory database keeps its own journal mode without an error, so the same steps serve
    // both kinds. With WAL, NORMAL syncs at checkpoints rather than at every commit, so a power
    // cut may lose the latest writes but does not damage the file.
    if (Exec(db.handle, "PRAGMA journal_mode=WAL") != SQLITE_OK ||
        Exec(db.handle, "PRAGMA synchronous=NORMAL") != SQLITE_OK) {
        rc = Failed(db.handle);
        error = LastError(db.handle);
    } else {
        sqlite3_stmt* check = nullptr;
        int step = sqlite3_prepare_v2(db.handle, "PRAGMA quick_check", -1, &check, nullptr);
        if (step == SQLITE_OK) step = sqlite3_step(check);
        bool healthy = false;
        // The check answers with a single row "ok", or with rows describing problems, so the first
        // row decides. A bad verdict is no SQLite error by itself; giving it SQLITE_CORRUPT is
        // what makes IsDamaged recognise it.
        if (step == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(check, 0);
            healthy = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
            rc = healthy ? SQLITE_OK : SQLITE_CORRUPT;
            if (!healthy) error = "integrity check failed";
        } else {
            rc = Failed(db.handle);
            error = LastError(db.handle);
        }
        sqlite3_finalize(check);
        if (healthy && !Prepare(db)) {
            rc = Failed(db.handle);
            error = LastError(db.handle);
        }
    }
    // Callers rely on this: after a failure the handle is null, and the file is closed before
    // MoveAside renames it.
    if (rc != SQLITE_OK) db.Close();
    return rc;
}

// Copies every row of `from` into `to`; false when `from` could not be read to the end.
bool CopyRows(sqlite3* from, sqlite3* to) {
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    bool ok =
        sqlite3_prepare_v2(from, "SELECT key, value FROM kv", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(to, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)", -1, &write,
                           nullptr) == SQLITE_OK;
    int rc = SQLITE_DONE;
    // Ends at the last row, on a read error or on a failed insert, and only the first counts as
    // success. Rows copied before a failure stay in `to`, so a caller that needs all or nothing
    // wraps the call in a transaction or savepoint.
    while (ok && (rc = sqlite3_step(read)) == SQLITE_ROW) {
        // Binding the column's value object carries its kind across, so an integer arrives as an
        // integer and a float as a float.
        sqlite3_bind_value(write, 1, sqlite3_column_value(read, 0));
        sqlite3_bind_value(write, 2, sqlite3_column_value(read, 1));
        ok = sqlite3_step(write) == SQLITE_DONE;
        sqlite3_reset(write);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    return ok && rc == SQLITE_DONE;
}

// Escapes the bytes that have a meaning in a URI or are not printable ASCII: "/a b?" becomes
// "file:/a%20b%3F?immutable=1". The unsigned char matters, as a negative value would index outside
// the hex digits. The immutable flag makes SQLite skip locks and the journal.
std::string FileUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c > 0x7e) {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

// Reads the rows of a database that cannot be opened for writing. A full disk cannot
// even give a reader its shared-memory index, so the last try reads the main file alone
// (what a crash left in the journal is not seen then).
bool ReadRowsInto(const std::filesystem::path& file, const char* vfs, sqlite3* to) {
    const std::string names[] = {file.string(), FileUri(file.string())};
    const int flags[] = {SQLITE_OPEN_READONLY, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI};
    for (int i = 0; i < 2; ++i) {
        sqlite3* from = nullptr;
        bool ok = sqlite3_open_v2(names[i].c_str(), &from, flags[i], vfs) == SQLITE_OK &&
                  Exec(to, "SAVEPOINT copy") == SQLITE_OK;
        if (ok) {
            ok = CopyRows(from, to);
            // The savepoint drops a half-finished first try, so the second starts from the same
            // rows. ROLLBACK TO undoes the changes but leaves the savepoint open, hence the extra
            // RELEASE.
            Exec(to, ok ? "RELEASE copy" : "ROLLBACK TO copy");
            if (!ok) Exec(to, "RELEASE copy");
        }
        sqlite3_close_v2(from);
        if (ok) return true;
    }
    return false;
}

// A steady clock keeps the retry gap right when the system time is changed.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The database must be closed by now. With a stamp of 5000, prefs.sqlite becomes
// prefs.sqlite.damaged-5000. If the rename fails the file is deleted instead, because a new
// database can only start once the name is free.
void MoveAside(const std::filesystem::path& file) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::filesystem::path aside = file;
    aside += ".damaged-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        Log::Error("KeyValueStore: cannot move aside " + file.string() + ": " + ec.message());
        std::filesystem::remove(file, ec);
    } else {
        Log::Warning("KeyValueStore: damaged database moved to " + aside.string());
    }
    // Journal files belong to the old database and would poison the new one.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += suffix;
        std::filesystem::remove(side, ec);
    }
}

// Retries of an unwritable file while values keep coming: at most this often.
constexpr long long kRetryMs = 1000;

}  // namespace

KeyValueStore::KeyValueStore(const std::filesystem::path& file, const char* vfs)
    : _file(file), _vfs(vfs ? vfs : ""), _db(std::make_unique<Db>()) {
    OpenFile();
}

void KeyValueStore::OpenFile() {
    // An empty _vfs means none was named; SQLite takes null as its default layer.
    const char* vfs = _vfs.empty() ? nullptr : _vfs.c_str();
    std::string error;
    int rc = OpenInto(*_db, _file.string(), vfs, error);
    if (rc == SQLITE_OK) {
        _db->persistent = true;
        return;
    }
    if (IsDamaged(rc)) {
        Log::Warning("KeyValueStore: cannot open " + _file.string() + " (" + error +
                     "); starting a new one");
        MoveAside(_file);
        // Tried once more only. If the new file fails as well, its error replaces the first one
        // and the store goes on in memory.
        if (OpenInto(*_db, _file.string(), vfs, error) == SQLITE_OK) {
            _db->persistent = true;
            return;
        }
    }
    EnterOutage(error);
}

// The file is kept as it is; memory takes its values and everything written from now on.
void KeyValueStore::EnterOutage(const std::string& error) {
    auto memory = std::make_unique<Db>();
    std::string memoryError;
    if (OpenInto(*memory, ":memory:", nullptr, memoryError) != SQLITE_OK) {
        Log::Error("KeyValueStore: no store available: " + memoryError);
        memory->Close();
    }
    std::error_code ec;
    // An open handle means a write failed on a running store, so its rows are copied straight
    // over. After a failed open the handle is null and the file has to be read by other means.
    if (_db->handle && memory->handle) {
        _haveFileRows = CopyRows(_db->handle, memory->handle);
    } else if (!std::filesystem::exists(_file, ec)) {
        _haveFileRows = true;  // nothing there to keep
    } else {
        _haveFileRows = memory->handle &&
                        ReadRowsInto(_file, _vfs.empty() ? nullptr : _vfs.c_str(), memory->handle);
    }
    _db = std::move(memory);
    _outage = true;
    // Counts as a try, so the first retry from Write waits the full kRetryMs.
    _lastTryMs = NowMs();
    Log::Error("KeyValueStore: " + _file.string() + " cannot be written (" + error + ")" +
               (_haveFileRows ? "" : ", and its values could not be read") +
               "; values are kept in memory until it takes writes again");
}

// Writes the whole store back into the file; stays in memory when it still fails.
void KeyValueStore::TryFileAgain() {
    _lastTryMs = NowMs();
    const char* vfs = _vfs.empty() ? nullptr : _vfs.c_str();
    auto file = std::make_unique<Db>();
    std::string error;
    int rc = OpenInto(*file, _file.string(), vfs, error);
    if (IsDamaged(rc)) {
        MoveAside(_file);
        _haveFileRows = true;  // memory holds everything that is left
        rc = OpenInto(*file, _file.string(), vfs, error);
    }
    if (rc != SQLITE_OK || !_db->handle) return;
    // Clearing and refilling happen in one transaction, so a failure part way leaves the file with
    // its old rows and memory stays in charge.
    bool ok = Exec(file->handle, "BEGIN IMMEDIATE") == SQLITE_OK;
    // Without the file's rows in memory, only what was written since is laid over them.
    if (ok && _haveFileRows) ok = Exec(file->handle, "DELETE FROM kv") == SQLITE_OK;
    ok = ok && CopyRows(_db->handle, file->handle) && Exec(file->handle, "COMMIT") == SQLITE_OK;
    if (!ok) {
        Exec(file->handle, "ROLLBACK");
        return;
    }
    file->persistent = true;
    // Only after the commit, since this destroys the memory copy.
    _db = std::move(file);
    _outage = false;
    Log::Info("KeyValueStore: " + _file.string() + " takes writes again");
}

KeyValueStore::~KeyValueStore() {
    // Last chance for values held in memory. Flush is skipped if that fails, as it would only try
    // the file again.
    if (_outage) TryFileAgain();
    if (_db->handle && _db->persistent) Flush();
}

namespace {
std::unique_ptr<KeyValueStore>& SharedSlot() {
    static std::unique_ptr<KeyValueStore> store;
    return store;
}
}  // namespace

KeyValueStore& KeyValueStore::Shared() {
    auto& slot = SharedSlot();
    if (!slot) slot = std::make_unique<KeyValueStore>(DataFolder::Ensure() / "prefs.sqlite");
    return *slot;
}

// Ends the life of any reference Shared() gave out earlier.
void KeyValueStore::ResetShared() { SharedSlot().reset(); }

bool KeyValueStore::IsPersistent() const { return _db->persistent; }

namespace {

// Runs `stmt` once with `key` bound and hands the value column to `read` on a row.
template <class Read>
void Lookup(sqlite3* db, sqlite3_stmt* stmt, const std::string& key, Read&& read) {
    if (!stmt) return;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        read(stmt);
    else if (rc != SQLITE_DONE)
        Log::Error("KeyValueStore: read of '" + key + "' failed: " + LastError(db));
    // The reset comes after `read`, because it invalidates the column's text pointer. Leaving it
    // out would keep a read transaction open and hold up the checkpoint in Flush.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

// One write through `stmt` with `key` bound; true when it landed.
template <class Bind>
bool Store(sqlite3* db, sqlite3_stmt* stmt, const std::string& key, std::string& error,
           Bind&& bind) {
    if (!stmt) return true;  // no store at all: already reported
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bind(stmt);
    bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok) error = LastError(db);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    WebStorage::Sync();
    return ok;
}

}  // namespace

// `op` gets the Db as an argument because EnterOutage replaces _db between the two calls; the
// second run must reach the memory store, after the file's rows were copied there.
template <class Op>
void KeyValueStore::Write(const std::string& what, Op&& op) {
    std::string error;
    if (!op(*_db, error)) {
        // A failed write leaves the file as it was; memory takes it over and the write.
        bool inMemory = _outage;
        if (!inMemory) EnterOutage(error);
        if (inMemory || !op(*_db, error))
            Log::Error("KeyValueStore: " + what + " failed in memory: " + error);
    }
    // With the last try at 5000 ms, a write at 5400 stays in memory and one at 6000 tries the
    // file. The new value is already in memory, so the write-back includes it.
    if (_outage && NowMs() - _lastTryMs >= kRetryMs) TryFileAgain();
}

bool KeyValueStore::HasKey(const std::string& key) {
    bool found = false;
    // A row of any kind counts, so a key can exist while GetInt gives the default for it.
    Lookup(_db->handle, _db->get, key, [&](sqlite3_stmt*) { found = true; });
    return found;
}

void KeyValueStore::DeleteKey(const std::string& key) {
    Write("delete of '" + key + "'", [&](Db& db, std::string& error) {
        return Store(db.handle, db.del, key, error, [](sqlite3_stmt*) {});
    });
}

void KeyValueStore::DeleteAll() {
    Write("DeleteAll", [](Db& db, std::string& error) {
        // Without a store this reports success, or Write would log an error for each call.
        if (!db.handle) return true;
        bool ok = Exec(db.handle, "DELETE FROM kv") == SQLITE_OK;
        if (!ok) error = LastError(db.handle);
        WebStorage::Sync();
        return ok;
    });
}

int KeyValueStore::GetInt(const std::string& key, int defaultValue) {
    int v = defaultValue;
    Lookup(_db->handle, _db->get, key, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
            sqlite3_int64 raw = sqlite3_column_int64(s, 0);
            // A stored 3000000000 is above INT32_MAX and gives the default instead of a wrapped
            // number.
            if (raw >= INT32_MIN && raw <= INT32_MAX) v = static_cast<int>(raw);
        }
    });
    return v;
}

float KeyValueStore::GetFloat(const std::string& key, float defaultValue) {
    float v = defaultValue;
    Lookup(_db->handle, _db->get, key, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) == SQLITE_FLOAT)
            v = static_cast<float>(sqlite3_column_double(s, 0));
    });
    return v;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& defaultValue) {
    std::string v = defaultValue;
    Lookup(_db->handle, _db->get, key, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) == SQLITE_TEXT) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            // Uses the byte count, so text with zero bytes inside comes back whole.
            v.assign(text, static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        }
    });
    return v;
}

void KeyValueStore::SetInt(const std::string& key, int value) {
    Write("write of '" + key + "'", [&](Db& db, std::string& error) {
        return Store(db.handle, db.set, key, error,
                     [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, value); });
    });
}

void KeyValueStore::SetFloat(const std::string& key, float value) {
    // SQLite stores NaN as NULL, which would read back as a missing kind.
    if (std::isnan(value)) {
        // The key keeps the value it had before.
        Log::Error("KeyValueStore: NaN not stored for '" + key + "'");
        return;
    }
    Write("write of '" + key + "'", [&](Db& db, std::string& error) {
        return Store(db.handle, db.set, key, error,
                     [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, value); });
    });
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    Write("write of '" + key + "'", [&](Db& db, std::string& error) {
        return Store(db.handle, db.set, key, error, [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        });
    });
}

void KeyValueStore::Flush() {
    if (_outage) TryFileAgain();
    if (!_db->handle || !_db->persistent) return;
    int logFrames = 0, done = 0;
    // TRUNCATE copies the whole journal into the main file and then cuts the journal to zero
    // length.
    int rc = sqlite3_wal_checkpoint_v2(_db->handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                       &done);
    // The journal still holds everything when a checkpoint cannot run: one line per outage.
    bool failed = rc != SQLITE_OK && rc != SQLITE_BUSY;
    // Logs only the change to failing: fail, fail, success, fail gives two lines. A busy database
    // counts as not failing, since a later flush can finish the work.
    if (failed && !_flushFailing)
        Log::Error("KeyValueStore: flush failed: " + LastError(_db->handle));
    _flushFailing = failed;
}

}  // namespace platform
