#pragma once
// Whether this build runs under AddressSanitizer, and how much longer its programs take: the
// sanitized run (make test-asan) keeps full stacks on every allocation, so a host that needs four
// seconds in the plain build may need minutes there, beside other suites. A guard against a hang
// is only that when it allows for it.

namespace velmora::test {

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_UNDER_ASAN 1
#endif
#endif

#if defined(VELMORA_TEST_UNDER_ASAN)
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
