/*
 * Expands the EPM tables into the definitions of the family's records, results and containers, and
 * writes out by hand the station configuration, a record that also holds two lists. That record
 * copies itself out as clones, but takes in another configuration's entries themselves. Writing,
 * reading and copying in let TPRT_Object do its part first; Finalize empties the lists before the
 * base is finalized. The registration function at the end hands out a fixed table of the family's
 * classes.
 */
#include "rtl/KorvexPortalService_EPM.h"

namespace velmora {

#define VELMORA_EPM_DEFINE_FIELDS(P, Name, Base, Iid) VELMORA_DEFINE_PORTAL_FIELDS_CLASS(Name, Base)
// One macro serves query rows, which end in a record, and list rows, which end in a list and an
// item: the variadic tail takes either, and the definition needs only the name.
#define VELMORA_EPM_DEFINE_RESULT(P, Name, Iid, ...) VELMORA_DEFINE_PORTAL_RESULT_CLASS(Name)
#define VELMORA_EPM_DEFINE_CONTAINER(P, Name, Iid) VELMORA_DEFINE_PORTAL_CONTAINER_CLASS(Name)

VELMORA_EPM_RECORDS(VELMORA_EPM_DEFINE_FIELDS, _)
VELMORA_EPM_RESULTS(VELMORA_EPM_DEFINE_FIELDS, VELMORA_EPM_DEFINE_RESULT, VELMORA_EPM_DEFINE_RESULT,
                    VELMORA_EPM_DEFINE_CONTAINER, _)

// --- TEPM_StationConfiguration ---

namespace {

// Appends source's entries, as they are, to one of this configuration's lists.
template <class TSource, class IRecord>
void TakeEntries(TPortalList& list, TSource* source, HRESULT (TSource::*count)(int32_t*),
                 HRESULT (TSource::*item)(int32_t, IRecord**)) {
    int32_t n = 0;
    OleCheck((source->*count)(&n));
    // Entries are gathered here first and appended in one step. If fetching the third of three
    // entries fails, OleCheck leaves the function and the list has gained none of them.
    std::vector<ComPtr<IUnknown>> entries;
    for (int32_t i = 0; i < n; ++i) {
        ComPtr<IRecord> entry;
        OleCheck((source->*item)(i, entry.Put()));
        // The vector takes its own reference to the entry, since the local pointer gives its
        // reference up at the end of each pass.
        entries.emplace_back(entry.Get());
    }
    list.Append(entries);
}

}  // namespace

const TSerializableClass& TEPM_StationConfiguration::StaticClass() {
    return SerializableClass<TEPM_StationConfiguration, TPRT_Object>("TEPM_StationConfiguration");
}

// A list row yields five operations: Equipment gives GetEquipmentCount, GetEquipmentItem,
// ClearEquipment, AddEquipmentItem and DeleteEquipmentItem. Most steps below expand the same
// tables, but AssignFieldsFrom names its lists by hand, so a further list has to be added there
// too.
VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_ACCESSOR_DEF, TEPM_StationConfiguration)
VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_OPS_DEF, TEPM_StationConfiguration)

HRESULT TEPM_StationConfiguration::AssignTo(IPortalObject* dest) {
    return AssignThrough<IEPM_StationConfiguration>(dest,
                                                    [this](IEPM_StationConfiguration* target) { AssignFieldsTo(target); });
}

// Clones of both lists are made before the destination is touched; then its lists are emptied,
// instructions before equipment, and filled in the same order.
void TEPM_StationConfiguration::AssignFieldsTo(IEPM_StationConfiguration* dest) {
    // Cloning first keeps the entries available even if dest is this very object, whose lists are
    // about to be cleared. The clones are locals named after their lists, so the adding step must
    // stay in the same scope.
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_CLONE, _)
    TPRT_Object::AssignFieldsTo(dest);
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_ASSIGN_FIELD, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_CLEAR_DEST, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_ADD_DEST, _)
}

void TEPM_StationConfiguration::AssignFrom(IUnknown* source) {
    TPRT_Object::AssignFrom(source);
    AssignFromThrough<IEPM_StationConfiguration>(source,
                                                 [this](IEPM_StationConfiguration* from) { AssignFieldsFrom(from); });
}

// Serves writing another implementation's configuration: its entries are held, not copied.
void TEPM_StationConfiguration::AssignFieldsFrom(IEPM_StationConfiguration* source) {
    // TakeEntries only appends: a list holding two entries that takes three ends with five. The
    // entries are then shared, so a later change to one shows in both configurations.
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_ASSIGN_FIELD_FROM, _)
    TakeEntries(FInstructions, source, &IEPM_StationConfiguration::GetInstructionsCount,
                &IEPM_StationConfiguration::GetInstructionsItem);
    TakeEntries(FEquipment, source, &IEPM_StationConfiguration::GetEquipmentCount,
                &IEPM_StationConfiguration::GetEquipmentItem);
}

void TEPM_StationConfiguration::Finalize() {
    // The entries are let go while the base part is still intact.
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_REMOVE, _)
    TPRT_Object::Finalize();
}

void TEPM_StationConfiguration::WriteTo(TSerializer& serializer) {
    TPRT_Object::WriteTo(serializer);
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_WRITE_FIELD, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_WRITE, _)
}

void TEPM_StationConfiguration::ReadFrom(TSerializer& serializer) {
    TPRT_Object::ReadFrom(serializer);
    // Fields are stored as they are read, but both lists are read into locals before either is
    // appended. If the equipment cannot be read, the instructions list is therefore still as it
    // was.
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_READ_FIELD, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_READ, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_CONTAINER_APPEND, _)
}

// --- Registration ---

TPortalClassRegistrations EPMPortalClasses() {
    // The array order is the registration order. The rows stand without commas because the macro
    // brings its own separator. Static storage keeps the table alive after the function returns.
    static constexpr TPortalClassRegistration classes[] = {
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_AssemblyBatches)
        VELMORA_PORTAL_REGISTRATION(EPM_BoardDetails)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_BoardKinds)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_Boards)
        VELMORA_PORTAL_REGISTRATION(EPM_ClassInfo)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_ConfigurationInstructions)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_ProductionSites)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_ProductionStations)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_StationConfigurations)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_TestElements)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_TestEquipmentClasses)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_TestEquipmentUsages)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_TestInstructions)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_TestResults)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_Tests)
        VELMORA_PORTAL_REGISTRATION(Result_GetEPM_TestStages)
        VELMORA_PORTAL_REGISTRATION(EPM_Board)
        VELMORA_PORTAL_REGISTRATION(EPM_TestResult)
        VELMORA_PORTAL_REGISTRATION(EPM_AssemblyBatch)
        VELMORA_PORTAL_REGISTRATION(EPM_BoardKind)
        VELMORA_PORTAL_REGISTRATION(EPM_ConfigurationInstruction)
        VELMORA_PORTAL_REGISTRATION(EPM_PellatrixSession)
        VELMORA_PORTAL_REGISTRATION(EPM_ProductionSite)
        VELMORA_PORTAL_REGISTRATION(EPM_ProductionStation)
        VELMORA_PORTAL_REGISTRATION(EPM_StationConfiguration)
        VELMORA_PORTAL_REGISTRATION(EPM_Test)
        VELMORA_PORTAL_REGISTRATION(EPM_TestElement)
        VELMORA_PORTAL_REGISTRATION(EPM_TestEquipmentClass)
        VELMORA_PORTAL_REGISTRATION(EPM_TestEquipmentUsage)
        VELMORA_PORTAL_REGISTRATION(EPM_TestInstruction)
        VELMORA_PORTAL_REGISTRATION(EPM_TestStage)
    };
    return classes;
}

}  // namespace velmora
