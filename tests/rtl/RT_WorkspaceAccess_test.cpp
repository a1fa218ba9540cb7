#include "rtl/RT_WorkspaceAccess.h"

#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

namespace {

// The accessor keeps the workspace manager's export once it has found it, so a test before this
// one may have made it find the test's stand-in: the tests that register a workspace take it
// back, and the stand-in then answers none, as a host without the workspace manager does.
TEST(WorkspaceAccess, FindsTheWorkspaceManagerOnlyOnceTheHostHasItLoaded) {
    IHostWorkspace* workspace = reinterpret_cast<IHostWorkspace*>(uintptr_t(0x10));
    EXPECT_EQ(S_OK, GetWorkspaceIntf(&workspace));
    EXPECT_EQ(nullptr, workspace);

    static ComPtr<velmora::test::TTestWorkspace> manager = MakeInterfaced<velmora::test::TTestWorkspace>();
    velmora::test::RegisterTestWorkspaceModule(manager.Get());
    ComPtr<IHostWorkspace> found;
    EXPECT_EQ(S_OK, GetWorkspaceIntf(found.Put()));
    EXPECT_EQ(static_cast<IHostWorkspace*>(manager.Get()), found.Get());

    // A workspace manager that answers nothing gives no workspace and no failure.
    velmora::test::RegisterTestWorkspaceModule(nullptr);
    EXPECT_EQ(S_OK, GetWorkspaceIntf(found.Put()));
    EXPECT_FALSE(found);
}

}  // namespace
