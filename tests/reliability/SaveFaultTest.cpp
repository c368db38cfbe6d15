// Saves under a data folder that stops taking writes, and a save file changed behind the
// game's back: progress in memory is never lost and the next good save lands.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "framework/FileWriter.h"
#include "framework/TempDataDir.h"
#include "game/SaveData.h"
#include "platform/core/Log.h"
#include "platform/core/MainThread.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;
using tumblix::SaveData;

namespace {

// Fixture that saves through a threaded writer and reads back through a separate inline one, so a
// check sees what is on disk and not what the running record holds.
class SaveFault : public TempDataDir {
protected:
    fs::path file() const { return dir / SaveData::kFileName; }
    fs::path temp() const { return dir / (std::string(SaveData::kFileName) + ".tmp"); }

    int LevelOnDisk() {
        // The reader must outlive the loaded record, which is given a pointer to it.
        vantu::FileWriter reader(platform::BackgroundWorker::Mode::Inline);
        return SaveData::Load(&reader)->level;
    }
    // What a frame does with a save: queue it, then let the writer's completions run.
    void SaveAndSettle(SaveData& save) {
        save.Save();
        // The write happens on the writer's thread, so Flush has to come before RunPending;
        // otherwise the completion might not be there to run yet.
        writer.Flush();
        platform::MainThread::RunPending();
    }
    // The counts belong to the whole process, not to one test, so a test that expects an exact
    // number resets them first.
    static int Errors() {
        return platform::Log::Count(platform::LogType::Error) +
               platform::Log::Count(platform::LogType::Exception);
    }

    vantu::FileWriter writer{platform::BackgroundWorker::Mode::Thread};
};

constexpr const char* kFailedSave = "SaveDataBase.Save() : the save could not be written";

struct Fault {
    const char* name;
    std::function<void(const fs::path& temp)> apply;
};

}  // namespace

TEST_F(SaveFault, AFolderThatStopsTakingWritesKeepsTheOldSaveAndTheNextSaveLands) {
    // A non-empty folder at the temp path can be neither opened as a file nor removed by a plain
    // delete. The link to /dev/full opens normally but refuses the data, so the two faults fail at
    // different steps of a write.
    const Fault faults[] = {
        // Root ignores permissions, so an unwritable spot is made with what is in the way.
        {"unwritable", [](const fs::path& t) { fs::create_directories(t / "in-the-way"); }},
        {"disk full",
         [](const fs::path& t) {
             std::error_code ec;
             // create_symlink throws when the path is already taken, and the fault is applied
             // again on each frame. remove_all deletes the link itself, not the device it points
             // to.
             fs::remove_all(t, ec);
             fs::create_symlink("/dev/full", t);
         }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // The second fault must not inherit the first one's save, since the level on disk is
        // expected to start from 3 again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto save = SaveData::Load(&writer);
        save->level = 3;
        SaveAndSettle(*save);
        ASSERT_EQ(LevelOnDisk(), 3);
        platform::Log::ResetCounts();

        // Two outages: each is reported once, however many saves fail in it.
        for (int outage = 0; outage < 2; ++outage) {
            testsupport::LogCapture log;
            platform::Log::ResetCounts();
            for (int frame = 0; frame < 30; ++frame) {
                fault.apply(temp());
                // The last frame gives 4 + 29 + 0 = 33 in the first outage and 4 + 29 + 1 = 34 in
                // the second. The file meanwhile keeps 3, then 33 from the recovery save, so
                // memory and disk can be told apart.
                save->level = 4 + frame + outage;
                SaveAndSettle(*save);
            }
            EXPECT_EQ(save->level, 33 + outage) << "the game goes on with its progress";
            EXPECT_EQ(LevelOnDisk(), outage == 0 ? 3 : 33)
                << "a failed save never damages the last good one";
            EXPECT_EQ(Errors(), 1) << "one failure report, not none and not one a save";
            EXPECT_TRUE(log.HasError(kFailedSave));
            EXPECT_FALSE(save->SaveWorking());
            EXPECT_EQ(writer.QueuedCount(), 0u) << "failed writes do not pile up";

            std::error_code ec;
            // Clearing the temp path ends the outage. The save that follows also re-arms the
            // report: the second outage has to log its own error.
            fs::remove_all(temp(), ec);
            save->level = 33;
            SaveAndSettle(*save);
            EXPECT_EQ(LevelOnDisk(), 33) << "the first save after the disk recovers lands";
            EXPECT_TRUE(save->SaveWorking());
            EXPECT_TRUE(log.HasInfo("SaveDataBase.Save() : saving works again"));
            // Still 1: the recovery is logged as info and adds no error.
            EXPECT_EQ(Errors(), 1);
        }
    }
}

// Many saves queued in one frame into a folder that takes no writes fail one after
// another on the writer's thread; their completions still give one report.
TEST_F(SaveFault, ManySavesQueuedIntoAnUnwritableFolderReportOnce) {
    auto save = SaveData::Load(&writer);
    // Puts a good record with level 0 on disk before the folder is blocked; that is the 0 expected
    // after the failed saves.
    SaveAndSettle(*save);
    fs::create_directories(temp() / "in-the-way");
    testsupport::LogCapture log;
    platform::Log::ResetCounts();
    // No completion runs inside this loop, so the failures are not handled until RunPending below.
    for (int i = 0; i < 50; ++i) {
        save->level = i;
        save->Save();
    }
    writer.Flush();
    platform::MainThread::RunPending();
    EXPECT_EQ(Errors(), 1);
    EXPECT_TRUE(log.HasError(kFailedSave));
    EXPECT_EQ(LevelOnDisk(), 0);
    fs::remove_all(temp());
    SaveAndSettle(*save);
    // 49 is the level set by the last pass of the loop, kept in memory through the failures.
    EXPECT_EQ(LevelOnDisk(), 49);
    EXPECT_EQ(Errors(), 1);
}

TEST_F(SaveFault, ASaveFileDeletedOrReplacedWhileRunningIsWrittenAgainFromMemory) {
    auto save = SaveData::Load(&writer);
    save->level = 7;
    save->bestScoreLogN = 5;
    SaveAndSettle(*save);

    // Three ways the file can change without the running record knowing. After each one the next
    // save must write the whole record from memory and not merge with what it finds.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"deleted", [&] { fs::remove(file()); }},
        {"replaced by garbage", [&] { std::ofstream(file(), std::ios::binary) << "not a save"; }},
        {"replaced by another record",
         [&] {
             // A writer of its own lets the stranger reach the same file without passing through
             // the fixture's writer.
             vantu::FileWriter other(platform::BackgroundWorker::Mode::Inline);
             SaveData stranger;
             stranger.fileWriter = &other;
             stranger.level = 99;
             stranger.Save();
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        EXPECT_EQ(save->level, 7) << "the running game keeps what it has";
        // Going from 7 to 8 makes the new save differ from the one before the change, so reading 8
        // back proves that a fresh write landed.
        save->level += 1;
        SaveAndSettle(*save);
        vantu::FileWriter reader(platform::BackgroundWorker::Mode::Inline);
        auto back = SaveData::Load(&reader);
        EXPECT_EQ(back->level, save->level);
        EXPECT_EQ(back->bestScoreLogN, 5);
        // Back to 7, with a good file on disk, so the next change starts from the same state.
        save->level = 7;
        SaveAndSettle(*save);
    }
}

TEST_F(SaveFault, ADamagedSaveStartsFreshAndStaysUntilTheNextSaveReplacesIt) {
    // The length is given explicitly: 4 control bytes plus the 7 letters of "garbage" make the 11
    // bytes checked below.
    std::ofstream(file(), std::ios::binary) << std::string("\x01\x02\x03\x04garbage", 11);
    auto save = SaveData::Load(&writer);
    EXPECT_EQ(save->level, 0);
    EXPECT_GE(Errors(), 1) << "a damaged save is reported";
    EXPECT_EQ(fs::file_size(file()), 11u) << "the damaged file is kept for a look";
    save->level = 2;
    SaveAndSettle(*save);
    EXPECT_EQ(LevelOnDisk(), 2);
}
