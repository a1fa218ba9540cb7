// The library's load and unload steps. Linked into libvelmora.so after every unit, so its
// static object is constructed after all units registered their start-ups, and destroyed first.
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientAPI.h"

namespace {

// A host may follow the module's start-up and shut-down steps for its log.
void WatchUnitsForHost() {
    if (void* observer = FindHostExport("VelmoraHost_UnitEvent"))
        velmora::SetUnitObserver(reinterpret_cast<velmora::TUnitObserver>(observer));
}

struct TLibraryLifetime {
    TLibraryLifetime() {
        WatchUnitsForHost();
        // A unit that fails to start must not take the host's process down with it.
        try {
            velmora::RunUnitStartups();
        } catch (...) {
        }
    }
    // Singletons that the host's shut-down notification did not release (it may have been
    // suppressed) are released here; the routines find nil what they already freed.
    ~TLibraryLifetime() {
        try {
            velmora::RunReleaseRoutines();
        } catch (...) {
        }
        try {
            velmora::RunUnitFinalizations();
        } catch (...) {
        }
        velmora::SetUnitObserver(nullptr);
    }
};

TLibraryLifetime Library;

}  // namespace
