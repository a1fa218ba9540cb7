// Design items and device sheets writing themselves: the one rule that names a parameter's kind,
// the device sheet's checks and links, and the repair of an item that drifted from its library.
#include "tests/src/import/ImportTesting.h"

namespace velmora::test {
namespace {

class DItemWritesTest : public ImportTest {
public:
    // A category of Delta with the workspace kinds named, and a library item in it.
    void SetUpCategory(const std::vector<std::string>& Kinds) {
        Library = std::make_unique<TDesignItemLibrary>(nullptr, Manager);
        Library->WorkspaceGUID = Delta;
        Library->FileName = Folder.File("Lib.DesignLib");
        auto type = std::make_unique<TItemType>();
        type->Library = Library.get();
        type->Name = "Resistors";
        Category = Library->ItemTypes.Add("Resistors", std::move(type));
        ASSERT_EQ("", Category->AddCategory());
        for (const std::string& id : Kinds) {
            ComPtr<IULB_ParameterKind> kind;
            ULB->NewParameterKind(kind.Put());
            Set(kind, &IULB_ParameterKind::SetParameterId, id);
            Set(kind, &IULB_ParameterKind::SetOwnerWorkspaceGUID, Delta);
            ASSERT_FALSE(Add(&IManualCache_ULB::AddParameterKinds, kind).empty());
        }
    }
    TDItem* NewItem(const std::string& Id, std::vector<std::pair<std::string, std::string>> TypesAndNames) {
        auto item = std::make_unique<TDItem>();
        item->Library = Library.get();
        item->DesignItemId = Id;
        item->ItemType = "Resistors";
        for (const auto& [type, name] : TypesAndNames) {
            auto parameter = std::make_unique<TItemParameter>();
            parameter->Type = type;
            parameter->Name = name;
            parameter->Value = "v-" + name;
            item->Parameters.push_back(std::move(parameter));
        }
        return Library->DItems.Add(Id, std::move(item));
    }
    // The kind ids of the item's parameters in Delta, with their values.
    std::map<std::string, std::string> ParametersOf(const TDItem& Item) {
        std::map<std::string, std::string> values;
        ComPtr<IULB_DItem> record = Find<IULB_DItem>(Item.DItemGUID);
        ComPtr<IULB_DItemRevision> working, effective;
        GetItemRevisionHistory(Manager->Index().get(), record.Get(), nullptr, working, effective);
        ::TPortalList list;
        GetRevisionParameters(Manager->Index().get(), WideString(GUIDOf(working.Get())), &list);
        for (const auto& parameter : records::ItemsOf<IULB_DItemParameter>(list)) {
            ComPtr<IULB_ParameterKind> kind;
            ULB->GetParameterKind(WideString(Text(parameter.Get(), &IULB_DItemParameter::GetParameterTypeGUID)).c_bstr(),
                                  kind.Put());
            values[kind ? Text(kind.Get(), &IULB_ParameterKind::GetParameterId) : "<none>"] =
                Text(parameter.Get(), &IULB_DItemParameter::GetValue);
        }
        return values;
    }

    TItemType* Category = nullptr;
};

struct TKindCase {
    const char* Type;
    const char* Name;
    const char* Kind;  // the workspace kind the parameter is written under, or the add's error
};

TEST_F(DItemWritesTest, AParametersKindIsNamedByItsNameElseItsType) {
    SetUpCategory({"Tolerance", "Power"});
    const TKindCase cases[] = {
        {"Tol", "Tolerance", "Tolerance"},     // the name names a kind
        {"Tolerance", "Tol", "Tolerance"},     // only the type does
        {"Power", "tolerance", "Tolerance"},   // the name first, ignoring case
        {"Tol", "Tol2", "Missing Parameter Kind: Tol"},
    };
    int n = 0;
    for (const TKindCase& c : cases) {
        SCOPED_TRACE(std::string(c.Type) + "/" + c.Name);
        TDItem* item = NewItem("R" + std::to_string(++n), {{c.Type, c.Name}});
        const std::string text = item->AddDItem();
        if (std::string(c.Kind).starts_with("Missing")) {
            EXPECT_EQ(c.Kind, text);
            EXPECT_EQ("", item->DItemGUID);  // the item was deleted again
            continue;
        }
        ASSERT_EQ("", text);
        EXPECT_EQ((std::map<std::string, std::string>{{c.Kind, std::string("v-") + c.Name}}), ParametersOf(*item));
    }
}

TEST_F(DItemWritesTest, TheRepairBringsParametersAndLinksBackInLineWithTheLibrary) {
    SetUpCategory({"Tolerance", "Power", "Voltage"});
    TDItem* item = NewItem("R1", {{"Tolerance", "Tolerance"}, {"Power", "Power"}});
    ASSERT_EQ("", item->AddDItem());
    EXPECT_EQ((std::map<std::string, std::string>{{"Power", "v-Power"}, {"Tolerance", "v-Tolerance"}}),
              ParametersOf(*item));

    // The library now drops Power, changes Tolerance and adds Voltage under the type "Volt".
    item->Parameters.erase(item->Parameters.begin());  // Power (the list is in name order)
    item->ParameterByName("Tolerance")->Value = "1%";
    auto voltage = std::make_unique<TItemParameter>();
    voltage->Type = "Voltage";
    voltage->Name = "Voltage";
    voltage->Value = "50V";
    item->Parameters.push_back(std::move(voltage));
    const size_t parametersBefore = InDelta<IULB_DItemParameter>().size();
    EXPECT_EQ("", item->RepairDItem());
    EXPECT_EQ((std::map<std::string, std::string>{{"Tolerance", "1%"}, {"Voltage", "50V"}}), ParametersOf(*item));
    EXPECT_EQ(parametersBefore, InDelta<IULB_DItemParameter>().size());
    ComPtr<IULB_DItem> record = Find<IULB_DItem>(item->DItemGUID);
    ComPtr<IULB_DItemRevision> working, effective;
    GetItemRevisionHistory(Manager->Index().get(), record.Get(), nullptr, working, effective);
    EXPECT_EQ("Tolerance=1%|Voltage=50V", Text(working.Get(), &IULB_DItemRevision::GetParameters));

    // A parameter no kind names keeps the others and says so.
    auto unknown = std::make_unique<TItemParameter>();
    unknown->Type = "Weight";
    unknown->Name = "Mass";
    unknown->Value = "1g";
    item->Parameters.push_back(std::move(unknown));
    EXPECT_EQ("Failed to add DItemParameter Mass=1g (Wrong parameter type Weight)", item->RepairDItem());
    EXPECT_EQ((std::map<std::string, std::string>{{"Tolerance", "1%"}, {"Voltage", "50V"}}), ParametersOf(*item));
}

TEST_F(DItemWritesTest, DeviceSheetsCheckTheirCategoryFirstAndLinkOnlyStoredDocuments) {
    for (const auto& [name, prefix] : {std::pair{"Power Control", "PC"}, std::pair{"Common Storage", "CS"}}) {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Set(category, &IULB_Category::SetCategoryName, name);
        Set(category, &IULB_Category::SetPrefix, prefix);
        Set(category, &IULB_Category::SetWorkspaceGUID, Delta);
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, Delta);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddCategories, category).empty());
    }
    LoadFixture("Sheets/Sheets.DesignLib", TLibraryMode::DeviceSheets);
    const std::string motorPath = Fixtures + "/Sheets/Device Sheets/control/Motor.SCHSHEET";
    TDItem* motor = Library->DeviceSheets.Find(motorPath);
    TDItem* bus = Library->DeviceSheets.Find(Fixtures + "/Sheets/Device Sheets/Common/Bus.SCHSHEET");
    ASSERT_TRUE(motor && bus);
    EXPECT_EQ("PC0001", motor->DesignItemId);
    EXPECT_EQ("CS0001", bus->DesignItemId);

    // The sheet's document is not stored yet: nothing of the item stays.
    EXPECT_EQ("Can't find Document Motor.SCHSHEET", motor->AddDeviceSheet());
    EXPECT_TRUE(InDelta<IULB_DItem>().empty());
    EXPECT_TRUE(InDelta<IULB_DItemRevision>().empty());

    // The category went away since the load: nothing is sent.
    ComPtr<IULB_Category> common;
    FindCategoryByName(Manager->Index().get(), WideString("Common Storage"), WideString(Delta), common);
    ASSERT_TRUE(common);
    TRecorder recorder;
    ASSERT_EQ(S_OK, ULB->DeleteCategories(1, WideString(GUIDOf(common.Get())).c_bstr(), nullptr,
                                          TRecorder::Callback<IResult_DeleteRecords>(), &recorder));
    EXPECT_EQ("Can't find Category Common Storage", bus->AddDeviceSheet());
    EXPECT_TRUE(InDelta<IULB_DItem>().empty());

    for (TFileWrapper* file : {motor->SymbolFile, motor->FootprintFile}) {
        ASSERT_TRUE(file);
        ASSERT_EQ("", file->AddDocument(nullptr));
    }
    ASSERT_EQ("", motor->AddDeviceSheet());
    const auto revisions = InDelta<IULB_DItemRevision>();
    ASSERT_EQ(1u, revisions.size());
    EXPECT_EQ("PC0001-W", Text(revisions[0].Get(), &IULB_DItemRevision::GetFullItemId));
    EXPECT_EQ("Motor", Text(revisions[0].Get(), &IULB_DItemRevision::GetComment));
    EXPECT_EQ(2u, InDelta<IULB_DItemDocument>().size());
    EXPECT_EQ(0u, Requests("PUT"));  // no account given: nothing stored
}

TEST_F(ImportTest, AnAddThatFailsLateDeletesWhatItMadeAndNamesWhatStays) {
    LoadFixture();
    ProposeAdds();
    TDItem* item = Library->FindDItem("RES0001");
    // A manufactured item the library lacks, before the one it has: the walk goes on, the first
    // error is the outcome.
    item->ManufacturedItems.insert(item->ManufacturedItems.begin(), {"MI-9", nullptr});
    const std::vector<std::string> failures = ExecuteAll();
    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ("Add DItem: Missing MItem MI-9  + For DItemRevision: " + item->Description(), failures[0]);
    EXPECT_TRUE(InDelta<IULB_DItem>().empty());
    EXPECT_TRUE(InDelta<IULB_DItemRevision>().empty());
    EXPECT_TRUE(InDelta<IULB_DItemParameter>().empty());
    EXPECT_TRUE(InDelta<IULB_DItemDocument>().empty());
    EXPECT_TRUE(InDelta<IULB_SourceRelationship>().empty());
    EXPECT_EQ("", item->DItemGUID);

    // When the item itself cannot be deleted, the outcome names it.
    Fail("DeleteDItems");
    const std::string text = item->AddDItem();
    ASSERT_EQ(1u, InDelta<IULB_DItem>().size());
    const std::string left = GUIDOf(InDelta<IULB_DItem>()[0].Get());
    EXPECT_EQ("Missing MItem MI-9  + For DItemRevision: " + item->Description() + " (not deleted: DItem " + left + ")",
              text);
    EXPECT_TRUE(InDelta<IULB_DItemRevision>().empty());

    item->ManufacturedItems.erase(item->ManufacturedItems.begin());
    Hooks->ClearFailures();
}

// Before the lifecycle definitions are read the phase of new revisions is not known: an add
// then sends nothing at all.
class NoPhaseTest : public TDocumentStorageTest {};

TEST_F(NoPhaseTest, AnAddWithoutThePhaseUnreleasedSendsNothingAndSaysSo) {
    TDesignItemLibrary library(nullptr, Manager);
    library.WorkspaceGUID = WorkspaceGUID;
    library.FileName = Folder.File("Lib.DesignLib");
    auto type = std::make_unique<TItemType>();
    type->Library = &library;
    type->Name = "Resistors";
    TItemType* category = library.ItemTypes.Add("Resistors", std::move(type));
    ASSERT_EQ("", category->AddCategory());
    for (TLibraryMode mode : {TLibraryMode::DesignLibrary, TLibraryMode::DeviceSheets}) {
        TDItem item;
        item.Library = &library;
        item.DesignItemId = "R1";
        item.ItemType = "Resistors";
        EXPECT_EQ("Can't find Phase Unreleased", mode == TLibraryMode::DesignLibrary ? item.AddDItem() : item.AddDeviceSheet());
        EXPECT_EQ("", item.DItemGUID);
        ComPtr<IULB_DItem> found;
        FindDItemByID(Manager->Index().get(), WideString("R1"), WideString(WorkspaceGUID), found);
        EXPECT_FALSE(found);
    }
}

}  // namespace
}  // namespace velmora::test
