/*
 * Turns text into hashed, XOR-scrambled bytes and back, and moves those bytes to and from files. A
 * save goes from object to JSON text to Encrypt to FileIo::WriteAtomic. A load is a size-limited
 * read followed by Decrypt, and typed loads then hand the text to ParseWith. Save, Load and
 * ParseWith return an empty optional for success and a FileError otherwise.
 */
#include "framework/WeakEncrypter.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "framework/FileIo.h"
#include "platform/core/JsonText.h"
#include "platform/core/Log.h"

namespace vantu {
namespace {
bool HasKey(const WeakEncrypter::Key& key) { return key && !key->empty(); }
}  // namespace

WeakEncrypter::Bytes WeakEncrypter::Encrypt(const std::string& text, const Key& key) {
    if (!HasKey(key)) {
        platform::Log::Warning("WeakEncrypter.Encrypt() : no key. return plain text.");
        return Bytes(text.begin(), text.end());
    }
    const std::string& k = *key;
    const size_t n = text.size();
    Bytes out(4 + n);
    uint32_t h = kHashSeed;
    for (size_t i = 0, ki = 0; i < n; ++i) {
        // The key index wraps on its own: with key "ab", text bytes 0, 1 and 2 meet 'a', 'b' and
        // 'a'. The hash takes the scrambled byte, so Decrypt can check the payload before undoing
        // the XOR.
        uint8_t b = static_cast<uint8_t>(text[i]) ^ static_cast<uint8_t>(k[ki]);
        out[4 + i] = b;
        h = UpdateHash(h, b);
        if (++ki == k.size()) ki = 0;
    }
    out[0] = static_cast<uint8_t>(h >> 24);
    out[1] = static_cast<uint8_t>(h >> 16);
    out[2] = static_cast<uint8_t>(h >> 8);
    out[3] = static_cast<uint8_t>(h);
    return out;
}

std::optional<std::string> WeakEncrypter::Decrypt(const Bytes* bytes, const Key& key) {
    try {
        if (!bytes || bytes->size() < 4) return std::nullopt;
        if (!HasKey(key)) return std::string(bytes->begin(), bytes->end());
        const Bytes& b = *bytes;
        uint32_t stored = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) |
                          uint32_t{b[3]};
        uint32_t h = kHashSeed;
        for (size_t i = 4; i < b.size(); ++i) h = UpdateHash(h, b[i]);
        // The key plays no part in the hash, so a match speaks for the payload bytes only; a
        // different key still returns text, but garbled.
        if (h != stored) return std::nullopt;
        const std::string& k = *key;
        std::string text(b.size() - 4, '\0');
        for (size_t i = 4, ki = 0; i < b.size(); ++i) {
            text[i - 4] = static_cast<char>(b[i] ^ static_cast<uint8_t>(k[ki]));
            if (++ki == k.size()) ki = 0;
        }
        return text;
    } catch (const std::exception& e) {
        platform::Log::Exception(e, "WeakEncrypter.Decrypt()");
        return std::nullopt;
    }
}

std::optional<FileError> WeakEncrypter::Save(const std::string& text, const Key& key,
                                             const std::string& path) {
    return FileIo::WriteAtomic(path, Encrypt(text, key));
}

std::optional<FileError> WeakEncrypter::Save(const nlohmann::ordered_json& object, const Key& key,
                                             const std::string& path) {
    // Invalid UTF-8 in a string would make a strict dump throw; here the bad bytes become U+FFFD
    // and the save goes on. The -1 keeps the JSON on one line.
    return Save(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), key, path);
}

std::optional<FileError> WeakEncrypter::Load(const Key& key, const std::string& path,
                                             std::optional<std::string>& text) {
    // Cleared first, so no error return leaves the caller with text from an earlier load.
    text.reset();
    Bytes bytes;
    if (auto error = FileIo::ReadAll(path, bytes, kMaxFileBytes)) return error;
    auto decrypted = Decrypt(&bytes, key);
    // Decrypt also returns null for fewer than 4 bytes, so a truncated file is reported as a hash
    // mismatch too.
    if (!decrypted) return FileError::HashMismatch();
    text = std::move(decrypted);
    return std::nullopt;
}

std::optional<FileError> WeakEncrypter::ParseWith(
    const std::string& text, const std::function<bool(const nlohmann::json&)>& read) {
    try {
        std::string error;
        std::optional<nlohmann::json> j = platform::ParseJson(text, &error);
        if (!j) return FileError::Format("save text is not valid JSON: " + error);
        if (!read(*j)) return FileError::Format("save text is not a JSON object");
        return std::nullopt;
    } catch (const std::exception& e) {
        return FileError::Format(e.what());
    }
}

}  // namespace vantu
