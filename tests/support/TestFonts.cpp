// The fonts of the tests: every test program, under CTest or run by hand, and every program it
// starts (they inherit its environment) read the build's fontconfig configuration
// (tests/support/fonts.conf.in), which names only the fonts tools/setup.sh installs. The pictures
// the tests compare then hold the same text on every machine, whatever other fonts it has; the
// product and `make run` keep the user's fonts.
#include "tests/support/BuildPaths.h"

#include <cstdlib>

namespace {

// Before main and before any test: fontconfig reads the variable once, when first used.
__attribute__((constructor)) void UseTheTestsFonts() {
    ::setenv("FONTCONFIG_FILE", velmora::test::TestFontsConfiguration().c_str(), 1);
}

}  // namespace
