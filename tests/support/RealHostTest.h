#pragma once
// A GoogleTest fixture around the real host in its window on a test's own Xvfb: the test is
// skipped where no such window can be had, and the places the start script printed are looked up.
#include "tests/support/RealHostOnXvfb.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmora::test {

class TRealHostTest : public ::testing::Test {
protected:
    // Screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit TRealHostTest(const std::string& screen = "1024x768x24") : Host(screen) {}
    // Starts the host with Script; skips the test where no window can be had, fails it otherwise.
    // Called last in SetUp: a skip or failure there keeps the test's body from running.
    void StartHost(const std::string& script) {
        if (!Host.Unavailable().empty()) GTEST_SKIP() << Host.Unavailable();
        std::string why;
        if (!Host.Start(script, why)) {
            if (!Host.Unavailable().empty()) GTEST_SKIP() << Host.Unavailable();
            FAIL() << why;
        }
    }
    // The rectangle the start script printed on the log line beginning with Prefix.
    RECT Place(const std::string& prefix) {
        const std::optional<RECT> r = Host.LoggedRect(prefix);
        EXPECT_TRUE(r.has_value()) << prefix << " is not in the log";
        return r.value_or(RECT{});
    }

    TRealHostOnXvfb Host;
};

}  // namespace velmora::test
