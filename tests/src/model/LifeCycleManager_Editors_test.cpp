/*
 * Calls the editor-facing operations of the life cycle manager through its COM interface and
 * compares result codes, returned texts and found flags. The fixture's cached records and files
 * answer first; what they cannot answer goes to a recording library manager, which is handed out
 * through a module registered in this process. Its list of calls therefore shows both that a
 * request was passed on and that it was not. The browse operations run through a scripted panel
 * that has to be set before it is asked. Recorder, module and panel are reachable process-wide, so
 * each test's teardown removes them again. A derived fixture loads a second workspace for the
 * lookups that continue there.
 */
#include "src/model/LifeCycleManager_Editors.h"

#include "platform/com/ErrorInfo.h"
#include "platform/com/InterfacedObject.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Modules.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_Param.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "tests/support/EditorServicesTesting.h"
#include "tests/support/FixtureStores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {

using namespace velmora;

// Slash and backslash both end the folder part, and a dot counts as an extension only behind the
// last of them: "dir.v2/noext" has its dot in the folder, so "noext" comes back whole.
TEST(FileBaseName, DropsTheFolderAndTheLastExtensionOnly) {
    struct {
        const char* FileName;
        const char* Expected;
    } const cases[] = {
        {"/cache/Main/Parts/RES [B].SymLib", "RES [B]"},
        {"a.SymLib.old.SymLib", "a.SymLib.old"},  // not the first occurrence of ".SymLib"
        {"C:\\Libs\\LM358.SchLib", "LM358"},
        {"noext", "noext"},
        {"dir.v2/noext", "noext"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Expected, FileBaseName(c.FileName)) << c.FileName;
}

// Pairs are joined by "|", which is written only when the text already holds something, so the
// first pair has no leading bar. A bar inside a name or a value would split into a further pair
// when read back and therefore makes the call throw.
TEST(AppendParameterPair, NumbersPairsAndRefusesTextsThatWouldAddPairs) {
    std::string text;
    AppendParameterPair(0, "Tolerance", "5%", text);
    AppendParameterPair(1, "Power", "", text);  // an empty value stays empty
    EXPECT_EQ("ParameterName0=Tolerance|ParameterValue0=5%|ParameterName1=Power|ParameterValue1=", text);
    AppendParameterPair(2, " Note ", "a=b", text);  // kept exactly; "=" in a value adds no pair
    EXPECT_EQ("ParameterName0=Tolerance|ParameterValue0=5%|ParameterName1=Power|ParameterValue1=|"
              "ParameterName2= Note |ParameterValue2=a=b",
              text);
    // The copy proves that a refused pair leaves the text as it was, with neither half of the pair
    // nor a separator added.
    const std::string before = text;
    EXPECT_THROW(AppendParameterPair(3, "X", "1|Library=/evil", text), EParameterError);
    EXPECT_THROW(AppendParameterPair(3, "X|Y", "1", text), EParameterError);
    EXPECT_EQ(before, text);
    // That this call throws is asserted above; here the message has to carry the complete refused
    // pair, so that a reader can tell which value was at fault.
    try {
        AppendParameterPair(3, "X", "1|Library=/evil", text);
    } catch (const EParameterError& e) {
        EXPECT_NE(std::string::npos, std::string(e.Message()).find("ParameterValue3=1|Library=/evil"));
    }
    std::string none;
    // With both pointers null neither a key nor a separator is written. With records the same key
    // names appear numbered, as in "MItem0=P1|Mfr0=Maker A" further down.
    AppendSupplierPair(0, "MItem", "Mfr", none, nullptr, nullptr);
    EXPECT_EQ("", none);
}

// ---- the library manager of "Quillmark.dll" as the tests' stand-in: it records each hand-over
// and answers what the test set.

class TRecordingLibraries : public TImplements<TInterfacedObject, IQuillmarkLibraryManager> {
public:
    // One entry per recorded call, in call order: operation number, flag, then library and item in
    // quotes, such as 49 7 "Main" "RES-0002-A". Tests compare the whole list, so an extra or
    // missing call fails too.
    std::vector<std::string> Calls;
    // A text that no fixture record yields, so finding it in a result shows that the recorder
    // answered and not the model.
    std::string Answer = "from the library manager";

    // Neither records the call nor touches its outputs.
    HRESULT ExtractLibrary(BSTR, BSTR, BSTR*, BSTR*) override { return E_NOTIMPL; }
    HRESULT GetItemPlacementParameters(uint8_t Flag, BSTR Library, BSTR Item, BSTR* Out) override {
        return Text(49, Flag, Library, Item, Out);
    }
    HRESULT GetItemCategoryPath2(uint8_t Flag, BSTR Library, BSTR Item, BSTR* Out) override {
        return Text(50, Flag, Library, Item, Out);
    }
    HRESULT GetItemCategoryPath(uint8_t Flag, BSTR Library, BSTR Item, BSTR* Out) override {
        return Text(51, Flag, Library, Item, Out);
    }
    // The answer text goes out as the file, while the name is a fixed string. Detach gives up
    // ownership, so the caller has to free both.
    HRESULT FindSymbolFile(uint8_t Flag, BSTR Library, BSTR Item, BSTR* File, BSTR* Name, uint8_t* Found) override {
        *Name = WideString("name").Detach();
        *Found = 1;
        return Text(52, Flag, Library, Item, File);
    }
    // Does not use Text because two more arguments have to be recorded. Model and type follow
    // without quotes: 53 5 "Main" "RES-0001-A" OTHER FPLIB.
    HRESULT FindModelFile(uint8_t Flag, BSTR Library, BSTR Item, BSTR Model, BSTR Type, BSTR* Out) override {
        Calls.push_back("53 " + Args(Flag, Library, Item) + " " + U(Model) + " " + U(Type));
        *Out = WideString(Answer).Detach();
        return S_OK;
    }
    // The unnamed second output stays as the caller set it, so callers have to initialise it
    // before they free it.
    HRESULT GetItemWorkspaceName(uint8_t Flag, BSTR Library, BSTR Item, BSTR* Name, BSTR*, uint8_t* Found) override {
        *Found = 1;
        return Text(56, Flag, Library, Item, Name);
    }
    // Library and item are in-out here. They are read for the record but not replaced, so the
    // caller gets its own strings back together with a selected flag of 1.
    HRESULT BrowseForItemRevision(uint8_t Flag, BSTR* Library, BSTR* Item, BSTR*, BSTR*, uint8_t* Selected) override {
        Calls.push_back("58 " + Args(Flag, *Library, *Item));
        *Selected = 1;
        return S_OK;
    }
    // The library is a plain input in this operation, one indirection less than above; only the
    // item is in-out.
    HRESULT BrowseForRevisionOfItem(uint8_t Flag, BSTR Library, BSTR* Item, BSTR*, BSTR*, BSTR*,
                                    uint8_t* Selected) override {
        Calls.push_back("64 " + Args(Flag, Library, *Item));
        *Selected = 1;
        return S_OK;
    }
    HRESULT FindDeviceSheetFile(uint8_t Flag, BSTR Library, BSTR Item, BSTR* File, uint8_t* Found) override {
        *Found = 1;
        return Text(66, Flag, Library, Item, File);
    }

private:
    // Reads the text without taking the string over: input strings still belong to the caller, so
    // Adopt would free them too early.
    static std::string U(BSTR Text) { return WideString::FromBSTR(Text).ToUtf8(); }
    static std::string Args(uint8_t Flag, BSTR Library, BSTR Item) {
        return std::to_string(Flag) + " \"" + U(Library) + "\" \"" + U(Item) + "\"";
    }
    // Shared body of the operations that return one text. It records the call and then hands out a
    // newly made string, which the caller has to free, as COM requires of an output string.
    HRESULT Text(int Operation, uint8_t Flag, BSTR Library, BSTR Item, BSTR* Out) {
        Calls.push_back(std::to_string(Operation) + " " + Args(Flag, Library, Item));
        *Out = WideString(Answer).Detach();
        return S_OK;
    }
};

// The exported function is a plain function pointer without a context argument, so the recorder
// has to be reachable from a static. Being a reference, the result can also be assigned:
// LoadQuillmark fills it and TearDown empties it.
ComPtr<TRecordingLibraries>& Libraries() {
    static ComPtr<TRecordingLibraries> libraries;
    return libraries;
}
// The temporary pointer takes a reference of its own and Detach passes that one to the receiver.
// The static keeps its reference, so the recorder outlives whatever the receiver releases.
void HandOutLibraries(IQuillmarkLibraryManager** Out) {
    *Out = ComPtr<IQuillmarkLibraryManager>(Libraries().Get()).Detach();
}

// A panel whose browsers answer what the test set.
class TBrowsingPanel : public TDesignLibraryPanel {
public:
    // The notifications do nothing; the tests look at what the two browsers were asked and what
    // they answered.
    void SuspendAutoRefresh() override {}
    void ResumeAutoRefresh() override {}
    void PortalSignedIn() override {}
    void PortalSignedOut() override {}
    void CacheAvailable(IUnknown*) override {}
    // The arguments are noted before Ok is looked at, so a cancelled call leaves a trace as well.
    // The revision id has to be read first because the same parameter carries the choice back.
    bool BrowseForDItemRevision(IULB_Workspace* Workspace, WideString& WorkspaceName, WideString& FullRevisionId,
                                WideString& SymbolName, WideString& SymbolFile, WideString& RevisionState,
                                int Mode) override {
        Seen = records::Text(Workspace, &IULB_Workspace::GetWorkspaceName) + " " + FullRevisionId.ToUtf8() + " " +
               std::to_string(Mode);
        // Cancelling returns before the first assignment, so all the reference parameters keep the
        // caller's texts.
        if (!Ok) return false;
        WorkspaceName = WideString("Main");
        FullRevisionId = WideString("RES-0001-A");
        SymbolName = WideString("RES [B]");
        SymbolFile = WideString("/cache/RES [B].SymLib");
        RevisionState = WideString("Effective");
        return true;
    }
    // Works like the revision browser: GUID enters as the current category, is noted, and is
    // replaced only when the user's choice is played as accepted. A set lock shows as a trailing "
    // locked".
    bool BrowseForCategory(const WideString& Caption, WideString& GUID, const WideString& WorkspaceGUID,
                           bool LockWorkspace) override {
        Seen = Caption.ToUtf8() + " " + GUID.ToUtf8() + " " + WorkspaceGUID.ToUtf8() + (LockWorkspace ? " locked" : "");
        if (!Ok) return false;
        GUID = WideString("{CHOSEN}");
        return true;
    }
    // False plays a user who cancels.
    bool Ok = true;
    // Holds the last browser call only; each call overwrites it.
    std::string Seen;
};

// Adds the service under test, the optional library manager and a panel to the base fixture. The
// library manager and the panel start out absent; a test that needs one calls LoadQuillmark or
// sets the panel itself.
class LifeCycleEditorsTest : public test::TEditorServicesTest {
public:
    void SetUp() override {
        TEditorServicesTest::SetUp();
        GetLifeCycleManager(Service.Put());
    }
    void TearDown() override {
        // Runs in tests that never set the panel too. The panel is a member and dies with the
        // fixture, so its address must not stay registered.
        ClearDesignLibraryPanel(&Panel);
        // Null when the module was never loaded or when the test has already unregistered it,
        // which avoids a second unregistration.
        if (Quillmark) velmora::win::UnregisterInProcessModule(Quillmark);
        // Dropped after the module is gone, so the export can no longer be looked up and hand out
        // a null recorder. The recorded calls go with it and do not reach the next test.
        Libraries() = nullptr;
        Service = nullptr;
        TEditorServicesTest::TearDown();
    }

    // Has to run before the call whose fallback is to be recorded. The recorder is created first
    // because the registered export hands out whatever the static holds at that moment.
    void LoadQuillmark() {
        Libraries() = MakeInterfaced<TRecordingLibraries>();
        // The static_cast makes the compiler check the function against the export's type;
        // reinterpret_cast alone would accept any signature.
        Quillmark = velmora::win::RegisterInProcessModule(
            "Quillmark.dll", {{"LibApi_GetLibraryManager",
                               reinterpret_cast<void*>(static_cast<TLibApi_GetLibraryManager>(&HandOutLibraries))}});
    }
    // Operation 26 as the host's editors call it: the result code and the text.
    std::pair<HRESULT, std::string> Placement(const std::string& Library, const std::string& ItemId) {
        // Starting from null makes an output that was never written read as an empty text. The
        // flag 7 below is merely recognisable: it has to reappear in the recorded call.
        BSTR out = nullptr;
        HRESULT result = Service->GetItemPlacementParameters(7, WideString(Library).c_bstr(),
                                                             WideString(ItemId).c_bstr(), &out);
        // Adopt takes over the returned string and frees it, so out must not be used afterwards.
        return {result, WideString::Adopt(out).ToUtf8()};
    }

    ComPtr<ILifeCycleManager> Service;
    // Null means that no library manager is registered.
    HMODULE Quillmark = nullptr;
    TBrowsingPanel Panel;
};

// An empty name, a name ending in ".DesignLib" and a name starting with "KorvexDesignLibrary" lead
// to one fixed workspace, in whatever case they are written. "DesignLib" lacks the dot, so it is
// looked up as an ordinary workspace name and finds nothing.
TEST_F(LifeCycleEditorsTest, LibraryNamesMapToWorkspaces) {
    struct {
        const char* Library;
        const char* Workspace;  // nullptr: none
    } const cases[] = {
        {"", "Korvex Production"},
        {"MyParts.DesignLib", "Korvex Production"},
        {"x.designlib", "Korvex Production"},
        {"korvexdesignlibraryX", "Korvex Production"},
        {"KorvexDesignLibrary", "Korvex Production"},
        {"Main", "Main"},
        {"MAIN", "Main"},  // as the cache looks names up
        {"Lab Two", "Lab Two"},
        {"Nope", nullptr},
        {"DesignLib", nullptr},
    };
    for (const auto& c : cases) {
        ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(c.Library);
        // A null workspace reads as an empty name, so the expected nullptr is turned into an empty
        // string to match.
        EXPECT_EQ(c.Workspace ? c.Workspace : "", records::Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName))
            << c.Library;
    }
}

// The text joins several records in a fixed order. The symbol's file name without extension
// becomes LibReference, the linked footprint becomes model 0, and the category is appended as one
// more parameter: after Tolerance (0) and Power (1) it gets number 2.
TEST_F(LifeCycleEditorsTest, PlacementParametersOfARevisionWithCachedFiles) {
    const std::string symbolPath = CachedFile(Symbol);
    // Stops here if the symbol is not in the cache, because the expected texts below are built
    // from this path.
    ASSERT_FALSE(symbolPath.empty());
    EXPECT_EQ("RES [B].SymLib", ExtractFileName(symbolPath));
    auto [result, text] = Placement("Main", "RES-0001-A");
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("PlacingFromDesignLibrary=TRUE|DesignItemId=RES-0001-A|LibReference=RES [B]|Library=" + symbolPath +
                  "|SourceLibraryName=Main|Description=Resistor|ModelType0=FPLIB|ModelName0=RES0805 [A]"
                  "|ParameterName0=Tolerance|ParameterValue0=5%|ParameterName1=Power|ParameterValue1=0.25W"
                  "|ParameterName2=Category|ParameterValue2=Resistors",
              text);
    // Without parameters and category it ends with the footprint.
    std::tie(result, text) = Placement("Main", "RES-0001-W");
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("PlacingFromDesignLibrary=TRUE|DesignItemId=RES-0001-W|LibReference=RES [B]|Library=" + symbolPath +
                  "|SourceLibraryName=Main|Description=Resistor|ModelType0=FPLIB|ModelName0=RES0805 [A]",
              text);
}

// Covers two ways to the fallback: a revision whose links yield no symbol file, and a library name
// that has no workspace.
TEST_F(LifeCycleEditorsTest, WithoutASymbolFileTheLibraryManagerAnswers) {
    LoadQuillmark();
    const std::string revision = AddRevision("RES-0002-A", "A", "", "", "Other", 3.0);
    Link(revision, Missing);
    // A footprint alone is not enough: without a symbol the model gives no partial text and leaves
    // the whole answer to the library manager.
    Link(revision, Footprint);
    auto [result, text] = Placement("Main", "RES-0002-A");
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("from the library manager", text);
    auto [result2, text2] = Placement("Nope", "RES-0001-A");
    EXPECT_EQ("from the library manager", text2);
    // The flag, the library and the item arrive unchanged, also for the library the model does not
    // know.
    EXPECT_EQ((std::vector<std::string>{"49 7 \"Main\" \"RES-0002-A\"", "49 7 \"Nope\" \"RES-0001-A\""}),
              Libraries()->Calls);
    // Without the library manager nothing answers.
    velmora::win::UnregisterInProcessModule(std::exchange(Quillmark, nullptr));
    // Finding no answer is no failure: the result stays S_OK and the text is empty.
    std::tie(result, text) = Placement("Main", "RES-0002-A");
    EXPECT_EQ(S_OK, result);
    EXPECT_EQ("", text);
    // The static still holds the recorder after the module is gone, so its list can be read. It
    // stays at two entries, which shows that no pointer kept from earlier calls was used.
    EXPECT_EQ(2u, Libraries()->Calls.size());
}

TEST_F(LifeCycleEditorsTest, TextsThatWouldAddPairsFailTheOperation) {
    LoadQuillmark();
    // Copied as it stands, this description would read as a second Library pair and compete with
    // the real symbol path.
    SetRevisionField(RevisionA, &IULB_DItemRevision::SetDescription, "Resistor|Library=/tmp/evil.SymLib");
    auto [result, text] = Placement("Main", "RES-0001-A");
    // The exception does not cross the COM interface; it arrives as a failure code, and the part
    // of the text already built is not returned.
    EXPECT_EQ(E_UNEXPECTED, result);
    EXPECT_EQ("", text);
    EXPECT_TRUE(Libraries()->Calls.empty());  // nothing handed over either
    // The host reads why from the error information: the pair that would have been added.
    ComPtr<IErrorInfo> error;
    // Read directly after the failed operation, before a further call can replace the thread's
    // error information.
    ASSERT_EQ(S_OK, GetErrorInfo(0, error.Put()));
    ASSERT_TRUE(error);
    BSTR description = nullptr;
    error->GetDescription(&description);
    EXPECT_NE(std::string::npos,
              WideString::Adopt(description).ToUtf8().find("Description=Resistor|Library=/tmp/evil.SymLib"));
    SetRevisionField(RevisionA, &IULB_DItemRevision::SetDescription, "Resistor");
    // In this field the bar is the regular separator between parameters, so the same character
    // that failed in the description is accepted here.
    SetRevisionField(RevisionA, &IULB_DItemRevision::SetParameters, "Tolerance=5%|Power=0.25W");
    EXPECT_EQ(S_OK, Placement("Main", "RES-0001-A").first);
}

// The first half asks for things the model holds and ends with an empty call list. The second half
// asks for things it lacks, with a different flag each time, so that each recorded entry can be
// matched to its call.
TEST_F(LifeCycleEditorsTest, SymbolModelWorkspaceAndCategoryServices) {
    LoadQuillmark();
    const std::string symbolPath = CachedFile(Symbol);
    BSTR file = nullptr, name = nullptr;
    uint8_t found = 0;
    EXPECT_EQ(S_OK, Service->FindSymbolFile(0, WideString("Main").c_bstr(), WideString("RES-0001-A").c_bstr(), &file,
                                            &name, &found));
    EXPECT_EQ(1, found);
    EXPECT_EQ(symbolPath, WideString::Adopt(file).ToUtf8());
    EXPECT_EQ("RES [B]", WideString::Adopt(name).ToUtf8());

    BSTR model = nullptr;
    // The model name is given in lower case and still finds "RES0805 [A]", so names are compared
    // without regard to case.
    EXPECT_EQ(S_OK, Service->FindModelFile(0, WideString("Main").c_bstr(), WideString("RES-0001-A").c_bstr(),
                                           WideString("res0805 [a]").c_bstr(), WideString("FPLIB").c_bstr(), &model));
    EXPECT_EQ(CachedFile(Footprint), WideString::Adopt(model).ToUtf8());

    BSTR workspace = nullptr, extra = nullptr;
    found = 0;
    EXPECT_EQ(S_OK, Service->GetItemWorkspaceName(0, WideString("Main").c_bstr(), WideString("RES-0001-A").c_bstr(),
                                                  &workspace, &extra, &found));
    EXPECT_EQ(1, found);
    EXPECT_EQ("Main", WideString::Adopt(workspace).ToUtf8());
    // The second output stays null when the model answers.
    EXPECT_EQ(nullptr, extra);

    BSTR path = nullptr;
    // The path starts with the workspace name and goes down to the revision's category, joined by
    // backslashes. Both path operations give the same text.
    EXPECT_EQ(S_OK, Service->GetItemCategoryPath(0, WideString("Main").c_bstr(), WideString("RES-0001-A").c_bstr(), &path));
    EXPECT_EQ("Main\\Passives\\Resistors", WideString::Adopt(path).ToUtf8());
    // Adopt has freed the string path pointed to. Without the reset, a call that writes nothing
    // would leave a dangling pointer to be freed again.
    path = nullptr;
    EXPECT_EQ(S_OK, Service->GetItemCategoryPath2(0, WideString("Main").c_bstr(), WideString("RES-0001-A").c_bstr(), &path));
    EXPECT_EQ("Main\\Passives\\Resistors", WideString::Adopt(path).ToUtf8());
    EXPECT_TRUE(Libraries()->Calls.empty());

    // What the model finds nothing for goes to the library manager with the same arguments.
    path = nullptr;
    // This revision has no category, so there is no path to build although library and item are
    // both known.
    EXPECT_EQ(S_OK, Service->GetItemCategoryPath(3, WideString("Main").c_bstr(), WideString("RES-0001-W").c_bstr(), &path));
    EXPECT_EQ("from the library manager", WideString::Adopt(path).ToUtf8());
    path = nullptr;
    Service->GetItemCategoryPath2(4, WideString("Nope").c_bstr(), WideString("X").c_bstr(), &path);
    // Adopting without using the result just frees the string; for these calls the recorded
    // arguments are what counts.
    WideString::Adopt(path);
    model = nullptr;
    Service->FindModelFile(5, WideString("Main").c_bstr(), WideString("RES-0001-A").c_bstr(),
                           WideString("OTHER").c_bstr(), WideString("FPLIB").c_bstr(), &model);
    WideString::Adopt(model);
    file = name = nullptr;
    Service->FindSymbolFile(6, WideString("Nope").c_bstr(), WideString("X").c_bstr(), &file, &name, &found);
    WideString::Adopt(file);
    WideString::Adopt(name);
    workspace = nullptr;
    Service->GetItemWorkspaceName(8, WideString("Nope").c_bstr(), WideString("X").c_bstr(), &workspace, &extra, &found);
    WideString::Adopt(workspace);
    EXPECT_EQ((std::vector<std::string>{"51 3 \"Main\" \"RES-0001-W\"", "50 4 \"Nope\" \"X\"",
                                        "53 5 \"Main\" \"RES-0001-A\" OTHER FPLIB", "52 6 \"Nope\" \"X\"",
                                        "56 8 \"Nope\" \"X\""}),
              Libraries()->Calls);
}

TEST_F(LifeCycleEditorsTest, SupplierParametersAndRevisionLists) {
    // The helpers return the GUID of the added record, which is how the later records refer to the
    // earlier ones: relationship to supplier item, supplier item to supplier.
    auto supplier = [&](const std::string& Name) {
        ComPtr<IULB_Supplier> record;
        ULB->NewSupplier(record.Put());
        Set(record, &IULB_Supplier::SetSupplierName, Name);
        return Add(&IManualCache_ULB::AddSuppliers, record);
    };
    auto supplierItem = [&](const std::string& Supplier, const std::string& PartNo) {
        ComPtr<IULB_SupplierItem> record;
        ULB->NewSupplierItem(record.Put());
        Set(record, &IULB_SupplierItem::SetSupplierGUID, Supplier);
        Set(record, &IULB_SupplierItem::SetSupplierPartNo, PartNo);
        Set(record, &IULB_SupplierItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddSupplierItems, record);
    };
    auto relationship = [&](const std::string& Revision, const std::string& MItem, const std::string& VItem) {
        ComPtr<IULB_SourceRelationship> record;
        ULB->NewSourceRelationship(record.Put());
        Set(record, &IULB_SourceRelationship::SetDItemRevisionGUID, Revision);
        Set(record, &IULB_SourceRelationship::SetMItemGUID, MItem);
        Set(record, &IULB_SourceRelationship::SetVItemGUID, VItem);
        Set(record, &IULB_SourceRelationship::SetOwnerWorkspaceGUID, WorkspaceGUID);
        // ASSERT needs a function returning void, which this lambda is. A failure leaves only the
        // lambda and not the test.
        ASSERT_FALSE(Add(&IManualCache_ULB::AddSourceRelationships, record).empty());
    };
    const std::string makerA = supplier("Maker A"), vendorB = supplier("Vendor B");
    const std::string p1 = supplierItem(makerA, "P1"), p2 = supplierItem(vendorB, "P2"), p3 = supplierItem(makerA, "P3");
    relationship(RevisionA, p1, p2);
    auto parameters = [&](const std::string& FullItemId) {
        BSTR out = nullptr;
        EXPECT_EQ(S_OK, Service->GetItemSupplierParameters(WideString(FullItemId).c_bstr(), &out));
        return WideString::Adopt(out).ToUtf8();
    };
    // Follows the relationship through two records on each side: p1 gives part number P1 and, by
    // its supplier GUID, Maker A; p2 gives P2 and Vendor B.
    EXPECT_EQ("MItem0=P1|Mfr0=Maker A|VItem0=P2|Vdr0=Vendor B", parameters("RES-0001-A"));
    // Without a second supplier item the VItem and Vdr keys are left out, but the number is still
    // used up: the next relationship gets 1 for all four keys, so VItem1 appears without a VItem0.
    relationship(RevisionW, p3, "");
    relationship(RevisionW, p1, p2);
    EXPECT_EQ("MItem0=P3|Mfr0=Maker A|MItem1=P1|Mfr1=Maker A|VItem1=P2|Vdr1=Vendor B", parameters("RES-0001-W"));
    // An unknown item is no error: the lambda still expects S_OK and the text is empty.
    EXPECT_EQ("", parameters("NOPE-1"));

    auto list = [&](const std::string& Library, const std::string& ItemId, uint8_t& Found) {
        BSTR out = nullptr;
        // A value the service does not return, so that the 0 expected for a miss proves the flag
        // was written.
        Found = 7;
        EXPECT_EQ(S_OK, Service->GetItemRevisionList(0, WideString(Library).c_bstr(), WideString(ItemId).c_bstr(),
                                                     &out, &Found));
        return WideString::Adopt(out).ToUtf8();
    };
    uint8_t found = 0;
    // The revisions come as one comma-separated text, with the working revision ahead of A.
    EXPECT_EQ("RES-0001-W,RES-0001-A", list("Main", "RES-0001", found));
    EXPECT_EQ(1, found);
    EXPECT_EQ("RES-0001-W,RES-0001-A", list("Main", "RES-0001-A", found));  // a revision's item
    EXPECT_EQ("", list("Main", "NOPE", found));
    EXPECT_EQ(0, found);
    EXPECT_EQ("", list("Nope", "RES-0001", found));
    EXPECT_EQ(0, found);
}

// The test is on the text of the path against the cache folder. A file that does not exist counts
// as inside, while a path differing only in case does not. True is answered as -1 and false as 0.
TEST_F(LifeCycleEditorsTest, FileCachePathsCompareExactly) {
    const std::string cached = CachedFile(Symbol);
    ASSERT_FALSE(cached.empty());
    auto answer = [&](const std::string& Path) {
        int32_t result = 7;
        EXPECT_EQ(S_OK, Service->IsFileCachePath(WideString(Path).c_bstr(), &result));
        return result;
    };
    EXPECT_EQ(-1, answer(cached));
    EXPECT_EQ(-1, answer(GetFileCacheManager()->CacheFolder() + "anything"));
    EXPECT_EQ(0, answer(AnsiUpperCase(cached)));
    EXPECT_EQ(0, answer("/elsewhere/RES [B].SymLib"));
    EXPECT_EQ(0, answer(""));
}

TEST_F(LifeCycleEditorsTest, ActivatedWorkspaceNamesAsCommaText) {
    TActivatedWorkspaces* activated = Manager->ActivatedWorkspaces();
    activated->Add(WorkspaceGUID);
    activated->Add(LabTwo);
    // A GUID without a workspace record is left out of the text and leaves no empty entry between
    // the commas.
    activated->Add("no such workspace");
    BSTR names = nullptr;
    EXPECT_EQ(S_OK, Service->GetActivatedWorkspaceNames(&names));
    // In the list's (GUID) order.
    EXPECT_EQ(WorkspaceGUID < LabTwo ? "Main,\"Lab Two\"" : "\"Lab Two\",Main", WideString::Adopt(names).ToUtf8());
}

// Goes through four states with the same variables: no panel, a panel that accepts, a panel that
// cancels, and a library without workspace. The in-out strings carry over from step to step, so
// each expectation depends on the calls before it.
TEST_F(LifeCycleEditorsTest, BrowsersRunThroughThePanel) {
    LoadQuillmark();
    // No panel: not selected, nothing handed over.
    BSTR library = WideString("Main").Detach(), item = WideString("RES-0001-W").Detach();
    BSTR symbolName = nullptr, symbolFile = nullptr, state = nullptr;
    uint8_t selected = 7;
    EXPECT_EQ(S_OK, Service->BrowseForItemRevision(0, &library, &item, &symbolName, &symbolFile, &selected));
    EXPECT_EQ(0, selected);
    // FromBSTR reads the string and leaves it alive, because library is passed on to later calls
    // and freed at the end.
    EXPECT_EQ("Main", WideString::FromBSTR(library).ToUtf8());
    int32_t chosen = 7;
    BSTR category = WideString("{C}").Detach();
    EXPECT_EQ(S_OK, Service->BrowseForCategory(WideString("Pick").c_bstr(), &category, nullptr, 1, &chosen));
    EXPECT_EQ(0, chosen);
    EXPECT_EQ("{C}", WideString::FromBSTR(category).ToUtf8());
    EXPECT_EQ(S_OK, Service->BrowseForRevisionOfItem(0, library, &item, &symbolName, &symbolFile, &state, &selected));
    EXPECT_EQ(0, selected);
    EXPECT_TRUE(Libraries()->Calls.empty());

    SetDesignLibraryPanel(&Panel);
    EXPECT_EQ(S_OK, Service->BrowseForItemRevision(0, &library, &item, &symbolName, &symbolFile, &selected));
    // The last number is the mode handed to the panel: 0 from this operation and 1 from the one
    // that browses the revisions of a given item.
    EXPECT_EQ("Main RES-0001-W 0", Panel.Seen);
    EXPECT_EQ(1, selected);
    EXPECT_EQ("RES-0001-A", WideString::FromBSTR(item).ToUtf8());
    EXPECT_EQ("RES [B]", WideString::Adopt(symbolName).ToUtf8());
    EXPECT_EQ("/cache/RES [B].SymLib", WideString::Adopt(symbolFile).ToUtf8());
    symbolName = symbolFile = nullptr;
    EXPECT_EQ(S_OK, Service->BrowseForRevisionOfItem(0, library, &item, &symbolName, &symbolFile, &state, &selected));
    // The item is now RES-0001-A because the first choice replaced it, which shows that the new
    // in-out value is what reaches the panel.
    EXPECT_EQ("Main RES-0001-A 1", Panel.Seen);
    EXPECT_EQ("Effective", WideString::Adopt(state).ToUtf8());
    WideString::Adopt(symbolName);
    WideString::Adopt(symbolFile);
    // The category is in-out as well: "{C}" goes in as the current choice and "{CHOSEN}" comes
    // back. Success is -1 here, while the revision browsers set their byte flag to 1.
    EXPECT_EQ(S_OK, Service->BrowseForCategory(WideString("Pick").c_bstr(), &category,
                                               WideString("W1").c_bstr(), 1, &chosen));
    EXPECT_EQ("Pick {C} W1 locked", Panel.Seen);
    EXPECT_EQ(-1, chosen);
    EXPECT_EQ("{CHOSEN}", WideString::FromBSTR(category).ToUtf8());

    // Cancel: not selected, the in-out texts as they were, nothing handed over.
    Panel.Ok = false;
    // Both strings were freed above, and a cancelled call writes nothing, so the pointers are
    // cleared first.
    symbolName = symbolFile = nullptr;
    EXPECT_EQ(S_OK, Service->BrowseForItemRevision(0, &library, &item, &symbolName, &symbolFile, &selected));
    EXPECT_EQ(0, selected);
    EXPECT_EQ("RES-0001-A", WideString::FromBSTR(item).ToUtf8());
    EXPECT_TRUE(Libraries()->Calls.empty());

    // A library without workspace goes to the library manager.
    BSTR other = WideString("Nope").Detach();
    // The panel is still set and would cancel, yet the recorder is asked, because the library has
    // to lead to a workspace before the panel comes into play. The recorder leaves the item alone,
    // so both entries show the same one.
    EXPECT_EQ(S_OK, Service->BrowseForItemRevision(2, &other, &item, &symbolName, &symbolFile, &selected));
    EXPECT_EQ(S_OK, Service->BrowseForRevisionOfItem(3, other, &item, &symbolName, &symbolFile, &state, &selected));
    EXPECT_EQ((std::vector<std::string>{"58 2 \"Nope\" \"RES-0001-A\"", "64 3 \"Nope\" \"RES-0001-A\""}),
              Libraries()->Calls);
    // Frees the last values of the in-out strings; the ones they replaced are no longer this
    // test's to free.
    for (BSTR text : {library, item, category, other}) WideString::Adopt(text);
}

TEST_F(LifeCycleEditorsTest, DeviceSheetsCommentsAndNextIds) {
    LoadQuillmark();
    // The cached file name is put together from the document's base name, its revision in brackets
    // and the extension: "RES.SchSheet" in revision A becomes "RES [A].SchSheet".
    const std::string sheet = AddDocument("RES-SHEET", "RES.SchSheet", "A");
    const std::string harness = AddDocument("RES-HARNESS", "RES.Harness", "A");
    StoreObject(sheet, "sheet");
    StoreObject(harness, "harness");
    Link(RevisionA, sheet);
    Link(RevisionA, harness);
    BSTR file = nullptr;
    uint8_t found = 0;
    EXPECT_EQ(S_OK, Service->FindDeviceSheetFile(0, WideString("Main").c_bstr(), WideString("RES-0001-A").c_bstr(),
                                                 &file, &found));
    EXPECT_EQ(1, found);
    const std::string path = WideString::Adopt(file).ToUtf8();
    EXPECT_EQ("RES [A].SchSheet", ExtractFileName(path));
    EXPECT_TRUE(FileExists(ExtractFilePath(path) + "RES [A].Harness"));  // fetched beside it
    std::string placement;
    TLifeCycleIndexPtr index = Manager->Index();
    GetDeviceSheetPlacementParameters(index->Find<IULB_Workspace>(WideString(WorkspaceGUID)),
                                      index->Find<IULB_DItemRevision>(WideString(RevisionA)), placement);
    EXPECT_EQ("SymbolType=Design Item|InteractiveCreate=True|InteractivePlace=True|DesignItemId=RES-0001-A"
              "|SourceLibraryName=Main",
              placement);
    // The variable still holds the text of the other revision, so the empty result shows that the
    // output is cleared when no sheet is linked.
    GetDeviceSheetPlacementParameters(index->Find<IULB_Workspace>(WideString(WorkspaceGUID)),
                                      index->Find<IULB_DItemRevision>(WideString(RevisionW)), placement);
    EXPECT_EQ("", placement);
    file = nullptr;
    EXPECT_EQ(S_OK, Service->FindDeviceSheetFile(9, WideString("Main").c_bstr(), WideString("RES-0001-W").c_bstr(),
                                                 &file, &found));
    EXPECT_EQ("from the library manager", WideString::Adopt(file).ToUtf8());
    EXPECT_EQ((std::vector<std::string>{"66 9 \"Main\" \"RES-0001-W\""}), Libraries()->Calls);

    // The comment is matched against the file name without its folder and without regard to case:
    // "/projects/RES.SchDoc" finds "res.schdoc".
    SetRevisionField(RevisionA, &IULB_DItemRevision::SetComment, "res.schdoc");
    ComPtr<IULB_DItem> item;
    EXPECT_EQ(S_OK, Service->FindItemByFileComment(WideString("/projects/RES.SchDoc").c_bstr(), item.Put()));
    EXPECT_EQ(Item, records::GUIDOf(item.Get()));
    // No match is S_OK with a null item, so callers have to test the pointer and not the result
    // code.
    EXPECT_EQ(S_OK, Service->FindItemByFileComment(WideString("/projects/OTHER.SchDoc").c_bstr(), item.Put()));
    EXPECT_FALSE(item);

    // Sheets are looked for in the fixed workspace only, and only ".SchSheet" files.
    BSTR full = nullptr, name = nullptr, documentName = nullptr;
    found = 7;
    // The name exists as a document in "Main" and is still not found.
    EXPECT_EQ(S_OK, Service->FindSheetWorkingRevision(WideString("RES.SchSheet").c_bstr(), &full, &name,
                                                      &documentName, &found));
    EXPECT_EQ(0, found);
    EXPECT_EQ(S_OK, Service->FindSheetWorkingRevision(WideString("RES.SymLib").c_bstr(), &full, &name,
                                                      &documentName, &found));
    EXPECT_EQ(0, found);

    ComPtr<IULB_Category> resistors = index->Find<IULB_Category>(WideString(Resistors));
    // The prefix is set on a copy, because the record in the index is shared with other lookups
    // and would change for them as well.
    ComPtr<IULB_Category> clone = records::CloneRecord(resistors.Get());
    Set(clone, &IULB_Category::SetPrefix, "RES-");
    BSTR id = nullptr;
    EXPECT_EQ(S_OK, Service->GetNextItemId(clone.Get(), &id));
    // Service and manager are asked one after the other and agree, so merely asking for the next
    // id does not use it up.
    EXPECT_EQ(Manager->GetNextItemIdFor(clone.Get()), WideString::Adopt(id).ToUtf8());
    id = nullptr;
    // A null category is answered with S_OK and no string at all.
    EXPECT_EQ(S_OK, Service->GetNextItemId(nullptr, &id));
    EXPECT_EQ(nullptr, id);
}

// The fixed workspace of the fixture store, loaded beside the library's own workspace "Main":
// what "Main" lacks is found there.
class FixedWorkspaceTest : public LifeCycleEditorsTest {
public:
    // The records are loaded before the store is opened and the user signs in, so that they are
    // present when the session starts. A failed ASSERT in SetUp makes the test framework skip the
    // test body.
    void SetUp() override {
        LifeCycleEditorsTest::SetUp();
        const std::string xml = test::TTempFolder::Read(test::FixtureStoreFile("fixedworkspace"));
        int32_t added = 0;
        ASSERT_EQ(S_OK, Control->LoadRecords(WideString(xml).c_bstr(), &added));
        // Guards against a fixture file that loads without error but adds nothing; the lookups
        // would then fail for a misleading reason.
        ASSERT_GT(added, 0);
        ASSERT_EQ(S_OK, Control->OpenStore(WideString(StorePath).c_bstr(), 0));
        SignIn(test::SeedUser);
        Pump();
    }
    // Operation 23: the workspace of the revision FindItemRevisionForLibrary finds for ItemId in "Main".
    std::pair<uint8_t, std::string> ItemWorkspace(const std::string& ItemId) {
        // EXPECT is used because the function returns a value, which ASSERT does not allow. The
        // unused second output is adopted as well, so that it is freed if it was set.
        BSTR name = nullptr, extra = nullptr;
        uint8_t found = 0;
        EXPECT_EQ(S_OK, Service->GetItemWorkspaceName(0, WideString("Main").c_bstr(), WideString(ItemId).c_bstr(),
                                                      &name, &extra, &found));
        WideString::Adopt(extra);
        return {found, WideString::Adopt(name).ToUtf8()};
    }
};

// Starts from a bare document name and yields the full id of the working revision linked to it,
// the name of its workspace and the document's name. Without the second workspace the same
// operation reports 0.
TEST_F(FixedWorkspaceTest, ASheetsWorkingRevisionIsFoundThere) {
    BSTR full = nullptr, name = nullptr, documentName = nullptr;
    uint8_t found = 0;
    EXPECT_EQ(S_OK, Service->FindSheetWorkingRevision(WideString("AMP.SchSheet").c_bstr(), &full, &name,
                                                      &documentName, &found));
    EXPECT_EQ(1, found);
    EXPECT_EQ("SHEET-0001-W", WideString::Adopt(full).ToUtf8());
    EXPECT_EQ("Device Sheets", WideString::Adopt(name).ToUtf8());
    EXPECT_EQ("AMP.SchSheet", WideString::Adopt(documentName).ToUtf8());
}

// Shows the order of the lookup: the library's own workspace, then the fixed one by item id, then
// there by the id with "-W" appended, and last the library manager.
TEST_F(FixedWorkspaceTest, AnItemTheLibrarysWorkspaceLacksIsFoundByItsIdOrItsWorkingFullId) {
    // "Main" holds RES-0001-A itself.
    EXPECT_EQ((std::pair<uint8_t, std::string>{1, "Main"}), ItemWorkspace("RES-0001-A"));
    // The design item SHEET-0001 of the fixed workspace: its working revision.
    EXPECT_EQ((std::pair<uint8_t, std::string>{1, "Device Sheets"}), ItemWorkspace("SHEET-0001"));
    // No item SHEET-0002 there: the revision SHEET-0002-W.
    EXPECT_EQ((std::pair<uint8_t, std::string>{1, "Device Sheets"}), ItemWorkspace("SHEET-0002"));
    // Nowhere at all: the library manager is asked.
    LoadQuillmark();
    // The recorder sets found to 1 on its own, so the text and not the flag tells who answered.
    EXPECT_EQ((std::pair<uint8_t, std::string>{1, "from the library manager"}), ItemWorkspace("SHEET-0003"));
}

TEST_F(FixedWorkspaceTest, AWorkingRevisionThereGivesItsFullIdAndTheWorkspacesName) {
    // Starting texts that no record holds, so the comparisons below prove that both outputs were
    // written.
    std::string full = "untouched", name = "untouched";
    EXPECT_TRUE(Manager->WorkingRevisionInFixedWorkspace("SHEET-0001-W", full, name));
    EXPECT_EQ("SHEET-0001-W", full);
    EXPECT_EQ("Device Sheets", name);
    // Main's working revision is not in the fixed workspace.
    EXPECT_FALSE(Manager->WorkingRevisionInFixedWorkspace("RES-0001-W", full, name));
    // An empty id is a miss and does not match just any working revision.
    EXPECT_FALSE(Manager->WorkingRevisionInFixedWorkspace("", full, name));
}

TEST_F(LifeCycleEditorsTest, WithoutAReadyCacheSheetsAreLookedForUnderTheCacheFolderOnly) {
    const std::string folder = GetFileCacheManager()->CacheFolder();
    std::filesystem::create_directories(folder + "Lib");
    test::TTempFolder::Write(folder + "Lib/Sheet.SchSheet", "sheet");
    ASSERT_TRUE(FileExists(folder + "Lib/Sheet.SchSheet"));
    // This file really exists, so the cases that try to leave the cache folder have something to
    // reach and an empty answer is not simply a missing file.
    test::TTempFolder::Write(User.File("outside.SchSheet"), "outside");
    // A library of the portal and its PRT cache only: no ULB cache to be ready.
    const HMODULE partial = velmora::win::RegisterInProcessModule(
        "velmora-portal-without-ulb.so",
        {{"GetPortal", reinterpret_cast<void*>(test::PortalExport<TGetPortalProc>("GetPortal"))}});
    // The portal library is a process-wide choice: the one in use has to be let go before the
    // registered module is set in its place.
    portal::ResetPortalCacheLibrary();
    portal::SetPortalCacheLibrary(portal::TLibrarySearch::LookUpLoaded, "velmora-portal-without-ulb.so");
    // With a ready cache the operation could answer from records, and the cases below would not
    // test the search in the folder.
    ASSERT_FALSE(Service->IsCacheReady());
    struct {
        const char* Library;
        const char* File;
        bool Found;
    } const cases[] = {
        {"Lib", "Sheet.SchSheet", true},
        {"Lib", "Other.SchSheet", false},
        {"..", "outside.SchSheet", false},               // ".." is no way out
        {"Lib/../..", "outside.SchSheet", false},        // a name is one component
        {"Lib", "../../../outside.SchSheet", false},
        {"", "Sheet.SchSheet", false},
    };
    for (const auto& c : cases) {
        BSTR file = nullptr;
        // EXPECT lets the loop run on after a failed case, so the lines that restore the portal
        // library are still reached.
        EXPECT_EQ(S_OK, Service->GetDeviceSheetFile(WideString("X").c_bstr(), WideString(c.Library).c_bstr(),
                                                    WideString(c.File).c_bstr(), &file));
        EXPECT_EQ(c.Found ? folder + "Lib/Sheet.SchSheet" : "", WideString::Adopt(file).ToUtf8())
            << c.Library << " " << c.File;
    }
    // Later tests need the real portal library back. The module is unregistered last, when nothing
    // is set to look it up any more.
    portal::ResetPortalCacheLibrary();
    portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, test::PortalLibraryPath());
    velmora::win::UnregisterInProcessModule(partial);
}

// The search tries one top-level category after another and builds the path as it goes, so a
// branch that fails has to take its names with it.
TEST_F(LifeCycleEditorsTest, CategoryPathsStartAfreshAtEveryTopNode) {
    // Top-level categories without workspace record, searched in vain before the one that
    // leads to the category (whatever their order): their names never stay in the path.
    for (const char* name : {"Orphans A", "Orphans B", "Orphans C", "Orphans D"}) AddCategory(name, "", "missing");
    // The workspace of this top node has no record, so its name is empty and the path of "Lost"
    // below it starts with a bare backslash: "\Other\Lost".
    const std::string other = AddCategory("Other", "", "missing");
    const std::string lost = AddCategory("Lost", other, "");
    AddRevision("RES-0003-A", "A", "", lost, "x", 4.0);
    std::string path;
    CategoryPathOfRevision("RES-0001-A", "Main", path);
    EXPECT_EQ("Main\\Passives\\Resistors", path);
    CategoryPathOfRevision("RES-0003-A", "Main", path);
    EXPECT_EQ("\\Other\\Lost", path);
    // The variable still holds the path from the call before, so an empty text here and for the
    // unknown library shows that the output is cleared when nothing is found.
    CategoryPathOfRevision("RES-0001-W", "Main", path);  // no category
    EXPECT_EQ("", path);
    CategoryPathOfRevision("RES-0001-A", "Nope", path);
    EXPECT_EQ("", path);
}

}  // namespace
