#pragma once
// Persistent key-value store on SQLite: int, float and text values under text keys.
// Each value keeps its kind; reading it as another kind gives the caller's default.
// Only a database SQLite reports as damaged (or not a database) is moved aside and a new
// one made. A file that cannot be written (full disk, I/O error, unusable folder) is kept:
// its values are read into memory, the store runs on there, and every later write tries
// the file again; the first one that lands writes the whole store back. One error is
// logged per outage.
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class KeyValueStore {
public:
    // `vfs` names the SQLite file layer for the database file (none: the default); tests
    // pass one that fails on demand.
    explicit KeyValueStore(const std::filesystem::path& file, const char* vfs = nullptr);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The game's store, "prefs.sqlite" in the data folder, opened on first use.
    static KeyValueStore& Shared();
    // Closes the shared store; the next Shared() reopens it (tests that switch folders).
    static void ResetShared();

    bool HasKey(const std::string& key);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    int GetInt(const std::string& key, int defaultValue = 0);
    float GetFloat(const std::string& key, float defaultValue = 0.0f);
    std::string GetString(const std::string& key, const std::string& defaultValue = "");
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // Moves everything written so far into the main database file; during an outage it
    // tries the file again first.
    void Flush();

    // False while the values live only in memory (the file cannot be written).
    bool IsPersistent() const;
    const std::filesystem::path& File() const { return _file; }

    struct Db;  // opaque; defined beside the SQLite calls

private:
    void OpenFile();
    void EnterOutage(const std::string& error);
    void TryFileAgain();
    template <class Op>
    void Write(const std::string& what, Op&& op);

    std::filesystem::path _file;
    std::string _vfs;
    std::unique_ptr<Db> _db;
    // Set while the values are held in memory because the file would not take them.
    bool _outage = false;
    // The file's rows were copied into memory, so writing memory back replaces them all.
    bool _haveFileRows = false;
    long long _lastTryMs = 0;
    bool _flushFailing = false;
};

}  // namespace platform
