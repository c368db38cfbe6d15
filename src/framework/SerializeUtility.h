#pragma once
// Loads a JSON record shipped with the game, falling back to a default asset when the
// named one is missing or broken. T provides `bool FromJson(const nlohmann::json&)`.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/assets/Assets.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

namespace vantu {

class SerializeUtility {
public:
    template <class T>
    static std::optional<T> Load(const std::string& name, const std::string& defaultName,
                                 const std::string& pathPrefix) {
        const std::string defaultPath = pathPrefix + defaultName;
        std::string usedPath = pathPrefix + name;
        std::optional<std::string> text = platform::Assets::LoadText(usedPath, true);
        if (!text) {
            usedPath = defaultPath;
            text = platform::Assets::LoadText(usedPath, true);
        }
        if (!text) {
            platform::Log::Error("SerializeUtility.Load() : can't load default.");
            return std::nullopt;
        }
        std::string error;
        if (auto parsed = Parse<T>(*text, error)) return parsed;
        platform::Log::Error("SerializeUtility.Load() : " + usedPath + ": " + error);
        if (usedPath == defaultPath) return std::nullopt;
        text = platform::Assets::LoadText(defaultPath, true);
        if (!text) {
            platform::Log::Error("SerializeUtility.Load() : can't load default.");
            return std::nullopt;
        }
        if (auto parsed = Parse<T>(*text, error)) return parsed;
        platform::Log::Error("SerializeUtility.Load() : " + defaultPath + ": " + error);
        return std::nullopt;
    }

private:
    template <class T>
    static std::optional<T> Parse(const std::string& text, std::string& error) {
        try {
            std::optional<nlohmann::json> j = platform::ParseJson(text, &error);
            if (!j) return std::nullopt;
            T record;
            if (record.FromJson(*j)) return record;
            error = "not a JSON object of the expected shape";
        } catch (const std::exception& e) {
            error = e.what();
        }
        return std::nullopt;
    }
};

}  // namespace vantu
