/*
 * Keeps start-ups and release routines in two sorted vectors, filled by registration and walked by
 * the run functions. A third list points at the start-ups that have run: starting appends to it
 * and finalizing pops from its end, which gives the reverse order. Finalizing also clears the
 * Started flags, so a later run begins again; release routines carry no such flag and run on every
 * call.
 */
#include "rtl/ModuleLifetime.h"
#include "rtl/ModuleStartupsThrough.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace velmora {
namespace {

struct TStartupEntry {
    int Position;
    const char* Name;
    TUnitRoutine Initialization;
    TUnitRoutine Finalization;
    bool Started = false;
};

struct TReleaseEntry {
    int Position;
    const char* Name;
    TUnitRoutine Release;
};

// Function-local statics: registrars in other translation units may run before this one's globals.
std::vector<TStartupEntry>& Startups() {
    static std::vector<TStartupEntry> list;
    return list;
}

std::vector<TReleaseEntry>& Releases() {
    static std::vector<TReleaseEntry> list;
    return list;
}

TUnitObserver Observer = nullptr;

void Tell(const char* event, const char* name) {
    if (Observer) Observer(event, name);
}

std::vector<TStartupEntry*>& StartedOrder() {
    static std::vector<TStartupEntry*> list;
    return list;
}

template <class T>
void InsertOrdered(std::vector<T>& list, T entry) {
    auto before = [](const T& a, const T& b) {
        return a.Position != b.Position ? a.Position < b.Position : std::strcmp(a.Name, b.Name) < 0;
    };
    // An entry equal in position and name lands after those already there, so duplicates are kept
    // and both run.
    list.insert(std::upper_bound(list.begin(), list.end(), entry, before), entry);
}

}  // namespace

void RegisterUnitStartup(TStartupStep step, const char* name, TUnitRoutine initialization,
                         TUnitRoutine finalization) {
    InsertOrdered(Startups(), TStartupEntry{int(step), name, initialization, finalization});
    // The insertion may have moved the entries, so the pointers are taken again, in position
    // order.
    StartedOrder().clear();
    for (auto& e : Startups())
        if (e.Started) StartedOrder().push_back(&e);
}

void RegisterReleaseRoutine(TReleaseStep step, const char* name, TUnitRoutine release) {
    InsertOrdered(Releases(), TReleaseEntry{int(step), name, release});
}

void RunUnitStartups() { RunUnitStartupsThrough(TStartupStep(std::numeric_limits<int>::max())); }

void RunUnitStartupsThrough(TStartupStep Last) {
    for (auto& e : Startups()) {
        // The list is sorted, so the first later step ends the walk: with Last at 900, step 1000
        // stays unstarted.
        if (e.Position > int(Last)) break;
        if (e.Started) continue;
        // Marked before the routine runs, so a nested call skips this unit instead of starting it
        // twice.
        e.Started = true;
        StartedOrder().push_back(&e);
        Tell("start", e.Name);
        if (e.Initialization) e.Initialization();
    }
}

void RunUnitFinalizations() {
    auto& started = StartedOrder();
    while (!started.empty()) {
        TStartupEntry* e = started.back();
        // Removed before its routine runs, so a nested call goes on with the next unit.
        started.pop_back();
        e->Started = false;
        Tell("finish", e->Name);
        if (e->Finalization) e->Finalization();
    }
}

void RunReleaseRoutines() {
    Tell("releasing", "");
    for (auto& e : Releases()) {
        if (!e.Release) continue;
        Tell("release", e.Name);
        e.Release();
    }
}

void SetUnitObserver(TUnitObserver NewObserver) { Observer = NewObserver; }

std::string StartedUnits() {
    std::string names;
    for (auto* e : StartedOrder()) {
        if (!names.empty()) names += ",";
        names += e->Name;
    }
    return names;
}

}  // namespace velmora
