/*
 * Loads a JSON text asset and hands it to a reader callback, with one fallback to a default asset.
 * The default is tried both when the named asset can't be loaded and when its text fails to parse
 * or the reader turns it down. Failures of a file are logged with its path, and the result is true
 * only if the reader accepted one of the two.
 */
#include "framework/SerializeUtility.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

namespace vantu {
namespace {

// Folds three kinds of failure into false plus a message: text that is not JSON, a reader that
// returns false, and an exception from either.
bool Parse(const std::string& text, const std::function<bool(const nlohmann::json&)>& read,
           std::string& error) {
    try {
        std::optional<nlohmann::json> j = platform::ParseJson(text, &error);
        if (!j) return false;
        if (read(*j)) return true;
        error = "not a JSON object of the expected shape";
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

}  // namespace

bool SerializeUtility::LoadWith(const std::string& name, const std::string& defaultName,
                                const std::string& pathPrefix,
                                const std::function<bool(const nlohmann::json&)>& read) {
    const std::string defaultPath = pathPrefix + defaultName;
    // Remembers which file the text came from, for the log and to avoid trying the default twice.
    std::string usedPath = pathPrefix + name;
    std::optional<std::string> text = platform::Assets::LoadText(usedPath, true);
    if (!text) {
        usedPath = defaultPath;
        text = platform::Assets::LoadText(usedPath, true);
    }
    if (!text) {
        platform::Log::Error("SerializeUtility.Load() : can't load default.");
        return false;
    }
    std::string error;
    if (Parse(*text, read, error)) return true;
    platform::Log::Error("SerializeUtility.Load() : " + usedPath + ": " + error);
    // The broken file was already the default, either because the named one could not be loaded or
    // because both names are the same.
    if (usedPath == defaultPath) return false;
    text = platform::Assets::LoadText(defaultPath, true);
    if (!text) {
        platform::Log::Error("SerializeUtility.Load() : can't load default.");
        return false;
    }
    // The reader may have run on the named file before this, so it must discard what that attempt
    // left behind.
    if (Parse(*text, read, error)) return true;
    platform::Log::Error("SerializeUtility.Load() : " + defaultPath + ": " + error);
    return false;
}

}  // namespace vantu
