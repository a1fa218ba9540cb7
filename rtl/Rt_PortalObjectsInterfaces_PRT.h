/*
 * Generates the COM interfaces of the portal's people, organisation, support and session objects.
 * Most come from one class table whose rows pass through adapters to shared interface macros; four
 * classes that do not fit a row follow it, because they own inner objects or have another base.
 * Those later classes build on earlier ones: the user holds a contact, the creation result holds
 * add results of the Generic family and a list of duplicates, and the referral holds two brief
 * contacts. Order is therefore part of the design, both between classes and between the methods of
 * an interface.
 */
#pragma once
// PRT, the portal's service of people and organisations: contacts and their accounts,
// self-service users, countries and currencies, support cases, sales opportunities,
// attachments, sign-ins, sessions and events.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"
#include "rtl/Rt_PortalObjectsInterfaces_Generic.h"

// The family's one table, in declaration order (an item interface before its list):
//   F(..., Name, Base, Iid)            a record or result of fields, VELMORA_<Name>_FIELDS
//   Q(..., Name, Iid, Record)          a query result over T<Record>
//   L(..., Name, Iid, List, Item)      a list result, element List, items of class T<Item>
//   C(..., Name, Iid)                  a container over VELMORA_<Name>_LISTS
// The classes of particular shape (the brief contact, a plain portal object; a self-service user
// with its own contact; the result of creating an account, contact and user at once; a contact
// referral) follow the table.
#define VELMORA_PRT_CLASSES(F, Q, L, C, ...)                                                                      \
    F(__VA_ARGS__, PRT_Contact, PRT_Object, "{B446D6DF-01A1-4877-B7A9-5B1219CD6A4B}")                             \
    F(__VA_ARGS__, PRT_Account, PRT_Object, "{E5BB041B-3520-45DB-AEA4-5CBB627E2BA6}")                             \
    F(__VA_ARGS__, PRT_Country, PRT_Object, "{B01A4206-A020-4C63-8592-413380290C7A}")                             \
    F(__VA_ARGS__, PRT_Currency, PRT_Object, "{B0E3188D-0DA3-4507-97AC-4AD11946644F}")                            \
    F(__VA_ARGS__, PRT_Case, PRT_Object, "{FEA0FD8A-5D49-4F3D-A963-B87431554649}")                                \
    F(__VA_ARGS__, PRT_Opportunity, PRT_Object, "{63F20671-16AD-4389-97B5-FC99053CFB8F}")                         \
    F(__VA_ARGS__, PRT_Attachment, PRT_Object, "{49A33095-A55C-4555-893B-BDFC286DC45F}")                          \
    F(__VA_ARGS__, Result_Login, PRT_Result, "{F440E9E7-49C5-4E1A-B3B7-01D31E754BA2}")                            \
    F(__VA_ARGS__, PRT_Session, PRT_Object, "{2B4C34CF-0542-4898-9E52-117EDE528EA1}")                             \
    F(__VA_ARGS__, PRT_Event, PRT_Object, "{81561B7E-0EED-4E5A-8FB3-06ACDDE9E0B2}")                               \
    F(__VA_ARGS__, PRT_EventKind, PRT_Object, "{233238FA-3326-4CC2-83B3-03C76DF8A218}")                           \
    F(__VA_ARGS__, Result_DuplicateContact, PRT_Result, "{E5D5DDC7-03EC-4D7C-8D26-00AAEADCD288}")                 \
    F(__VA_ARGS__, Result_GetAttachmentBody, PRT_Result, "{33C73C01-FB22-4409-AB39-831FF4E6067C}")                \
    Q(__VA_ARGS__, Result_GetPRT_Attachments, "{E37BD4BE-6940-4249-A079-0D7200F3B361}", PRT_Attachment)           \
    Q(__VA_ARGS__, Result_GetPRT_Cases, "{D0D8A0C0-C2CF-46F5-8D2C-A57010A24C57}", PRT_Case)                       \
    Q(__VA_ARGS__, Result_GetPRT_Contacts, "{A82F5144-74A1-41E1-B3E9-6730D4E0E4C4}", PRT_Contact)                 \
    Q(__VA_ARGS__, Result_GetPRT_EventKinds, "{F87797EF-2C22-4AF7-AFC9-5A768B8D5ACA}", PRT_EventKind)             \
    Q(__VA_ARGS__, Result_GetPRT_Events, "{A515ABDD-0098-437D-93FF-892400EDCB90}", PRT_Event)                     \
    Q(__VA_ARGS__, Result_GetPRT_Sessions, "{9B038F80-D314-4831-9C34-5B266B1282DB}", PRT_Session)                 \
    L(__VA_ARGS__, Result_AccountDetails, "{2FC6DEF0-7118-4A6F-A04B-11882EB5A90E}", Accounts, PRT_Account)        \
    L(__VA_ARGS__, Result_ContactDetails, "{5A228F30-870F-403E-9BA9-92E2F4D62670}", Contacts, PRT_Contact)        \
    L(__VA_ARGS__, Result_CurrencyDetails, "{EDBA4D27-B452-44C9-8A65-BF86A3165C06}", Currencies, PRT_Currency)    \
    L(__VA_ARGS__, Result_OpportunityDetails, "{79C460DB-EDD8-465F-A68D-6F5A0C8A3B15}", Opportunitys,            \
      PRT_Opportunity)                                                                                            \
    C(__VA_ARGS__, PRT_ClassInfo, "{16AB1209-E639-457A-A573-4C50CFB6F568}")

// The account, currency, language and user are given by GUID, without names. The plain
// EmailSalutation comes after its five variants with a suffix and is a field of its own, not
// derived from them. EmailOptOut is a Boolean while the two OptIn fields are text, so they cannot
// be tested alike.
#define VELMORA_PRT_Contact_FIELDS(F, ...)          \
    F(__VA_ARGS__, String, ContactName)             \
    F(__VA_ARGS__, String, AccountGUID)             \
    F(__VA_ARGS__, String, CurrencyGUID)            \
    F(__VA_ARGS__, String, LanguageGUID)            \
    F(__VA_ARGS__, String, UserGUID)                \
    F(__VA_ARGS__, Boolean, Active)                 \
    F(__VA_ARGS__, String, FirstName)               \
    F(__VA_ARGS__, String, LastName)                \
    F(__VA_ARGS__, String, Salutation)              \
    F(__VA_ARGS__, String, Title)                   \
    F(__VA_ARGS__, String, Email)                   \
    F(__VA_ARGS__, String, EmailSalutationCH)       \
    F(__VA_ARGS__, String, EmailSalutationEN)       \
    F(__VA_ARGS__, String, EmailSalutationFR)       \
    F(__VA_ARGS__, String, EmailSalutationGE)       \
    F(__VA_ARGS__, String, EmailSalutationJP)       \
    F(__VA_ARGS__, String, EmailSalutation)         \
    F(__VA_ARGS__, String, Phone)                   \
    F(__VA_ARGS__, String, MobilePhone)             \
    F(__VA_ARGS__, String, Fax)                     \
    F(__VA_ARGS__, Boolean, HardwareTester)         \
    F(__VA_ARGS__, String, MailingStreet)           \
    F(__VA_ARGS__, String, MailingCity)             \
    F(__VA_ARGS__, String, MailingState)            \
    F(__VA_ARGS__, String, MailingPostalCode)       \
    F(__VA_ARGS__, String, MailingCounty)           \
    F(__VA_ARGS__, String, MailingCountry)          \
    F(__VA_ARGS__, Boolean, ShipInstallationDisks)  \
    F(__VA_ARGS__, String, ProductInterests)        \
    F(__VA_ARGS__, Boolean, EmailOptOut)            \
    F(__VA_ARGS__, String, OptInMaterial)           \
    F(__VA_ARGS__, String, OptInProducts)           \
    F(__VA_ARGS__, String, LeadSource)

// The billing and shipping addresses have the same six parts in the same order, but a contact's
// mailing address lists its parts in another order, so copy by name and not by position. Country
// and County differ by one letter and are both present. Currency is a text here, where a contact
// has a CurrencyGUID. ParentGUID allows accounts to form a tree.
#define VELMORA_PRT_Account_FIELDS(F, ...)                 \
    F(__VA_ARGS__, String, AccountNumber)                  \
    F(__VA_ARGS__, String, AccountName)                    \
    F(__VA_ARGS__, String, CustomerNumber)                 \
    F(__VA_ARGS__, String, ParentGUID)                     \
    F(__VA_ARGS__, String, Site)                           \
    F(__VA_ARGS__, String, Currency)                       \
    F(__VA_ARGS__, String, Account_Record_Type_formula)    \
    F(__VA_ARGS__, String, Phone)                          \
    F(__VA_ARGS__, String, Fax)                            \
    F(__VA_ARGS__, String, Website)                        \
    F(__VA_ARGS__, String, BillingCity)                    \
    F(__VA_ARGS__, String, BillingCountry)                 \
    F(__VA_ARGS__, String, BillingCounty)                  \
    F(__VA_ARGS__, String, BillingPostalCode)              \
    F(__VA_ARGS__, String, BillingState)                   \
    F(__VA_ARGS__, String, BillingStreet)                  \
    F(__VA_ARGS__, String, ShippingCity)                   \
    F(__VA_ARGS__, String, ShippingCountry)                \
    F(__VA_ARGS__, String, ShippingCounty)                 \
    F(__VA_ARGS__, String, ShippingPostalCode)             \
    F(__VA_ARGS__, String, ShippingState)                  \
    F(__VA_ARGS__, String, ShippingStreet)                 \
    F(__VA_ARGS__, Boolean, IsActive)                      \
    F(__VA_ARGS__, Boolean, IsDeleted)                     \
    F(__VA_ARGS__, Boolean, IsEducational)                 \
    F(__VA_ARGS__, Boolean, ShipInstallationDisks)

// NativeName is kept beside CountryName, and both are separate from CountryCode. Accounts and
// contacts hold their countries as plain text, with no GUID that leads to this record.
#define VELMORA_PRT_Country_FIELDS(F, ...) \
    F(__VA_ARGS__, String, CountryName)    \
    F(__VA_ARGS__, String, Language)       \
    F(__VA_ARGS__, String, NativeName)     \
    F(__VA_ARGS__, String, CountryCode)

// ExchangeRate is a Double within the currency itself; FIN_ExchangeRate, with its CurrencyCode and
// Rate, is another record of another service, and nothing here ties the two values together.
#define VELMORA_PRT_Currency_FIELDS(F, ...) \
    F(__VA_ARGS__, String, IsoCode)         \
    F(__VA_ARGS__, Double, ExchangeRate)    \
    F(__VA_ARGS__, Integer, DecimalPlaces)

// Both the account and the contact are given by GUID. Priority is text here, whereas the Priority
// of PRJ_Project is a Double, so the two cannot share code for comparing. Version is text as well,
// and a plain text comparison puts "10" before "9".
#define VELMORA_PRT_Case_FIELDS(F, ...)              \
    F(__VA_ARGS__, String, AccountGUID)              \
    F(__VA_ARGS__, String, CaseNumber)               \
    F(__VA_ARGS__, String, Origin)                   \
    F(__VA_ARGS__, String, Reason)                   \
    F(__VA_ARGS__, String, RecordTypeGUID)           \
    F(__VA_ARGS__, String, ContactGUID)              \
    F(__VA_ARGS__, String, Description)              \
    F(__VA_ARGS__, String, Priority)                 \
    F(__VA_ARGS__, String, Subject)                  \
    F(__VA_ARGS__, String, CaseType)                 \
    F(__VA_ARGS__, Boolean, IsVisibleInSelfService)  \
    F(__VA_ARGS__, String, Product)                  \
    F(__VA_ARGS__, String, Version)                  \
    F(__VA_ARGS__, Boolean, PreSales)

// Amount and ExpectedRevenue are whole numbers on the portal.
#define VELMORA_PRT_Opportunity_FIELDS(F, ...)       \
    F(__VA_ARGS__, String, OpportunityName)          \
    F(__VA_ARGS__, String, AccountGUID)              \
    F(__VA_ARGS__, String, CampaignGUID)             \
    F(__VA_ARGS__, String, InitiativeGUID)           \
    F(__VA_ARGS__, String, RecordTypeId)             \
    F(__VA_ARGS__, Integer, Amount)                  \
    F(__VA_ARGS__, Integer, ExpectedRevenue)         \
    F(__VA_ARGS__, Integer, Probability)             \
    F(__VA_ARGS__, DateTime, CloseDate)              \
    F(__VA_ARGS__, String, DealLostReason)           \
    F(__VA_ARGS__, String, Description)              \
    F(__VA_ARGS__, String, Fiscal)                   \
    F(__VA_ARGS__, Integer, FiscalQuarter)           \
    F(__VA_ARGS__, Integer, FiscalYear)              \
    F(__VA_ARGS__, String, ForecastCategory)         \
    F(__VA_ARGS__, String, LeadSource)               \
    F(__VA_ARGS__, String, NextStep)                 \
    F(__VA_ARGS__, String, ReportingCenterName)      \
    F(__VA_ARGS__, String, StageName)                \
    F(__VA_ARGS__, Boolean, HasOpportunityLineItem)  \
    F(__VA_ARGS__, Boolean, IsClosed)                \
    F(__VA_ARGS__, Boolean, IsDeleted)               \
    F(__VA_ARGS__, Boolean, IsWon)                   \
    F(__VA_ARGS__, String, CurrencyIsoCode)

// BodyLength is what the portal says; the record never measures Body.
#define VELMORA_PRT_Attachment_FIELDS(F, ...) \
    F(__VA_ARGS__, String, Body)              \
    F(__VA_ARGS__, Integer, BodyLength)       \
    F(__VA_ARGS__, String, ContentType)       \
    F(__VA_ARGS__, String, AttachmentName)    \
    F(__VA_ARGS__, String, ParentGUID)

// The answer to a sign-in carries no password, only whether it has expired.
#define VELMORA_Result_Login_FIELDS(F, ...)     \
    F(__VA_ARGS__, String, SessionHandle)       \
    F(__VA_ARGS__, String, UserClass)           \
    F(__VA_ARGS__, String, UserName)            \
    F(__VA_ARGS__, String, FirstName)           \
    F(__VA_ARGS__, String, LastName)            \
    F(__VA_ARGS__, String, FullName)            \
    F(__VA_ARGS__, String, TimeZoneSidKey)      \
    F(__VA_ARGS__, String, LanguageLocaleKey)   \
    F(__VA_ARGS__, String, LocaleSidKey)        \
    F(__VA_ARGS__, String, UserRightsString)    \
    F(__VA_ARGS__, String, ContactGUID)         \
    F(__VA_ARGS__, String, Email)               \
    F(__VA_ARGS__, DateTime, LastLoginDate)     \
    F(__VA_ARGS__, DateTime, StartTime)         \
    F(__VA_ARGS__, DateTime, LoginTime)         \
    F(__VA_ARGS__, String, MACAddress)          \
    F(__VA_ARGS__, String, SoftwareVersion)     \
    F(__VA_ARGS__, Boolean, PasswordExpired)

// Boards, test results and events refer to a session through SessionGUID. Boards and test results
// also copy its station, operator, addresses and computer names, but SoftwareVersion is kept only
// here. The station has no name in this record, just its GUID.
#define VELMORA_PRT_Session_FIELDS(F, ...)       \
    F(__VA_ARGS__, String, SessionName)          \
    F(__VA_ARGS__, String, StationGUID)          \
    F(__VA_ARGS__, String, OperatorGUID)         \
    F(__VA_ARGS__, String, OperatorName)         \
    F(__VA_ARGS__, String, Address_HDD)          \
    F(__VA_ARGS__, String, Address_MAC)          \
    F(__VA_ARGS__, String, Address_IP)           \
    F(__VA_ARGS__, String, ComputerName)         \
    F(__VA_ARGS__, String, ComputerUserName)     \
    F(__VA_ARGS__, String, ComputerDomainName)   \
    F(__VA_ARGS__, String, SoftwareVersion)

// The kind is given twice, as a GUID and as a name, so both have to be set together. The session
// is also given in two ways: SessionHandle is the field that a sign-in result returns, while
// SessionGUID is the link that boards and test results use; one cannot stand in for the other.
#define VELMORA_PRT_Event_FIELDS(F, ...)    \
    F(__VA_ARGS__, String, InstanceName)    \
    F(__VA_ARGS__, String, ContactGUID)     \
    F(__VA_ARGS__, String, EventKindGUID)   \
    F(__VA_ARGS__, String, EventKindName)   \
    F(__VA_ARGS__, String, SessionHandle)   \
    F(__VA_ARGS__, String, SessionGUID)

// EventKindName has the same field name in PRT_Event, where it is a separate copy beside the GUID.
#define VELMORA_PRT_EventKind_FIELDS(F, ...) \
    F(__VA_ARGS__, String, EventKindName)    \
    F(__VA_ARGS__, String, Description)

// A result class and not a record, yet it serves as a list item:
// IResult_CreateAccountContactSSUser holds these in DuplicateContacts. It tells the existing
// contact by GUID and adds the account's name, but no name of the contact.
#define VELMORA_Result_DuplicateContact_FIELDS(F, ...) \
    F(__VA_ARGS__, String, ContactGUID)                \
    F(__VA_ARGS__, String, AccountName)

// Body alone, without the length, content type or name; a caller who needs those has to keep the
// PRT_Attachment that the body belongs to.
#define VELMORA_Result_GetAttachmentBody_FIELDS(F, ...) F(__VA_ARGS__, String, Body)

// Only three of this service's records are gathered here. Accounts, currencies and opportunities
// come in list results, events and sessions in queries, and attachments in a query or in
// EPM_ClassInfo.
#define VELMORA_PRT_ClassInfo_LISTS(X, ...)    \
    X(__VA_ARGS__, Contacts, PRT_Contact)      \
    X(__VA_ARGS__, Cases, PRT_Case)            \
    X(__VA_ARGS__, Countries, PRT_Country)

// Serves records and results alike, because the base class is taken from the row: PRT_Country
// passes PRT_Object and Result_Login passes PRT_Result.
#define VELMORA_PRT_FIELDS_INTERFACE(P, Name, Base, Iid) VELMORA_PORTAL_RECORD_INTERFACE(Name, Base, Iid)
// Swaps the last two arguments, since a row has Iid before Record and the shared macro takes
// Record before Iid.
#define VELMORA_PRT_QUERY_INTERFACE(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_INTERFACE(Name, Record, Iid)
// This one has rows to serve. It moves Item ahead of Iid and drops List, so
// Result_OpportunityDetails passes on PRT_Opportunity and the GUID, but not the element name
// "Opportunitys". Changing that spelling leaves the interface alone, though it still affects code
// that expands the table and uses List.
#define VELMORA_PRT_LIST_INTERFACE(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_INTERFACE(Name, Item, Iid)
// Only PRT_ClassInfo comes through here; its lists are found in VELMORA_PRT_ClassInfo_LISTS and
// not in the row.
#define VELMORA_PRT_CONTAINER_INTERFACE(P, Name, Iid) VELMORA_PORTAL_CONTAINER_INTERFACE(Name, Iid)

// Has to stand before the classes below: it declares the contact that a self-service user holds
// and the duplicate contact that the creation result lists. The underscore fills the P of the
// adapters.
VELMORA_PRT_CLASSES(VELMORA_PRT_FIELDS_INTERFACE, VELMORA_PRT_QUERY_INTERFACE, VELMORA_PRT_LIST_INTERFACE,
                    VELMORA_PRT_CONTAINER_INTERFACE, _)

// A plain portal object of three texts, without the record fields; it only ever stands inside
// a contact referral.
#define VELMORA_PRT_ContactDetailsBrief_FIELDS(F, ...) \
    F(__VA_ARGS__, String, FirstName)                  \
    F(__VA_ARGS__, String, LastName)                   \
    F(__VA_ARGS__, String, Email)

VELMORA_PORTAL_RECORD_INTERFACE(PRT_ContactDetailsBrief, PortalObject, "{4A0F3815-1D00-4EAA-BD41-BE81D66D9FE5}")

// A self-service user owns one contact for its whole life: there is no setter for it, and the
// getter hands out that contact itself. The contact stands between IsActive and
// UserRightsString in the user's XML, while its getter comes last.
#define VELMORA_PRT_SelfServiceUser_LEADING_FIELDS(F, ...) \
    F(__VA_ARGS__, String, SelfServiceUserName)             \
    F(__VA_ARGS__, String, ContactGUID)                     \
    F(__VA_ARGS__, String, Email)                           \
    F(__VA_ARGS__, String, FirstName)                       \
    F(__VA_ARGS__, String, LanguageLocaleKey)               \
    F(__VA_ARGS__, String, LastName)                        \
    F(__VA_ARGS__, String, LocaleSidKey)                    \
    F(__VA_ARGS__, String, TimeZoneSidKey)                  \
    F(__VA_ARGS__, String, Username)                        \
    F(__VA_ARGS__, DateTime, LastLoginDate)                 \
    F(__VA_ARGS__, Boolean, SuperUser)                      \
    F(__VA_ARGS__, Boolean, IsActive)
#define VELMORA_PRT_SelfServiceUser_TRAILING_FIELDS(F, ...) F(__VA_ARGS__, String, UserRightsString)
#define VELMORA_PRT_SelfServiceUser_FIELDS(F, ...)               \
    VELMORA_PRT_SelfServiceUser_LEADING_FIELDS(F, __VA_ARGS__)   \
    VELMORA_PRT_SelfServiceUser_TRAILING_FIELDS(F, __VA_ARGS__)
#define VELMORA_PRT_SelfServiceUser_MEMBERS(X, ...) X(__VA_ARGS__, Contact, PRT_Contact)

struct IPRT_SelfServiceUser : IPRT_Object {
    // It covers the whole method order below, the contact's getter included; under COM's rules a
    // changed layout needs a new identity.
    static constexpr GUID IID = velmora::com::MakeGuid("{9FD63C05-57B9-470F-BA31-B6D2AFA26F60}");
    // The _FIELDS table rejoins the leading and trailing parts, twelve fields and one, so the
    // declarations run without a gap: the setters, then the getters, then the contact. Code that
    // writes XML can expand the two parts separately and put the contact between them. ContactGUID
    // is a text field of its own next to the contact object, and setting it is a separate act from
    // changing that object.
    VELMORA_PRT_SelfServiceUser_FIELDS(VELMORA_PORTAL_SETTER_DECL, _)
    VELMORA_PRT_SelfServiceUser_FIELDS(VELMORA_PORTAL_GETTER_DECL, _)
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_DECL, _)
};
// A namespace-scope name for the same identity, read from the struct so that the GUID text is
// written once.
inline constexpr GUID IID_IPRT_SelfServiceUser = IPRT_SelfServiceUser::IID;

// The answer to creating an account, its contact and the contact's self-service user in one
// request: one add result per record, held for the result's life, and the duplicates found.
#define VELMORA_Result_CreateAccountContactSSUser_MEMBERS(X, ...) \
    X(__VA_ARGS__, Result_Account, Result_AddUpdate)               \
    X(__VA_ARGS__, Result_Contact, Result_AddUpdate)               \
    X(__VA_ARGS__, Result_SSUser, Result_AddUpdate)
// A table of one row, so the five list blocks of the interface come out as five consecutive
// operations on DuplicateContacts. A second row would not simply be added at the end: it would
// place its count right after the first count and move the slots that follow.
#define VELMORA_Result_CreateAccountContactSSUser_LISTS(X, ...) \
    X(__VA_ARGS__, DuplicateContacts, Result_DuplicateContact)

// The only result here that combines inner objects with a list, which is why it is spelled out and
// has no row in the class table. It has no fields of its own; the new GUIDs are read from the
// three inner results, as the GUID field of Result_AddUpdate.
struct IResult_CreateAccountContactSSUser : IPRT_Result {
    // Belongs to the exact sequence of members and list operations that follows, and has to change
    // with it.
    static constexpr GUID IID = velmora::com::MakeGuid("{5A9FCB71-7C8D-4F94-8A66-07960DE7E79A}");
    // The inner results come first, in the order account, contact, user, and the list operations
    // after them: count, item, clear, add, delete. The three share one type, so exchanging two
    // rows of the member table would still compile, but a caller built earlier would then read,
    // say, the contact's GUID as the account's.
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_DECL, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_LIST_COUNT_DECL, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_LIST_ITEM_DECL, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_LIST_CLEAR_DECL, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_LIST_ADD_DECL, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_LIST_DELETE_DECL, _)
};
// Repeats the struct's own constant at namespace scope, as is done for the self-service user.
inline constexpr GUID IID_IResult_CreateAccountContactSSUser = IResult_CreateAccountContactSSUser::IID;

// A referral from one person to another, both given as brief contacts.
#define VELMORA_Result_ContactReferral_MEMBERS(X, ...) \
    X(__VA_ARGS__, Referrer, PRT_ContactDetailsBrief)   \
    X(__VA_ARGS__, Target, PRT_ContactDetailsBrief)

// Has to follow the interface of PRT_ContactDetailsBrief, the type of both inner objects. Since
// the two are of one type, position alone tells them apart in the method order: Referrer first,
// Target second.
VELMORA_PORTAL_MEMBERS_INTERFACE(Result_ContactReferral, "{A58E08EB-43EE-4DDC-82DB-89EEA54FE636}")
