/*
 * Pins down how the portal's record and result classes behave through typed interfaces, numbered
 * operation slots and XML elements. Static rows state a class's name, interface id, base and
 * fields, and shared checks walk those rows, so a class made up of plain fields needs little test
 * code of its own. Classes that own a contact, add results or lists get separate tests built
 * around pointer identity: a member fetched before a copy or a read must still be the member
 * afterwards. Copying replaces what a destination's list held, while reading XML appends to it.
 * The closing tests read XML whose type names do not fit the expected class.
 */
#include "rtl/KorvexPortalService_PRT.h"

#include "rtl/XmlParsers.h"
#include "tests/support/PortalRecordRows.h"
#include "tests/support/PortalTesting.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::CallSlot;
using test::ObjectOf;
using test::TArg;
using test::WideText;
using test::TRecordRow;
using test::TRowBase;

// The PRT classes of the record shape as their tables give them.
const TRecordRow PrtRecords[] = {
    {"PRT_Contact", "{B446D6DF-01A1-4877-B7A9-5B1219CD6A4B}", TRowBase::Record,
     "ContactName s AccountGUID s CurrencyGUID s LanguageGUID s UserGUID s Active b FirstName s LastName s "
     "Salutation s Title s Email s EmailSalutationCH s EmailSalutationEN s EmailSalutationFR s EmailSalutationGE s "
     "EmailSalutationJP s EmailSalutation s Phone s MobilePhone s Fax s HardwareTester b MailingStreet s "
     "MailingCity s MailingState s MailingPostalCode s MailingCounty s MailingCountry s ShipInstallationDisks b "
     "ProductInterests s EmailOptOut b OptInMaterial s OptInProducts s LeadSource s"},
    {"PRT_Account", "{E5BB041B-3520-45DB-AEA4-5CBB627E2BA6}", TRowBase::Record,
     "AccountNumber s AccountName s CustomerNumber s ParentGUID s Site s Currency s Account_Record_Type_formula s "
     "Phone s Fax s Website s BillingCity s BillingCountry s BillingCounty s BillingPostalCode s BillingState s "
     "BillingStreet s ShippingCity s ShippingCountry s ShippingCounty s ShippingPostalCode s ShippingState s "
     "ShippingStreet s IsActive b IsDeleted b IsEducational b ShipInstallationDisks b"},
    {"PRT_Country", "{B01A4206-A020-4C63-8592-413380290C7A}", TRowBase::Record,
     "CountryName s Language s NativeName s CountryCode s"},
    {"PRT_Currency", "{B0E3188D-0DA3-4507-97AC-4AD11946644F}", TRowBase::Record,
     "IsoCode s ExchangeRate d DecimalPlaces i"},
    {"PRT_Case", "{FEA0FD8A-5D49-4F3D-A963-B87431554649}", TRowBase::Record,
     "AccountGUID s CaseNumber s Origin s Reason s RecordTypeGUID s ContactGUID s Description s Priority s "
     "Subject s CaseType s IsVisibleInSelfService b Product s Version s PreSales b"},
    {"PRT_Opportunity", "{63F20671-16AD-4389-97B5-FC99053CFB8F}", TRowBase::Record,
     "OpportunityName s AccountGUID s CampaignGUID s InitiativeGUID s RecordTypeId s Amount i ExpectedRevenue i "
     "Probability i CloseDate t DealLostReason s Description s Fiscal s FiscalQuarter i FiscalYear i "
     "ForecastCategory s LeadSource s NextStep s ReportingCenterName s StageName s HasOpportunityLineItem b "
     "IsClosed b IsDeleted b IsWon b CurrencyIsoCode s"},
    {"PRT_Attachment", "{49A33095-A55C-4555-893B-BDFC286DC45F}", TRowBase::Record,
     "Body s BodyLength i ContentType s AttachmentName s ParentGUID s"},
    {"Result_Login", "{F440E9E7-49C5-4E1A-B3B7-01D31E754BA2}", TRowBase::Result,
     "SessionHandle s UserClass s UserName s FirstName s LastName s FullName s TimeZoneSidKey s "
     "LanguageLocaleKey s LocaleSidKey s UserRightsString s ContactGUID s Email s LastLoginDate t StartTime t "
     "LoginTime t MACAddress s SoftwareVersion s PasswordExpired b"},
    {"PRT_Session", "{2B4C34CF-0542-4898-9E52-117EDE528EA1}", TRowBase::Record,
     "SessionName s StationGUID s OperatorGUID s OperatorName s Address_HDD s Address_MAC s Address_IP s "
     "ComputerName s ComputerUserName s ComputerDomainName s SoftwareVersion s"},
    {"PRT_Event", "{81561B7E-0EED-4E5A-8FB3-06ACDDE9E0B2}", TRowBase::Record,
     "InstanceName s ContactGUID s EventKindGUID s EventKindName s SessionHandle s SessionGUID s"},
    {"PRT_EventKind", "{233238FA-3326-4CC2-83B3-03C76DF8A218}", TRowBase::Record, "EventKindName s Description s"},
    {"Result_DuplicateContact", "{E5D5DDC7-03EC-4D7C-8D26-00AAEADCD288}", TRowBase::Result,
     "ContactGUID s AccountName s"},
    {"Result_GetAttachmentBody", "{33C73C01-FB22-4409-AB39-831FF4E6067C}", TRowBase::Result, "Body s"},
};

// The field text is read as pairs of a name and a kind letter, so this row stands for three fields
// and six operations. It is kept out of PrtRecords because its base is Plain: the class answers to
// neither IPRT_Object nor IPRT_Result, and it gets its own sequence of checks below.
const TRecordRow Brief = {"PRT_ContactDetailsBrief", "{4A0F3815-1D00-4EAA-BD41-BE81D66D9FE5}", TRowBase::Plain,
                          "FirstName s LastName s Email s"};

// The self-service user's operations in interface order: its contact comes last, with no setter.
const TRecordRow SelfServiceUser = {
    "PRT_SelfServiceUser", "{9FD63C05-57B9-470F-BA31-B6D2AFA26F60}", TRowBase::Record,
    "SelfServiceUserName s ContactGUID s Email s FirstName s LanguageLocaleKey s LastName s LocaleSidKey s "
    "TimeZoneSidKey s Username s LastLoginDate t SuperUser b IsActive b UserRightsString s"};

// Own operation counts of the catalogues.
const std::pair<const char*, int> OwnOperations[] = {
    {"PRT_Contact", 66}, {"PRT_Account", 52}, {"PRT_Country", 8},  {"PRT_Currency", 6},
    {"PRT_Case", 28},    {"PRT_Opportunity", 48}, {"PRT_Attachment", 10}, {"Result_Login", 36},
    {"PRT_Session", 22}, {"PRT_Event", 12},   {"PRT_EventKind", 4},
};

// Ties the row texts to the operation counts, at one getter and one setter per field:
// PRT_EventKind has 2 fields and 4 operations, PRT_Contact 33 and 66. A field added to a class
// listed in OwnOperations therefore changes two places, its row text and its count, which goes up
// by two. The two result rows at the end of PrtRecords have no count and are not checked here.
TEST(KorvexPortalService_PRT, OwnOperationsAreTwoPerField) {
    for (const auto& [name, count] : OwnOperations) {
        // Stays null when a counted name has no row in PrtRecords, so a misspelt or removed row
        // stops the test at the assertion instead of being dereferenced.
        const TRecordRow* row = nullptr;
        for (const TRecordRow& r : PrtRecords)
            if (std::string(r.Name) == name) row = &r;
        ASSERT_NE(nullptr, row) << name;
        EXPECT_EQ(count, int(2 * test::FieldsOf(*row).size())) << name;
    }
    EXPECT_EQ(6, int(2 * test::FieldsOf(Brief).size()));
    // The extra one is GetContact, which has no setter to pair with: 13 fields give 26 operations,
    // and the contact makes 27. The same 27 returns below as the contact's slot, 14 + 27.
    EXPECT_EQ(27, int(2 * test::FieldsOf(SelfServiceUser).size()) + 1);
}

// The row is the whole expectation for a class, so a field that is renamed, retyped or moved in
// the class has to be changed in its row as well.
TEST(KorvexPortalService_PRT, EveryRecordAndResultOfFieldsThroughItsSlotsElementsCloneAndTypedXML) {
    for (const TRecordRow& row : PrtRecords) test::CheckRecordRow(row);
}

// Callers outside the module reach a contact's account and names by slot, so a few slots are
// called directly: the contact's own operations count on from the 14 slots of IPRT_Object.
TEST(KorvexPortalService_PRT, OperationPlacesOfAContact) {
    // Own operations are numbered from 1 after the 14 inherited ones. The three getters called
    // here fit a block of 33 operations standing before the getters, one for each field, with the
    // getters in field order: AccountGUID is field 2 and sits at 33 + 2 = 35, FirstName is field 7
    // and sits at 40, LastName is field 8 and sits at 41. Inserting a field before any of these
    // moves its slot and breaks callers that use numbers.
    ComPtr<IPRT_Contact> contact = NewPortalObject<TPRT_Contact>();
    contact->SetAccountGUID(TArg(u"{account}"));
    contact->SetFirstName(TArg(u"Ada"));
    contact->SetLastName(TArg(u"Lovelace"));
    BSTR text = nullptr;
    ASSERT_EQ(S_OK, CallSlot(contact.Get(), 14 + 35, &text));
    // The caller owns a returned BSTR. Adopting it into a temporary frees it at the end of the
    // statement, which is why the same variable can serve the next call.
    EXPECT_EQ(u"{account}", WideString::Adopt(text).View());
    ASSERT_EQ(S_OK, CallSlot(contact.Get(), 14 + 40, &text));
    EXPECT_EQ(u"Ada", WideString::Adopt(text).View());
    ASSERT_EQ(S_OK, CallSlot(contact.Get(), 14 + 41, &text));
    EXPECT_EQ(u"Lovelace", WideString::Adopt(text).View());
}

TEST(KorvexPortalService_PRT, TheBriefContactIsAPlainPortalObjectOfThreeTexts) {
    ComPtr<TPRT_ContactDetailsBrief> brief = NewPortalObject<TPRT_ContactDetailsBrief>();
    ComPtr<IUnknown> intf;
    // The object answers for its own interface, but the two queries that follow must come back
    // empty. Code that handles records or results through their common interfaces can't take a
    // brief contact.
    ASSERT_EQ(S_OK, brief->QueryInterface(IPRT_ContactDetailsBrief::IID, intf.PutVoid()));
    EXPECT_FALSE(intf.As<IPRT_Object>());
    EXPECT_FALSE(intf.As<IPRT_Result>());
    test::CheckDescriptors(Brief, intf.Get());
    // Has to run before the ExpectFilled checks, which look for the values it stored through the
    // setters' slots.
    test::FillThroughSlots(Brief, intf.Get());
    test::ExpectFilled(Brief, intf.Get());
    test::ExpectFilledElements(Brief, intf.Get());
    test::CheckClone(Brief, intf.Get());
    EXPECT_EQ("", GetSerializableClassName(brief.Get()));
}

// --- The self-service user and its contact ---

ComPtr<IPRT_Contact> ContactOf(IPRT_SelfServiceUser* user) {
    // Hands the caller a counted reference. The check is EXPECT because ASSERT macros work only in
    // functions returning void; after a failure the returned pointer may be null.
    ComPtr<IPRT_Contact> contact;
    EXPECT_EQ(S_OK, user->GetContact(contact.Put()));
    return contact;
}

// Runs the row-driven checks on the 13 plain fields first, then reaches the contact separately,
// since a row can't express a member that has a getter and no setter.
TEST(KorvexPortalService_PRT, ASelfServiceUserHandsOutTheContactItOwnsAfterItsOtherOperations) {
    ComPtr<IUnknown> user = test::CreateByName("PRT_SelfServiceUser", SelfServiceUser.Iid);
    ASSERT_TRUE(user);
    test::FillThroughSlots(SelfServiceUser, user.Get());
    test::ExpectFilled(SelfServiceUser, user.Get());
    test::CheckClone(SelfServiceUser, user.Get());
    test::CheckTypedXML(SelfServiceUser, user.Get());

    IPRT_Contact* raw = nullptr;
    ASSERT_EQ(S_OK, CallSlot(user.Get(), 14 + 27, &raw));
    // The getter has already counted a reference for the caller, so the raw pointer is adopted.
    // Constructing a ComPtr from it in the usual way would add a second reference and leak the
    // contact.
    ComPtr<IPRT_Contact> viaSlot = ComPtr<IPRT_Contact>::Adopt(raw);
    ASSERT_TRUE(viaSlot);
    // Asked for twice on purpose: the user must give out the same contact on each call, not make a
    // new one, or changes made through one pointer would be lost to the next caller.
    EXPECT_EQ(ContactOf(user.As<IPRT_SelfServiceUser>().Get()).Get(), viaSlot.Get());
    EXPECT_EQ(ContactOf(user.As<IPRT_SelfServiceUser>().Get()).Get(), viaSlot.Get());
}

// The order of elements differs from the order of operations. GetContact is the last slot, yet the
// contact is written as the second to last element, so neither order can be derived from the
// other.
TEST(KorvexPortalService_PRT, ASelfServiceUserWritesItsContactBetweenIsActiveAndUserRightsString) {
    ComPtr<IPRT_SelfServiceUser> user = NewPortalObject<TPRT_SelfServiceUser>();
    auto serializer = MakeSerializable<test::TRecordingSerializer>();
    ObjectOf(user.Get())->WriteTo(*serializer);
    const std::vector<std::string>& written = serializer->Written;
    // Four inherited elements come first, then 14 of the user's own: 13 fields and the contact.
    // IsActive is the twelfth own field, so its index is 4 + 11 = 15; the contact takes 16 and
    // pushes UserRightsString to 17.
    ASSERT_EQ(4u + 14u, written.size());
    EXPECT_EQ("IsActive xsi:type=\"xsd:boolean\"", written[15]);
    EXPECT_EQ("Contact xsi:type=\"PRT_Contact\" object TPRT_Contact", written[16]);
    EXPECT_EQ("UserRightsString xsi:type=\"xsd:string\"", written[17]);
}

TEST(KorvexPortalService_PRT, ReadingAUserFillsTheContactItAlreadyHas) {
    ComPtr<IPRT_SelfServiceUser> source = NewPortalObject<TPRT_SelfServiceUser>();
    source->SetUsername(TArg(u"asato"));
    ContactOf(source.Get())->SetFirstName(TArg(u"明子"));
    auto tree = test::WriteToTree(source.Get());

    ComPtr<IPRT_SelfServiceUser> user = NewPortalObject<TPRT_SelfServiceUser>();
    // Fetched before the read so that the pointer can be compared afterwards. Reading must fill
    // this object in place; if it put a new contact in its stead, a caller still holding the
    // earlier pointer would see none of the values read.
    ComPtr<IPRT_Contact> before = ContactOf(user.Get());
    ObjectOf(user.Get())->ReadFrom(*tree);
    EXPECT_EQ(before.Get(), ContactOf(user.Get()).Get());
    EXPECT_EQ(u"明子", WideText(before.Get(), &IPRT_Contact::GetFirstName));
    EXPECT_EQ(u"asato", WideText(user.Get(), &IPRT_SelfServiceUser::GetUsername));

    // Without a Contact element the contact keeps what it holds.
    ComPtr<IPRT_Contact> kept = ContactOf(user.Get());
    // This element carries a Username and nothing else. The user's name changes to the new value
    // while the contact keeps both its identity and its first name, so a missing element means
    // untouched, not cleared.
    auto bare = MakeSerializable<TXMLElement>("User");
    bare->SetChildText("Username", "other");
    ObjectOf(user.Get())->ReadFrom(*bare);
    EXPECT_EQ(kept.Get(), ContactOf(user.Get()).Get());
    EXPECT_EQ(u"明子", WideText(kept.Get(), &IPRT_Contact::GetFirstName));
    EXPECT_EQ(u"other", WideText(user.Get(), &IPRT_SelfServiceUser::GetUsername));
}

// Covers three ways of copying: into another user, into a new clone and into itself. In each the
// contact's content is copied, but the contact object stays with its own user.
TEST(KorvexPortalService_PRT, CopyingAUserFillsTheDestinationsOwnContact) {
    ComPtr<IPRT_SelfServiceUser> source = NewPortalObject<TPRT_SelfServiceUser>();
    source->SetUserRightsString(TArg(u"R;W"));
    ContactOf(source.Get())->SetLastName(TArg(u"Sato"));
    ContactOf(source.Get())->SetActive(1);

    ComPtr<IPRT_SelfServiceUser> dest = NewPortalObject<TPRT_SelfServiceUser>();
    // Taken before AssignTo, which writes from the source into its argument. The destination must
    // keep this object and receive the values in it, and it must not end up sharing the source's
    // contact.
    ComPtr<IPRT_Contact> destContact = ContactOf(dest.Get());
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    EXPECT_EQ(destContact.Get(), ContactOf(dest.Get()).Get());
    EXPECT_NE(ContactOf(source.Get()).Get(), destContact.Get());
    EXPECT_EQ(u"Sato", WideText(destContact.Get(), &IPRT_Contact::GetLastName));
    TPortalBoolean active = 0;
    destContact->GetActive(&active);
    EXPECT_EQ(1, active);
    EXPECT_EQ(u"R;W", WideText(dest.Get(), &IPRT_SelfServiceUser::GetUserRightsString));

    ComPtr<IPortalObject> clone;
    ASSERT_EQ(S_OK, source->Clone(clone.Put()));
    ComPtr<IPRT_Contact> cloneContact = ContactOf(clone.As<IPRT_SelfServiceUser>().Get());
    EXPECT_NE(ContactOf(source.Get()).Get(), cloneContact.Get());
    EXPECT_EQ(u"Sato", WideText(cloneContact.Get(), &IPRT_Contact::GetLastName));
    // Changing the clone's contact and then reading the source's shows that the two are
    // independent. A clone that merely shared the pointer would turn the source's last name into
    // the new one.
    cloneContact->SetLastName(TArg(u"Other"));
    EXPECT_EQ(u"Sato", WideText(ContactOf(source.Get()).Get(), &IPRT_Contact::GetLastName));

    // Assigning a user to itself must leave the contact as it was. An implementation that cleared
    // the destination before reading the source would lose the last name here.
    ComPtr<IPRT_Contact> own = ContactOf(source.Get());
    ASSERT_EQ(S_OK, source->AssignTo(source.Get()));
    EXPECT_EQ(own.Get(), ContactOf(source.Get()).Get());
    EXPECT_EQ(u"Sato", WideText(own.Get(), &IPRT_Contact::GetLastName));
}

// --- Results of particular shape ---

ComPtr<IResult_AddUpdate> AddResultOf(IResult_CreateAccountContactSSUser* result,
                                      HRESULT (IResult_CreateAccountContactSSUser::*getter)(IResult_AddUpdate**)) {
    // The getter comes in as a member pointer, so one helper serves the account, contact and
    // self-service user results alike.
    ComPtr<IResult_AddUpdate> member;
    EXPECT_EQ(S_OK, (result->*getter)(member.Put()));
    return member;
}

TEST(KorvexPortalService_PRT, CreateAccountContactSSUserSlotsAndWrittenOrder) {
    ComPtr<IUnknown> result =
        test::CreateByName("Result_CreateAccountContactSSUser", "{5A9FCB71-7C8D-4F94-8A66-07960DE7E79A}");
    ASSERT_TRUE(result);
    auto typed = result.As<IResult_CreateAccountContactSSUser>();
    // Listed in slot order, because the loop below pairs entry i with slot 11 + i: account 11,
    // contact 12, self-service user 13. The two must be changed together.
    HRESULT (IResult_CreateAccountContactSSUser::*const getters[])(IResult_AddUpdate**) = {
        &IResult_CreateAccountContactSSUser::GetResult_Account, &IResult_CreateAccountContactSSUser::GetResult_Contact,
        &IResult_CreateAccountContactSSUser::GetResult_SSUser};
    for (int i = 0; i < 3; ++i) {
        IResult_AddUpdate* raw = nullptr;
        ASSERT_EQ(S_OK, CallSlot(result.Get(), 11 + i, &raw));
        ComPtr<IResult_AddUpdate> viaSlot = ComPtr<IResult_AddUpdate>::Adopt(raw);
        EXPECT_EQ(AddResultOf(typed.Get(), getters[i]).Get(), viaSlot.Get());
    }
    // The members share one type, so a class that returned the same object from two getters would
    // still pass the type checks. This comparison catches that for the account and the contact.
    EXPECT_NE(AddResultOf(typed.Get(), getters[0]).Get(), AddResultOf(typed.Get(), getters[1]).Get());
    // The list of duplicates takes over at 14, right after the three members' slots. The elements
    // expected ahead of the list are the two common to results, Message and Success, and then the
    // three members.
    test::CheckListBlocks(result.Get(), 14, "DuplicateContacts Result_DuplicateContact",
                          {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\"",
                           "Result_Account xsi:type=\"Result_AddUpdate\" object TResult_AddUpdate",
                           "Result_Contact xsi:type=\"Result_AddUpdate\" object TResult_AddUpdate",
                           "Result_SSUser xsi:type=\"Result_AddUpdate\" object TResult_AddUpdate"});
}

TEST(KorvexPortalService_PRT, CopyingACreateResultFillsTheDestinationsOwnAddResults) {
    ComPtr<IResult_CreateAccountContactSSUser> source = NewPortalObject<TResult_CreateAccountContactSSUser>();
    ComPtr<IResult_AddUpdate> account = AddResultOf(source.Get(), &IResult_CreateAccountContactSSUser::GetResult_Account);
    account->SetGUID(TArg(u"{account}"));
    account->SetMessage(TArg(u"added"));
    account->SetSuccess(1);
    ComPtr<IResult_DuplicateContact> duplicate = NewPortalObject<TResult_DuplicateContact>();
    duplicate->SetAccountName(TArg(u"Müller GmbH"));
    source->AddDuplicateContactsItem(duplicate.Get());

    ComPtr<IResult_CreateAccountContactSSUser> dest = NewPortalObject<TResult_CreateAccountContactSSUser>();
    ComPtr<IResult_AddUpdate> destAccount = AddResultOf(dest.Get(), &IResult_CreateAccountContactSSUser::GetResult_Account);
    // Two entries are put in beforehand so that the count tells replacing from appending. The
    // source holds one duplicate, so a count of 1 afterwards means the old entries went; appending
    // would have given 3.
    dest->AddDuplicateContactsItem(NewPortalObject<TResult_DuplicateContact>().Get());
    dest->AddDuplicateContactsItem(NewPortalObject<TResult_DuplicateContact>().Get());
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));

    EXPECT_EQ(destAccount.Get(), AddResultOf(dest.Get(), &IResult_CreateAccountContactSSUser::GetResult_Account).Get());
    EXPECT_EQ(u"{account}", WideText(destAccount.Get(), &IResult_AddUpdate::GetGUID));
    EXPECT_EQ(u"added", WideText(destAccount.Get(), &IResult_AddUpdate::GetMessage));
    TPortalBoolean success = 0;
    destAccount->GetSuccess(&success);
    EXPECT_EQ(1, success);
    int32_t count = 0;
    dest->GetDuplicateContactsCount(&count);
    ASSERT_EQ(1, count);
    ComPtr<IResult_DuplicateContact> copied;
    ASSERT_EQ(S_OK, dest->GetDuplicateContactsItem(0, copied.Put()));
    // The entry is a copy with the same account name, not the source's own object, so later
    // changes to the source's duplicate don't reach the destination.
    EXPECT_NE(duplicate.Get(), copied.Get());
    EXPECT_EQ(u"Müller GmbH", WideText(copied.Get(), &IResult_DuplicateContact::GetAccountName));
}

TEST(KorvexPortalService_PRT, AReferralHoldsTwoBriefContactsOfItsOwn) {
    ComPtr<IUnknown> referral = test::CreateByName("Result_ContactReferral", "{A58E08EB-43EE-4DDC-82DB-89EEA54FE636}");
    ASSERT_TRUE(referral);
    auto typed = referral.As<IResult_ContactReferral>();
    ComPtr<IPRT_ContactDetailsBrief> referrer, target;
    ASSERT_EQ(S_OK, typed->GetReferrer(referrer.Put()));
    ASSERT_EQ(S_OK, typed->GetTarget(target.Put()));
    ASSERT_TRUE(referrer && target);
    EXPECT_NE(referrer.Get(), target.Get());
    IPRT_ContactDetailsBrief* raw = nullptr;
    // Slot 12 is the target, the second member after the slots common to results. Both members
    // have the same type, so only the pointer comparison shows that the number leads to the right
    // one.
    ASSERT_EQ(S_OK, CallSlot(referral.Get(), 12, &raw));
    EXPECT_EQ(target.Get(), ComPtr<IPRT_ContactDetailsBrief>::Adopt(raw).Get());
    EXPECT_EQ((std::vector<std::string>{"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\"",
                                        "Referrer xsi:type=\"PRT_ContactDetailsBrief\" object TPRT_ContactDetailsBrief",
                                        "Target xsi:type=\"PRT_ContactDetailsBrief\" object TPRT_ContactDetailsBrief"}),
              test::WrittenDescriptors(referral.Get()));

    // A different field is set on each side, so a round trip through XML that swapped the referrer
    // and the target would lose both values. The accented letter also has to survive being written
    // and read.
    referrer->SetFirstName(TArg(u"Zoë"));
    target->SetEmail(TArg(u"minjun.kim@example.kr"));
    ComPtr<IPortalObject> read = test::ReadTypedXML(test::TypedXML(typed.Get()));
    ASSERT_TRUE(read);
    ComPtr<IPRT_ContactDetailsBrief> readReferrer, readTarget;
    read.As<IResult_ContactReferral>()->GetReferrer(readReferrer.Put());
    read.As<IResult_ContactReferral>()->GetTarget(readTarget.Put());
    EXPECT_EQ(u"Zoë", WideText(readReferrer.Get(), &IPRT_ContactDetailsBrief::GetFirstName));
    EXPECT_EQ(u"minjun.kim@example.kr", WideText(readTarget.Get(), &IPRT_ContactDetailsBrief::GetEmail));

    // Fetches the destination's referrer before copying, so that the check can tell a referrer
    // filled in place from one that was replaced.
    ComPtr<IResult_ContactReferral> dest = NewPortalObject<TResult_ContactReferral>();
    ComPtr<IPRT_ContactDetailsBrief> destReferrer;
    dest->GetReferrer(destReferrer.Put());
    ASSERT_EQ(S_OK, typed->AssignTo(dest.Get()));
    ComPtr<IPRT_ContactDetailsBrief> after;
    dest->GetReferrer(after.Put());
    EXPECT_EQ(destReferrer.Get(), after.Get());
    EXPECT_EQ(u"Zoë", WideText(after.Get(), &IPRT_ContactDetailsBrief::GetFirstName));
}

// --- Query results, details results and the container ---

TEST(KorvexPortalService_PRT, QueryResultsHoldRecordsOfTheirKind) {
    // Each row pairs a result class and its interface id with the class of the records it holds.
    // The name of the list isn't given, unlike in the details rows, where it differs from class to
    // class.
    const test::TQueryRow queries[] = {
        {"Result_GetPRT_Attachments", "{E37BD4BE-6940-4249-A079-0D7200F3B361}", "PRT_Attachment"},
        {"Result_GetPRT_Cases", "{D0D8A0C0-C2CF-46F5-8D2C-A57010A24C57}", "PRT_Case"},
        {"Result_GetPRT_Contacts", "{A82F5144-74A1-41E1-B3E9-6730D4E0E4C4}", "PRT_Contact"},
        {"Result_GetPRT_EventKinds", "{F87797EF-2C22-4AF7-AFC9-5A768B8D5ACA}", "PRT_EventKind"},
        {"Result_GetPRT_Events", "{A515ABDD-0098-437D-93FF-892400EDCB90}", "PRT_Event"},
        {"Result_GetPRT_Sessions", "{9B038F80-D314-4831-9C34-5B266B1282DB}", "PRT_Session"},
    };
    for (const auto& row : queries) test::CheckQueryRow(row);
}

TEST(KorvexPortalService_PRT, DetailsResultsHoldOneListUnderItsOwnName) {
    // The third column is the list's name as the class spells it. Opportunitys is the spelling
    // under test and must match the class letter for letter.
    const test::TListResultRow details[] = {
        {"Result_AccountDetails", "{2FC6DEF0-7118-4A6F-A04B-11882EB5A90E}", "Accounts", "PRT_Account"},
        {"Result_ContactDetails", "{5A228F30-870F-403E-9BA9-92E2F4D62670}", "Contacts", "PRT_Contact"},
        {"Result_CurrencyDetails", "{EDBA4D27-B452-44C9-8A65-BF86A3165C06}", "Currencies", "PRT_Currency"},
        {"Result_OpportunityDetails", "{79C460DB-EDD8-465F-A68D-6F5A0C8A3B15}", "Opportunitys", "PRT_Opportunity"},
    };
    for (const auto& row : details) test::CheckListResultRow(row);
}

TEST(KorvexPortalService_PRT, TheContainerHoldsContactsCasesAndCountries) {
    ComPtr<IUnknown> info = test::CreateByName("PRT_ClassInfo", "{16AB1209-E639-457A-A573-4C50CFB6F568}");
    ASSERT_TRUE(info);
    // The text pairs each list's name with the class of its items. The container has no members of
    // its own before the lists, so they begin at 11, where the create result has its first member.
    test::CheckListBlocks(info.Get(), 11, "Contacts PRT_Contact Cases PRT_Case Countries PRT_Country",
                          {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""});
}

// Callers pass the raw pointer of the returned temporary straight to Add. The temporary lets go of
// its reference at the end of that statement, so the result has to keep the record alive by
// itself.
ComPtr<IPRT_Contact> NewContact(const char16_t* lastName) {
    ComPtr<IPRT_Contact> contact = NewPortalObject<TPRT_Contact>();
    contact->SetLastName(TArg(lastName));
    return contact;
}

// Both conditions are needed: an index out of range gives a failure code, while an entry of
// another kind gives S_OK and a null record. The marker text differs from the last names used
// here, so a missing record shows up plainly in a failed comparison.
std::u16string LastNameAt(IResult_GetPRT_Contacts* result, int32_t index) {
    ComPtr<IPRT_Contact> contact;
    if (result->GetRecord(index, contact.Put()) != S_OK || !contact) return u"<none>";
    return WideText(contact.Get(), &IPRT_Contact::GetLastName);
}

TEST(KorvexPortalService_PRT, ReadingAppendsToTheRecordsAlreadyHeld) {
    ComPtr<IResult_GetPRT_Contacts> source = NewPortalObject<TResult_GetPRT_Contacts>();
    source->Add(NewContact(u"Dubois").Get());
    source->Add(NewContact(u"Sato").Get());
    auto tree = test::WriteToTree(source.Get());
    EXPECT_EQ((std::vector<std::string>{"Message", "Success", "Records"}), test::ChildNames(*tree));
    EXPECT_EQ(2, tree->FindChild("Records")->ChildCount());

    // The result starts with one record of its own. Reading two more gives 3, with the old one
    // still at index 0 and the read ones after it in document order. Code that wants only what the
    // XML holds must read into a fresh result.
    ComPtr<IResult_GetPRT_Contacts> result = NewPortalObject<TResult_GetPRT_Contacts>();
    result->Add(NewContact(u"Müller").Get());
    ObjectOf(result.Get())->ReadFrom(*tree);
    int32_t count = 0;
    result->GetCount(&count);
    ASSERT_EQ(3, count);
    EXPECT_EQ(u"Müller", LastNameAt(result.Get(), 0));
    EXPECT_EQ(u"Dubois", LastNameAt(result.Get(), 1));
    EXPECT_EQ(u"Sato", LastNameAt(result.Get(), 2));
}

TEST(KorvexPortalService_PRT, AnEntryOfAnotherKindIsCountedLeftOutOfTheXMLAndStillCopied) {
    ComPtr<IResult_GetPRT_Contacts> result = NewPortalObject<TResult_GetPRT_Contacts>();
    result->Add(NewContact(u"Dubois").Get());
    ComPtr<IPRT_Case> aCase = NewPortalObject<TPRT_Case>();
    // The cast forces a case through a signature that takes contacts, as a caller outside the type
    // system could. The list must accept it and sort out the kind later, when the record is
    // fetched or written.
    result->Add(reinterpret_cast<IPRT_Contact*>(aCase.Get()));

    int32_t count = 0;
    result->GetCount(&count);
    EXPECT_EQ(2, count);
    // A value that is neither null nor ever dereferenced, so finding null afterwards proves that
    // GetRecord wrote to it. Success with a null record is how an entry of another kind is
    // reported, so callers have to check the pointer as well as the code.
    IPRT_Contact* none = reinterpret_cast<IPRT_Contact*>(1);
    EXPECT_EQ(S_OK, result->GetRecord(1, &none));
    EXPECT_EQ(nullptr, none);
    // The list counts 2 entries but writes 1, so a count taken from the object can be higher than
    // the number of items in its XML.
    EXPECT_EQ(1, test::WriteToTree(result.Get())->FindChild("Records")->ChildCount());

    // The destination receives a clone of the case: the case itself gains no holder.
    const uint32_t holders = ObjectOf(aCase.Get())->RefCount();
    ComPtr<IResult_GetPRT_Contacts> dest = NewPortalObject<TResult_GetPRT_Contacts>();
    ASSERT_EQ(S_OK, result->AssignTo(dest.Get()));
    dest->GetCount(&count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(u"Dubois", LastNameAt(dest.Get(), 0));
    EXPECT_EQ(S_OK, dest->GetRecord(1, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(holders, ObjectOf(aCase.Get())->RefCount());
}

TEST(KorvexPortalService_PRT, CopiesBetweenQueryResultsHoldNewRecords) {
    ComPtr<IResult_GetPRT_Contacts> source = NewPortalObject<TResult_GetPRT_Contacts>();
    ComPtr<IPRT_Contact> contact = NewContact(u"Dubois");
    source->Add(contact.Get());
    ComPtr<IResult_GetPRT_Contacts> dest = NewPortalObject<TResult_GetPRT_Contacts>();
    dest->Add(NewContact(u"Old").Get());
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    // Changed only after the copy was made. The destination still shows the old name, which it
    // couldn't do if both lists held the same contact.
    contact->SetLastName(TArg(u"Changed"));
    int32_t count = 0;
    dest->GetCount(&count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(u"Dubois", LastNameAt(dest.Get(), 0));

    // With one record held, index 0 is the only valid one, and -1 and 1 are its nearest neighbours
    // on either side. Both fail with E_UNEXPECTED, and the output pointer is still set to null.
    for (int32_t index : {-1, 1}) {
        IPRT_Contact* none = reinterpret_cast<IPRT_Contact*>(1);
        EXPECT_EQ(E_UNEXPECTED, dest->GetRecord(index, &none));
        EXPECT_EQ(nullptr, none);
    }
}

// --- Copying across kinds ---

TEST(KorvexPortalService_PRT, CopyingIntoAnotherKindCopiesNothing) {
    // Source and destination share inherited members in each of the three pairs, yet not even
    // those are copied when the classes differ. The call still returns S_OK, so the code doesn't
    // tell a caller that nothing happened.
    ComPtr<IPRT_Case> aCase = NewPortalObject<TPRT_Case>();
    aCase->SetGUID(TArg(u"{case}"));
    ComPtr<IPRT_Opportunity> opportunity = NewPortalObject<TPRT_Opportunity>();
    EXPECT_EQ(S_OK, aCase->AssignTo(opportunity.Get()));
    EXPECT_EQ(u"", WideText(opportunity.Get(), &IPRT_Opportunity::GetGUID));

    ComPtr<IPRT_Session> session = NewPortalObject<TPRT_Session>();
    session->SetGUID(TArg(u"{session}"));
    session->SetLastModifiedDate(40000);
    ComPtr<IPRT_Event> event = NewPortalObject<TPRT_Event>();
    EXPECT_EQ(S_OK, session->AssignTo(event.Get()));
    EXPECT_EQ(u"", WideText(event.Get(), &IPRT_Event::GetGUID));
    // Starts at -1 so that the outcomes stay apart: -1 would mean the getter wrote nothing, 40000
    // that the session's date was copied, and 0 that the event kept its own.
    TPortalDateTime date = -1;
    event->GetLastModifiedDate(&date);
    EXPECT_EQ(0, date);

    ComPtr<IResult_AccountDetails> accounts = NewPortalObject<TResult_AccountDetails>();
    accounts->SetMessage(TArg(u"accounts"));
    ComPtr<IResult_ContactDetails> contacts = NewPortalObject<TResult_ContactDetails>();
    EXPECT_EQ(S_OK, accounts->AssignTo(contacts.Get()));
    EXPECT_EQ(u"", WideText(contacts.Get(), &IResult_ContactDetails::GetMessage));
}

// --- Bad input ---

TEST(KorvexPortalService_PRT, TypedXMLOfAnUnknownOrLowerCaseTypeGivesTheExpectedClass) {
    RunUnitStartups();
    // Four names that must not decide the class: one in the wrong case, the brief contact, one
    // that names no class here, and a result class where a record is expected. In each case the
    // expected class is created instead, and the read doesn't fail.
    for (const char* type : {"ns1:prt_contact", "ns1:PRT_ContactDetailsBrief", "ns1:PRT_Nothing", "ns1:Result_Login"}) {
        SCOPED_TRACE(type);
        auto document = MakeSerializable<TXMLDocument>("PRT");
        TXMLElement* element = document->AddChild("Contact");
        element->SetAttribute("xsi:type", type);
        element->SetChildText("GUID", "{guid}");
        TSerializablePtr<TSerializable> object(document->ReadNewObject("Contact", TPRT_Object::StaticClass()));
        ASSERT_TRUE(object);
        // Compares the exact class, not merely descent from it, so an object of a derived class
        // such as TPRT_Contact would fail here.
        EXPECT_EQ(&TPRT_Object::StaticClass(), &object->ClassType());
    }
}

// Items that name another kind are read as the list's kind, every one counted, and reported.
TEST(KorvexPortalService_PRT, ListItemsOfAnotherKindAreReadAsTheListsKindAndReported) {
    RunUnitStartups();
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
        "<PRT xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
        "    <Result xsi:type=\"ns1:Result_GetPRT_Contacts\">\r\n"
        "        <Records>\r\n"
        "            <item><LastName>Dubois</LastName></item>\r\n"
        "            <!-- a comment is no item -->\r\n"
        "            <item xsi:type=\"ns1:PRT_Case\"><CaseNumber>00012345</CaseNumber><AccountGUID>{a}</AccountGUID></item>\r\n"
        "            <item xsi:type=\"ns1:PRT_Contact\"><LastName>Sato</LastName></item>\r\n"
        "            <item xsi:type=\"ns1:prt_contact\"><LastName>Kim</LastName></item>\r\n"
        "        </Records>\r\n"
        "    </Result>\r\n"
        "</PRT>\r\n";
    auto document = MakeSerializable<TXMLDocument>();
    ParseXMLText(text, *document);
    TSerializerDiagnostics diagnostics;
    // Attached after parsing but before ReadNewObject, because the kinds of items are compared
    // while objects are built, not while the text is parsed.
    document->SetDiagnostics(&diagnostics);
    TSerializable* read = document->ReadNewObject("Result", TSerializable::StaticClass());
    ASSERT_TRUE(read);
    // ReadNewObject returns the implementation object, so its portal interface is taken first and
    // then asked for the typed result interface.
    ComPtr<IResult_GetPRT_Contacts> result =
        ComPtr<IPortalObject>(dynamic_cast<TPortalSerializable*>(read)->PortalInterface()).As<IResult_GetPRT_Contacts>();
    ASSERT_TRUE(result);
    int32_t count = 0;
    result->GetCount(&count);
    ASSERT_EQ(4, count);
    // Indexes count from 0 while the reports count items from 1, so the third item is found at
    // index 2.
    EXPECT_EQ(u"Sato", LastNameAt(result.Get(), 2));
    ComPtr<IPRT_Contact> second;
    ASSERT_EQ(S_OK, result->GetRecord(1, second.Put()));
    // A case and a contact both have an AccountGUID, so that value arrives in the contact made
    // from the case item. CaseNumber has no counterpart in a contact and is passed over without a
    // report.
    EXPECT_EQ(u"{a}", WideText(second.Get(), &IPRT_Contact::GetAccountGUID));

    // Four items give two reports. The item without a type and the one whose type matches once the
    // prefix is set aside are accepted silently, and only a type that names something else is
    // reported.
    ASSERT_EQ(2u, diagnostics.size());
    EXPECT_EQ(7, diagnostics[0].Line);
    EXPECT_EQ("Item 2 of \"Records\" is of type \"ns1:PRT_Case\", not PRT_Contact; read as PRT_Contact",
              diagnostics[0].Text);
    EXPECT_EQ(9, diagnostics[1].Line);
    EXPECT_EQ("Item 4 of \"Records\" is of type \"ns1:prt_contact\", not PRT_Contact; read as PRT_Contact",
              diagnostics[1].Text);
}

}  // namespace
}  // namespace velmora
