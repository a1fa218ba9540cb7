#pragma once
// The EPM service's records, query results and containers, generated from the family's table,
// with the station configuration, a record that holds two lists, written out here.
#include "rtl/KorvexPortalService_PRT.h"
#include "rtl/KorvexPortalService_Shapes.h"
#include "rtl/Rt_PortalObjectsInterfaces_EPM.h"

// The type attribute of an enumeration's element is the enumeration's own type name.
#define VELMORA_PORTAL_XSD_AssemblyBatchStatus "AssemblyBatchStatus"
#define VELMORA_PORTAL_XSD_BoardIdentificationMethod "BoardIdentificationMethod"
#define VELMORA_PORTAL_XSD_TestElementKind "TestElementKind"

namespace velmora {

namespace portal {

// An enumeration field: its ordinal byte, written and read as the name at that ordinal.
template <class TEnum>
struct TEnumFieldOps : TScalarValueOps<uint8_t> {
    static void Write(TSerializer& s, std::string_view d, uint8_t field) { s.WriteEnum(d, field, TEnum::Names); }
    static void Read(TSerializer& s, std::string_view d, uint8_t& field) { s.ReadEnum(d, field, TEnum::Names); }
};

template <>
struct TFieldOps<AssemblyBatchStatus> : TEnumFieldOps<AssemblyBatchStatus> {};
template <>
struct TFieldOps<BoardIdentificationMethod> : TEnumFieldOps<BoardIdentificationMethod> {};
template <>
struct TFieldOps<TestElementKind> : TEnumFieldOps<TestElementKind> {};

}  // namespace portal

#define VELMORA_EPM_FIELDS_CLASS(P, Name, Base, Iid) VELMORA_PORTAL_FIELDS_CLASS(Name, Base)
#define VELMORA_EPM_QUERY_CLASS(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_CLASS(Name, Record)
#define VELMORA_EPM_LIST_CLASS(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_CLASS(Name, List, Item)
#define VELMORA_EPM_CONTAINER_CLASS(P, Name, Iid) VELMORA_PORTAL_CONTAINER_CLASS(Name)

VELMORA_EPM_RECORDS(VELMORA_EPM_FIELDS_CLASS, _)

// A station configuration: its name, then its instructions and the test equipment it uses.
class TEPM_StationConfiguration : public TPRT_ObjectInterfaceOf<TPRT_Object, IEPM_StationConfiguration> {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_ACCESSOR_DECL, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_OPS_DECL, _)
    HRESULT AssignTo(IPortalObject* dest) override;
    void AssignFrom(IUnknown* source) override;
    void Finalize() override;
    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;
    void AssignFieldsTo(IEPM_StationConfiguration* dest);
    void AssignFieldsFrom(IEPM_StationConfiguration* source);

protected:
    ~TEPM_StationConfiguration() override = default;

private:
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_FIELD_DECL, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_LIST_DECL, _)
};

VELMORA_EPM_RESULTS(VELMORA_EPM_FIELDS_CLASS, VELMORA_EPM_QUERY_CLASS, VELMORA_EPM_LIST_CLASS,
                    VELMORA_EPM_CONTAINER_CLASS, _)

// The family's classes in their order of registration.
TPortalClassRegistrations EPMPortalClasses();

}  // namespace velmora
