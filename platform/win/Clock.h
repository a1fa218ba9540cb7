#pragma once
// The process's one clock. Every time source (tick counts, Sleep, timers, the current date)
// reads it, so installing a virtual clock moves all of them together and nothing waits for real.
#include "platform/win/WinTypes.h"

#include <cstdint>

namespace velmora::win {

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary start, never going back.
    virtual uint64_t TickCountMs() = 0;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual int64_t UtcNowMs() = 0;
    virtual void Sleep(DWORD ms) = 0;
    // True when time only moves when told to; waits then advance it instead of blocking.
    virtual bool IsVirtual() const = 0;
};

// Time as the system keeps it.
class TRealClock : public TClock {
public:
    uint64_t TickCountMs() override;
    int64_t UtcNowMs() override;
    void Sleep(DWORD ms) override;
    bool IsVirtual() const override { return false; }
};

// Time that moves only by Advance (and Sleep, which advances instead of waiting).
class TVirtualClock : public TClock {
public:
    // Starts at tick 1000000 and 2024-01-01 00:00 UTC unless told otherwise.
    explicit TVirtualClock(uint64_t tickMs = 1000000, int64_t utcMs = 1704067200000);
    uint64_t TickCountMs() override { return FTickMs; }
    int64_t UtcNowMs() override { return FUtcMs; }
    void Sleep(DWORD ms) override { Advance(ms); }
    bool IsVirtual() const override { return true; }

    void Advance(uint64_t ms);
    // Sets the date; tick counts keep running from where they are.
    void SetUtcNowMs(int64_t utcMs) { FUtcMs = utcMs; }

private:
    uint64_t FTickMs;
    int64_t FUtcMs;
};

// The clock in use (the real one unless another is installed).
TClock& Clock();
// Installs a clock (nil: the real one) and answers the one it replaces. The caller keeps
// ownership and must keep it alive while installed.
TClock* InstallClock(TClock* clock);

// Installs a clock for a scope and puts the previous one back.
class TClockScope {
public:
    explicit TClockScope(TClock& clock) : FPrevious(InstallClock(&clock)) {}
    ~TClockScope() { InstallClock(FPrevious); }
    TClockScope(const TClockScope&) = delete;
    TClockScope& operator=(const TClockScope&) = delete;

private:
    TClock* FPrevious;
};

// A virtual clock installed for a scope: what tests use.
class TVirtualClockScope : public TVirtualClock {
public:
    explicit TVirtualClockScope(uint64_t tickMs = 1000000, int64_t utcMs = 1704067200000)
        : TVirtualClock(tickMs, utcMs), FScope(*this) {}

private:
    TClockScope FScope;
};

uint64_t TickCountMs();
int64_t UtcNowMs();

}  // namespace velmora::win

// Wraps after 49.7 days as the system's does; compare with unsigned subtraction.
DWORD GetTickCount();
uint64_t GetTickCount64();
void Sleep(DWORD ms);
