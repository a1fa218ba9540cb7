/*
 * Turns the process's POSIX locale setting into a numeric locale identifier by way of a fixed
 * table. A pinned override wins; without one the environment is read again on each call, so a
 * changed variable takes effect at once. The answer is never 0, which is used inside only for "no
 * override" and "not found".
 */
#include "platform/win/Locale.h"

#include "platform/rtl/SysUtils.h"

#include <cstdlib>

namespace {

struct TLocaleName {
    const char* Name;  // language, or language_TERRITORY
    LCID Locale;
};

// Language entries give the language's default territory.
const TLocaleName Locales[] = {
    {"ar", 0x0401},    {"bg", 0x0402},    {"ca", 0x0403},    {"zh_TW", 0x0404}, {"zh_HK", 0x0C04},
    {"zh_CN", 0x0804}, {"zh_SG", 0x1004}, {"zh", 0x0804},    {"cs", 0x0405},    {"da", 0x0406},
    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de_DE", 0x0407}, {"de", 0x0407},    {"el", 0x0408},
    {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_GB", 0x0809}, {"en_IE", 0x1809}, {"en_NZ", 0x1409},
    {"en_US", 0x0409}, {"en_ZA", 0x1C09}, {"en", 0x0409},    {"es_ES", 0x0C0A}, {"es_MX", 0x080A},
    {"es", 0x0C0A},    {"fi", 0x040B},    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_FR", 0x040C}, {"fr", 0x040C},    {"he", 0x040D},    {"hu", 0x040E},    {"it_CH", 0x0810},
    {"it", 0x0410},    {"ja", 0x0411},    {"ko", 0x0412},    {"nl_BE", 0x0813}, {"nl", 0x0413},
    {"nb", 0x0414},    {"no", 0x0414},    {"pl", 0x0415},    {"pt_BR", 0x0416}, {"pt_PT", 0x0816},
    {"pt", 0x0816},    {"ro", 0x0418},    {"ru", 0x0419},    {"hr", 0x041A},    {"sk", 0x041B},
    {"sv", 0x041D},    {"th", 0x041E},    {"tr", 0x041F},    {"uk", 0x0422},    {"sl", 0x0424},
};

LCID Override = 0;

// Compares whole names without regard to case. 0 means no match, so no table entry may carry 0.
LCID Find(const std::string& name) {
    for (const auto& entry : Locales)
        if (SameText(name, entry.Name)) return entry.Locale;
    return 0;
}

// The first locale variable that is set, as POSIX orders them for messages.
std::string EnvironmentLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset: an empty LC_ALL with LANG=fr_FR gives
        // fr_FR.
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return {};
}

}  // namespace

namespace velmora::win {

LCID LocaleIdFromName(const std::string& name) {
    // "de_DE.UTF-8@euro": the codeset and modifier say nothing of the language.
    const std::string base = name.substr(0, name.find_first_of(".@"));
    if (LCID locale = Find(base)) return locale;
    // "de_LU" has no entry of its own, so "de" is tried and gives 0x0407. "C" fails both times and
    // ends as English.
    if (LCID locale = Find(base.substr(0, base.find('_')))) return locale;
    return LOCALE_ENGLISH_US;
}

void SetSystemLocaleOverride(LCID locale) { Override = locale; }

}  // namespace velmora::win

LCID GetSystemDefaultLCID() {
    if (Override) return Override;
    return velmora::win::LocaleIdFromName(EnvironmentLocale());
}

// There is no separate user locale, so an override pins this one too.
LCID GetUserDefaultLCID() { return GetSystemDefaultLCID(); }
