#pragma once
// The framework part of every game's save record: A/B test groups copied at the first
// assignment, consent flags, play time and the vibration choice. Saved as indented
// JSON, scrambled, into "savedata.bin" in the data folder through a FileWriter.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileError.h"
#include "framework/RecordFields.h"

namespace vantu {

class FileWriter;

class SaveDataBase {
public:
    static constexpr const char* kFileName = "savedata.bin";
    // Loaded values are held to what play can reach, so counters never overflow: a century
    // of play time, and for counts a hundred million (a level every thirty seconds for
    // ninety years), far below where adding to them could wrap.
    static constexpr double kMaxPlayTime = 100.0 * 365.25 * 24 * 3600;
    static constexpr int32_t kMaxCount = 100'000'000;

    virtual ~SaveDataBase() = default;

    virtual vantu::FileWriter* FileWriter() const = 0;
    virtual std::optional<std::string> EncryptionKey() const = 0;

    int TestGroupCount() const;
    bool TestGroupAssigned() const;
    bool VibrationEnabled() const { return vibrationEnabled; }
    double PlayTime() const { return playTime; }

    void SetVibration(bool enabled) { vibrationEnabled = enabled; }
    // Adds this frame's scaled time step.
    void UpdatePlayTime();
    std::optional<std::string> GetTestGroup(int index) const;
    void SetTestGroupCount(int count);
    void SetTestGroup(int index, const std::optional<std::string>& value);

    // Serialises, scrambles and queues the whole record; returns at once. A failed write
    // is logged as an error once, when saving stops working; later failures stay quiet
    // until a write lands again. Every save tries again.
    void Save();
    // False from a failed write until the next one lands.
    bool SaveWorking() const { return !_saveStatus->failing; }
    static void Delete();

    // The saved fields, each once with its name and range, in file order.
    using Fields = RecordFields;
    // The base fields; a game's record lists these first, then its own.
    virtual void Reflect(Fields& v);

    // Members in file order.
    nlohmann::ordered_json ToJson() const;
    // False when `j` is not an object; members of a wrong type keep their defaults.
    bool FromJson(const nlohmann::json& j);
    std::string ToJsonText() const;

    static std::string FullPath();

    std::optional<std::vector<std::optional<std::string>>> testGroups;
    bool gdprAccepted = false;
    bool canSkipGdprCheck = false;
    double playTime = 0.0;
    bool storeReviewRequested = false;
    bool testGroupNoneAssigned = false;
    bool vibrationEnabled = false;

protected:
    // Shared with the writes in flight, which may finish after the record is gone, and
    // with copies of the record (they save to the same file).
    struct SaveStatus {
        bool failing = false;
    };
    static void ReportWrite(SaveStatus& status, const std::optional<FileError>& error);
    std::shared_ptr<SaveStatus> _saveStatus = std::make_shared<SaveStatus>();

    SaveDataBase() = default;
    SaveDataBase(const SaveDataBase&) = default;
    SaveDataBase& operator=(const SaveDataBase&) = default;
    SaveDataBase(SaveDataBase&&) = default;
    SaveDataBase& operator=(SaveDataBase&&) = default;
};

}  // namespace vantu
