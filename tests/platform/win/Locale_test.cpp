/*
 * Checks how POSIX-style locale names become Windows locale identifiers, and that an override
 * replaces the system's own locale until it is set to 0.
 */
#include "platform/win/Locale.h"

#include <gtest/gtest.h>

namespace {

TEST(Locale, NamesMapToTheirIdentifiersWithLanguageAndEnglishFallbacks) {
    struct {
        const char* Name;
        LCID Locale;
    } const cases[] = {
        {"en_US.UTF-8", 1033}, {"de_DE.UTF-8", 1031}, {"de_AT", 0x0C07},      {"fr_CA.ISO-8859-1", 0x0C0C},
        {"de_LU.UTF-8", 1031},  // a territory the table lacks: the language's default
        {"pt_BR", 0x0416},      {"ja_JP.eucJP", 0x0411}, {"C", 1033},           {"POSIX", 1033},
        {"", 1033},             {"xx_YY", 1033},       {"de_DE@euro", 1031},
    };
    // Encoding and modifier suffixes do not count, and unknown, empty or "C" names give 1033.
    for (const auto& c : cases) EXPECT_EQ(c.Locale, velmora::win::LocaleIdFromName(c.Name)) << c.Name;
}

TEST(Locale, AnOverridePinsTheSystemLocaleUntilCleared) {
    velmora::win::SetSystemLocaleOverride(0x0411);
    EXPECT_EQ(0x0411u, GetSystemDefaultLCID());
    velmora::win::SetSystemLocaleOverride(0);
    EXPECT_NE(0u, GetSystemDefaultLCID());
    // The primary language is the low 10 bits: 1033 is 0x0409, giving 9, and 0x0C07 gives 7.
    EXPECT_EQ(9, PRIMARYLANGID(LANGIDFROMLCID(1033)));
    EXPECT_EQ(7, PRIMARYLANGID(LANGIDFROMLCID(0x0C07)));
}

}  // namespace
