#pragma once
// Where the tests and benches find the source tree (fixtures, scripts) and the build (programs,
// libraries). Only one generated unit holds the two paths, so no other object depends on where the
// clone lies and a second clone's build takes them from the compiler cache.
#include <string>

namespace velmora::test {

const std::string& SourceDir();
const std::string& BinaryDir();
// The fontconfig configuration the test programs draw with (tests/support/TestFonts.cpp).
const std::string& TestFontsConfiguration();

}  // namespace velmora::test
