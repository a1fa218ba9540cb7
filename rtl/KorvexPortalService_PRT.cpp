/*
 * Expands the PRT table into class definitions and writes out two classes that own member objects:
 * a user with its contact, and an account creation result with three add results and a list of
 * duplicates. Initialize makes the member objects and Finalize lets them go, so copying and
 * reading, which fill them in place, belong between the two. Entries of the duplicates list are
 * instead cloned when copied out and built anew when read. The registration table closes the code.
 */
#include "rtl/KorvexPortalService_PRT.h"

namespace velmora {

#define VELMORA_PRT_DEFINE_FIELDS(P, Name, Base, Iid) VELMORA_DEFINE_PORTAL_FIELDS_CLASS(Name, Base)
// The variadic tail takes a query row's record or a list row's list and item alike; the table is
// therefore given this macro twice below.
#define VELMORA_PRT_DEFINE_RESULT(P, Name, Iid, ...) VELMORA_DEFINE_PORTAL_RESULT_CLASS(Name)
#define VELMORA_PRT_DEFINE_CONTAINER(P, Name, Iid) VELMORA_DEFINE_PORTAL_CONTAINER_CLASS(Name)

VELMORA_PRT_CLASSES(VELMORA_PRT_DEFINE_FIELDS, VELMORA_PRT_DEFINE_RESULT, VELMORA_PRT_DEFINE_RESULT,
                    VELMORA_PRT_DEFINE_CONTAINER, _)
VELMORA_DEFINE_PORTAL_FIELDS_CLASS(PRT_ContactDetailsBrief, PortalSerializable)

// --- TPRT_SelfServiceUser ---

const TSerializableClass& TPRT_SelfServiceUser::StaticClass() {
    return SerializableClass<TPRT_SelfServiceUser, TPRT_Object>("TPRT_SelfServiceUser");
}

// The contact gets a getter but no setter, so callers can change its values through the returned
// object but cannot put another in its place.
VELMORA_PRT_SelfServiceUser_FIELDS(VELMORA_PORTAL_ACCESSOR_DEF, TPRT_SelfServiceUser)
VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_GETTER_DEF, TPRT_SelfServiceUser)

HRESULT TPRT_SelfServiceUser::AssignTo(IPortalObject* dest) {
    return AssignThrough<IPRT_SelfServiceUser>(dest, [this](IPRT_SelfServiceUser* target) { AssignFieldsTo(target); });
}

// The destination keeps its own contact, which receives this user's contact's values.
void TPRT_SelfServiceUser::AssignFieldsTo(IPRT_SelfServiceUser* dest) {
    TPRT_Object::AssignFieldsTo(dest);
    // The member step needs the class name without its prefix, because it builds the interface
    // name from it: PRT_SelfServiceUser leads to IPRT_SelfServiceUser::GetContact. The getter
    // definitions above take the prefixed name instead.
    VELMORA_PRT_SelfServiceUser_FIELDS(VELMORA_PORTAL_ASSIGN_FIELD, _)
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_ASSIGN, PRT_SelfServiceUser)
}

void TPRT_SelfServiceUser::AssignFrom(IUnknown* source) {
    TPRT_Object::AssignFrom(source);
    AssignFromThrough<IPRT_SelfServiceUser>(source, [this](IPRT_SelfServiceUser* from) { AssignFieldsFrom(from); });
}

void TPRT_SelfServiceUser::AssignFieldsFrom(IPRT_SelfServiceUser* source) {
    // Order does not matter when copying, so the undivided field table serves here; only the
    // stream needs it split around the contact.
    VELMORA_PRT_SelfServiceUser_FIELDS(VELMORA_PORTAL_ASSIGN_FIELD_FROM, _)
    ComPtr<IPRT_Contact> contact;
    OleCheck(source->GetContact(contact.Put()));
    // Values are copied into the existing contact, so pointers handed out earlier by GetContact
    // still refer to this user's contact.
    FContact->AssignFrom(contact.Get());
}

void TPRT_SelfServiceUser::Initialize() {
    TPRT_Object::Initialize();
    // Has to happen before anything reads, writes or copies the user, as those steps go through
    // FContact.
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_CREATE, _)
}

void TPRT_SelfServiceUser::Finalize() {
    // Reverses Initialize: the contact goes first, then the base part. A caller still holding the
    // contact keeps it alive by its own reference.
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_RELEASE, _)
    TPRT_Object::Finalize();
}

// The contact stands between IsActive and UserRightsString.
void TPRT_SelfServiceUser::WriteTo(TSerializer& serializer) {
    TPRT_Object::WriteTo(serializer);
    // The stream goes by the leading and trailing tables, accessors and copies by the undivided
    // one. A field has to be in both to be copied as well as stored.
    VELMORA_PRT_SelfServiceUser_LEADING_FIELDS(VELMORA_PORTAL_WRITE_FIELD, _)
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_WRITE, _)
    VELMORA_PRT_SelfServiceUser_TRAILING_FIELDS(VELMORA_PORTAL_WRITE_FIELD, _)
}

void TPRT_SelfServiceUser::ReadFrom(TSerializer& serializer) {
    TPRT_Object::ReadFrom(serializer);
    // Repeats the order of WriteTo; the contact's values are read into the object made by
    // Initialize.
    VELMORA_PRT_SelfServiceUser_LEADING_FIELDS(VELMORA_PORTAL_READ_FIELD, _)
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_READ, _)
    VELMORA_PRT_SelfServiceUser_TRAILING_FIELDS(VELMORA_PORTAL_READ_FIELD, _)
}

// --- TResult_CreateAccountContactSSUser ---

const TSerializableClass& TResult_CreateAccountContactSSUser::StaticClass() {
    return SerializableClass<TResult_CreateAccountContactSSUser, TPRT_Result>("TResult_CreateAccountContactSSUser");
}

VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_GETTER_DEF, TResult_CreateAccountContactSSUser)
VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_OPS_DEF, TResult_CreateAccountContactSSUser)

HRESULT TResult_CreateAccountContactSSUser::AssignTo(IPortalObject* dest) {
    return AssignThrough<IResult_CreateAccountContactSSUser>(
        dest, [this](IResult_CreateAccountContactSSUser* target) { AssignFieldsTo(target); });
}

// The duplicates are cloned before the destination is touched; the three add results are
// copied into the destination's own.
void TResult_CreateAccountContactSSUser::AssignFieldsTo(IResult_CreateAccountContactSSUser* dest) {
    // Only the list needs clones, since its entries are handed over to dest. A failure while
    // cloning leaves dest unchanged; a failure in a later member copy leaves it partly filled,
    // with its old duplicates still in place.
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_CLONE, _)
    TPRT_Result::AssignFieldsTo(dest);
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_ASSIGN, Result_CreateAccountContactSSUser)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_CLEAR_DEST, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_ADD_DEST, _)
}

void TResult_CreateAccountContactSSUser::Initialize() {
    TPRT_Result::Initialize();
    // Only the members are created here; the duplicates list is a plain field that exists with the
    // object.
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_CREATE, _)
}

void TResult_CreateAccountContactSSUser::Finalize() {
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_RELEASE, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_REMOVE, _)
    TPRT_Result::Finalize();
}

void TResult_CreateAccountContactSSUser::WriteTo(TSerializer& serializer) {
    TPRT_Result::WriteTo(serializer);
    // The add results come before the duplicates, and ReadFrom keeps to the same order.
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_WRITE, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_WRITE, _)
}

void TResult_CreateAccountContactSSUser::ReadFrom(TSerializer& serializer) {
    TPRT_Result::ReadFrom(serializer);
    // The add results are overwritten as they are read, whereas the duplicates are read completely
    // before being appended. If reading the duplicates fails, the members have already changed but
    // the list has not.
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_READ, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_READ, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_APPEND, _)
}

// This result has members and no lists, so the generator supplies its whole definition, Initialize
// and Finalize included.
VELMORA_DEFINE_PORTAL_MEMBERS_CLASS(Result_ContactReferral)

// --- Registration ---

TPortalClassRegistrations PRTPortalClasses() {
    // Array order is registration order, and the macro supplies the separators between rows.
    static constexpr TPortalClassRegistration classes[] = {
        VELMORA_PORTAL_REGISTRATION(PRT_Attachment)
        VELMORA_PORTAL_REGISTRATION(PRT_Session)
        VELMORA_PORTAL_REGISTRATION(Result_Login)
        VELMORA_PORTAL_REGISTRATION(PRT_Account)
        VELMORA_PORTAL_REGISTRATION(PRT_Contact)
        VELMORA_PORTAL_REGISTRATION(Result_CreateAccountContactSSUser)
        VELMORA_PORTAL_REGISTRATION(Result_AccountDetails)
        VELMORA_PORTAL_REGISTRATION(Result_GetAttachmentBody)
        VELMORA_PORTAL_REGISTRATION(Result_ContactReferral)
        VELMORA_PORTAL_REGISTRATION(Result_CurrencyDetails)
        VELMORA_PORTAL_REGISTRATION(Result_OpportunityDetails)
        VELMORA_PORTAL_REGISTRATION(Result_GetPRT_Attachments)
        VELMORA_PORTAL_REGISTRATION(Result_GetPRT_Cases)
        VELMORA_PORTAL_REGISTRATION(PRT_ClassInfo)
        VELMORA_PORTAL_REGISTRATION(Result_ContactDetails)
        VELMORA_PORTAL_REGISTRATION(Result_GetPRT_Contacts)
        VELMORA_PORTAL_REGISTRATION(Result_GetPRT_EventKinds)
        VELMORA_PORTAL_REGISTRATION(Result_GetPRT_Events)
        VELMORA_PORTAL_REGISTRATION(Result_GetPRT_Sessions)
        VELMORA_PORTAL_REGISTRATION(PRT_SelfServiceUser)
        VELMORA_PORTAL_REGISTRATION(PRT_Case)
        VELMORA_PORTAL_REGISTRATION(PRT_Country)
        VELMORA_PORTAL_REGISTRATION(PRT_Currency)
        VELMORA_PORTAL_REGISTRATION(PRT_Event)
        VELMORA_PORTAL_REGISTRATION(PRT_EventKind)
        VELMORA_PORTAL_REGISTRATION(PRT_Opportunity)
        VELMORA_PORTAL_REGISTRATION(Result_DuplicateContact)
    };
    return classes;
}

}  // namespace velmora
