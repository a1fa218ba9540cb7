#pragma once
// The credential scrambler: turns a short secret text into printable text and back, so that
// storage keys do not sit in workspace records as they are typed. It is obfuscation, not
// protection: anyone with the module can reverse it. The key table must be the same on every
// client, since the scrambled texts live in shared workspace records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

inline constexpr int ScrambleKeyCount = 3;
inline constexpr size_t ScrambleKeyLength = 28;
// The key that serves the storage credentials of a workspace.
inline constexpr int WorkspaceCredentialsKey = 2;
// Environment setting that replaces the built-in key table: 168 hexadecimal digits (the three
// keys one after another). It exists so the table is a setting; it must keep the built-in value
// wherever scrambled records are shared.
inline constexpr const char ScrambleKeysSetting[] = "VELMORA_SCRAMBLE_KEYS";

using TScrambleKeyTable = std::array<uint8_t, ScrambleKeyCount * ScrambleKeyLength>;

// The built-in key table, the default of the setting.
const TScrambleKeyTable& DefaultScrambleKeys();
// The table in force: the setting when present, else the built-in one. A setting that is not
// 168 hexadecimal digits raises EConvertError naming the setting (never echoing its value).
TScrambleKeyTable ScrambleKeysInForce();
bool TryParseScrambleKeys(std::string_view Text, TScrambleKeyTable& Keys);

// Byte p (1-based) XOR (p mod 256) XOR byte (p - 1) mod 28 of the key; its own inverse.
std::string ScrambleBytes(std::string_view Bytes, const TScrambleKeyTable& Keys, int KeyNumber);

// The Base64 text of the scrambled bytes; empty for a key number other than 0, 1 or 2, or when
// the key setting is malformed. Never raises.
std::string ScrambleText(std::string_view Text, int KeyNumber);
// False with an empty Text for a key number other than 0, 1 or 2 (or a malformed key setting);
// anything else unscrambles, whatever the scrambled text holds. Never raises.
bool UnscrambleText(std::string_view Scrambled, int KeyNumber, std::string& Text);

// Lenient Base64 decoding: characters outside the alphabet ("=", blanks and line breaks
// included) are skipped; a last group of 3 characters gives 2 bytes, of 2 gives 1, of 1 nothing.
std::string Base64DecodeString(std::string_view Text);

}  // namespace velmora
