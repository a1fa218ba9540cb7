/*
 * Checks the EPM portal records, their query results and the containers that hold them in lists.
 * Tables drive the shared helpers for the regular kinds, while the station configuration, a record
 * with lists of its own, gets separate tests. The rest fixes rules that copies and round trips
 * depend on: lists are cloned in order, a record of a foreign kind is counted and copied but not
 * written, enumerations travel by name, and unset values leave no element. Objects go to an
 * element tree or typed XML and back, and AssignTo or Clone makes the copies.
 */
#include "rtl/KorvexPortalService_EPM.h"

#include "tests/support/PortalRecordRows.h"
#include "tests/support/PortalTesting.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::ObjectOf;
using test::TArg;
using test::WideText;
using test::TRecordRow;
using test::TRowBase;

// A type code here may also be the name of an enumeration, such as AssemblyBatchStatus for
// BatchStatus. Index is text in these records, unlike the integer Index of the DLS records. Each
// field counts for two methods in OwnMethods: EPM_BoardKind has 6 fields and so 12. A new field
// needs both tables changed.
const TRecordRow EpmRecords[] = {
    {"EPM_Board", "{E039A809-F961-41A9-880C-EE8AC8A232AE}", TRowBase::Record,
     "BoardInstanceName s BoardKindGUID s BoardKindName s BoardBatchGUID s BoardBatchName s UniqueID s StationGUID s "
     "StationName s SessionGUID s SessionName s OperatorGUID s OperatorName s Address_HDD s Address_MAC s "
     "Address_IP s ComputerName s ComputerUserName s ComputerDomainName s"},
    {"EPM_BoardKind", "{B8D898E6-C58D-4C5F-8244-3B3F22C35695}", TRowBase::Record,
     "BoardKindName s DesignItemID s Description s VendorID i PictureGUID s IdMethod BoardIdentificationMethod"},
    {"EPM_ProductionSite", "{12835D69-410D-4F6C-A3E4-77B657014B11}", TRowBase::Record, "SiteName s SiteAccountGUID s"},
    {"EPM_ProductionStation", "{736EE0C8-FA93-4E8C-8EA8-79F17B4665F4}", TRowBase::Record,
     "StationName s SiteGUID s ComputerName s"},
    {"EPM_TestEquipmentClass", "{93D71505-1638-4060-B93B-1FAB51D0ABA7}", TRowBase::Record,
     "TestEquipmentClassName s Description s PictureGUID s"},
    {"EPM_TestEquipmentUsage", "{1022E7AB-5BA8-4925-A7F5-E87D31A411CE}", TRowBase::Record,
     "InstanceName s StationConfigurationGUID s TestEquipmentGUID s"},
    {"EPM_ConfigurationInstruction", "{C8E85615-8725-4A9B-83D5-48EA665C9E0A}", TRowBase::Record,
     "InstructionNo s ConfigurationGUID s Detail s Index s"},
    {"EPM_AssemblyBatch", "{A12419C2-E0C9-4158-9644-14A9BE974CD6}", TRowBase::Record,
     "InstanceName s SiteGUID s BoardKindGUID s BatchStatus AssemblyBatchStatus"},
    {"EPM_TestStage", "{6E933BAB-08AF-4311-A980-8E2911A2D220}", TRowBase::Record, "StageName s BoardKindGUID s Index s"},
    {"EPM_TestElement", "{774F335F-2A18-4BE2-9EDD-BCA7CBF59F94}", TRowBase::Record,
     "InstanceName s TestStageGUID s TestGUID s Description s Index s DownloadDevice_Board s DownloadDevice_Hard s "
     "DownloadDevice_Soft s DownloadFilename_Board s DownloadFilename_Hard s DownloadFilename_Soft s "
     "DownloadAddress_Board s DownloadAddress_Soft s DownloadLocation_Board s DownloadFlashWrite b DownloadReset b "
     "Kind TestElementKind TestIdentifier i"},
    {"EPM_Test", "{68F110FD-4766-4515-A7BF-60E0A044DD0F}", TRowBase::Record,
     "TestClassName s Description s TestFunction s TestStatus s PassConditions s StationConfigurationGUID s"},
    {"EPM_TestResult", "{9D5B0378-7D7A-4B4D-AB23-08B9B0C8F86D}", TRowBase::Record,
     "InstanceName s TestGUID s BoardGUID s TestResult s StationGUID s StationName s SessionGUID s SessionName s "
     "OperatorGUID s OperatorName s Address_HDD s Address_MAC s Address_IP s ComputerName s ComputerUserName s "
     "ComputerDomainName s"},
    {"EPM_TestInstruction", "{D64CB307-5DAC-429E-A1D9-17D8CBD60C2C}", TRowBase::Record,
     "InstructionNo s TestGUID s Detail s Index s"},
    {"EPM_PellatrixSession", "{BA715186-8BB2-46F8-8B9A-A252FC4659D4}", TRowBase::Record,
     "PellatrixSession s SessionGUID s BoardGUID s FirmwareVersion s"},
};

// Own method counts of the catalogue, two per field.
const std::pair<const char*, int> OwnMethods[] = {
    {"EPM_Board", 36}, {"EPM_BoardKind", 12}, {"EPM_ProductionSite", 4}, {"EPM_ProductionStation", 6},
    {"EPM_TestEquipmentClass", 6}, {"EPM_TestEquipmentUsage", 6}, {"EPM_ConfigurationInstruction", 8},
    {"EPM_AssemblyBatch", 8}, {"EPM_TestStage", 6}, {"EPM_TestElement", 36}, {"EPM_Test", 12},
    {"EPM_TestResult", 32}, {"EPM_TestInstruction", 8}, {"EPM_PellatrixSession", 8},
};

// Stands apart from EpmRecords because two methods per field do not add up for it: its one field
// gives 2, and its two lists bring 10 more.
const TRecordRow StationConfiguration = {"EPM_StationConfiguration", "{A827A858-FF1F-44EF-8942-A4FB3FD3225D}",
                                         TRowBase::Record, "ConfigurationName s"};

TEST(KorvexPortalService_EPM, EveryRecordThroughItsSlotsElementsCloneAndTypedXML) {
    test::CheckRecordRows(EpmRecords, OwnMethods, 2);
}

// Its name's two operations, then five blocks over Instructions and Equipment: twelve in all.
TEST(KorvexPortalService_EPM, AStationConfigurationHoldsItsNameAndTwoLists) {
    ComPtr<IUnknown> configuration = test::CreateByName(StationConfiguration.Name, StationConfiguration.Iid);
    ASSERT_TRUE(configuration);
    // The elements in the last argument begin with those that are not the configuration's own,
    // such as GUID and OwnerGUID; ConfigurationName comes after them.
    test::CheckListBlocks(configuration.Get(), 17,
                          "Instructions EPM_ConfigurationInstruction Equipment EPM_TestEquipmentUsage",
                          {"LastModifiedDate xsi:type=\"xsd:dateTime\"", "LastRefreshed xsi:type=\"xsd:dateTime\"",
                           "GUID xsi:type=\"xsd:string\"", "OwnerGUID xsi:type=\"xsd:string\"",
                           "ConfigurationName xsi:type=\"xsd:string\""});
    // Filling comes first, because the checks after it look for these values in the object, its
    // clone and its typed XML.
    test::FillThroughSlots(StationConfiguration, configuration.Get());
    test::ExpectFilled(StationConfiguration, configuration.Get());
    test::CheckClone(StationConfiguration, configuration.Get());
    test::CheckTypedXML(StationConfiguration, configuration.Get());
}

// Returns an owning pointer. Callers that pass on Get() from a temporary rely on the list taking
// its own reference before the statement ends.
ComPtr<IEPM_ConfigurationInstruction> NewInstruction(const char16_t* detail) {
    ComPtr<IEPM_ConfigurationInstruction> instruction = NewPortalObject<TEPM_ConfigurationInstruction>();
    instruction->SetDetail(TArg(detail));
    return instruction;
}

std::u16string InstructionDetail(IEPM_StationConfiguration* configuration, int32_t index) {
    ComPtr<IEPM_ConfigurationInstruction> instruction;
    if (configuration->GetInstructionsItem(index, instruction.Put()) != S_OK || !instruction) return u"<none>";
    return WideText(instruction.Get(), &IEPM_ConfigurationInstruction::GetDetail);
}

TEST(KorvexPortalService_EPM, ACloneOfAStationConfigurationHoldsNewRecordsInTheSameOrder) {
    ComPtr<IEPM_StationConfiguration> source = NewPortalObject<TEPM_StationConfiguration>();
    source->SetConfigurationName(TArg(u"Bench 4"));
    // Kept in a variable so that its address can be compared with that of the clone's record.
    ComPtr<IEPM_ConfigurationInstruction> first = NewInstruction(u"Connect J3");
    source->AddInstructionsItem(first.Get());
    source->AddInstructionsItem(NewInstruction(u"Probe TP7").Get());
    ComPtr<IEPM_TestEquipmentUsage> usage = NewPortalObject<TEPM_TestEquipmentUsage>();
    usage->SetInstanceName(TArg(u"Scope #2"));
    source->AddEquipmentItem(usage.Get());

    ComPtr<IPortalObject> copy;
    // Clone answers the general portal interface, so the copy must be asked for its own interface
    // before its fields can be read.
    ASSERT_EQ(S_OK, source->Clone(copy.Put()));
    auto clone = copy.As<IEPM_StationConfiguration>();
    ASSERT_TRUE(clone);
    EXPECT_EQ(u"Bench 4", WideText(clone.Get(), &IEPM_StationConfiguration::GetConfigurationName));
    int32_t count = 0;
    clone->GetInstructionsCount(&count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(u"Connect J3", InstructionDetail(clone.Get(), 0));
    EXPECT_EQ(u"Probe TP7", InstructionDetail(clone.Get(), 1));
    ComPtr<IEPM_ConfigurationInstruction> clonedFirst;
    clone->GetInstructionsItem(0, clonedFirst.Put());
    EXPECT_NE(first.Get(), clonedFirst.Get());
    ComPtr<IEPM_TestEquipmentUsage> clonedUsage;
    ASSERT_EQ(S_OK, clone->GetEquipmentItem(0, clonedUsage.Put()));
    EXPECT_NE(usage.Get(), clonedUsage.Get());
    EXPECT_EQ(u"Scope #2", WideText(clonedUsage.Get(), &IEPM_TestEquipmentUsage::GetInstanceName));

    // Adding to the clone must leave the source at 2, which shows that the lists are separate and
    // not just the records in them.
    clone->AddInstructionsItem(NewInstruction(u"Third").Get());
    source->GetInstructionsCount(&count);
    EXPECT_EQ(2, count);

    // Typed XML brings both lists back, each in its order.
    ComPtr<IPortalObject> read = test::ReadTypedXML(test::TypedXML(source.Get()));
    ASSERT_TRUE(read);
    auto readBack = read.As<IEPM_StationConfiguration>();
    EXPECT_EQ(u"Probe TP7", InstructionDetail(readBack.Get(), 1));
    readBack->GetEquipmentCount(&count);
    EXPECT_EQ(1, count);
}

TEST(KorvexPortalService_EPM, AnInstructionOfAnotherKindIsNotWrittenButStillCopied) {
    ComPtr<IEPM_StationConfiguration> source = NewPortalObject<TEPM_StationConfiguration>();
    source->AddInstructionsItem(NewInstruction(u"Connect J3").Get());
    ComPtr<IEPM_TestInstruction> stranger = NewPortalObject<TEPM_TestInstruction>();
    // The cast puts a test instruction where the compiler expects a configuration instruction, and
    // the list takes it. Both kinds have four text fields, among them InstructionNo, Detail and
    // Index, so it is the kind and not the shape that sets them apart below.
    source->AddInstructionsItem(reinterpret_cast<IEPM_ConfigurationInstruction*>(stranger.Get()));
    auto tree = test::WriteToTree(source.Get());
    // Two records are in the list but one is written, so the XML can hold fewer records than the
    // count says.
    EXPECT_EQ(1, tree->FindChild("Instructions")->ChildCount());

    ComPtr<IEPM_StationConfiguration> dest = NewPortalObject<TEPM_StationConfiguration>();
    // Copying does not filter by kind as writing does. Both positions arrive, but the stranger at
    // position 1 is still not handed out as a configuration instruction.
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    int32_t count = 0;
    dest->GetInstructionsCount(&count);
    EXPECT_EQ(2, count);
    EXPECT_EQ(u"<none>", InstructionDetail(dest.Get(), 1));
}

TEST(KorvexPortalService_EPM, QueryResultsHoldRecordsOfTheirKind) {
    const test::TQueryRow queries[] = {
        {"Result_GetEPM_AssemblyBatches", "{25C4C2A2-A284-4FCF-B3DE-E2C2C45463F2}", "EPM_AssemblyBatch"},
        {"Result_GetEPM_BoardKinds", "{5682CE10-B59D-4C73-9E9E-BF3A43D9D621}", "EPM_BoardKind"},
        {"Result_GetEPM_Boards", "{4F34D670-E772-4C27-BA6D-FBC878F3DF6D}", "EPM_Board"},
        {"Result_GetEPM_ConfigurationInstructions", "{16260FC7-2BD2-48A9-BBE5-CE151338106D}",
         "EPM_ConfigurationInstruction"},
        {"Result_GetEPM_ProductionSites", "{004BFAE3-EF79-4C21-A11B-0F9879974791}", "EPM_ProductionSite"},
        {"Result_GetEPM_ProductionStations", "{93AFC840-C026-4FCF-A26E-C6687C674419}", "EPM_ProductionStation"},
        {"Result_GetEPM_StationConfigurations", "{68AE912D-C5E4-428F-8F5E-A77D058E2D60}", "EPM_StationConfiguration"},
        {"Result_GetEPM_TestElements", "{9C09DF66-7352-4412-ABF4-7F50D62762BA}", "EPM_TestElement"},
        {"Result_GetEPM_TestEquipmentClasses", "{525EE6B1-79FA-4AE8-B90C-9462D8DDA268}", "EPM_TestEquipmentClass"},
        {"Result_GetEPM_TestEquipmentUsages", "{B3590E5D-F2F3-49A8-8281-C67585FD902D}", "EPM_TestEquipmentUsage"},
        {"Result_GetEPM_TestInstructions", "{57223E1A-5262-4285-A5DB-A79853D14C46}", "EPM_TestInstruction"},
        {"Result_GetEPM_TestResults", "{74D07494-2F18-47F9-AD4A-4F99C9439B81}", "EPM_TestResult"},
        {"Result_GetEPM_Tests", "{9E122A20-8D4F-4BC0-858D-C81AA1C25370}", "EPM_Test"},
        {"Result_GetEPM_TestStages", "{049BD7A0-45C6-4B54-8C67-F24126286BA3}", "EPM_TestStage"},
    };
    for (const auto& row : queries) test::CheckQueryRow(row);
}

TEST(KorvexPortalService_EPM, TheContainersHoldTheirListsInBlocks) {
    ComPtr<IUnknown> info = test::CreateByName("EPM_ClassInfo", "{8BF4F886-6E25-416B-A34D-DE656D0095BE}");
    ASSERT_TRUE(info);
    // Attachments holds PRT_Attachment, a record from another service, so the kind in a list need
    // not begin with EPM.
    test::CheckListBlocks(
        info.Get(), 11,
        "Boards EPM_Board BoardKinds EPM_BoardKind ProductionSites EPM_ProductionSite ProductionStations "
        "EPM_ProductionStation TestEquipmentClasses EPM_TestEquipmentClass TestEquipmentUsages EPM_TestEquipmentUsage "
        "StationConfigurations EPM_StationConfiguration ConfigurationInstructions EPM_ConfigurationInstruction "
        "AssemblyBatches EPM_AssemblyBatch TestStages EPM_TestStage TestElements EPM_TestElement Tests EPM_Test "
        "TestResults EPM_TestResult TestInstructions EPM_TestInstruction PellatrixSessions EPM_PellatrixSession "
        "Attachments PRT_Attachment",
        {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""});
    ComPtr<IUnknown> details = test::CreateByName("EPM_BoardDetails", "{1E77254E-DDFC-4656-BF5B-3410A1755863}");
    ASSERT_TRUE(details);
    // Boards and TestResults also appear in the full container. Sharing lists does not make the
    // two the same kind, as the copy between them further down shows.
    test::CheckListBlocks(details.Get(), 11, "Boards EPM_Board TestResults EPM_TestResult",
                          {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""});
}

// A new record's enumeration is written as the name that belongs to 0. For BatchStatus and
// IdMethod that name says unknown, but for a test element it is eTestElement_Download, so an
// element that nobody set up reads as a download.
TEST(KorvexPortalService_EPM, NewRecordsWriteTheFirstNameOfTheirEnumerationsAndZeros) {
    const ComPtr<IEPM_AssemblyBatch> newBatch = NewPortalObject<TEPM_AssemblyBatch>();
    auto batch = test::WriteToTree(newBatch.Get());
    EXPECT_EQ("eAssemblyBatch_Unknown", batch->GetChildText("BatchStatus"));
    const ComPtr<IEPM_BoardKind> newKind = NewPortalObject<TEPM_BoardKind>();
    auto kind = test::WriteToTree(newKind.Get());
    // Zero is a real value and gets its element, as false does below. An unset value is something
    // else and leaves its element out.
    EXPECT_EQ("0", kind->GetChildText("VendorID"));
    EXPECT_EQ("eIdBy_Unknown", kind->GetChildText("IdMethod"));
    const ComPtr<IEPM_TestElement> newElement = NewPortalObject<TEPM_TestElement>();
    auto element = test::WriteToTree(newElement.Get());
    EXPECT_EQ("false", element->GetChildText("DownloadFlashWrite"));
    EXPECT_EQ("false", element->GetChildText("DownloadReset"));
    EXPECT_EQ("eTestElement_Download", element->GetChildText("Kind"));
    EXPECT_EQ("0", element->GetChildText("TestIdentifier"));
}

// Reads one BatchStatus text into a batch that already holds the value before, and returns what it
// holds afterwards. The earlier value tells two outcomes apart: a reset to 0 and a field left
// alone.
uint8_t StatusReadFrom(const char* text, uint8_t before) {
    ComPtr<IEPM_AssemblyBatch> batch = NewPortalObject<TEPM_AssemblyBatch>();
    batch->SetBatchStatus(before);
    auto tree = MakeSerializable<TXMLElement>("Batch");
    tree->SetChildText("BatchStatus", text);
    ObjectOf(batch.Get())->ReadFrom(*tree);
    // 99 is not among the expected results, so a getter that wrote nothing would show.
    uint8_t status = 99;
    batch->GetBatchStatus(&status);
    return status;
}

TEST(KorvexPortalService_EPM, AnEnumerationIsReadByItsExactName) {
    EXPECT_EQ(2, StatusReadFrom("eAssemblyBatch_Closed", 1));
    EXPECT_EQ(1, StatusReadFrom("eAssemblyBatch_Open", 0));
    // Starting from 2, a name in the wrong case or without its prefix ends at 0. It neither
    // matches nor keeps the old value.
    EXPECT_EQ(0, StatusReadFrom("eassemblybatch_closed", 2));
    EXPECT_EQ(0, StatusReadFrom("Closed", 2));
    // Empty text is treated differently from an unknown name: the 2 stays in place.
    EXPECT_EQ(2, StatusReadFrom("", 2));

    ComPtr<IEPM_AssemblyBatch> batch = NewPortalObject<TEPM_AssemblyBatch>();
    // The setter takes 7, which has no name of its own. It is written as eAssemblyBatch_Closed, so
    // after a round trip the value is 2 and not 7.
    batch->SetBatchStatus(7);
    auto tree = test::WriteToTree(batch.Get());
    EXPECT_EQ("eAssemblyBatch_Closed", tree->GetChildText("BatchStatus"));
    EXPECT_EQ(2, StatusReadFrom(tree->GetChildText("BatchStatus").c_str(), 0));
}

TEST(KorvexPortalService_EPM, AnIndexIsTextThatKeepsItsLeadingZeros) {
    ComPtr<IEPM_TestStage> stage = NewPortalObject<TEPM_TestStage>();
    // As an integer, 0007 would come back as 7.
    stage->SetIndex(TArg(u"0007"));
    ComPtr<IPortalObject> read = test::ReadTypedXML(test::TypedXML(stage.Get()));
    ASSERT_TRUE(read);
    EXPECT_EQ(u"0007", WideText(read.As<IEPM_TestStage>().Get(), &IEPM_TestStage::GetIndex));
}

TEST(KorvexPortalService_EPM, UnsetValuesLeaveNoElementAndReadBackAsZero) {
    ComPtr<IEPM_BoardKind> kind = NewPortalObject<TEPM_BoardKind>();
    // INT32_MIN marks an integer as unset, and 255 does the same for the boolean below. The mark
    // does not survive a round trip: INT32_MIN leaves no VendorID element, and the new record that
    // reads the tree keeps its 0.
    kind->SetVendorID(INT32_MIN);
    auto kindTree = test::WriteToTree(kind.Get());
    EXPECT_FALSE(kindTree->FindChild("VendorID"));
    ComPtr<IEPM_BoardKind> readKind = NewPortalObject<TEPM_BoardKind>();
    ObjectOf(readKind.Get())->ReadFrom(*kindTree);
    int32_t vendor = -1;
    readKind->GetVendorID(&vendor);
    EXPECT_EQ(0, vendor);

    ComPtr<IEPM_TestElement> element = NewPortalObject<TEPM_TestElement>();
    element->SetDownloadReset(255);
    auto elementTree = test::WriteToTree(element.Get());
    EXPECT_FALSE(elementTree->FindChild("DownloadReset"));
    ComPtr<IEPM_TestElement> readElement = NewPortalObject<TEPM_TestElement>();
    ObjectOf(readElement.Get())->ReadFrom(*elementTree);
    TPortalBoolean reset = 99;
    readElement->GetDownloadReset(&reset);
    EXPECT_EQ(0, reset);
}

TEST(KorvexPortalService_EPM, TheContainerReadsAttachmentsOfPRT) {
    auto tree = MakeSerializable<TXMLElement>("Production");
    TXMLElement* attachments = tree->AddChild("Attachments");
    // The items are plain elements that carry no type attribute, so it is the list they stand in
    // that makes them attachments.
    for (const char* name : {"report.txt", "photo.png"}) attachments->AddChild("item")->SetChildText("AttachmentName", name);

    ComPtr<IEPM_ClassInfo> info = NewPortalObject<TEPM_ClassInfo>();
    ObjectOf(info.Get())->ReadFrom(*tree);
    int32_t count = 0;
    info->GetAttachmentsCount(&count);
    ASSERT_EQ(2, count);
    ComPtr<IPRT_Attachment> second;
    ASSERT_EQ(S_OK, info->GetAttachmentsItem(1, second.Put()));
    ASSERT_TRUE(second);
    EXPECT_EQ(u"photo.png", WideText(second.Get(), &IPRT_Attachment::GetAttachmentName));
    // The tree has no Boards element. count still holds 2 from the attachments, so the 0 must come
    // from this call.
    info->GetBoardsCount(&count);
    EXPECT_EQ(0, count);
}

TEST(KorvexPortalService_EPM, ATestResultAmongBoardsIsCountedNotWrittenButCopied) {
    ComPtr<IEPM_BoardDetails> details = NewPortalObject<TEPM_BoardDetails>();
    ComPtr<IEPM_TestResult> result = NewPortalObject<TEPM_TestResult>();
    // A test result is added as if it were a board. The list counts it, but asking for it as a
    // board gives null and writing gives no child element.
    details->AddBoardsItem(reinterpret_cast<IEPM_Board*>(result.Get()));
    int32_t count = 0;
    details->GetBoardsCount(&count);
    EXPECT_EQ(1, count);
    // A marker that is not null and must not be followed. It shows that the getter clears the out
    // pointer itself. As the call also returns S_OK, callers have to check the pointer and not
    // just the result.
    IEPM_Board* none = reinterpret_cast<IEPM_Board*>(1);
    EXPECT_EQ(S_OK, details->GetBoardsItem(0, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(0, test::WriteToTree(details.Get())->FindChild("Boards")->ChildCount());

    ComPtr<IEPM_BoardDetails> dest = NewPortalObject<TEPM_BoardDetails>();
    // Unlike writing, copying takes the foreign record along, so the count is 1 here as well.
    ASSERT_EQ(S_OK, details->AssignTo(dest.Get()));
    dest->GetBoardsCount(&count);
    EXPECT_EQ(1, count);

    // Neither the container nor a test result takes what is not of its own kind.
    ComPtr<IEPM_ClassInfo> info = NewPortalObject<TEPM_ClassInfo>();
    details->SetMessage(TArg(u"details"));
    // Both containers have a Message and a Boards list. The call answers S_OK, yet info keeps its
    // empty text and empty list, since it is of another kind.
    EXPECT_EQ(S_OK, details->AssignTo(info.Get()));
    info->GetBoardsCount(&count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(u"", WideText(info.Get(), &IEPM_ClassInfo::GetMessage));
    ComPtr<IEPM_Board> board = NewPortalObject<TEPM_Board>();
    board->SetStationName(TArg(u"Bench 4"));
    // A board and a test result both have StationName, and still the text is not carried over.
    EXPECT_EQ(S_OK, board->AssignTo(result.Get()));
    EXPECT_EQ(u"", WideText(result.Get(), &IEPM_TestResult::GetStationName));
}

TEST(KorvexPortalService_EPM, CopyingAQueryResultLeavesExactlyTheCopies) {
    ComPtr<IResult_GetEPM_Boards> source = NewPortalObject<TResult_GetEPM_Boards>();
    for (int i = 0; i < 3; ++i) source->Add(NewPortalObject<TEPM_Board>().Get());
    ComPtr<IResult_GetEPM_Boards> dest = NewPortalObject<TResult_GetEPM_Boards>();
    // Three boards copied over five must give 3. Appending would give 8, and replacing position by
    // position would leave 5.
    for (int i = 0; i < 5; ++i) dest->Add(NewPortalObject<TEPM_Board>().Get());
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    int32_t count = 0;
    dest->GetCount(&count);
    EXPECT_EQ(3, count);
}

}  // namespace
}  // namespace velmora
