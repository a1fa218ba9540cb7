/*
 * Checks the order in which a module's units start, finish and release what they hold. A routine
 * is registered with a step, and the runs go by step rather than by the order of registration. The
 * lists belong to the process and keep their entries, so routines from one test run again in the
 * next; each test therefore writes to a variable of its own, and the tests that start units also
 * finalize them, because a started unit is not started twice.
 */
#include "rtl/ModuleStartupsThrough.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace velmora;

std::string Trace;

// Registered out of order on purpose: the lists must run by position.
TEST(ModuleLifetime, StartupsRunByPositionAndFinalizeInReverse) {
    Trace.clear();
    RegisterUnitStartup(TStartupStep::PortalClasses, "t-portal", [] { Trace += "+portal"; }, [] { Trace += "-portal"; });
    RegisterUnitStartup(TStartupStep::VFSBindings, "t-vfs", [] { Trace += "+vfs"; }, [] { Trace += "-vfs"; });
    // A unit may come without a finalization; it is skipped on the way down, which is why
    // "-portal-vfs" has no entry for it.
    RegisterUnitStartup(TStartupStep::XMLUnit, "t-xml", [] { Trace += "+xml"; }, nullptr);

    RunUnitStartups();
    RunUnitStartups();  // already started: nothing runs twice
    EXPECT_EQ("+vfs+xml+portal", Trace);
    const std::string started = StartedUnits();
    EXPECT_LT(started.find("t-vfs"), started.find("t-xml"));
    EXPECT_LT(started.find("t-xml"), started.find("t-portal"));

    Trace.clear();
    RunUnitFinalizations();
    EXPECT_EQ("-portal-vfs", Trace);
    EXPECT_EQ("", StartedUnits());
}

// A tool runs the start-ups up to a step; the later ones run only when all are asked for. The
// routines registered by the test before stay registered (nothing unregisters) and run again here,
// so this test watches a trace of its own.
std::string StepTrace;

TEST(ModuleLifetime, StartupsThroughAStepLeaveTheLaterOnesForAFullStart) {
    StepTrace.clear();
    RegisterUnitStartup(TStartupStep::FileCache, "t-files", [] { StepTrace += "+files"; }, [] { StepTrace += "-files"; });
    RegisterUnitStartup(TStartupStep::XMLUnit, "t-schema", [] { StepTrace += "+schema"; }, [] { StepTrace += "-schema"; });
    RegisterUnitStartup(TStartupStep::PortalClasses, "t-classes", [] { StepTrace += "+classes"; }, [] { StepTrace += "-classes"; });

    // The given step is included: the portal classes run, and only the file cache, which comes
    // later, waits for the full start.
    RunUnitStartupsThrough(TStartupStep::PortalClasses);
    EXPECT_EQ("+schema+classes", StepTrace);
    EXPECT_EQ(std::string::npos, StartedUnits().find("t-files"));
    RunUnitStartupsThrough(TStartupStep::PortalClasses);  // nothing runs twice
    EXPECT_EQ("+schema+classes", StepTrace);
    RunUnitStartups();
    EXPECT_EQ("+schema+classes+files", StepTrace);

    StepTrace.clear();
    RunUnitFinalizations();
    EXPECT_EQ("-files-classes-schema", StepTrace);
}

TEST(ModuleLifetime, ReleaseRoutinesRunInFixedOrderAndFindNothingTheSecondTime) {
    static int* lifeCycle = nullptr;
    static int* fileProvider = nullptr;
    static std::string order;
    lifeCycle = new int(1);
    fileProvider = new int(2);
    order.clear();
    // Registered before the life cycle routine although it runs after it. Setting the pointer to
    // null is what makes the second run, and the run in the observer test, find nothing to delete.
    RegisterReleaseRoutine(TReleaseStep::FreeAmazonFileProvider, "t-s3", [] {
        if (fileProvider) order += "s3,";
        delete fileProvider;
        fileProvider = nullptr;
    });
    RegisterReleaseRoutine(TReleaseStep::FreeLifeCycleManager, "t-lcm", [] {
        if (lifeCycle) order += "lcm,";
        delete lifeCycle;
        lifeCycle = nullptr;
    });
    RunReleaseRoutines();
    RunReleaseRoutines();
    EXPECT_EQ("lcm,s3,", order);
}

std::string Observed;
void Observe(const char* event, const char* name) { Observed += std::string(event) + ":" + name + " "; }

TEST(ModuleLifetime, AnObserverIsToldOfEveryStepAsItRuns) {
    Observed.clear();
    // A unit with neither routine is still reported to the observer at start and finish.
    RegisterUnitStartup(TStartupStep::PCBEntryPoints, "t-pcb", nullptr, nullptr);
    RegisterReleaseRoutine(TReleaseStep::FreeDocumentManager, "t-documents", [] {});
    SetUnitObserver(Observe);
    RunUnitStartups();
    RunReleaseRoutines();
    RunUnitFinalizations();
    SetUnitObserver(nullptr);
    // Starts the same unit again without an observer; had the call still been made, the first and
    // last position of its entry would differ.
    RunUnitStartups();
    RunUnitFinalizations();

    EXPECT_NE(std::string::npos, Observed.find("start:t-pcb "));
    EXPECT_NE(std::string::npos, Observed.find("releasing: "));
    EXPECT_NE(std::string::npos, Observed.find("release:t-documents "));
    EXPECT_NE(std::string::npos, Observed.find("finish:t-pcb "));
    EXPECT_LT(Observed.find("start:t-pcb "), Observed.find("releasing: "));
    EXPECT_LT(Observed.find("releasing: "), Observed.find("finish:t-pcb "));
    // Nobody is told once the observer is gone.
    EXPECT_EQ(Observed.find("start:t-pcb "), Observed.rfind("start:t-pcb "));
}

}  // namespace
