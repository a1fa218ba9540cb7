#include "platform/gdi/Gdi.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A picture held by a namespace-scope static, as the control library's skin caches hold theirs:
// its destructor is registered before the drawing objects' table first exists, so at exit it
// runs after everything made later is gone. The exit code tells whether the delete still worked.
struct TDeleteAtExit {
    void operator()(HGDIOBJ__* object) const { _exit(DeleteObject(object) ? 0 : 3); }
};
std::unique_ptr<HGDIOBJ__, TDeleteAtExit> CachedUntilExit;

TEST(GdiObjects, AnObjectAStaticHoldsIsStillDeletedByItsDestructorAtExit) {
    const auto result = velmora::test::RunInChild([] {
        HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
        if (!bitmap) _exit(4);
        CachedUntilExit.reset(bitmap);
        std::exit(0);
    });
    EXPECT_EQ(0, result.second) << "3: the delete at exit did not find the object";
}

}  // namespace
