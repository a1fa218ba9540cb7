#pragma once
// How much longer the programs of this build take: the sanitized run (make test-asan) checks every
// access, and at exit checks for leaks (starting the symbolizer when a suppression is met), so a
// host that needs four seconds in the plain build may need a minute there, beside other suites. A
// guard against a hang is only that when it allows for it: the waits of tests/support (WaitUntil,
// WaitForProgram, RunBounded and the real host's) take it themselves, from what the plain build
// needs.

#include "tests/support/UnderAsan.h"

namespace velmora::test {

#if defined(VELMORA_UNDER_ASAN)
inline constexpr int SanitizerSlowdown = 10;
#else
inline constexpr int SanitizerSlowdown = 1;
#endif

// How long a wait that only guards against a hang allows, in this build.
template <typename Duration>
constexpr Duration Patience(Duration usual) {
    return usual * SanitizerSlowdown;
}

}  // namespace velmora::test
