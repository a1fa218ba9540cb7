/*
 * Generates the COM interfaces of the portal's board-production objects from macro tables.
 * VELMORA_EPM_RECORDS and VELMORA_EPM_RESULTS give one row per class, the _FIELDS and _LISTS
 * tables say what a class holds, and small adapter macros turn a row into a call of a shared
 * interface macro. Expansion runs in three steps, first the plain records, then the station
 * configuration spelled out by hand, then query results and containers, so that a record is
 * declared before the rows that hold it. Records refer to one another by GUID text; the station
 * configuration also carries lists of records.
 */
#pragma once
// EPM, the portal's service of board production: production sites and their stations, station
// configurations with their instructions and test equipment, board kinds, assembly batches and
// the boards built in them, tests with their stages, elements, instructions and results, and
// development-board sessions.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRT.h"

#include <string_view>

// The enumerations of the service: one byte holding the ordinal of a value name. The names are
// written and read as text, joined by "|" in ordinal order.
namespace velmora::portal {
// The state of an assembly batch as a raw byte. TArg is uint8_t and not a C++ enum, so the caller
// has to keep to the named ordinals, 0 to 2.
struct AssemblyBatchStatus {
    using TArg = uint8_t;
    // Position gives the value: counting from 0, eAssemblyBatch_Open is 1 and
    // eAssemblyBatch_Closed is 2. A new name belongs at the end, because one inserted before
    // eAssemblyBatch_Open would turn a held 1 into the new state.
    static constexpr std::string_view Names = "eAssemblyBatch_Unknown|eAssemblyBatch_Open|eAssemblyBatch_Closed";
};
// EPM_BoardKind holds this byte in IdMethod, so the method is chosen per board kind; the board
// record has a UniqueID text but no method field of its own.
struct BoardIdentificationMethod {
    using TArg = uint8_t;
    // Ordinal 0 is the unknown method, so a zeroed byte does not pass for a real one; one-wire is
    // 1 and barcode is 2.
    static constexpr std::string_view Names = "eIdBy_Unknown|eIdBy_OneWire|eIdBy_Barcode";
};
// Unlike the other two, ordinal 0 is a real kind, which a new test element holds.
struct TestElementKind {
    using TArg = uint8_t;
    // The compiler joins the two literals into one text, so the first has to end in "|". Without
    // it eTestElement_BoardRegistration and eTestElement_TestInitiation would run together as
    // ordinal 3, and eTestElement_RecordTestResults would fall from 5 to 4.
    static constexpr std::string_view Names =
        "eTestElement_Download|eTestElement_ManualTest|eTestElement_OneWireProg|eTestElement_BoardRegistration|"
        "eTestElement_TestInitiation|eTestElement_RecordTestResults";
};
}  // namespace velmora::portal

// The family's one table, in declaration order (an item interface before its list):
//   F(..., Name, Base, Iid)            a record of fields, VELMORA_<Name>_FIELDS
//   Q(..., Name, Iid, Record)          a query result over T<Record>
//   L(..., Name, Iid, List, Item)      a list result (none in this service)
//   C(..., Name, Iid)                  a container over VELMORA_<Name>_LISTS
// A station configuration, a record that also holds two lists, is declared after the records
// that its lists hold.
#define VELMORA_EPM_RECORDS(F, ...)                                                                          \
    F(__VA_ARGS__, EPM_Board, PRT_Object, "{E039A809-F961-41A9-880C-EE8AC8A232AE}")                          \
    F(__VA_ARGS__, EPM_BoardKind, PRT_Object, "{B8D898E6-C58D-4C5F-8244-3B3F22C35695}")                      \
    F(__VA_ARGS__, EPM_ProductionSite, PRT_Object, "{12835D69-410D-4F6C-A3E4-77B657014B11}")                 \
    F(__VA_ARGS__, EPM_ProductionStation, PRT_Object, "{736EE0C8-FA93-4E8C-8EA8-79F17B4665F4}")              \
    F(__VA_ARGS__, EPM_TestEquipmentClass, PRT_Object, "{93D71505-1638-4060-B93B-1FAB51D0ABA7}")             \
    F(__VA_ARGS__, EPM_TestEquipmentUsage, PRT_Object, "{1022E7AB-5BA8-4925-A7F5-E87D31A411CE}")             \
    F(__VA_ARGS__, EPM_ConfigurationInstruction, PRT_Object, "{C8E85615-8725-4A9B-83D5-48EA665C9E0A}")       \
    F(__VA_ARGS__, EPM_AssemblyBatch, PRT_Object, "{A12419C2-E0C9-4158-9644-14A9BE974CD6}")                  \
    F(__VA_ARGS__, EPM_TestStage, PRT_Object, "{6E933BAB-08AF-4311-A980-8E2911A2D220}")                      \
    F(__VA_ARGS__, EPM_TestElement, PRT_Object, "{774F335F-2A18-4BE2-9EDD-BCA7CBF59F94}")                    \
    F(__VA_ARGS__, EPM_Test, PRT_Object, "{68F110FD-4766-4515-A7BF-60E0A044DD0F}")                           \
    F(__VA_ARGS__, EPM_TestResult, PRT_Object, "{9D5B0378-7D7A-4B4D-AB23-08B9B0C8F86D}")                     \
    F(__VA_ARGS__, EPM_TestInstruction, PRT_Object, "{D64CB307-5DAC-429E-A1D9-17D8CBD60C2C}")                \
    F(__VA_ARGS__, EPM_PellatrixSession, PRT_Object, "{BA715186-8BB2-46F8-8B9A-A252FC4659D4}")

// The rows that must wait for the station configuration. No row uses F or L; they keep the
// argument order F, Q, L, C the same as in the PRJ and PRT tables. The station configuration and
// the records of the first table have a query here, except EPM_PellatrixSession, which is reached
// through EPM_ClassInfo. Code that walks the whole family expands VELMORA_EPM_RECORDS, handles
// EPM_StationConfiguration by itself, then expands this.
#define VELMORA_EPM_RESULTS(F, Q, L, C, ...)                                                                           \
    Q(__VA_ARGS__, Result_GetEPM_AssemblyBatches, "{25C4C2A2-A284-4FCF-B3DE-E2C2C45463F2}", EPM_AssemblyBatch)         \
    Q(__VA_ARGS__, Result_GetEPM_BoardKinds, "{5682CE10-B59D-4C73-9E9E-BF3A43D9D621}", EPM_BoardKind)                  \
    Q(__VA_ARGS__, Result_GetEPM_Boards, "{4F34D670-E772-4C27-BA6D-FBC878F3DF6D}", EPM_Board)                          \
    Q(__VA_ARGS__, Result_GetEPM_ConfigurationInstructions, "{16260FC7-2BD2-48A9-BBE5-CE151338106D}",                  \
      EPM_ConfigurationInstruction)                                                                                    \
    Q(__VA_ARGS__, Result_GetEPM_ProductionSites, "{004BFAE3-EF79-4C21-A11B-0F9879974791}", EPM_ProductionSite)        \
    Q(__VA_ARGS__, Result_GetEPM_ProductionStations, "{93AFC840-C026-4FCF-A26E-C6687C674419}", EPM_ProductionStation)  \
    Q(__VA_ARGS__, Result_GetEPM_StationConfigurations, "{68AE912D-C5E4-428F-8F5E-A77D058E2D60}",                      \
      EPM_StationConfiguration)                                                                                        \
    Q(__VA_ARGS__, Result_GetEPM_TestElements, "{9C09DF66-7352-4412-ABF4-7F50D62762BA}", EPM_TestElement)              \
    Q(__VA_ARGS__, Result_GetEPM_TestEquipmentClasses, "{525EE6B1-79FA-4AE8-B90C-9462D8DDA268}",                       \
      EPM_TestEquipmentClass)                                                                                          \
    Q(__VA_ARGS__, Result_GetEPM_TestEquipmentUsages, "{B3590E5D-F2F3-49A8-8281-C67585FD902D}",                        \
      EPM_TestEquipmentUsage)                                                                                          \
    Q(__VA_ARGS__, Result_GetEPM_TestInstructions, "{57223E1A-5262-4285-A5DB-A79853D14C46}", EPM_TestInstruction)      \
    Q(__VA_ARGS__, Result_GetEPM_TestResults, "{74D07494-2F18-47F9-AD4A-4F99C9439B81}", EPM_TestResult)                \
    Q(__VA_ARGS__, Result_GetEPM_Tests, "{9E122A20-8D4F-4BC0-858D-C81AA1C25370}", EPM_Test)                            \
    Q(__VA_ARGS__, Result_GetEPM_TestStages, "{049BD7A0-45C6-4B54-8C67-F24126286BA3}", EPM_TestStage)                  \
    C(__VA_ARGS__, EPM_ClassInfo, "{8BF4F886-6E25-416B-A34D-DE656D0095BE}")                                            \
    C(__VA_ARGS__, EPM_BoardDetails, "{1E77254E-DDFC-4656-BF5B-3410A1755863}")

// A macro body is expanded where it is used, so the field tables may stand below the class tables
// as long as they come before the first expansion. Kind, batch, station, session and operator each
// appear as a GUID and a name; these are independent texts, so whoever changes one has to set the
// other. The last twelve fields, from StationGUID on, recur in the same order in EPM_TestResult.
#define VELMORA_EPM_Board_FIELDS(F, ...)         \
    F(__VA_ARGS__, String, BoardInstanceName)    \
    F(__VA_ARGS__, String, BoardKindGUID)        \
    F(__VA_ARGS__, String, BoardKindName)        \
    F(__VA_ARGS__, String, BoardBatchGUID)       \
    F(__VA_ARGS__, String, BoardBatchName)       \
    F(__VA_ARGS__, String, UniqueID)             \
    F(__VA_ARGS__, String, StationGUID)          \
    F(__VA_ARGS__, String, StationName)          \
    F(__VA_ARGS__, String, SessionGUID)          \
    F(__VA_ARGS__, String, SessionName)          \
    F(__VA_ARGS__, String, OperatorGUID)         \
    F(__VA_ARGS__, String, OperatorName)         \
    F(__VA_ARGS__, String, Address_HDD)          \
    F(__VA_ARGS__, String, Address_MAC)          \
    F(__VA_ARGS__, String, Address_IP)           \
    F(__VA_ARGS__, String, ComputerName)         \
    F(__VA_ARGS__, String, ComputerUserName)     \
    F(__VA_ARGS__, String, ComputerDomainName)

// IdMethod takes its type from the enumeration descriptor above, so its value is the byte ordinal:
// a kind identified by barcode holds 2. VendorID is a number, while DesignItemID is text.
#define VELMORA_EPM_BoardKind_FIELDS(F, ...)                 \
    F(__VA_ARGS__, String, BoardKindName)                    \
    F(__VA_ARGS__, String, DesignItemID)                     \
    F(__VA_ARGS__, String, Description)                      \
    F(__VA_ARGS__, Integer, VendorID)                        \
    F(__VA_ARGS__, String, PictureGUID)                      \
    F(__VA_ARGS__, BoardIdentificationMethod, IdMethod)

// Stations and assembly batches point to a site through their SiteGUID; the site itself lists
// neither. The account is given by GUID alone, without a name beside it.
#define VELMORA_EPM_ProductionSite_FIELDS(F, ...) \
    F(__VA_ARGS__, String, SiteName)              \
    F(__VA_ARGS__, String, SiteAccountGUID)

// The site is given by GUID only, so its name needs a lookup. The station's own name is repeated
// as StationName in boards and test results, as a separate text there.
#define VELMORA_EPM_ProductionStation_FIELDS(F, ...) \
    F(__VA_ARGS__, String, StationName)              \
    F(__VA_ARGS__, String, SiteGUID)                 \
    F(__VA_ARGS__, String, ComputerName)

// Describes equipment in general and has no station or configuration field; the tie to a
// configuration is held by EPM_TestEquipmentUsage.
#define VELMORA_EPM_TestEquipmentClass_FIELDS(F, ...) \
    F(__VA_ARGS__, String, TestEquipmentClassName)    \
    F(__VA_ARGS__, String, Description)               \
    F(__VA_ARGS__, String, PictureGUID)

// A link between a station configuration and equipment, by GUID on both sides.
// StationConfigurationGUID looks redundant inside a configuration's Equipment list, but the same
// record also comes in the flat result Result_GetEPM_TestEquipmentUsages, where that GUID is the
// way back to the configuration.
#define VELMORA_EPM_TestEquipmentUsage_FIELDS(F, ...) \
    F(__VA_ARGS__, String, InstanceName)              \
    F(__VA_ARGS__, String, StationConfigurationGUID)  \
    F(__VA_ARGS__, String, TestEquipmentGUID)

// Instruction numbers and positions are text, never numbers: leading zeros stay.
#define VELMORA_EPM_ConfigurationInstruction_FIELDS(F, ...) \
    F(__VA_ARGS__, String, InstructionNo)                   \
    F(__VA_ARGS__, String, ConfigurationGUID)               \
    F(__VA_ARGS__, String, Detail)                          \
    F(__VA_ARGS__, String, Index)

// The batch does not list its boards. They point back to it through BoardBatchGUID, so finding the
// boards of a batch means searching the boards. BatchStatus is a byte ordinal, 1 for an open
// batch.
#define VELMORA_EPM_AssemblyBatch_FIELDS(F, ...)        \
    F(__VA_ARGS__, String, InstanceName)                \
    F(__VA_ARGS__, String, SiteGUID)                    \
    F(__VA_ARGS__, String, BoardKindGUID)               \
    F(__VA_ARGS__, AssemblyBatchStatus, BatchStatus)

// Stages hang on a board kind, and test elements hang on a stage through TestStageGUID. Because
// Index is text, a plain text sort puts "10" before "2"; code that orders stages has to allow for
// that.
#define VELMORA_EPM_TestStage_FIELDS(F, ...) \
    F(__VA_ARGS__, String, StageName)        \
    F(__VA_ARGS__, String, BoardKindGUID)    \
    F(__VA_ARGS__, String, Index)

// The download fields are no full grid: no hardware address, one location only.
#define VELMORA_EPM_TestElement_FIELDS(F, ...)          \
    F(__VA_ARGS__, String, InstanceName)                \
    F(__VA_ARGS__, String, TestStageGUID)               \
    F(__VA_ARGS__, String, TestGUID)                    \
    F(__VA_ARGS__, String, Description)                 \
    F(__VA_ARGS__, String, Index)                       \
    F(__VA_ARGS__, String, DownloadDevice_Board)        \
    F(__VA_ARGS__, String, DownloadDevice_Hard)         \
    F(__VA_ARGS__, String, DownloadDevice_Soft)         \
    F(__VA_ARGS__, String, DownloadFilename_Board)      \
    F(__VA_ARGS__, String, DownloadFilename_Hard)       \
    F(__VA_ARGS__, String, DownloadFilename_Soft)       \
    F(__VA_ARGS__, String, DownloadAddress_Board)       \
    F(__VA_ARGS__, String, DownloadAddress_Soft)        \
    F(__VA_ARGS__, String, DownloadLocation_Board)      \
    F(__VA_ARGS__, Boolean, DownloadFlashWrite)         \
    F(__VA_ARGS__, Boolean, DownloadReset)              \
    F(__VA_ARGS__, TestElementKind, Kind)               \
    F(__VA_ARGS__, Integer, TestIdentifier)

// A test names a station configuration but neither a stage nor a board kind. EPM_TestElement joins
// it to a stage through TestGUID, so several elements can share one test. TestStatus and
// PassConditions are plain text, with no enumeration behind them.
#define VELMORA_EPM_Test_FIELDS(F, ...)              \
    F(__VA_ARGS__, String, TestClassName)            \
    F(__VA_ARGS__, String, Description)              \
    F(__VA_ARGS__, String, TestFunction)             \
    F(__VA_ARGS__, String, TestStatus)               \
    F(__VA_ARGS__, String, PassConditions)           \
    F(__VA_ARGS__, String, StationConfigurationGUID)

// The test and the board are given by GUID without their names, while station, session, operator
// and computer are repeated here, so those can be read without fetching the session. TestResult is
// both the end of the record's name and a text field inside it.
#define VELMORA_EPM_TestResult_FIELDS(F, ...)    \
    F(__VA_ARGS__, String, InstanceName)         \
    F(__VA_ARGS__, String, TestGUID)             \
    F(__VA_ARGS__, String, BoardGUID)            \
    F(__VA_ARGS__, String, TestResult)           \
    F(__VA_ARGS__, String, StationGUID)          \
    F(__VA_ARGS__, String, StationName)          \
    F(__VA_ARGS__, String, SessionGUID)          \
    F(__VA_ARGS__, String, SessionName)          \
    F(__VA_ARGS__, String, OperatorGUID)         \
    F(__VA_ARGS__, String, OperatorName)         \
    F(__VA_ARGS__, String, Address_HDD)          \
    F(__VA_ARGS__, String, Address_MAC)          \
    F(__VA_ARGS__, String, Address_IP)           \
    F(__VA_ARGS__, String, ComputerName)         \
    F(__VA_ARGS__, String, ComputerUserName)     \
    F(__VA_ARGS__, String, ComputerDomainName)

// The same shape as a configuration instruction except for the second field, which is the GUID of
// a test here and of a configuration there. A change to one table does not reach the other.
#define VELMORA_EPM_TestInstruction_FIELDS(F, ...) \
    F(__VA_ARGS__, String, InstructionNo)          \
    F(__VA_ARGS__, String, TestGUID)               \
    F(__VA_ARGS__, String, Detail)                 \
    F(__VA_ARGS__, String, Index)

// Joins a session and a board by GUID alone; unlike EPM_Board it repeats no session name. The
// first field is spelled like the end of the record's name, so the field is PellatrixSession and
// the class EPM_PellatrixSession.
#define VELMORA_EPM_PellatrixSession_FIELDS(F, ...) \
    F(__VA_ARGS__, String, PellatrixSession)        \
    F(__VA_ARGS__, String, SessionGUID)             \
    F(__VA_ARGS__, String, BoardGUID)               \
    F(__VA_ARGS__, String, FirmwareVersion)

// A station configuration: its name, then its instructions and the test equipment it uses.
#define VELMORA_EPM_StationConfiguration_FIELDS(F, ...) F(__VA_ARGS__, String, ConfigurationName)
// Row order matters: Instructions precedes Equipment within each list block of the interface. The
// item types are ordinary records of the first table, which also come in flat queries of their
// own.
#define VELMORA_EPM_StationConfiguration_LISTS(X, ...)          \
    X(__VA_ARGS__, Instructions, EPM_ConfigurationInstruction)  \
    X(__VA_ARGS__, Equipment, EPM_TestEquipmentUsage)

// The container of every EPM record kind, and of the attachments of PRT.
#define VELMORA_EPM_ClassInfo_LISTS(X, ...)                                  \
    X(__VA_ARGS__, Boards, EPM_Board)                                        \
    X(__VA_ARGS__, BoardKinds, EPM_BoardKind)                                \
    X(__VA_ARGS__, ProductionSites, EPM_ProductionSite)                      \
    X(__VA_ARGS__, ProductionStations, EPM_ProductionStation)                \
    X(__VA_ARGS__, TestEquipmentClasses, EPM_TestEquipmentClass)             \
    X(__VA_ARGS__, TestEquipmentUsages, EPM_TestEquipmentUsage)              \
    X(__VA_ARGS__, StationConfigurations, EPM_StationConfiguration)          \
    X(__VA_ARGS__, ConfigurationInstructions, EPM_ConfigurationInstruction)  \
    X(__VA_ARGS__, AssemblyBatches, EPM_AssemblyBatch)                       \
    X(__VA_ARGS__, TestStages, EPM_TestStage)                                \
    X(__VA_ARGS__, TestElements, EPM_TestElement)                            \
    X(__VA_ARGS__, Tests, EPM_Test)                                          \
    X(__VA_ARGS__, TestResults, EPM_TestResult)                              \
    X(__VA_ARGS__, TestInstructions, EPM_TestInstruction)                    \
    X(__VA_ARGS__, PellatrixSessions, EPM_PellatrixSession)                  \
    X(__VA_ARGS__, Attachments, PRT_Attachment)

// Boards and results stand side by side and are not nested; a result is matched to its board by
// BoardGUID. Two boards with three results each give lists of 2 and 6 items, not two groups of 3.
#define VELMORA_EPM_BoardDetails_LISTS(X, ...) \
    X(__VA_ARGS__, Boards, EPM_Board)          \
    X(__VA_ARGS__, TestResults, EPM_TestResult)

// P takes the context argument that a row passes first, and drops it. The row for EPM_Test thus
// becomes VELMORA_PORTAL_RECORD_INTERFACE(EPM_Test, PRT_Object, Iid).
#define VELMORA_EPM_FIELDS_INTERFACE(P, Name, Base, Iid) VELMORA_PORTAL_RECORD_INTERFACE(Name, Base, Iid)
// The order changes here: a row gives Iid before Record, the shared macro takes Record before Iid.
// For Result_GetEPM_Tests the arguments come out as that name, EPM_Test, then the GUID text.
#define VELMORA_EPM_QUERY_INTERFACE(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_INTERFACE(Name, Record, Iid)
// No row calls it, but the third place of VELMORA_EPM_RESULTS has to be filled. If it were left
// out, the container adapter would slide into L and the underscore into C.
#define VELMORA_EPM_LIST_INTERFACE(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_INTERFACE(Name, Item, Iid)
// A container row names no item type; what it holds is given by the _LISTS table of the same class
// name.
#define VELMORA_EPM_CONTAINER_INTERFACE(P, Name, Iid) VELMORA_PORTAL_CONTAINER_INTERFACE(Name, Iid)

// The underscore is the context argument that ends up in P. This expansion has to precede the
// station configuration, whose lists hold two of the records declared here.
VELMORA_EPM_RECORDS(VELMORA_EPM_FIELDS_INTERFACE, _)

// Its name first, then the five list blocks over Instructions and Equipment.
struct IEPM_StationConfiguration : IPRT_Object {
    // In COM an IID stands for one fixed method layout, so a change to the field or list tables
    // expanded below calls for a new one.
    static constexpr GUID IID = velmora::com::MakeGuid("{A827A858-FF1F-44EF-8942-A4FB3FD3225D}");
    // These expansions set the order of the methods, which in a COM interface is the order of the
    // vtable slots. After the setter and getter of the name, the methods are grouped by operation
    // and not by list: count for Instructions and Equipment, then item for both, then clear, add
    // and delete. Swapping two of these lines still compiles but moves the slots under callers
    // that were built before.
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_SETTER_DECL, _)
    VELMORA_EPM_StationConfiguration_FIELDS(VELMORA_PORTAL_GETTER_DECL, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_LIST_COUNT_DECL, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_LIST_ITEM_DECL, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_LIST_CLEAR_DECL, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_LIST_ADD_DECL, _)
    VELMORA_EPM_StationConfiguration_LISTS(VELMORA_PORTAL_LIST_DELETE_DECL, _)
};
// Taken from the member, so the two spellings of the identity cannot drift apart. Being inline, it
// may be defined in a header that many translation units include.
inline constexpr GUID IID_IEPM_StationConfiguration = IEPM_StationConfiguration::IID;

// Comes last because Result_GetEPM_StationConfigurations and EPM_ClassInfo both refer to the
// record declared just above. The adapters are matched by position alone, in the order F, Q, L, C.
VELMORA_EPM_RESULTS(VELMORA_EPM_FIELDS_INTERFACE, VELMORA_EPM_QUERY_INTERFACE, VELMORA_EPM_LIST_INTERFACE,
                    VELMORA_EPM_CONTAINER_INTERFACE, _)
