#pragma once
// How requests of the portal cache reach their completions. Everything runs on the UI thread:
// a request sent with Wait runs all its steps inside the call; any other request posts its
// steps to the UI message queue, one message per step, and each step calls the completion
// routine once. A fetch has two steps (the local snapshot's answer "Cache results", then the
// store's), a write one. Latency, on the process clock, delays the store's answer only.
#include "platform/win/WinTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::portalcache {

enum class TDeliveryMode : int32_t {
    Normal = 0,
    // Requests are taken and counted in flight, and nothing of them ever runs.
    NeverComplete = 1,
    // Fetches deliver "Cache results" and never the store's answer; writes run as usual.
    CacheResultsOnly = 2,
};

class TPortalRequest {
public:
    TPortalRequest(std::string operation, int steps) : FOperation(std::move(operation)), FSteps(steps) {}
    virtual ~TPortalRequest() = default;
    TPortalRequest(const TPortalRequest&) = delete;
    TPortalRequest& operator=(const TPortalRequest&) = delete;

    // The operation's name ("AddBomItems"), for the in-flight counts.
    const std::string& Operation() const { return FOperation; }
    // Its arguments as the request observer is told them.
    const std::string& Arguments() const { return FArguments; }
    void SetArguments(std::string arguments) { FArguments = std::move(arguments); }
    int Steps() const { return FSteps; }
    // Does step `step` (from 0) and calls the completion routine with its answer.
    virtual void RunStep(int step) = 0;

private:
    std::string FOperation;
    std::string FArguments;
    int FSteps;
};

class TPortalRequestQueue {
public:
    TPortalRequestQueue();
    ~TPortalRequestQueue();
    TPortalRequestQueue(const TPortalRequestQueue&) = delete;
    TPortalRequestQueue& operator=(const TPortalRequestQueue&) = delete;

    // Takes the request; with wait its steps have run when this returns (an exception of a
    // completion routine then reaches the caller).
    void Submit(std::unique_ptr<TPortalRequest> request, bool wait);

    // Requests taken and not finished, of one operation or (empty name) of all.
    int InFlight(std::string_view operation = {}) const;
    void SetLatency(uint32_t ms) { FLatencyMs = ms; }
    uint32_t Latency() const { return FLatencyMs; }
    void SetMode(TDeliveryMode mode) { FMode = mode; }
    TDeliveryMode Mode() const { return FMode; }
    // Requests of a held operation are taken, counted in flight, and kept until it is let go;
    // then they run as if just sent. Letting go of "" lets go of every operation.
    void Hold(const std::string& operation);
    void LetGo(const std::string& operation);

    // Drops every request not yet finished, so nothing more is delivered; requests sent
    // afterwards are dropped as well until Resume.
    void Shutdown();
    void Resume();
    bool IsShutDown() const { return FShutDown; }

    // What the last completion routine run from the message loop raised (they have nobody to
    // report to), and how many did.
    const std::string& LastCallbackError() const { return FLastCallbackError; }
    int CallbackErrors() const { return FCallbackErrors; }

private:
    struct TPending {
        std::unique_ptr<TPortalRequest> Request;
        int NextStep = 0;
    };
    void Schedule(TPending pending);
    void RunPosted(uint64_t id);
    // Runs one step and answers whether the request goes on.
    bool Advance(TPending& pending);
    void Finish(const TPortalRequest& request);
    bool StopsAfter(const TPortalRequest& request, int step) const;
    HWND Window();
    LRESULT WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND FHwnd = nullptr;
    uint64_t FNextId = 1;
    std::map<uint64_t, TPending> FPosted;
    std::vector<std::unique_ptr<TPortalRequest>> FStuck;
    std::vector<std::string> FHeld;
    std::vector<std::unique_ptr<TPortalRequest>> FHeldRequests;
    std::unordered_map<std::string, int> FInFlight;
    uint32_t FLatencyMs = 0;
    TDeliveryMode FMode = TDeliveryMode::Normal;
    bool FShutDown = false;
    // Raised by every shut-down, so a request running at that moment knows it was dropped.
    uint64_t FGeneration = 0;
    std::string FLastCallbackError;
    int FCallbackErrors = 0;
};

}  // namespace velmora::portalcache
