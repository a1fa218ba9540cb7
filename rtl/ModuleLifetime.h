#pragma once
// The module's two ordered lists: the unit start-ups that run when the library loads
// (finalizations in reverse at unload) and the release routines of the host's shut-down
// signal. Units register with a fixed position; the lists run in position order, never in
// the order of registration, which static initialisation does not fix.
#include <string>

namespace velmora {

// Positions of the unit start-ups. Gaps leave room for units of later subsystems.
enum class TStartupStep : int {
    VFSBindings = 100,             // host "VFSAPI_" functions bound
    ClientBindings = 200,          // host "ClientAPI_" functions bound, first client taken
    ClientProcedures = 300,        // registry roots, preference caches
    ExceptionHook = 400,           // exceptions to error information for the host
    ControlLibrary = 450,          // the control library's palette, colour listener and print hook
    FormRuntime = 500,             // hooks, hint window, look, translation, exception reporting
    FilterExpressions = 600,       // module hooks of the recent and favourite expressions
    ComponentRegistryRoots = 700,  // the component pack's registry roots
    XMLUnit = 800,                 // "schema" registered
    PortalClasses = 900,           // registration of the portal classes
    PCBEntryPoints = 1000,         // the PCB editor's entry points
    PortalCacheClient = 1100,      // the folder of portal tables; the cache client's singletons at unload
    FileCache = 1200,              // the local file cache's manager, freed at unload
    CommandModel = 1300,           // the command manager, freed at unload
};

// Positions of the release routines run on the host's code-7 notification and at unload.
enum class TReleaseStep : int {
    FreeLifeCycleManager = 100,
    ReleaseManualManager_PRT = 200,
    FreeDocumentManager = 300,
    FreeAmazonFileProvider = 400,
};

using TUnitRoutine = void (*)();

// Registers a unit's start-up and finalization (either may be null). Several units may share
// a step; they then run ordered by name.
void RegisterUnitStartup(TStartupStep step, const char* name, TUnitRoutine initialization,
                         TUnitRoutine finalization);
void RegisterReleaseRoutine(TReleaseStep step, const char* name, TUnitRoutine release);

// Runs every start-up not yet run, in position order. Idempotent.
void RunUnitStartups();
// Runs the finalizations of the units that started, in reverse order; start-ups may run again after.
void RunUnitFinalizations();
// Runs the release routines in position order. The routines free singletons and leave them nil,
// so a second run finds nothing to release.
void RunReleaseRoutines();

// Names of the start-ups that have run, in order (for the host's log and for tests).
std::string StartedUnits();

// Told of every step as it runs: "start" and "finish" with a unit's name, "releasing" (empty
// name) when the release list begins, "release" with each routine's name. Nil: nobody is told.
using TUnitObserver = void (*)(const char* Event, const char* Name);
void SetUnitObserver(TUnitObserver Observer);

// For static registration at namespace scope in a unit's source.
struct TUnitStartupRegistrar {
    TUnitStartupRegistrar(TStartupStep step, const char* name, TUnitRoutine initialization,
                          TUnitRoutine finalization) {
        RegisterUnitStartup(step, name, initialization, finalization);
    }
};
struct TReleaseRoutineRegistrar {
    TReleaseRoutineRegistrar(TReleaseStep step, const char* name, TUnitRoutine release) {
        RegisterReleaseRoutine(step, name, release);
    }
};

}  // namespace velmora
