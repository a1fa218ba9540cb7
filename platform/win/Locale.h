#pragma once
// The system's locale identifier, taken from the process's locale settings (LC_ALL, LC_MESSAGES,
// LANG: "de_DE.UTF-8" is German (Germany), 1031). A locale this table does not know falls back on
// its language's default, then on English (United States), 1033.
#include "platform/win/WinTypes.h"

#include <string>

using LCID = DWORD;
using LANGID = WORD;

constexpr LCID LOCALE_ENGLISH_US = 0x0409;

LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
// The language of an identifier: its low 16 bits.
constexpr LANGID LANGIDFROMLCID(LCID locale) { return LANGID(locale & 0xFFFF); }
// The primary language: the low 10 bits.
constexpr WORD PRIMARYLANGID(LANGID language) { return WORD(language & 0x3FF); }

namespace velmora::win {
// The identifier of a POSIX locale name ("fr_CA.UTF-8", "de", "C").
LCID LocaleIdFromName(const std::string& name);
// Pins the system's locale (tests); 0 goes back to the environment.
void SetSystemLocaleOverride(LCID locale);
}  // namespace velmora::win
