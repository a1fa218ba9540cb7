/*
 * Scrambles a text by XOR with the byte position and one of three keys, then writes it as Base64;
 * the way back decodes and applies the same XOR. The key table is looked up on each call, from the
 * environment setting or else the built-in bytes. The two text functions check the key number and
 * turn a platform exception into an empty or false result. Nothing marks a text with its key, so a
 * wrong key gives other bytes, not an error.
 */
#include "rtl/RT_Scrambler.h"

#include "platform/com/Guid.h"
#include "platform/rtl/Exceptions.h"
#include "rtl/RT_StringUtils.h"

#include <cstdlib>

namespace velmora {
namespace {

// Chosen once for all clients; changing a byte makes every stored credential unreadable.
constexpr TScrambleKeyTable BuiltInKeys = {
    0x21, 0x26, 0x49, 0x9F, 0xA2, 0xAB, 0x2F, 0xB3, 0x2F, 0xF9, 0xF5, 0x64, 0x31, 0x83,
    0x7B, 0x6D, 0xE9, 0xD4, 0x8A, 0x25, 0x10, 0x07, 0x51, 0xF1, 0xF2, 0xBC, 0xAC, 0x94,
    0x2A, 0xDC, 0xE5, 0x39, 0x0D, 0x92, 0x89, 0x2B, 0x6F, 0x20, 0x1B, 0xFE, 0x48, 0x14,
    0x7D, 0xF4, 0x03, 0xF8, 0xE0, 0x4C, 0x0A, 0x7F, 0xE3, 0x57, 0x1E, 0x47, 0x72, 0xBF,
    0x97, 0xAC, 0x46, 0x75, 0xAC, 0x8C, 0xD4, 0xF7, 0x78, 0xB4, 0x7F, 0xDC, 0x46, 0x09,
    0x07, 0x8D, 0x54, 0xA9, 0x41, 0x59, 0x64, 0xEF, 0xD3, 0xE6, 0x82, 0x46, 0xE1, 0x99,
};

constexpr int8_t NotBase64 = -1;

constexpr std::array<int8_t, 256> MakeDecodingTable() {
    std::array<int8_t, 256> table{};
    // Filled first, so that characters outside the alphabet stay apart from "A", whose value is 0.
    for (auto& v : table) v = NotBase64;
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[uint8_t(alphabet[i])] = int8_t(i);
    return table;
}
constexpr std::array<int8_t, 256> DecodingTable = MakeDecodingTable();

bool ValidKeyNumber(int keyNumber) { return keyNumber >= 0 && keyNumber < ScrambleKeyCount; }

}  // namespace

const TScrambleKeyTable& DefaultScrambleKeys() { return BuiltInKeys; }

bool TryParseScrambleKeys(std::string_view Text, TScrambleKeyTable& Keys) {
    if (Text.size() != Keys.size() * 2) return false;
    // Parsed into a local table so that a bad digit halfway leaves Keys untouched.
    TScrambleKeyTable parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        const int high = com::HexDigit(Text[2 * i]), low = com::HexDigit(Text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // "1A" gives 1 * 16 + 10 = 26.
        parsed[i] = uint8_t(high * 16 + low);
    }
    Keys = parsed;
    return true;
}

TScrambleKeyTable ScrambleKeysInForce() {
    const char* setting = std::getenv(ScrambleKeysSetting);
    if (!setting) return BuiltInKeys;
    TScrambleKeyTable keys{};
    // A malformed setting raises instead of falling back, which would scramble with a table nobody
    // asked for.
    if (!TryParseScrambleKeys(setting, keys))
        throw EConvertError(std::string("The setting ") + ScrambleKeysSetting + " must hold " +
                            std::to_string(keys.size() * 2) + " hexadecimal digits");
    return keys;
}

std::string ScrambleBytes(std::string_view Bytes, const TScrambleKeyTable& Keys, int KeyNumber) {
    // KeyNumber must already be 0 to 2; key 2 starts at byte 56.
    const uint8_t* key = Keys.data() + size_t(KeyNumber) * ScrambleKeyLength;
    std::string out(Bytes);
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t position = i + 1;
        // Byte 29 (i = 28) uses position 29 and key byte 0 again.
        out[i] = char(uint8_t(out[i]) ^ uint8_t(position & 0xFF) ^ key[i % ScrambleKeyLength]);
    }
    return out;
}

std::string ScrambleText(std::string_view Text, int KeyNumber) {
    if (!ValidKeyNumber(KeyNumber)) return {};
    try {
        return Base64EncodeString(ScrambleBytes(Text, ScrambleKeysInForce(), KeyNumber));
    } catch (const Exception&) {
        return {};
    }
}

bool UnscrambleText(std::string_view Scrambled, int KeyNumber, std::string& Text) {
    // Scrambled must not point into Text, which is emptied before it is read.
    Text.clear();
    if (!ValidKeyNumber(KeyNumber)) return false;
    try {
        Text = ScrambleBytes(Base64DecodeString(Scrambled), ScrambleKeysInForce(), KeyNumber);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

std::string Base64DecodeString(std::string_view Text) {
    std::string out;
    out.reserve((Text.size() + 3) / 4 * 3);
    uint32_t bits = 0;
    int gathered = 0;
    for (char ch : Text) {
        const int8_t value = DecodingTable[uint8_t(ch)];
        if (value == NotBase64) continue;
        // Each character adds 6 bits; four make the 24 bits of three bytes.
        bits = (bits << 6) | uint32_t(value);
        if (++gathered == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            gathered = 0;
        }
    }
    // Three characters hold 18 bits, of which the lowest 2 are dropped: "TWE" gives "Ma". Two hold
    // 12, and the lowest 4 are dropped.
    if (gathered == 3) {
        out += char(bits >> 10);
        out += char(bits >> 2);
    } else if (gathered == 2) {
        out += char(bits >> 4);
    }
    return out;
}

}  // namespace velmora
