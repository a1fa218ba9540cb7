// The portal's contacts query and the PRT cache's contacts.
#include "tests/portalcache/PortalCacheTesting.h"

namespace velmora::test {
namespace {

// Runs contact queries through the portal and lookups through the PRT cache against the three
// seeded contacts. Query passes a condition on and returns what a TRecorder collected: the tests
// expect two deliveries, the cache's results first and the answer to the condition second, so most
// checks look at Deliveries[1]. AccountOf goes straight to the cache instead. The last test adds a
// contact behind the cache's back and follows it through a refresh to a sign-in.
class PortalContacts : public TPortalCacheTest {
public:
    void SetUp() override {
        TPortalCacheTest::SetUp();
        PRT = FromExport<IManualCache_PRT, TGetCachePRTProc>("GetCache_PRT");
    }
    // The callback gets the address of a local recorder, so every delivery has to arrive before
    // this returns; the default wait of 1 gives that.
    TRecorder Query(const std::string& condition, TPortalBoolean wait = 1) {
        TRecorder recorder;
        EXPECT_EQ(Portal->QueryContacts(wait, WideString(condition).c_bstr(),
                                        TRecorder::Callback<IResult_GetPRT_Contacts>(), &recorder, nullptr),
                  S_OK);
        return recorder;
    }
    std::string AccountOf(const std::string& contact) {
        ComPtr<IPRT_Contact> record;
        EXPECT_EQ(PRT->GetContact(WideString(contact).c_bstr(), record.Put()), S_OK);
        return record ? Text(record.Get(), &IPRT_Contact::GetAccountGUID) : "<none>";
    }
    ComPtr<IManualCache_PRT> PRT;
};

TEST_F(PortalContacts, AQueryWithWaitDeliversTheContactDuringTheCall) {
    TRecorder recorder = Query(std::string("ID = '") + SeedSecondUserGUID + "'");
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Deliveries[0].Text, "Cache results");
    EXPECT_EQ(recorder.Deliveries[1].Lists.at(0), std::vector<std::string>{SeedSecondUserGUID});
    EXPECT_EQ(recorder.Deliveries[1].Succeeded, std::vector<bool>{true});
}

TEST_F(PortalContacts, Conditions) {
    const std::string all[] = {SeedUserGUID, SeedSecondUserGUID, "5EED0500-0000-4000-8000-000000000003"};
    struct TCase {
        std::string Condition;
        std::vector<std::string> Expected;
    } cases[] = {
        {"", {all[0], all[1], all[2]}},
        {"LastName = 'User'", {all[0], all[1], all[2]}},
        {"lastname='User' AND FirstName = 'Second'", {all[1]}},
        {"guid = '" + all[2] + "'", {all[2]}},
        {"LastName = 'user'", {}},
        {"FirstName = 'O''Brien'", {}},
    };
    // Field names match in any case and "guid" works like "ID", but values are case-sensitive:
    // 'User' finds all three, 'user' none. The doubled quote in 'O''Brien' stands for one quote,
    // so that condition is readable and merely matches nobody. Lists are compared in order.
    for (const TCase& c : cases) {
        TRecorder recorder = Query(c.Condition);
        ASSERT_EQ(recorder.Count(), 2u) << c.Condition;
        EXPECT_EQ(recorder.Deliveries[1].Lists.at(0), c.Expected) << c.Condition;
    }
}

TEST_F(PortalContacts, AConditionThatCannotBeReadFailsWithAMessage) {
    // The call itself still returns S_OK, which Query checks; the failure comes in the second
    // delivery.
    for (const char* condition : {"ID = 'unterminated", "Nickname = 'x'", "ID 'x'", "ID = 'x' OR ID = 'y'",
                                  "ID = 'x'; DROP TABLE PRT_Contact"}) {
        TRecorder recorder = Query(condition);
        ASSERT_EQ(recorder.Count(), 2u) << condition;
        EXPECT_EQ(recorder.Deliveries[1].Succeeded, std::vector<bool>{false}) << condition;
        EXPECT_NE(MessageOf(recorder.Deliveries[1].Payload<IResult_GetPRT_Contacts>()).find("cannot be read"),
                  std::string::npos)
            << condition;
    }
    // All three contacts are still stored, so the DROP TABLE text was not carried out.
    int32_t count = 0;
    ASSERT_EQ(Control->GetStoredCount(WideString("PRT_Contact").c_bstr(), &count), S_OK);
    EXPECT_EQ(count, 3);
}

TEST_F(PortalContacts, UsersOfOneAccountShareItsGUID) {
    EXPECT_EQ(AccountOf(SeedUserGUID), AccountOf(SeedSecondUserGUID));
    EXPECT_NE(AccountOf(SeedUserGUID), AccountOf("5EED0500-0000-4000-8000-000000000003"));
    ComPtr<IPRT_Account> account;
    ASSERT_EQ(PRT->GetAccount(WideString(AccountOf(SeedUserGUID)).c_bstr(), account.Put()), S_OK);
    ASSERT_TRUE(account);
    EXPECT_EQ(Text(account.Get(), &IPRT_Account::GetAccountName), "Velmora Local");
    ComPtr<IPRT_Contact> none;
    ASSERT_EQ(PRT->GetContact(WideString("0BADF00D-0000-4000-8000-000000000000").c_bstr(), none.Put()), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(PortalContacts, TheRefreshOfAllContactsBringsInNewOnes) {
    ComPtr<IPRT_Contact> contact;
    ASSERT_EQ(PRT->NewContact(contact.Put()), S_OK);
    contact->SetEmail(WideString("new.user@velmora.invalid").c_bstr());
    BSTR added = nullptr;
    ASSERT_EQ(Hooks->ExternalAdd(WideString("PRT_Contact").c_bstr(), contact.Get(), &added), S_OK);
    const std::string guid = Utf8(added);
    TRecorder recorder;
    ASSERT_EQ(PRT->RefreshContacts(TRecorder::Callback<IResult_GetPRT_Contacts>(), &recorder, nullptr), S_OK);
    // RefreshContacts takes no wait argument, so the deliveries are counted only after pumping.
    Pump();
    ASSERT_EQ(recorder.Count(), 2u);
    // The first delivery still shows the cache's 3 contacts, the second the 4 now stored.
    EXPECT_EQ(recorder.Deliveries[0].Lists.at(0).size(), 3u);
    EXPECT_EQ(recorder.Deliveries[1].Lists.at(0).size(), 4u);
    ComPtr<IPRT_Contact> found;
    // The address was stored in lower case; the lookup ignores case.
    ASSERT_EQ(PRT->GetContactByEmail(WideString("NEW.USER@velmora.invalid").c_bstr(), found.Put()), S_OK);
    ASSERT_TRUE(found);
    EXPECT_EQ(GUIDOf(found.Get()), guid);
    TPortalBoolean signedIn = 0;
    ASSERT_EQ(Portal->SignIn(WideString("new.user@velmora.invalid").c_bstr(), &signedIn), S_OK);
    EXPECT_EQ(signedIn, 1) << "a new contact can sign in";
}

}  // namespace
}  // namespace velmora::test
