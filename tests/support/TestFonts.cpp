// The fonts of the tests: every test program, under CTest or run by hand, and every program it
// starts (they inherit its environment) read the build's fontconfig configuration
// (tests/support/fonts.conf.in), which names only the font files tools/setup.sh installs, and
// match them for one language. The pictures the tests compare then hold the same text on every
// machine, whatever other fonts it has and whatever language the person's environment names; the
// product and `make run` keep the user's fonts and language.
#include "tests/support/BuildPaths.h"

#include <cstdlib>

namespace {

// Before main and before any test: fontconfig reads these variables once, when first used.
__attribute__((constructor)) void UseTheTestsFonts() {
    ::setenv("FONTCONFIG_FILE", velmora::test::TestFontsConfiguration().c_str(), 1);
    // A sysroot is put before every path of the configuration (which then is not found), and a
    // search path would find another configuration's includes.
    ::unsetenv("FONTCONFIG_SYSROOT");
    ::unsetenv("FONTCONFIG_PATH");
    // Fontconfig prefers the fonts of the environment's languages (FC_LANG, else the locale's): under
    // zh_CN or ja a PDF's Helvetica would be drawn with WenQuanYi Micro Hei.
    ::setenv("FC_LANG", "en", 1);
}

}  // namespace
