#pragma once
// A virtual clock that runs a check at every Sleep before the time moves on, for tests of what a
// blocking animation shows between its frames.
#include "platform/win/Clock.h"

#include <functional>
#include <vector>

namespace velmora::test {

class TSleepWatcher : public win::TVirtualClock {
public:
    TSleepWatcher() : FScope(*this) {}
    void Sleep(DWORD ms) override {
        Sleeps.push_back(ms);
        if (OnSleep) OnSleep(ms);
        Advance(ms);
    }
    std::function<void(DWORD ms)> OnSleep;
    std::vector<DWORD> Sleeps;

private:
    win::TClockScope FScope;
};

}  // namespace velmora::test
