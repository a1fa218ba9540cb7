#pragma once
// The PRT service's records, results and container, generated from the family's table, and
// the three classes of particular shape written out here.
#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/KorvexPortalService_Shapes.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRT.h"

namespace velmora {

#define VELMORA_PRT_FIELDS_CLASS(P, Name, Base, Iid) VELMORA_PORTAL_FIELDS_CLASS(Name, Base)
#define VELMORA_PRT_QUERY_CLASS(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_CLASS(Name, Record)
#define VELMORA_PRT_LIST_CLASS(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_CLASS(Name, List, Item)
#define VELMORA_PRT_CONTAINER_CLASS(P, Name, Iid) VELMORA_PORTAL_CONTAINER_CLASS(Name)

VELMORA_PRT_CLASSES(VELMORA_PRT_FIELDS_CLASS, VELMORA_PRT_QUERY_CLASS, VELMORA_PRT_LIST_CLASS,
                    VELMORA_PRT_CONTAINER_CLASS, _)
VELMORA_PORTAL_FIELDS_CLASS(PRT_ContactDetailsBrief, PortalSerializable)

// A self-service user with the contact it owns: made with the user, never replaced. Reading
// and copying fill that contact in place; the getter hands it out itself.
class TPRT_SelfServiceUser : public TPRT_ObjectInterfaceOf<TPRT_Object, IPRT_SelfServiceUser> {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    VELMORA_PRT_SelfServiceUser_FIELDS(VELMORA_PORTAL_ACCESSOR_DECL, _)
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_GETTER_DECL, _)
    HRESULT AssignTo(IPortalObject* dest) override;
    void AssignFrom(IUnknown* source) override;
    void Initialize() override;
    void Finalize() override;
    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;
    void AssignFieldsTo(IPRT_SelfServiceUser* dest);
    void AssignFieldsFrom(IPRT_SelfServiceUser* source);

protected:
    ~TPRT_SelfServiceUser() override = default;

private:
    VELMORA_PRT_SelfServiceUser_FIELDS(VELMORA_PORTAL_FIELD_DECL, _)
    VELMORA_PRT_SelfServiceUser_MEMBERS(VELMORA_PORTAL_MEMBER_FIELD_DECL, _)
};

// The three add results, held for the result's whole life, and the list of duplicates.
class TResult_CreateAccountContactSSUser
    : public TPRT_ResultInterfaceOf<TPRT_Result, IResult_CreateAccountContactSSUser> {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_GETTER_DECL, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_OPS_DECL, _)
    HRESULT AssignTo(IPortalObject* dest) override;
    void Initialize() override;
    void Finalize() override;
    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;
    void AssignFieldsTo(IResult_CreateAccountContactSSUser* dest);

protected:
    ~TResult_CreateAccountContactSSUser() override = default;

private:
    VELMORA_Result_CreateAccountContactSSUser_MEMBERS(VELMORA_PORTAL_MEMBER_FIELD_DECL, _)
    VELMORA_Result_CreateAccountContactSSUser_LISTS(VELMORA_PORTAL_CONTAINER_LIST_DECL, _)
};

VELMORA_PORTAL_MEMBERS_CLASS(Result_ContactReferral)

// The family's classes in their order of registration. The brief contact is not among them:
// it only ever stands inside a referral, read into the object the referral made.
TPortalClassRegistrations PRTPortalClasses();

}  // namespace velmora
