#pragma once
// The framework part of every game's save record: A/B test groups copied at the first
// assignment, consent flags, play time and the vibration choice. Saved as indented
// JSON, scrambled, into "savedata.bin" in the data folder through a FileWriter.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vantu {

class FileWriter;

class SaveDataBase {
public:
    static constexpr const char* kFileName = "savedata.bin";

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

    // Serialises, scrambles and queues the whole record; returns at once.
    void Save();
    static void Delete();

    // Members in file order: the base fields, then the game's.
    virtual nlohmann::ordered_json ToJson() const;
    // False when `j` is not an object; members of a wrong type keep their defaults.
    virtual bool FromJson(const nlohmann::json& j);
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
    SaveDataBase() = default;
    SaveDataBase(const SaveDataBase&) = default;
    SaveDataBase& operator=(const SaveDataBase&) = default;
    SaveDataBase(SaveDataBase&&) = default;
    SaveDataBase& operator=(SaveDataBase&&) = default;
};

}  // namespace vantu
