#pragma once
// The module's services let go as the host's shut-down and the module's unload let go of them:
// the release list (the lifecycle manager, the portal's contacts manager, the document manager,
// the file provider), then the file cache and the commands, which only the unload frees. A test
// that made them through a frame, a command or the module's entry points ends with this, so the
// next test makes its own: kept, they would hold this test's manager, accounts, cache folder and
// records.
#include "rtl/ModuleLifetime.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/CommandManager.h"

namespace velmora::test {

inline void ReleaseModuleServices() {
    RunReleaseRoutines();
    FreeFileCacheManager();
    FreeCommandManager();
}

}  // namespace velmora::test
