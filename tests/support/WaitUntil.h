#pragma once
// The wait for another process: its progress runs on the real clock, which no virtual clock of
// the test drives, so the test polls and bounds the wait.
#include "tests/support/SanitizedBuild.h"

#include <chrono>
#include <functional>
#include <thread>

namespace velmora::test {

// Polls `done` every 20 ms until it holds (true) or `limit` has passed (false). The limit is what
// the plain build needs and only guards against a hang: this build's patience stretches it.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + Patience(limit);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace velmora::test
