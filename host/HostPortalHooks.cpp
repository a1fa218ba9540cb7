/*
 * Script commands that disturb or watch the requests sent to the portal cache: they log them, make
 * them fail, hold or delay them, sign the user out in the middle of one, or save a picture of the
 * screen. Each command records its wish in one shared state and passes it to the library's hooks
 * at once if they exist. ApplyPortalHooks replays that state once a store has opened, so commands
 * may come before the library is loaded. Logging, sign-out and capture share a single observer,
 * which the hooks call as a request is taken.
 */
#include "host/HostPortalHooks.h"

#include "host/HostCommandTable.h"
#include "host/HostLog.h"
#include "host/HostPortal.h"
#include "host/HostScript.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "portalcache/PortalCacheControl.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A picture of the screen taken when the module next sends a request of Operation.
struct TRequestCapture {
    std::string Operation;
    std::string File;
};

struct TFailure {
    std::string Operation;
    // -1 stands for the request as a whole; 0 and up pick a single record.
    int Record = -1;
    std::string Message;
};

// What the script asked for, kept for a store opened later.
struct THookState {
    bool Logging = false;
    std::vector<TFailure> Failures;
    std::vector<std::string> Holds;
    uint32_t LatencyMs = 0;
    std::vector<TRequestCapture> Captures;
    // Not owned. It is kept from the last command run so that a later request can take its
    // picture, so the script has to outlive the captures still waiting.
    THostScript* Script = nullptr;
    // The operation whose next request the portal signs the user out at; empty: none.
    std::string SignOutOperation;
};

THookState& State() {
    static THookState state;
    return state;
}

// Declared early because SignOutAt calls it, while its definition needs Observer, whose class in
// turn calls SignOutAt.
void ApplyLogging(IPortalCacheTestHooks* hooks);

// The session ends as the portal takes the request, before it answers: that request and every
// later one that needs a signed-in user fail as they would after a sign-out elsewhere.
void SignOutAt(const std::string& operation) {
    if (State().SignOutOperation.empty() || State().SignOutOperation != operation) return;
    // Cleared before signing out, so the wish is used up once and a further request sent during
    // the sign-out cannot start another.
    State().SignOutOperation.clear();
    if (auto hooks = HostPortalTestHooks()) ApplyLogging(hooks.Get());
    int32_t result = 0;
    // Goes through the account service and not straight to the portal, so the notification
    // handlers get the sign-out event as well.
    HostPortalAccountService()->SignOut(&result);
}

class THostRequestObserver : public TImplements<TInterfacedObject, IPortalRequestObserver> {
public:
    // Runs while the request is being taken, in a fixed order: log, sign-out, capture. A picture
    // of the same operation is thus taken after the session has ended. S_OK is returned even if
    // the capture fails.
    HRESULT RequestTaken(BSTR Operation, BSTR Arguments) override {
        const std::string operation = WideString::FromBSTR(Operation).ToUtf8();
        THookState& state = State();
        if (state.Logging) {
            const std::string arguments = WideString::FromBSTR(Arguments).ToUtf8();
            HostLog().Write("portal request " + operation + (arguments.empty() ? "" : " " + arguments));
        }
        SignOutAt(operation);
        auto capture = std::find_if(state.Captures.begin(), state.Captures.end(),
                                    [&](const TRequestCapture& c) { return c.Operation == operation; });
        if (capture == state.Captures.end() || !state.Script) return S_OK;
        // The name is copied because erasing destroys the entry it belongs to. Erasing before the
        // capture means a request sent while painting cannot use the same entry again. One request
        // uses one entry, so two captures of an operation serve its next two requests.
        const std::string file = capture->File;
        state.Captures.erase(capture);
        // The module is in the middle of its work: only paint messages are handled. A failure
        // ends the script after the line that led here.
        std::string error;
        if (!state.Script->CaptureScreen(file, error, /*paintOnly=*/true))
            velmora::backend::SetPresenterFailure("portal-capture " + operation + ": " + error);
        return S_OK;
    }
};

// The static reference keeps the observer alive even when SignOutAt has it removed from the hooks
// while its own RequestTaken is still running.
ComPtr<IPortalRequestObserver> Observer() {
    static ComPtr<IPortalRequestObserver> observer = MakeInterfaced<THostRequestObserver>();
    return observer;
}

// Three features share the observer, so it goes only when none needs it: portal-log off must not
// cancel a capture that is still waiting. Call this after a change to any of the three.
void ApplyLogging(IPortalCacheTestHooks* hooks) {
    const bool observed = State().Logging || !State().Captures.empty() || !State().SignOutOperation.empty();
    hooks->SetRequestObserver(observed ? Observer().Get() : nullptr);
}

void ApplyFailure(IPortalCacheTestHooks* hooks, const TFailure& failure) {
    hooks->SetFailure(WideString(failure.Operation).c_bstr(), failure.Record, WideString(failure.Message).c_bstr(), -1);
}

void ApplyHold(IPortalCacheTestHooks* hooks, const std::string& operation) {
    hooks->SetHold(WideString(operation).c_bstr(), 1);
}

// A record's index: digits alone.
bool IsIndex(const std::string& word) {
    return !word.empty() && word.size() < 9 && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool PortalLog(const THostCommand::TWords& a, std::string& error) {
    if (a[0] != "on" && a[0] != "off") {
        error = "portal-log takes on or off, not " + a[0];
        return false;
    }
    State().Logging = a[0] == "on";
    if (auto hooks = HostPortalTestHooks()) ApplyLogging(hooks.Get());
    return true;
}

bool PortalFail(const THostCommand::TWords& a, std::string& error) {
    THookState& state = State();
    // Takes back failures and holds together, in the kept state and in the live hooks. Logging,
    // latency, captures and a pending sign-out are left as they are.
    if (a[0] == "off") {
        if (a.size() > 1) {
            error = "usage: portal-fail off";
            return false;
        }
        state.Failures.clear();
        state.Holds.clear();
        if (auto hooks = HostPortalTestHooks()) {
            hooks->ClearFailures();
            hooks->SetHold(WideString().c_bstr(), 0);
        }
        return true;
    }
    TFailure failure{a[0], -1, a[0] + " failed"};
    size_t next = 1;
    // Both later words are optional. "X 3 boom" fails record 3 with boom, "X boom" fails the whole
    // request with boom, and "X" alone gives "X failed". A message of digits alone is read as a
    // record, and "X boom 3" leaves a word over and is refused.
    if (next < a.size() && IsIndex(a[next])) failure.Record = std::atoi(a[next++].c_str());
    if (next < a.size()) failure.Message = a[next++];
    if (next < a.size()) {
        error = "portal-fail: RECORD is a number (0 the first record), then MESSAGE in quotes: " + a[1];
        return false;
    }
    // The kept list has one failure per operation, so a new one replaces the old: after "X 0" and
    // then "X 2", a replay sets record 2 alone.
    std::erase_if(state.Failures, [&](const TFailure& f) { return f.Operation == failure.Operation; });
    state.Failures.push_back(failure);
    if (auto hooks = HostPortalTestHooks()) ApplyFailure(hooks.Get(), failure);
    return true;
}

bool PortalHold(const THostCommand::TWords& a, std::string&) {
    THookState& state = State();
    // An operation held twice is kept once, so a replay holds it once.
    if (std::find(state.Holds.begin(), state.Holds.end(), a[0]) == state.Holds.end()) state.Holds.push_back(a[0]);
    if (auto hooks = HostPortalTestHooks()) ApplyHold(hooks.Get(), a[0]);
    return true;
}

bool PortalSignOutAt(const THostCommand::TWords& a, std::string&) {
    // One operation waits at a time; naming another replaces it.
    State().SignOutOperation = a[0] == "off" ? std::string() : a[0];
    if (auto hooks = HostPortalTestHooks()) ApplyLogging(hooks.Get());
    return true;
}

bool PortalLatency(const THostCommand::TWords& a, std::string& error) {
    // Digits alone rule out a sign or a fraction, and seven of them keep the value well inside
    // uint32_t.
    if (a[0].empty() || a[0].size() > 7 || !std::all_of(a[0].begin(), a[0].end(), [](char c) { return c >= '0' && c <= '9'; })) {
        error = "portal-latency takes milliseconds (0 to 9999999), not " + a[0];
        return false;
    }
    State().LatencyMs = uint32_t(std::atol(a[0].c_str()));
    if (auto hooks = HostPortalTestHooks()) hooks->SetLatency(State().LatencyMs);
    return true;
}

bool PortalCapture(const THostCommand::TWords& a, std::string&) {
    State().Captures.push_back(TRequestCapture{a[0], a[1]});
    if (auto hooks = HostPortalTestHooks()) ApplyLogging(hooks.Get());
    return true;
}

// The handlers read a[0], and PortalCapture also a[1], without a size check, so the word counts
// given here must guarantee those words before a handler runs.
const THostCommand PortalHookCommands[] = {
    {"portal-log", "on|off",
     "logs every request the module sends to the portal cache as `portal request OPERATION ARGUMENTS`", 1, 1, false,
     PortalLog},
    {"portal-fail", "OPERATION [RECORD] [MESSAGE] | off",
     "every request of OPERATION fails with MESSAGE (\"OPERATION failed\"), wholly or only in the record at index "
     "RECORD (0 the first); off takes every failure and hold back",
     1, 3, false, PortalFail},
    {"portal-hold", "OPERATION",
     "requests of OPERATION are taken and never complete, until portal-fail off lets them go on", 1, 1, false,
     PortalHold},
    {"portal-sign-out-at", "OPERATION|off",
     "the portal signs the user out as it takes the next request of OPERATION, as a session that ends elsewhere: "
     "that request and the later ones that need a signed-in user fail; off takes it back",
     1, 1, false, PortalSignOutAt},
    {"portal-latency", "MILLISECONDS",
     "the store's answer of every request comes that much later on the host's clock (a fetch's \"Cache results\" "
     "does not wait); 0 takes the delay back",
     1, 1, false, PortalLatency},
    {"portal-capture", "OPERATION FILE",
     "when the module next sends a request of OPERATION, the screen is saved to FILE as capture saves it, before "
     "the request goes on: a picture in the middle of work a script line cannot stop (paint messages only)",
     2, 2, false, PortalCapture},
};

}  // namespace

bool ExecutePortalHookCommand(THostScript& script, const std::vector<std::string>& words, std::string& error) {
    // Set before the command runs and whether or not the words name one of these commands.
    State().Script = &script;
    return RunHostCommand(PortalHookCommands, script, words, error);
}

std::string PortalHookCommandHelp() { return HostCommandHelp(PortalHookCommands); }

// Expects hooks as a newly opened store leaves them: it adds the kept wishes but clears no old
// failure or hold, and it skips a latency of 0 instead of setting it.
void ApplyPortalHooks(IPortalCacheTestHooks* hooks) {
    ApplyLogging(hooks);
    for (const TFailure& failure : State().Failures) ApplyFailure(hooks, failure);
    for (const std::string& operation : State().Holds) ApplyHold(hooks, operation);
    if (State().LatencyMs) hooks->SetLatency(State().LatencyMs);
}
