/*
 * Moves time by hand and checks that Sleep, both tick counts and the UTC time all read the one
 * installed clock. A scope object installs a virtual clock and its end puts the former one back,
 * so nested scopes must end in reverse order, as C++ blocks do.
 */
#include "platform/win/Clock.h"

#include <gtest/gtest.h>

namespace {

using velmora::win::Clock;
using velmora::win::TVirtualClock;
using velmora::win::TVirtualClockScope;

TEST(Clock, VirtualClockMovesEveryTimeSourceTogether) {
    TVirtualClockScope clock(5000, 1704067200000);
    EXPECT_TRUE(Clock().IsVirtual());
    EXPECT_EQ(5000u, GetTickCount());
    EXPECT_EQ(5000u, GetTickCount64());
    EXPECT_EQ(1704067200000, velmora::win::UtcNowMs());
    // Sleeping counts as time passing: 5000 + 250 + 1000 gives 6250 ticks, and the date moves by
    // the same 1250 ms.
    Sleep(250);
    clock.Advance(1000);
    EXPECT_EQ(6250u, GetTickCount());
    EXPECT_EQ(1704067201250, velmora::win::UtcNowMs());
    // A new date does not move the tick count.
    clock.SetUtcNowMs(0);
    EXPECT_EQ(0, velmora::win::UtcNowMs());
    EXPECT_EQ(6250u, GetTickCount());
}

TEST(Clock, TickCountWrapsAfter32BitsLikeTheSystems) {
    // 0xFFFFFFF0 + 0x20 is 0x100000010, of which the 32-bit count keeps the low part, 0x10.
    TVirtualClockScope clock(0xFFFFFFF0ull);
    const DWORD before = GetTickCount();
    Sleep(0x20);
    EXPECT_EQ(0x10u, GetTickCount());
    EXPECT_EQ(0x100000010ull, GetTickCount64());
    // Elapsed time by unsigned subtraction survives the wrap.
    EXPECT_EQ(0x20u, DWORD(GetTickCount() - before));
}

TEST(Clock, ScopesNestAndPutThePreviousClockBack) {
    EXPECT_FALSE(Clock().IsVirtual());
    {
        TVirtualClockScope outer(100);
        {
            TVirtualClockScope inner(200);
            EXPECT_EQ(200u, GetTickCount());
        }
        EXPECT_EQ(100u, GetTickCount());
        TVirtualClock other(300);
        // The displaced clock is put back before `other` leaves the block, so that the outer scope
        // ends with its own clock installed.
        velmora::win::TClock* previous = velmora::win::InstallClock(&other);
        EXPECT_EQ(300u, GetTickCount());
        EXPECT_EQ(&outer, previous);
        velmora::win::InstallClock(previous);
    }
    EXPECT_FALSE(Clock().IsVirtual());
}

TEST(Clock, RealClockRunsForwardOnTheSystemsDate) {
    const uint64_t a = GetTickCount64();
    const uint64_t b = GetTickCount64();
    EXPECT_LE(a, b);
    // Later than the day this code was written.
    EXPECT_GT(velmora::win::UtcNowMs(), 1704067200000);
}

}  // namespace
