// The portal: signing in and out, and what the caches' readiness makes of it.
#include "tests/portalcache/PortalCacheTesting.h"

namespace velmora::test {
namespace {

// The helpers start their out-parameters at 2 or -1, values that no answer checked here has, so an
// untouched one is not mistaken for a result.
class PortalSession : public TPortalCacheTest {
public:
    // An unknown user is no call failure: SignIn still answers S_OK and reports the refusal
    // through the flag.
    bool TrySignIn(const std::string& user) {
        TPortalBoolean signedIn = 2;
        EXPECT_EQ(Portal->SignIn(WideString(user).c_bstr(), &signedIn), S_OK);
        return signedIn == 1;
    }
    int32_t SignedIn() {
        int32_t value = -1;
        EXPECT_EQ(Portal->IsSignedIn(&value), S_OK);
        return value;
    }
    std::string Contact() {
        BSTR guid = nullptr;
        EXPECT_EQ(Portal->GetCurrentContactGUID(&guid), S_OK);
        return Utf8(guid);
    }
    // Asks all three caches and expects one common answer, so a session change that reached only
    // some of them fails here.
    bool Ready() {
        auto prt = FromExport<IManualCache_PRT, TGetCachePRTProc>("GetCache_PRT");
        TPortalBoolean ulb = 2, fin = 2, people = 2;
        EXPECT_EQ(ULB->IsCacheReady(&ulb), S_OK);
        EXPECT_EQ(FIN->IsCacheReady(&fin), S_OK);
        EXPECT_EQ(prt->IsCacheReady(&people), S_OK);
        EXPECT_EQ(ulb, fin);
        EXPECT_EQ(ulb, people);
        return ulb == 1;
    }
};

TEST_F(PortalSession, TheSeedUserIsSignedIn) {
    EXPECT_EQ(SignedIn(), 1);
    EXPECT_EQ(Contact(), SeedUserGUID);
    BSTR name = nullptr;
    ASSERT_EQ(Portal->GetUserName(&name), S_OK);
    EXPECT_EQ(Utf8(name), SeedUser);
    BSTR path = nullptr;
    ASSERT_EQ(Portal->GetStorePath(&path), S_OK);
    EXPECT_EQ(Utf8(path), StorePath);
    EXPECT_TRUE(Ready());
}

// One name is an e-mail address in changed case, the other a contact name in lower case. The
// second sign-in replaces the first without a sign-out.
TEST_F(PortalSession, SignInByEMailOrContactNameInAnyCase) {
    EXPECT_TRUE(TrySignIn("SECOND.USER@velmora.invalid"));
    EXPECT_EQ(Contact(), SeedSecondUserGUID);
    EXPECT_TRUE(TrySignIn("local user"));
    EXPECT_EQ(Contact(), SeedUserGUID);
}

// The seed user is signed in at the start, so a refused sign-in also drops the session that was
// there.
TEST_F(PortalSession, AnUnknownUserEndsTheSession) {
    EXPECT_FALSE(TrySignIn("nobody@velmora.invalid"));
    EXPECT_EQ(SignedIn(), 0);
    EXPECT_EQ(Contact(), "");
    EXPECT_FALSE(Ready());
    EXPECT_FALSE(TrySignIn(""));
}

TEST_F(PortalSession, SigningOutLeavesTheSnapshotReadable) {
    ASSERT_EQ(Portal->SignOut(), S_OK);
    EXPECT_EQ(SignedIn(), 0);
    EXPECT_EQ(Contact(), "");
    EXPECT_FALSE(Ready());
    ComPtr<IULB_Workspace> workspace;
    ASSERT_EQ(ULB->GetWorkspace(WideString(SeedWorkspaceGUID).c_bstr(), workspace.Put()), S_OK);
    EXPECT_TRUE(workspace);
    TRecorder recorder;
    ASSERT_EQ(ULB->GetAllWorkspaces(nullptr, TRecorder::Callback<IResult_GetULB_Workspaces>(), &recorder), S_OK);
    Pump();
    // The request delivers twice, and the success is read from the second delivery.
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Deliveries[1].Succeeded, std::vector<bool>{true}) << "reading needs no session";
}

TEST_F(PortalSession, OpeningAStoreEndsTheSession) {
    // Even opening the same store again signs the user out.
    OpenStore(StorePath, 0);
    EXPECT_EQ(SignedIn(), 0);
}

TEST_F(PortalSession, ReservedPositionsAnswerNotImplemented) {
    EXPECT_EQ(Portal->Reserved07(), E_NOTIMPL);
    EXPECT_EQ(Portal->Reserved32(), E_NOTIMPL);
}

}  // namespace
}  // namespace velmora::test
