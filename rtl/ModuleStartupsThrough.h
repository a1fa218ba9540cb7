#pragma once
// Part of the module's start-up, for a tool that only reads and writes the files it is given.
#include "rtl/ModuleLifetime.h"

namespace velmora {

// Runs the start-ups not yet run up to and including the step Last, in position order, as
// RunUnitStartups runs all of them: the tool takes the classes it needs and leaves the module's
// folders unmade. Idempotent; RunUnitStartups runs the rest later.
void RunUnitStartupsThrough(TStartupStep Last);

}  // namespace velmora
