/* Defines VELMORA_UNDER_ASAN when the unit is built with AddressSanitizer (GCC says so with a
 * macro, clang through __has_feature). C and C++ alike: the preloaded C helpers include it too. */
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_UNDER_ASAN 1
#endif
#endif
