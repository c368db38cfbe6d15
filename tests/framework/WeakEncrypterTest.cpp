/*
 * Checks the byte layout, the round trip and the error results of a keyed text format, first in
 * memory and then through files. Encrypt XORs the text with a repeating key and puts a 4-byte hash
 * of the XORed bytes in front; Decrypt gives text back only if that hash matches. Save and Load
 * carry the same bytes to and from disk, and return an error object on failure and nothing on
 * success. The file test gets its own folder from TempDataDir.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempDataDir.h"
#include "framework/WeakEncrypter.h"
#include "platform/core/Log.h"

using platform::Log;
using platform::LogType;
using vantu::WeakEncrypter;

namespace {
const std::string kKey = "Ab3dEf6hIj9L";
}

TEST(WeakEncrypterTest, FileLayoutIsBigEndianHashThenXoredText) {
    const std::string text = "{\"level\": 3}";
    WeakEncrypter::Bytes bytes = WeakEncrypter::Encrypt(text, kKey);
    ASSERT_EQ(bytes.size(), text.size() + 4);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < text.size(); ++i) {
        // The key repeats every 12 bytes, its length, so a key of another length needs this number
        // changed too.
        uint8_t expected = static_cast<uint8_t>(text[i]) ^ static_cast<uint8_t>(kKey[i % 12]);
        EXPECT_EQ(bytes[4 + i], expected) << i;
        // The hash runs over the XORed byte, not the plain one, so the header can be checked
        // before the text is restored.
        h = h * 31u + expected;
    }
    EXPECT_EQ(bytes[0], h >> 24);
    EXPECT_EQ(bytes[1], (h >> 16) & 0xFF);
    EXPECT_EQ(bytes[2], (h >> 8) & 0xFF);
    EXPECT_EQ(bytes[3], h & 0xFF);
    // The hash wraps modulo 2^32: 0xFFFFFFFF counts as -1, so -31 + 7 = -24, which is 0xFFFFFFE8.
    EXPECT_EQ(WeakEncrypter::UpdateHash(0xFFFFFFFFu, 7), 0xFFFFFFFFu * 31u + 7u);
    EXPECT_EQ(WeakEncrypter::Decrypt(bytes, kKey), text);
}

TEST(WeakEncrypterTest, DamagedBytesAreRejected) {
    const std::string text = "{\"a\":\"読み\",\"b\":[1,2,3]}";
    const WeakEncrypter::Bytes good = WeakEncrypter::Encrypt(text, kKey);
    struct Case {
        const char* name;
        WeakEncrypter::Bytes bytes;
    };
    // Works on a copy, so each case differs from the good bytes in a single bit.
    auto flip = [&](size_t at) {
        auto b = good;
        b[at] ^= 0x01;
        return b;
    };
    const Case cases[] = {
        {"header byte", flip(0)},
        {"last header byte", flip(3)},
        {"payload byte", flip(10)},
        {"cut short", WeakEncrypter::Bytes(good.begin(), good.end() - 1)},
        {"three bytes", WeakEncrypter::Bytes(good.begin(), good.begin() + 3)},
        {"empty", {}},
    };
    for (const Case& c : cases) EXPECT_FALSE(WeakEncrypter::Decrypt(c.bytes, kKey)) << c.name;
    EXPECT_FALSE(WeakEncrypter::Decrypt(nullptr, kKey));
    // The hash does not depend on the key, so a wrong key is only required not to give the
    // original text; value_or lets a refusal pass as well.
    EXPECT_FALSE(WeakEncrypter::Decrypt(good, std::string("Zb3dEf6hIj9L")).value_or("") == text);
}

TEST(WeakEncrypterTest, NoKeyMeansPlainTextAndAWarning) {
    Log::SetEcho(false);
    Log::ResetCounts();
    for (const WeakEncrypter::Key& key : {WeakEncrypter::Key{}, WeakEncrypter::Key{""}}) {
        auto bytes = WeakEncrypter::Encrypt("{\"x\":1}", key);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "{\"x\":1}");
        EXPECT_EQ(WeakEncrypter::Decrypt(bytes, key), "{\"x\":1}");
        // There is no header without a key, yet two bytes still give no text, while the seven
        // bytes above pass.
        EXPECT_FALSE(WeakEncrypter::Decrypt(WeakEncrypter::Bytes{'{', '}'}, key));
    }
    // Each round makes one Encrypt and two Decrypt calls but adds only one warning on average,
    // hence 2 for the two keys.
    EXPECT_EQ(Log::Count(LogType::Warning), 2);
    Log::SetEcho(true);
}

using WeakEncrypterFileTest = TempDataDir;

TEST_F(WeakEncrypterFileTest, SaveThenLoadAndTheLoadErrors) {
    const std::string path = (dir / "record.bin").string();
    ASSERT_FALSE(WeakEncrypter::Save(std::string("{\"k\":2}"), kKey, path));
    std::optional<std::string> text;
    EXPECT_FALSE(WeakEncrypter::Load(kKey, path, text));
    EXPECT_EQ(text, "{\"k\":2}");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    auto missing = WeakEncrypter::Load(kKey, (dir / "none.bin").string(), text);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->IsNotFound());
    // text still held the value from the first Load, so this shows that a failed Load clears it.
    EXPECT_FALSE(text);

    // Append mode keeps the saved bytes and adds one to the payload, so the stored hash no longer
    // fits. The temporary stream closes at the end of the statement, before Load reads the file.
    std::ofstream(path, std::ios::binary | std::ios::app) << "x";
    auto altered = WeakEncrypter::Load(kKey, path, text);
    ASSERT_TRUE(altered);
    EXPECT_EQ(altered->message, "hash value not match.");
    EXPECT_FALSE(text);
}
