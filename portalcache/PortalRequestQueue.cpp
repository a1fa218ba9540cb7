/*
 * Carries requests from Submit towards their last step, either in a loop on the caller's stack or
 * step by step through a message window. One holder owns a request at a time: the posted table,
 * the held list, the stuck list, or a local TPending while a step runs. Submit raises the
 * in-flight count and Finish lowers it. Shutdown empties the tables and raises FGeneration, which
 * is compared after a step to learn whether its request was dropped.
 */
#include "portalcache/PortalRequestQueue.h"

#include "platform/com/SafeCall.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"

#include <algorithm>

namespace velmora::portalcache {

namespace {
constexpr UINT WM_PORTALSTEP = WM_APP + 0x0150;
}

TPortalRequestQueue::TPortalRequestQueue() = default;

TPortalRequestQueue::~TPortalRequestQueue() {
    if (FHwnd && velmora::win::IsMessageTarget(FHwnd)) velmora::win::DeallocateHWnd(FHwnd);
}

HWND TPortalRequestQueue::Window() {
    // A test may reset the whole message queue, targets included; a new target serves from then on.
    if (!FHwnd || !velmora::win::IsMessageTarget(FHwnd))
        FHwnd = velmora::win::AllocateHWnd(
            [this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) { return WndProc(hwnd, message, wParam, lParam); });
    return FHwnd;
}

LRESULT TPortalRequestQueue::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        // A Win32 timer repeats until it is killed, so it goes before the step, which could pump
        // messages itself.
        KillTimer(hwnd, wParam);
        RunPosted(uint64_t(wParam));
    } else if (message == WM_PORTALSTEP) {
        RunPosted(uint64_t(wParam));
    }
    return 0;
}

int TPortalRequestQueue::InFlight(std::string_view operation) const {
    if (operation.empty()) {
        int total = 0;
        for (const auto& [name, count] : FInFlight) total += count;
        return total;
    }
    auto found = FInFlight.find(std::string(operation));
    return found == FInFlight.end() ? 0 : found->second;
}

bool TPortalRequestQueue::StopsAfter(const TPortalRequest& request, int step) const {
    // Stops a two-step fetch after its snapshot answer (step 0 of 2); a one-step write is never
    // stopped. The mode is read when the step ends, not when the request was sent.
    return FMode == TDeliveryMode::CacheResultsOnly && request.Steps() > 1 && step == 0;
}

void TPortalRequestQueue::Finish(const TPortalRequest& request) {
    auto found = FInFlight.find(request.Operation());
    if (found == FInFlight.end()) return;
    if (--found->second <= 0) FInFlight.erase(found);
}

bool TPortalRequestQueue::Advance(TPending& pending) {
    // Counted up before the step runs, so after an exception NextStep already points past the
    // failed step; RunPosted relies on this.
    const int step = pending.NextStep++;
    pending.Request->RunStep(step);
    return pending.NextStep < pending.Request->Steps() && !StopsAfter(*pending.Request, step);
}

void TPortalRequestQueue::Submit(std::unique_ptr<TPortalRequest> request, bool wait) {
    if (FShutDown || !request) return;
    ++FInFlight[request->Operation()];
    if (FMode == TDeliveryMode::NeverComplete) {
        FStuck.push_back(std::move(request));
        return;
    }
    if (std::find(FHeld.begin(), FHeld.end(), request->Operation()) != FHeld.end()) {
        FHeldRequests.push_back(std::move(request));
        return;
    }
    TPending pending{std::move(request), 0};
    if (!wait) {
        Schedule(std::move(pending));
        return;
    }
    const uint64_t generation = FGeneration;
    bool more = true;
    while (more) {
        // The store's answer takes its time, also for a caller that waits for it.
        if (FLatencyMs && pending.NextStep == pending.Request->Steps() - 1) Sleep(FLatencyMs);
        try {
            more = Advance(pending);
        } catch (...) {
            // A shutdown cleared the counts, and they may already belong to newer requests of the
            // same name, so they are lowered only if the generation is unchanged.
            if (generation == FGeneration) Finish(*pending.Request);
            throw;
        }
        // A completion that shut the library down ended the request with everything else.
        if (generation != FGeneration) return;
    }
    // Steps left over mean that StopsAfter ended the loop: the fetch stays owned and counted in
    // flight until Shutdown.
    if (pending.NextStep < pending.Request->Steps())
        FStuck.push_back(std::move(pending.Request));
    else
        Finish(*pending.Request);
}

void TPortalRequestQueue::Hold(const std::string& operation) {
    if (std::find(FHeld.begin(), FHeld.end(), operation) == FHeld.end()) FHeld.push_back(operation);
}

void TPortalRequestQueue::LetGo(const std::string& operation) {
    std::erase_if(FHeld, [&](const std::string& held) { return operation.empty() || held == operation; });
    // Those let go are posted in the order they were sent; none of them runs inside this call.
    std::vector<std::unique_ptr<TPortalRequest>> held = std::move(FHeldRequests);
    FHeldRequests.clear();
    for (auto& request : held) {
        if (operation.empty() || request->Operation() == operation)
            Schedule(TPending{std::move(request), 0});
        else
            FHeldRequests.push_back(std::move(request));
    }
}

void TPortalRequestQueue::Schedule(TPending pending) {
    const uint64_t id = FNextId++;
    // Read before the move below empties pending. With a latency of 200, a fetch posts step 0 at
    // once and later sets a 200 ms timer for step 1; a write's only step gets the timer.
    const bool storeAnswer = pending.NextStep == pending.Request->Steps() - 1;
    FPosted.emplace(id, std::move(pending));
    HWND hwnd = Window();
    if (storeAnswer && FLatencyMs)
        SetTimer(hwnd, UINT_PTR(id), FLatencyMs, nullptr);
    else
        PostMessage(hwnd, WM_PORTALSTEP, WPARAM(id), 0);
}

void TPortalRequestQueue::RunPosted(uint64_t id) {
    auto found = FPosted.find(id);
    // A message that outlives Shutdown finds no entry here and does nothing.
    if (found == FPosted.end()) return;
    // Taken out of the table first, since the step may submit, shut down or otherwise change
    // FPosted.
    TPending pending = std::move(found->second);
    FPosted.erase(found);
    const uint64_t generation = FGeneration;
    bool more = false;
    try {
        more = Advance(pending);
    } catch (...) {
        // Nobody waits for a posted completion: the failure is kept for whoever looks, and the
        // request goes on as the store answered it.
        FLastCallbackError = velmora::com::ExceptionMessage(std::current_exception());
        ++FCallbackErrors;
        // If step 0 of a fetch throws in normal mode, NextStep is 1 of 2 and the store's answer is
        // still scheduled; in Submit the same exception ends the request.
        more = pending.NextStep < pending.Request->Steps() && !StopsAfter(*pending.Request, pending.NextStep - 1);
    }
    if (generation != FGeneration) return;
    if (more)
        Schedule(std::move(pending));
    else if (pending.NextStep < pending.Request->Steps())
        FStuck.push_back(std::move(pending.Request));
    else
        Finish(*pending.Request);
}

void TPortalRequestQueue::Shutdown() {
    // Set first, so that anything submitted while the requests below are released is dropped.
    FShutDown = true;
    ++FGeneration;
    if (FHwnd && velmora::win::IsMessageTarget(FHwnd)) {
        for (const auto& [id, pending] : FPosted) KillTimer(FHwnd, UINT_PTR(id));
    }
    // Requests are released after the tables are cleared: a request's call data may hold
    // objects whose release calls back into the library.
    auto posted = std::move(FPosted);
    auto stuck = std::move(FStuck);
    auto held = std::move(FHeldRequests);
    FPosted.clear();
    FStuck.clear();
    FHeldRequests.clear();
    FInFlight.clear();
}

// Lifts the refusal only: dropped requests do not return, while held names, mode and latency
// outlasted the shutdown.
void TPortalRequestQueue::Resume() { FShutDown = false; }

}  // namespace velmora::portalcache
