#pragma once
// Persistent key-value store on SQLite: int, float and text values under text keys.
// Each value keeps its kind; reading it as another kind gives the caller's default.
// A database that cannot be opened or is damaged is moved aside and a new one is made,
// so the game always has a store (in memory only when the folder is unwritable).
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

class KeyValueStore {
public:
    explicit KeyValueStore(const std::filesystem::path& file);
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

    // Moves everything written so far into the main database file.
    void Flush();

    // False when only the in-memory fallback could be opened.
    bool IsPersistent() const;
    const std::filesystem::path& File() const { return _file; }

    struct Db;  // opaque; defined beside the SQLite calls

private:
    std::filesystem::path _file;
    std::unique_ptr<Db> _db;
};

}  // namespace platform
