/*
 * Drives the host's callback and user interface services directly, without a script. Callback
 * timing runs on a virtual clock: each step advances the time and then pumps the message queue,
 * which is how due callbacks reach the counting object that records their cookies. The status test
 * sends numbered messages and reads the result both from the service and from the shared host log.
 */
#include "host/HostServices.h"

#include "host/HostLog.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TCountingCallback : public TImplements<TInterfacedObject, IServerPanelCallback> {
public:
    // One entry per call, in call order, so the size gives the number of ticks and the values show
    // whose registration fired.
    std::vector<DWORD> Cookies;
    HRESULT Callback(DWORD Cookie) override {
        Cookies.push_back(Cookie);
        return S_OK;
    }
};

// Runs the queue for a span of virtual time in steps of one millisecond.
void Pass(velmora::win::TVirtualClock& clock, int milliseconds) {
    for (int i = 0; i < milliseconds; ++i) {
        // The queue is pumped after every millisecond, so an interval is served when it falls due
        // and not after one large jump.
        clock.Advance(1);
        velmora::win::ProcessMessages();
    }
}

TEST(HostCallbackService, CallsEveryRunningCallbackWhenItsIntervalElapses) {
    velmora::win::TVirtualClockScope clock;
    velmora::win::ResetMessageQueue();
    auto service = MakeInterfaced<THostCallbackService>();
    auto panel = MakeInterfaced<TCountingCallback>();
    auto timer = MakeInterfaced<TCountingCallback>();
    DWORD panelCookie = 0, timerCookie = 0;
    ASSERT_EQ(S_OK, service->RegisterCallback(panel.Get(), 500, 1, &panelCookie));
    ASSERT_EQ(S_OK, service->RegisterCallback(timer.Get(), 300, 0, &timerCookie));
    EXPECT_NE(panelCookie, timerCookie);

    Pass(clock, 1500);
    // 1500 ms at an interval of 500 gives three calls, each passing the panel's own cookie.
    EXPECT_EQ(std::vector<DWORD>(3, panelCookie), panel->Cookies);
    EXPECT_TRUE(timer->Cookies.empty());  // registered stopped

    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t running = -1;
    service->GetCallbackState(timerCookie, &running);
    EXPECT_EQ(0, running);
    service->SetCallbackState(timerCookie, 1);
    service->SetCallbackState(panelCookie, 0);
    Pass(clock, 600);
    EXPECT_EQ(3u, panel->Cookies.size());
    // 600 ms at an interval of 300 gives two calls, counted from the restart; the stopped panel
    // stays at three.
    EXPECT_EQ(2u, timer->Cookies.size());

    EXPECT_EQ(S_OK, service->UnregisterCallback(timerCookie));
    EXPECT_EQ(E_INVALIDARG, service->UnregisterCallback(timerCookie));
    EXPECT_EQ(E_INVALIDARG, service->SetCallbackState(timerCookie, 1));
    Pass(clock, 600);
    EXPECT_EQ(2u, timer->Cookies.size());
    // The panel is stopped but still registered, so it still counts.
    EXPECT_EQ(1u, service->Count());
    service->Clear();
}

TEST(HostCallbackService, RefusesARegistrationWithoutCallbackOrInterval) {
    auto service = MakeInterfaced<THostCallbackService>();
    // A nonzero start shows that a refused registration resets the cookie to 0.
    DWORD cookie = 7;
    EXPECT_EQ(E_INVALIDARG, service->RegisterCallback(nullptr, 500, 1, &cookie));
    EXPECT_EQ(0u, cookie);
    auto panel = MakeInterfaced<TCountingCallback>();
    EXPECT_EQ(E_INVALIDARG, service->RegisterCallback(panel.Get(), 0, 1, &cookie));
    EXPECT_EQ(E_POINTER, service->RegisterCallback(panel.Get(), 500, 1, nullptr));
}

TEST(HostUserInterfaceService, ShowsStatusTextsAndProgress) {
    // The log is shared, and the check of its first line below needs it empty.
    HostLog().Clear();
    auto service = MakeInterfaced<THostUserInterfaceService>();
    service->SendStatus(2, WideString("Ready").c_bstr());
    EXPECT_EQ("Ready", service->StatusText());
    service->SendStatus(-3, nullptr);
    service->SendStatus(-5, WideString("Uploading").c_bstr());
    for (int i = 0; i < 40; ++i) service->SendStatus(-7, nullptr);
    EXPECT_TRUE(service->ProgressShown());
    EXPECT_EQ(40, service->ProgressPercent());
    for (int i = 0; i < 80; ++i) service->SendStatus(-7, nullptr);
    // 40 + 80 steps would make 120; the percentage stops at 100.
    EXPECT_EQ(100, service->ProgressPercent());
    service->SendStatus(-6, nullptr);
    service->SendStatus(-4, nullptr);
    EXPECT_FALSE(service->ProgressShown());
    EXPECT_EQ("status 2 \"Ready\"", HostLog().Lines().front());
    // Two closing messages, -6 and -4, were sent, yet the end is logged once.
    EXPECT_EQ(1, std::count(HostLog().Lines().begin(), HostLog().Lines().end(),
                            "progress \"Uploading\" ended at 100%"));
}

}  // namespace
