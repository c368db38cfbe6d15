#pragma once
// The save-file scrambler. File layout: a 4-byte hash (most significant byte first) of
// the scrambled payload, then the payload: the UTF-8 text XORed with the key repeated.
// This hides the save from casual editing and detects damage; it is not encryption.
//
// Hash: h starts at kHashSeed (2166136261, the 32-bit FNV offset basis) and takes each
// payload byte b as h = h * kHashMultiplier + b modulo 2^32, kHashMultiplier being 31.
// Both are fixed for good: every build that reads the same files must use them.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/FileError.h"

namespace vantu {

class WeakEncrypter {
public:
    using Bytes = std::vector<uint8_t>;
    using Key = std::optional<std::string>;

    static constexpr uint32_t kHashSeed = 2166136261u;
    // A save holds about a kilobyte; anything past this is not a save and is not read.
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr uint32_t kHashMultiplier = 31u;

    // An absent or empty key writes the plain text with no hash header (and warns).
    static Bytes Encrypt(const std::string& text, const Key& key);
    static std::optional<std::string> Decrypt(const Bytes* bytes, const Key& key);
    static std::optional<std::string> Decrypt(const Bytes& bytes, const Key& key) {
        return Decrypt(&bytes, key);
    }
    static uint32_t UpdateHash(uint32_t prev, uint8_t newByte) {
        return prev * kHashMultiplier + newByte;
    }

    static std::optional<FileError> Save(const std::string& text, const Key& key,
                                         const std::string& path);
    static std::optional<FileError> Save(const nlohmann::ordered_json& object, const Key& key,
                                         const std::string& path);
    // T provides `ToJson()` returning its members in order.
    template <class T>
    static std::optional<FileError> Save(const T& obj, const Key& key, const std::string& path) {
        return Save(obj.ToJson(), key, path);
    }

    static std::optional<FileError> Load(const Key& key, const std::string& path,
                                         std::optional<std::string>& text);
    // T provides `bool FromJson(const nlohmann::json&)`, false when the text is not a
    // record at all; members of the wrong type keep their defaults.
    template <class T>
    static std::optional<FileError> Load(const Key& key, const std::string& path,
                                         std::optional<T>& obj) {
        obj.reset();
        std::optional<std::string> text;
        if (auto error = Load(key, path, text)) return error;
        auto error = ParseInto(*text, obj);
        if (error) error->message += " (" + path + ")";
        return error;
    }

    template <class T>
    static std::optional<FileError> ParseInto(const std::string& text, std::optional<T>& obj) {
        obj.reset();
        T parsed;
        auto error =
            ParseWith(text, [&parsed](const nlohmann::json& j) { return parsed.FromJson(j); });
        if (!error) obj.emplace(std::move(parsed));
        return error;
    }

private:
    // `read` is false when the parsed text is not a record at all; a throw from it is a
    // format error too.
    static std::optional<FileError> ParseWith(
        const std::string& text, const std::function<bool(const nlohmann::json&)>& read);
};

}  // namespace vantu
