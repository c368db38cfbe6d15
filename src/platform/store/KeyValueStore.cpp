#include "platform/store/KeyValueStore.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"
#ifdef __EMSCRIPTEN__
#include "platform/store/WebStorage.h"
#endif

namespace platform {

struct KeyValueStore::Db {
    sqlite3* handle = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* del = nullptr;
    bool persistent = false;

    ~Db() { Close(); }
    void Close() {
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

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Full open: the file must be a healthy database that takes our table and WAL mode.
bool OpenInto(KeyValueStore::Db& db, const std::string& name, std::string& error) {
    int rc = sqlite3_open_v2(name.c_str(), &db.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    if (rc != SQLITE_OK) {
        error = LastError(db.handle);
        db.Close();
        return false;
    }
    sqlite3_busy_timeout(db.handle, 2000);
    bool ok =
        Exec(db.handle, "PRAGMA journal_mode=WAL") && Exec(db.handle, "PRAGMA synchronous=NORMAL");
    if (ok) {
        sqlite3_stmt* check = nullptr;
        ok =
            sqlite3_prepare_v2(db.handle, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
        sqlite3_finalize(check);
        if (!ok && sqlite3_errcode(db.handle) == SQLITE_OK) {
            error = "integrity check failed";
            db.Close();
            return false;
        }
    }
    ok = ok &&
         Exec(db.handle, "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value)") &&
         sqlite3_prepare_v2(db.handle, "SELECT value FROM kv WHERE key = ?1", -1, &db.get,
                            nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db.handle,
                            "INSERT INTO kv (key, value) VALUES (?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, &db.set, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db.handle, "DELETE FROM kv WHERE key = ?1", -1, &db.del, nullptr) ==
             SQLITE_OK;
    if (!ok) {
        error = LastError(db.handle);
        db.Close();
    }
    return ok;
}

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

}  // namespace

KeyValueStore::KeyValueStore(const std::filesystem::path& file)
    : _file(file), _db(std::make_unique<Db>()) {
    std::string error;
    if (OpenInto(*_db, file.string(), error)) {
        _db->persistent = true;
        return;
    }
    Log::Warning("KeyValueStore: cannot open " + file.string() + " (" + error +
                 "); starting a new one");
    MoveAside(file);
    if (OpenInto(*_db, file.string(), error)) {
        _db->persistent = true;
        return;
    }
    Log::Error("KeyValueStore: cannot create " + file.string() + " (" + error +
               "); values will not persist");
    if (!OpenInto(*_db, ":memory:", error))
        Log::Error("KeyValueStore: no store available: " + error);
}

KeyValueStore::~KeyValueStore() {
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
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

template <class Bind>
void Store(sqlite3* db, sqlite3_stmt* stmt, const std::string& key, Bind&& bind) {
    if (!stmt) return;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bind(stmt);
    if (sqlite3_step(stmt) != SQLITE_DONE)
        Log::Error("KeyValueStore: write of '" + key + "' failed: " + LastError(db));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
#ifdef __EMSCRIPTEN__
    WebStorage::Sync();
#endif
}

}  // namespace

bool KeyValueStore::HasKey(const std::string& key) {
    bool found = false;
    Lookup(_db->handle, _db->get, key, [&](sqlite3_stmt*) { found = true; });
    return found;
}

void KeyValueStore::DeleteKey(const std::string& key) {
    Store(_db->handle, _db->del, key, [](sqlite3_stmt*) {});
}

void KeyValueStore::DeleteAll() {
    if (_db->handle && !Exec(_db->handle, "DELETE FROM kv"))
        Log::Error("KeyValueStore: DeleteAll failed: " + LastError(_db->handle));
#ifdef __EMSCRIPTEN__
    WebStorage::Sync();
#endif
}

int KeyValueStore::GetInt(const std::string& key, int defaultValue) {
    int v = defaultValue;
    Lookup(_db->handle, _db->get, key, [&](sqlite3_stmt* s) {
        if (sqlite3_column_type(s, 0) == SQLITE_INTEGER) {
            sqlite3_int64 raw = sqlite3_column_int64(s, 0);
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
            v.assign(text, static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        }
    });
    return v;
}

void KeyValueStore::SetInt(const std::string& key, int value) {
    Store(_db->handle, _db->set, key, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, value); });
}

void KeyValueStore::SetFloat(const std::string& key, float value) {
    // SQLite stores NaN as NULL, which would read back as a missing kind.
    if (std::isnan(value)) {
        Log::Error("KeyValueStore: NaN not stored for '" + key + "'");
        return;
    }
    Store(_db->handle, _db->set, key, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 2, value); });
}

void KeyValueStore::SetString(const std::string& key, const std::string& value) {
    Store(_db->handle, _db->set, key, [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    });
}

void KeyValueStore::Flush() {
    if (!_db->handle || !_db->persistent) return;
    int logFrames = 0, done = 0;
    int rc = sqlite3_wal_checkpoint_v2(_db->handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                       &done);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Log::Error("KeyValueStore: flush failed: " + LastError(_db->handle));
}

}  // namespace platform
