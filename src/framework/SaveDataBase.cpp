/*
 * Holds the save record in memory and writes it to disk. Reflect names the fields for both loading
 * and saving; Save turns them into JSON text, encrypts it and gives the bytes to the FileWriter,
 * or writes them itself when there is none. Either way the outcome goes to ReportWrite, which
 * updates the status that SaveWorking reads. Test groups are slots that SetTestGroupCount must
 * create before SetTestGroup can fill them.
 */
#include "framework/SaveDataBase.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "framework/FileIo.h"
#include "framework/FileWriter.h"
#include "framework/SaveDataPathUtil.h"
#include "framework/WeakEncrypter.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace vantu {
namespace {
constexpr const char* kRecord = "SaveData";
}  // namespace

int SaveDataBase::TestGroupCount() const {
    // A list that was never created counts as empty.
    return testGroups ? static_cast<int>(testGroups->size()) : 0;
}

bool SaveDataBase::TestGroupAssigned() const {
    return testGroupNoneAssigned || TestGroupCount() > 0;
}

void SaveDataBase::UpdatePlayTime() { playTime += platform::Time::deltaTime(); }

std::optional<std::string> SaveDataBase::GetTestGroup(int index) const {
    if (!testGroups || index < 0 || index >= TestGroupCount()) return std::nullopt;
    return (*testGroups)[static_cast<size_t>(index)];
}

void SaveDataBase::SetTestGroupCount(int count) {
    // The list only grows: asking for 2 slots when there are 3 keeps all 3 and their contents. New
    // slots start without a value.
    if (count > TestGroupCount()) {
        if (!testGroups) testGroups.emplace();
        testGroups->resize(static_cast<size_t>(count));
    }
    testGroupNoneAssigned = false;
}

void SaveDataBase::SetTestGroup(int index, const std::optional<std::string>& value) {
    // An index outside the list is dropped silently. An absent value is stored as "", so
    // GetTestGroup then returns an empty text rather than none.
    if (!testGroups || index < 0 || index >= TestGroupCount()) return;
    (*testGroups)[static_cast<size_t>(index)] = value.value_or("");
}

std::string SaveDataBase::FullPath() { return SaveDataPathUtil::MakeFullPath(kFileName); }

// These names are the keys in files already saved. Renaming one makes its old value count as
// missing on the next load, and the field keeps its default.
void SaveDataBase::Reflect(Fields& v) {
    v("testGroups", testGroups);
    v("gdprAccepted", gdprAccepted);
    v("canSkipGdprCheck", canSkipGdprCheck);
    v("playTime", playTime, 0.0, kMaxPlayTime);
    v("storeReviewRequested", storeReviewRequested);
    v("testGroupNoneAssigned", testGroupNoneAssigned);
    v("vibrationEnabled", vibrationEnabled);
}

nlohmann::ordered_json SaveDataBase::ToJson() const {
    // The writer only reads the fields; Reflect is one list for both directions.
    return RecordFields::ToJson(
        [this](RecordFields& v) { const_cast<SaveDataBase&>(*this).Reflect(v); });
}

bool SaveDataBase::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return false;
    RecordFields::FromJson(j, kRecord, [this](RecordFields& v) { Reflect(v); });
    return true;
}

std::string SaveDataBase::ToJsonText() const {
    // Bytes that are not valid UTF-8 are written as the replacement character; the library's
    // default handler would throw and the save would not happen.
    return ToJson().dump(4, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SaveDataBase::ReportWrite(SaveStatus& status, const std::optional<FileError>& error) {
    if (!error) {
        // Only the first success after a failure is logged; ordinary saves stay silent.
        if (status.failing) platform::Log::Info("SaveDataBase.Save() : saving works again");
        status.failing = false;
        return;
    }
    // A full disk fails every save; one report per outage, not one per save.
    if (status.failing) return;
    status.failing = true;
    platform::Log::Error("SaveDataBase.Save() : the save could not be written (" +
                         error->ToString() +
                         "); progress stays in memory and the next save tries again");
}

void SaveDataBase::Save() {
    // The record is turned into bytes before anything is queued, so changes made while the write
    // is pending go into the next save, not this one.
    WeakEncrypter::Bytes bytes = WeakEncrypter::Encrypt(ToJsonText(), EncryptionKey());
    if (vantu::FileWriter* writer = FileWriter()) {
        writer->SaveAsync(FullPath(), std::move(bytes),
                          [status = _saveStatus](const std::optional<FileError>& error) {
                              ReportWrite(*status, error);
                          });
        return;
    }
    // Without a writer the save would be lost; write it here instead.
    platform::Log::Error("SaveDataBase.Save() : no FileWriter, writing synchronously");
    // The caller waits for this write, and its result is reported before Save returns.
    ReportWrite(*_saveStatus, FileIo::WriteAtomic(FullPath(), bytes));
}

void SaveDataBase::Delete() {
    const std::string path = FullPath();
    std::error_code ec;
    // The error_code overloads do not throw. A check that itself fails also returns false and ends
    // here as a missing file.
    if (!std::filesystem::exists(path, ec)) {
        platform::Log::Info(std::string("セーブファイルはなかった。message=") +
                            FileError::NotFound(path).message);
        return;
    }
    // A false result without an error code means the file was already gone, which is not worth an
    // error. The record in memory is untouched, so a later Save creates the file again.
    if (!std::filesystem::remove(path, ec) && ec)
        platform::Log::Error(FileError::Io(ec.message()).ToString());
}

}  // namespace vantu
