// The module's unit start-ups are the process's: a test that asks for them (the portal classes'
// registry, the XML unit's "schema", the form run-time's hooks) has them finished when it ends,
// as the library's unload finishes them. Left started, their hooks would reach every later test:
// a server module would make the filter expression lists, dialogs would be framed and hooked.
#include "rtl/ModuleLifetime.h"

#include <gtest/gtest.h>

namespace {

class TStartedUnitsGuard : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { FStartedBefore = !velmora::StartedUnits().empty(); }
    void OnTestEnd(const testing::TestInfo&) override {
        if (!FStartedBefore && !velmora::StartedUnits().empty()) velmora::RunUnitFinalizations();
    }

private:
    bool FStartedBefore = false;
};

const bool Registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TStartedUnitsGuard);
    return true;
}();

}  // namespace
