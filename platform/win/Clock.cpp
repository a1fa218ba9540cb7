/*
 * Sends tick, date and sleep requests through one pointer to the installed clock, so swapping that
 * pointer redirects them together. It starts at the real clock and is never null.
 */
#include "platform/win/Clock.h"

#include <chrono>
#include <thread>

namespace velmora::win {
namespace {
TRealClock RealClock;
TClock* Current = &RealClock;
}  // namespace

// The steady clock keeps ticks from stepping back when the system date is changed.
uint64_t TRealClock::TickCountMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t TRealClock::UtcNowMs() {
    using namespace std::chrono;
    return int64_t(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

void TRealClock::Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TVirtualClock::TVirtualClock(uint64_t tickMs, int64_t utcMs) : FTickMs(tickMs), FUtcMs(utcMs) {}

void TVirtualClock::Advance(uint64_t ms) {
    FTickMs += ms;
    FUtcMs += int64_t(ms);
}

TClock& Clock() { return *Current; }

TClock* InstallClock(TClock* clock) {
    TClock* previous = Current;
    Current = clock ? clock : &RealClock;
    return previous;
}

uint64_t TickCountMs() { return Current->TickCountMs(); }
int64_t UtcNowMs() { return Current->UtcNowMs(); }

}  // namespace velmora::win

// Keeps the low 32 bits of the tick count.
DWORD GetTickCount() { return DWORD(velmora::win::TickCountMs()); }
uint64_t GetTickCount64() { return velmora::win::TickCountMs(); }
void Sleep(DWORD ms) { velmora::win::Clock().Sleep(ms); }
