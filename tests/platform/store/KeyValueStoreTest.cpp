/*
 * Exercises KeyValueStore on real SQLite files: values and kinds across a reopen, flushing,
 * damaged files, full disks and folders that cannot be used. Disk-full cases go through FullDisk,
 * an SQLite file layer that forwards to the system's and fails on demand. The tests usually close
 * a store and open a second one, so that what they read must have come from disk. Log counts, the
 * FullDisk switch and the shared store are process-wide, so they are reset around the tests that
 * use them.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/store/DataFolder.h"
#include "platform/store/KeyValueStore.h"

namespace fs = std::filesystem;
using platform::KeyValueStore;
using platform::Log;
using platform::LogType;

namespace {

// A file layer over the system's that, while `full` is set, refuses every write and every
// new page of the shared-memory index as a full disk does. Reads still work.
struct FullDisk {
    // Read on each write and mapping call, so switching it affects stores that are already open.
    static inline bool full = false;
    // Null until Install has run, and so also the mark that the layer is registered.
    static inline sqlite3_vfs* real = nullptr;
    // SQLite keeps the pointer it was registered with, so this object must live as long as the
    // process.
    static inline sqlite3_vfs vfs{};
    // One table serves every file. A zero iVersion means it has not been filled yet, which happens
    // at the first open that yields a method table.
    static inline sqlite3_io_methods methods{};
    // SQLite handles this block as a plain sqlite3_file, so base must stay the first member. The
    // system layer's own file object lies directly behind the struct in the same block.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static const char* Install() {
        if (real) return "fulldisk";
        real = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "fulldisk";
        // SQLite allocates this many bytes for each open file, so it must cover both parts. With
        // 8-byte pointers File takes 16, and a system layer asking for 120 leads to 136.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.pNext = nullptr;
        vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags,
                       int* outFlags) {
            File* shim = reinterpret_cast<File*>(f);
            shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
            // SQLite calls xClose after a failed open only if pMethods is set. It therefore starts
            // null and is set just when the real file has its methods, so that the close is
            // forwarded exactly when the real layer expects one.
            shim->base.pMethods = nullptr;
            // The system layer receives its own vfs object and its own file, never the wrapper's.
            int rc = real->xOpen(real, name, shim->real, flags, outFlags);
            if (shim->real->pMethods) {
                if (!methods.iVersion) Wrap(shim->real->pMethods);
                shim->base.pMethods = &methods;
            }
            return rc;
        };
        // The 0 keeps this from becoming the default layer: only stores that are given its name
        // use it.
        sqlite3_vfs_register(&vfs, 0);
        return "fulldisk";
    }
    static void Wrap(const sqlite3_io_methods* m) {
        methods = *m;
        // Version 2 still includes the shared-memory calls that WAL needs. The page-fetching calls
        // of version 3 have no forwarder here, so the copied pointers would be handed a wrapper in
        // place of the real file.
        methods.iVersion = m->iVersion < 2 ? m->iVersion : 2;  // no memory-mapped reads
        // Each forwarder looks up the methods through its own real file, so files of different
        // kinds can share this table.
        methods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
        methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
            return Real(f)->pMethods->xRead(Real(f), b, n, o);
        };
        methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return full ? SQLITE_FULL : Real(f)->pMethods->xWrite(Real(f), b, n, o);
        };
        // Truncating, syncing and locking go on working while the disk is full, since they need no
        // new space.
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) {
            return Real(f)->pMethods->xTruncate(Real(f), n);
        };
        methods.xSync = [](sqlite3_file* f, int fl) {
            return Real(f)->pMethods->xSync(Real(f), fl);
        };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) {
            return Real(f)->pMethods->xFileSize(Real(f), n);
        };
        methods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
        methods.xUnlock = [](sqlite3_file* f, int l) {
            return Real(f)->pMethods->xUnlock(Real(f), l);
        };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
            return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
        };
        methods.xFileControl = [](sqlite3_file* f, int op, void* a) {
            return Real(f)->pMethods->xFileControl(Real(f), op, a);
        };
        methods.xSectorSize = [](sqlite3_file* f) {
            return Real(f)->pMethods->xSectorSize(Real(f));
        };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) {
            return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
        };
        // While full, each mapping request fails, whatever extend says. This makes a store opened
        // during an outage fail even before it writes anything.
        methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
            return full ? SQLITE_IOERR_SHMSIZE
                        : Real(f)->pMethods->xShmMap(Real(f), page, size, extend, p);
        };
        methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) {
            return Real(f)->pMethods->xShmLock(Real(f), o, n, fl);
        };
        methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
        methods.xShmUnmap = [](sqlite3_file* f, int del) {
            return Real(f)->pMethods->xShmUnmap(Real(f), del);
        };
    }
};

int ErrorsLogged() { return Log::Count(LogType::Error); }

int FilesMovedAside(const fs::path& dir) {
    int aside = 0;
    for (auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) ++aside;
    return aside;
}

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart, and remove_all clears what an
        // aborted run with the same id left behind.
        _dir = fs::temp_directory_path() /
               ("kvstore-" + std::to_string(::getpid()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        Log::SetEcho(false);
        // The counts are global, so the exact numbers expected below hold only from a fresh start.
        Log::ResetCounts();
    }
    void TearDown() override {
        // Cleared even if a test stopped early, or the next one using this layer would begin with
        // a full disk.
        FullDisk::full = false;
        Log::SetEcho(true);
        fs::remove_all(_dir);
    }
    fs::path File() const { return _dir / "prefs.sqlite"; }
    fs::path _dir;
};

TEST_F(KeyValueStoreTest, ValuesSurviveReopenWithTheirKinds) {
    {
        KeyValueStore store(File());
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("powerGaugeLevel", 7);
        store.SetFloat("volume", 0.25f);
        store.SetString("record", "{\"a\":1}");
        store.SetString("unicode", "読取 ok");
        store.SetInt("gone", 1);
        store.DeleteKey("gone");
        store.SetInt("powerGaugeLevel", 8);  // overwrite keeps one row
    }
    KeyValueStore store(File());
    EXPECT_EQ(store.GetInt("powerGaugeLevel"), 8);
    EXPECT_FLOAT_EQ(store.GetFloat("volume"), 0.25f);
    EXPECT_EQ(store.GetString("record"), "{\"a\":1}");
    EXPECT_EQ(store.GetString("unicode"), "読取 ok");
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_TRUE(store.HasKey("volume"));
    // A value read as another kind, or a missing key, gives the caller's default.
    EXPECT_EQ(store.GetInt("volume", -1), -1);
    EXPECT_EQ(store.GetString("powerGaugeLevel", "d"), "d");
    EXPECT_FLOAT_EQ(store.GetFloat("missing", 3.5f), 3.5f);

    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("record"));
    EXPECT_EQ(Log::Count(LogType::Error), 0);
}

TEST_F(KeyValueStoreTest, KeysAreDataNotSql) {
    KeyValueStore store(File());
    // Pasted into a statement, this key would close the text and drop the table. Reading both keys
    // back shows that it was bound as a value and the table is still there.
    const std::string key = "x'); DROP TABLE kv; --";
    store.SetString(key, "v");
    store.SetInt("other", 2);
    EXPECT_EQ(store.GetString(key), "v");
    EXPECT_EQ(store.GetInt("other"), 2);
}

TEST_F(KeyValueStoreTest, FlushLeavesNoPendingJournal) {
    KeyValueStore store(File());
    store.SetString("k", std::string(10000, 'x'));
    store.Flush();
    // The journal's name is the whole file name plus a suffix, so += is used: /= would add a path
    // component.
    fs::path wal = File();
    wal += "-wal";
    EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0);
    // The main file alone now holds the value.
    fs::copy_file(File(), _dir / "copy.sqlite");
    // The copy has no -wal file beside it, so a value still waiting in the journal would be
    // missing here.
    KeyValueStore copy(_dir / "copy.sqlite");
    EXPECT_EQ(copy.GetString("k").size(), 10000u);
}

TEST_F(KeyValueStoreTest, DamagedFileIsMovedAsideAndReplaced) {
    {
        std::ofstream out(File(), std::ios::binary);
        out << "this is not a database, just some text that fills a page or so.";
    }
    {
        KeyValueStore store(File());
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_EQ(Log::Count(LogType::Warning), 2);  // cannot open + moved aside
        EXPECT_FALSE(store.HasKey("anything"));
        // Written to the replacement file, and found again by the reopen at the end, so the new
        // file is a working database and not a memory fallback.
        store.SetInt("fresh", 5);
    }
    int aside = 0;
    for (auto& entry : fs::directory_iterator(_dir))
        if (entry.path().filename().string().find("prefs.sqlite.damaged-") == 0) ++aside;
    EXPECT_EQ(aside, 1);
    KeyValueStore reopened(File());
    EXPECT_EQ(reopened.GetInt("fresh"), 5);
}

// A full disk at start-up must not cost the player the values already in the file.
TEST_F(KeyValueStoreTest, AFullDiskAtStartKeepsTheFileAndItsValuesAndWritesThemBackLater) {
    const char* vfs = FullDisk::Install();
    {
        KeyValueStore store(File(), vfs);
        store.SetInt("powerGaugeLevel", 6);
        store.SetString("record", "{\"totalPlayTime\":812.5}");
        store.SetInt("gone", 1);
    }
    // Taken after the store has closed, as the size the file must keep throughout the outage.
    const auto before = fs::file_size(File());
    FullDisk::full = true;
    {
        KeyValueStore store(File(), vfs);
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_EQ(ErrorsLogged(), 1);
        // The store is not persistent, yet it still reads what the file already held.
        EXPECT_EQ(store.GetInt("powerGaugeLevel"), 6);
        EXPECT_EQ(store.GetString("record"), "{\"totalPlayTime\":812.5}");
        // The last pass writes 7 + 19 = 26, the value expected both during the outage and after
        // the reopen.
        for (int i = 0; i < 20; ++i) store.SetInt("powerGaugeLevel", 7 + i);
        // A deletion must be remembered too: if only new values were written back, this key would
        // return from the file.
        store.DeleteKey("gone");
        store.Flush();
        EXPECT_EQ(store.GetInt("powerGaugeLevel"), 26);
        EXPECT_EQ(ErrorsLogged(), 1) << "one error per outage";
        EXPECT_EQ(FilesMovedAside(_dir), 0);
        EXPECT_EQ(fs::file_size(File()), before);

        FullDisk::full = false;
        // Flush is what retries the disk. It writes back the pending changes, and later writes go
        // to the file again.
        store.Flush();
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("after", 1);
    }
    // Opened through the system's layer, so the values are read without any help from the first
    // store's memory.
    KeyValueStore reopened(File());
    EXPECT_EQ(reopened.GetInt("powerGaugeLevel"), 26);
    EXPECT_EQ(reopened.GetString("record"), "{\"totalPlayTime\":812.5}");
    EXPECT_FALSE(reopened.HasKey("gone"));
    EXPECT_EQ(reopened.GetInt("after"), 1);
    EXPECT_EQ(ErrorsLogged(), 1);
}

TEST_F(KeyValueStoreTest, AStoreThatFillsUpWhileRunningLogsOncePerOutageAndLosesNothing) {
    const char* vfs = FullDisk::Install();
    KeyValueStore store(File(), vfs);
    store.SetInt("a", 1);
    // The first outage ends on 109 and the second on 209. The error count rises by one in each, so
    // recovery also re-arms the logging.
    for (int outage = 1; outage <= 2; ++outage) {
        FullDisk::full = true;
        for (int i = 0; i < 10; ++i) store.SetInt("powerGaugeLevel", outage * 100 + i);
        store.SetString("record", "outage " + std::to_string(outage));
        EXPECT_FALSE(store.IsPersistent());
        EXPECT_EQ(ErrorsLogged(), outage);
        EXPECT_EQ(store.GetInt("powerGaugeLevel"), outage * 100 + 9);
        EXPECT_EQ(store.GetInt("a"), 1) << "values from before the outage are still read";

        FullDisk::full = false;
        store.Flush();
        EXPECT_TRUE(store.IsPersistent());
        // A second connection while the first is still open sees only what has reached the files,
        // not the first store's memory.
        KeyValueStore copy(File());
        EXPECT_EQ(copy.GetInt("powerGaugeLevel"), outage * 100 + 9);
        EXPECT_EQ(copy.GetString("record"), "outage " + std::to_string(outage));
    }
    EXPECT_EQ(ErrorsLogged(), 2);
}

TEST_F(KeyValueStoreTest, OnlyADamagedFileIsMovedAside) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A real database with its table pages overwritten: SQLite reports it as corrupt.
    std::string damaged;
    {
        KeyValueStore store(_dir / "source.sqlite");
        // 200 rows of 100 characters are over 20000 bytes, enough to leave table pages beyond the
        // first 4096 bytes.
        for (int i = 0; i < 200; ++i)
            store.SetString("k" + std::to_string(i), std::string(100, 'v'));
    }
    {
        std::ifstream in(_dir / "source.sqlite", std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), {});
        // The first 4096 bytes stay intact, so the file still carries its database header and the
        // damage shows only when the later pages are read.
        for (size_t i = 4096; i + 1 < damaged.size(); i += 7) damaged[i] = '\xff';
    }
    const Case cases[] = {{"not a database", std::string(4096, 'x')}, {"corrupt pages", damaged}};
    for (const Case& c : cases) {
        // An emptied folder for each case makes the count of 1 belong to that case alone. The
        // damaged bytes are already in memory by now.
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        std::ofstream(File(), std::ios::binary) << c.bytes;
        KeyValueStore store(File());
        EXPECT_TRUE(store.IsPersistent()) << c.what;
        EXPECT_EQ(FilesMovedAside(_dir), 1) << c.what;
    }
}

TEST_F(KeyValueStoreTest, UnwritableFolderFallsBackToMemory) {
    // A plain file in the folder's place blocks creation even for a superuser, whom permission
    // bits would not stop.
    std::ofstream(_dir / "blocker") << "a file where a folder should be";
    KeyValueStore store(_dir / "blocker" / "prefs.sqlite");
    EXPECT_FALSE(store.IsPersistent());
    store.SetInt("k", 3);
    EXPECT_EQ(store.GetInt("k"), 3);
    EXPECT_GE(Log::Count(LogType::Error), 1);
}

TEST(DataFolderTest, EnvironmentPrecedence) {
    struct Case {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The override is used as it stands, with no tumblix folder added. An empty override counts as
    // unset, and a relative XDG path is ignored in favour of the home folder.
    const Case cases[] = {
        {"/tmp/override", "/xdg", "/home/p", "/tmp/override"},
        {"", "/xdg", "/home/p", "/xdg/tumblix"},
        {nullptr, "relative/xdg", "/home/p", "/home/p/.local/share/tumblix"},
        {nullptr, nullptr, "/home/p", "/home/p/.local/share/tumblix"},
    };
    // Returns a copy, since later setenv calls may invalidate the pointer, and keeps an unset
    // variable distinct from an empty one.
    auto save = [](const char* n) {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto put = [](const char* n, const char* v) {
        if (v)
            setenv(n, v, 1);
        else
            unsetenv(n);
    };
    auto oldData = save("TUMBLIX_DATA_DIR"), oldXdg = save("XDG_DATA_HOME"), oldHome = save("HOME");
    for (const Case& c : cases) {
        put("TUMBLIX_DATA_DIR", c.dataDir);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(platform::DataFolder::Path(), fs::path(c.expected)) << c.expected;
    }
    put("TUMBLIX_DATA_DIR", oldData ? oldData->c_str() : nullptr);
    put("XDG_DATA_HOME", oldXdg ? oldXdg->c_str() : nullptr);
    put("HOME", oldHome ? oldHome->c_str() : nullptr);
}

TEST(SharedStoreTest, LivesInTheDataFolderAndReopens) {
    fs::path dir = fs::temp_directory_path() / ("kvstore-shared-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    setenv("TUMBLIX_DATA_DIR", dir.c_str(), 1);
    // Drops any store opened earlier in this process, so that the next Shared() picks up the
    // folder just set.
    KeyValueStore::ResetShared();
    KeyValueStore::Shared().SetString("Vantu.HyperCasual.SystemService.SaveData", "{}");
    EXPECT_EQ(KeyValueStore::Shared().File(), dir / "prefs.sqlite");
    // Without this reset the next read could be answered by the same open store and would prove
    // nothing about the file.
    KeyValueStore::ResetShared();
    EXPECT_EQ(KeyValueStore::Shared().GetString("Vantu.HyperCasual.SystemService.SaveData"), "{}");
    // Closes the store before its folder is deleted and the variable is cleared.
    KeyValueStore::ResetShared();
    unsetenv("TUMBLIX_DATA_DIR");
    fs::remove_all(dir);
}

}  // namespace
