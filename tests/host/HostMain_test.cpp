// The real host in its window on an X server of the test's own, with no window manager, on the real
// clock: other X clients resize its main window far beyond the screen or send it forged
// ConfigureNotify events, and the host goes on.
#include "tests/support/RealHostTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using velmora::test::THostRun;
using velmora::test::TRealHostOnXvfb;
using velmora::test::TRealHostTest;
using velmora::test::TXClient;
using velmora::test::TXWindow;

class HostMainOnXvfb : public TRealHostTest {
protected:
    void SetUp() override { StartHost("start\npump\n"); }
};

// Each way another client makes the main window huge is followed by a resize to 30000 x 30000: the
// host has handled all before it once its window is back at its place. The window then shows its
// picture as before, and it closes cleanly.
TEST_F(HostMainOnXvfb, AnotherClientMakingTheMainWindowHugeLeavesTheHostRunning) {
    TXClient& other = Host.AnotherClient();
    const std::optional<TXWindow> main = Host.Shown(TRealHostOnXvfb::MainWindow);
    ASSERT_TRUE(main.has_value());
    const RECT place = main->Bounds;
    // The picture once it stays as it is.
    std::vector<COLORREF> picture;
    ASSERT_TRUE(TRealHostOnXvfb::WaitUntil(
        [&] {
            std::vector<COLORREF> now = Host.Pixels(place);
            const bool same = !now.empty() && now == picture;
            picture = std::move(now);
            return same;
        },
        10000));
    const struct {
        const char* What;
        std::function<void(unsigned long window)> Act;
    } cases[] = {
        {"resized to 30000 x 30000", [&](unsigned long w) { other.Resize(w, 30000, 30000); }},
        {"a ConfigureNotify of 32767 x 32767",
         [&](unsigned long w) { other.SendConfigureNotify(w, RECT{place.left, place.top, place.left + 32767, place.top + 32767}); }},
        {"a ConfigureNotify of 0 x 0",
         [&](unsigned long w) { other.SendConfigureNotify(w, RECT{place.left, place.top, place.left, place.top}); }},
        {"two thousand ConfigureNotify of random places and sizes",
         [&](unsigned long w) {
             std::mt19937 random(2024);
             auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
             for (int event = 0; event < 2000; ++event) {
                 // What the X protocol carries: 16-bit places and sizes.
                 const int x = between(-32768, 32767), y = between(-32768, 32767);
                 other.SendConfigureNotify(w, RECT{x, y, x + between(0, 65535), y + between(0, 65535)});
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        c.Act(main->Id);
        other.Resize(main->Id, 30000, 30000);
        const bool back = TRealHostOnXvfb::WaitUntil(
            [&] {
                const std::optional<TXWindow> now = Host.Shown(TRealHostOnXvfb::MainWindow);
                return !Host.Running() || (now && EqualRect(&now->Bounds, &place));
            },
            10000);
        ASSERT_TRUE(back && Host.Running()) << "the main window at its place again; " << Host.State();
        EXPECT_TRUE(TRealHostOnXvfb::WaitUntil([&] { return Host.Pixels(place) == picture; }, 10000))
            << "the main window's picture as before";
    }
    const THostRun run = Host.Close();
    EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    EXPECT_TRUE(run.InOrder({"host window closed", "host shut-down begins", "host exits 0"})) << run.Text();
    EXPECT_EQ("", run.Errors);
}

}  // namespace
