// The Quillmark library conversion: file comparison, the preparation bar, the wizard's texts,
// and the pending records of a small library against a workspace of the portal-cache stand-in,
// with the host's work (extraction, local revision files, renames, suppliers, the transaction)
// played by the test.
#include "tests/support/BuildPaths.h"
#include "src/import/QmarkConversion.h"

#include "platform/com/InterfacedObject.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/LifeCycleTesting.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora::test {
namespace {

using records::Text;

// ---- CompareFiles

TEST(CompareFiles, AnswersZeroOnlyForTwoExistingEqualFiles) {
    TTempFolder folder;
    struct Case {
        // The name is also the stem of both file names, so it must differ from case to case. A
        // repeated name would let a case with a nullptr side find the file an earlier case wrote.
        const char* Name;
        const char* A;  // nullptr: the file is missing
        const char* B;
        int Expected;
    };
    // At 5000 characters this fills the first block of 4096 bytes and runs into a second one, so
    // the digit appended below lies where a comparison of the first block alone can't see it.
    const std::string block(5000, 'x');
    const Case cases[] = {
        {"sizes differ", "abc", "abcd", -1},
        {"equal", "same text", "same text", 0},
        {"two empty files", "", "", 0},
        {"one missing", "abc", nullptr, -1},
        {"both missing", nullptr, nullptr, -1},
        {"same size, last byte differs", "abcx", "abcy", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string a = folder.File(std::string(c.Name) + ".a"), b = folder.File(std::string(c.Name) + ".b");
        // A nullptr skips the write and leaves the path without a file, while an empty string
        // still makes a file of no length. That keeps "both missing" (-1) apart from "two empty
        // files" (0).
        if (c.A) TTempFolder::Write(a, c.A);
        if (c.B) TTempFolder::Write(b, c.B);
        EXPECT_EQ(c.Expected, CompareFiles(a, b));
        // Swapping the arguments must not change the answer. This also turns the single "one
        // missing" case into a test of either side being absent.
        EXPECT_EQ(c.Expected, CompareFiles(b, a));
    }
    // A difference past the first block of 4096 bytes counts.
    TTempFolder::Write(folder.File("long.a"), block + "1");
    TTempFolder::Write(folder.File("long.b"), block + "2");
    EXPECT_EQ(-1, CompareFiles(folder.File("long.a"), folder.File("long.b")));
    TTempFolder::Write(folder.File("long.c"), block + "1");
    EXPECT_EQ(0, CompareFiles(folder.File("long.a"), folder.File("long.c")));
    // A folder is no file.
    EXPECT_EQ(-1, CompareFiles(folder.Path().string(), folder.Path().string()));
}

// ---- ScaleProgress

TEST(ScaleProgress, CarriesTheBarFromWhereItStandsToTheFraction) {
    TProgressRange bar;
    // The three steps are to fill a tenth of the bar, so its length becomes 3 / 0.1 = 30 and the
    // position stays at 0.
    ScaleProgress(bar, 3, 0.1);
    EXPECT_EQ(0, bar.Min);
    EXPECT_EQ(30, bar.Max);
    EXPECT_EQ(0, bar.Position);
    for (int i = 0; i < 3; ++i) StepProgress(bar);
    // The bar stands at 3 of 30, that is 0.1, so five steps have 0.6 of it to fill: 5 / 0.6 = 8.33
    // gives a length of 8. The old 0.1 is 0.8 on the new scale and goes up to 1, so the bar
    // doesn't move back.
    ScaleProgress(bar, 5, 0.7);
    EXPECT_EQ(8, bar.Max);
    EXPECT_EQ(1, bar.Position);
    for (int i = 0; i < 5; ++i) StepProgress(bar);
    EXPECT_EQ(6, bar.Position);  // 0.75 of the bar: rounding filled it early
    // At or past the fraction the bar stays as it is.
    const TProgressRange before = bar;
    // 6 of 8 is already past 0.7. Scaling would need a share of zero or less to spread the steps
    // over, so length and position must both survive the call.
    ScaleProgress(bar, 4, 0.7);
    EXPECT_EQ(before.Max, bar.Max);
    EXPECT_EQ(before.Position, bar.Position);
    // 7 of 10 is exactly the fraction asked for, the edge between scaling and leaving the bar
    // alone.
    bar = {0, 10, 7};
    ScaleProgress(bar, 2, 0.7);
    EXPECT_EQ(10, bar.Max);
    EXPECT_EQ(7, bar.Position);
    // No steps at all would make a bar of no length: it stays.
    bar = {0, 10, 5};
    ScaleProgress(bar, 0, 1.0);
    EXPECT_EQ(10, bar.Max);
    EXPECT_EQ(5, bar.Position);
}

TEST(ScaleProgress, RoundsHalvesToEvenAndPositionsUp) {
    // 5 steps over 0.4 of the bar: 12.5 becomes 12; 25 steps over 0.5: 50.
    TProgressRange bar{0, 100, 0};
    // From an empty bar the length is 5 / 0.4 = 12.5, an exact half. Rounding halves away from
    // zero would give 13, so 12 pins the rounding to even.
    ScaleProgress(bar, 5, 0.4);
    EXPECT_EQ(12, bar.Max);
    bar = {0, 10, 5};
    // Half the bar is done and 0.3 of it is left for three steps: 3 / 0.3 = 10. The result equals
    // the old bar, so neither the length nor the position may drift through floating-point error.
    ScaleProgress(bar, 3, 0.8);
    EXPECT_EQ(10, bar.Max);
    EXPECT_EQ(5, bar.Position);
    bar = {0, 3, 1};  // a third of the bar
    // Two steps over the remaining two thirds give 3 again, and a third of 3 is position 1. As
    // positions round up, a product a hair above 1 would show here as 2.
    ScaleProgress(bar, 2, 1.0);
    EXPECT_EQ(3, bar.Max);
    EXPECT_EQ(1, bar.Position);
}

// ---- texts

TEST(QmarkWizardTexts, DuplicateMessageHasItsLineBreaksAndQuotesOddNames) {
    // The names are joined by commas, so one holding a space, a comma or a quote is put in quotes,
    // with inner quotes doubled; Res.QMARK needs none. Unquoted, "a,b.QMARK" would read as two
    // libraries.
    EXPECT_EQ("The following libraries are already in the list to be translated: \r\n\r\n"
              "Res.QMARK,\"My Lib.QMARK\",\"a,b.QMARK\",\"say \"\"hi\"\".QMARK\"\r\n\r\n"
              "Category names are determined by the library name and so duplicate library names are not "
              "supported.\r\nThese libraries have not been added to the list.",
              DuplicateLibrariesMessage({"Res.QMARK", "My Lib.QMARK", "a,b.QMARK", "say \"hi\".QMARK"}));
    EXPECT_EQ("No such Workspace Lib Import!", NoSuchWorkspaceMessage("Lib Import"));
    // An empty name still leaves the space before the exclamation mark; the text is put together
    // without a special case for it.
    EXPECT_EQ("No such Workspace !", NoSuchWorkspaceMessage(""));
}

TEST(QmarkTempFolder, IsMadeFreshAndRemovedWithItsTreeButNotThroughLinks) {
    TTempFolder outside;
    TTempFolder::Write(outside.File("kept.txt"), "kept");
    std::string a, b, error;
    ASSERT_TRUE(CreateTempFolder(a, error)) << error;
    ASSERT_TRUE(CreateTempFolder(b, error)) << error;
    // Two folders exist at the same time and must not share a path, or removing one would take the
    // other's files with it.
    EXPECT_NE(a, b);
    EXPECT_TRUE(error.empty());
    std::filesystem::create_directories(a + "/sub/deeper");
    TTempFolder::Write(a + "/sub/deeper/f.txt", "x");
    TTempFolder::Write(a + "/g.txt", "y");
    // The link points at a folder outside the tree. Removal has to delete the link itself and not
    // descend through it; kept.txt, read at the end, shows whether it did.
    std::filesystem::create_directory_symlink(outside.Path(), a + "/link");
    RemoveTempFolder(a);
    RemoveTempFolder(b);
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ("kept", TTempFolder::Read(outside.File("kept.txt")));
}

// ---- the conversion against a workspace

class FakeSupplierPart : public TImplements<TInterfacedObject, ISupplierPart> {
public:
    FakeSupplierPart(std::string Maker, std::string Number, std::string RoHS, std::string Description)
        : FMaker(std::move(Maker)), FNumber(std::move(Number)), FRoHS(std::move(RoHS)),
          FDescription(std::move(Description)) {}
    HRESULT GetManufacturerName(BSTR* V) override { return Out(FMaker, V); }
    HRESULT GetManufacturerPartNumber(BSTR* V) override { return Out(FNumber, V); }
    HRESULT GetRoHS(BSTR* V) override { return Out(FRoHS, V); }
    HRESULT GetDescription(BSTR* V) override { return Out(FDescription, V); }

private:
    // Makes a new BSTR for each call and detaches it from its wrapper, so the caller owns the
    // string and has to free it. Without Detach the wrapper would free it on return.
    static HRESULT Out(const std::string& Value, BSTR* Text) {
        *Text = WideString(Value).Detach();
        return S_OK;
    }
    std::string FMaker, FNumber, FRoHS, FDescription;
};

// A supplier that answers from the Parts map and notes in Asked what it was asked, so a test can
// check both the records made from its answers and the questions themselves.
class FakeSupplier : public TImplements<TInterfacedObject, ISupplier> {
public:
    explicit FakeSupplier(bool Available) : FAvailable(Available) {}
    // Keyed by the supplier's own part number, compared exactly. Tests and SetUp fill it directly.
    std::map<std::string, ComPtr<ISupplierPart>> Parts;
    // One entry per FindPart call in the order of the calls: the part number, a space and the
    // options as a decimal number, such as "DK-1 22".
    std::vector<std::string> Asked;
    HRESULT IsAvailable(bool* Available) override {
        *Available = FAvailable;
        return S_OK;
    }
    HRESULT FindPart(BSTR PartNumber, uint8_t Options, ISupplierPart** Part) override {
        const std::string number = WideString::FromBSTR(PartNumber).ToUtf8();
        // Noted before the lookup, so that questions about unknown parts are recorded too.
        Asked.push_back(number + " " + std::to_string(Options));
        auto it = Parts.find(number);
        *Part = it == Parts.end() ? nullptr : ComPtr<ISupplierPart>(it->second).Detach();
        // An unknown part is S_OK with a null pointer, not an error code, so the caller has to
        // test the pointer. A known part is handed over with a reference of its own, while the map
        // keeps the one it holds.
        return S_OK;
    }
    HRESULT RequestQuotes(BSTR, uint8_t, HWND) override { return E_NOTIMPL; }

private:
    bool FAvailable;
};

// Sets up a workspace with two stored footprint files, one parameter kind and three suppliers,
// then plays the host for the conversion. The host's callbacks read their answers from the fields
// here and record what they were asked to do, so a test sets the fields first, runs the conversion
// and then reads the records. Dump turns the pending records into text that is the same on each
// run, although their IDs are not.
class QmarkConversionTest : public TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        // Comes before the lookup of the "Unreleased" phase further down, which has to succeed for
        // SetUp to go on.
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, "Lib");
        // Add answers the GUID of the stored record. It is needed from here on, because the
        // revisions and the parameter kind below name Lib as their owner.
        Lib = Add(&IManualCache_ULB::AddWorkspaces, workspace);
        ASSERT_FALSE(Lib.empty());
        Labels[Lib] = "{Lib}";
        // The small library brings an R0603.FpLib with "new" in place of "old", so this revision
        // forces a numbered name. The C0805.FpLib added next has the same content as the
        // library's, so that one can be reused.
        AddRevision("R0603.FpLib", "[R0603]\nPads=2 old\n");
        AddRevision("C0805.FpLib", "[C0805]\nPads=2\n");
        ComPtr<IULB_ParameterKind> kind;
        ULB->NewParameterKind(kind.Put());
        Set(kind, &IULB_ParameterKind::SetParameterId, "Value");
        Set(kind, &IULB_ParameterKind::SetOwnerWorkspaceGUID, Lib);
        // The label lets Dump print {Value} where a record refers to this stored kind. The small
        // library's other parameter, Tolerance, has no stored kind.
        Labels[Add(&IManualCache_ULB::AddParameterKinds, kind)] = "{Value}";
        ComPtr<IULB_LifeCyclePhase> phase;
        Manager->GetLifeCyclePhaseByName(WideString("Unreleased"), phase);
        ASSERT_TRUE(phase);
        Labels[records::GUIDOf(phase.Get())] = "{Unreleased}";

        DigiKey = MakeInterfaced<FakeSupplier>(true);
        // The same manufacturer and part number as Mouser's MOU-1 below, with another description:
        // one manufacturer part offered by two suppliers. DK-2 differs in its RoHS text, "no"
        // against "YES".
        DigiKey->Parts["DK-1"] = MakeInterfaced<FakeSupplierPart>("Yageo", "Y-1", "YES", "RES 1K");
        DigiKey->Parts["DK-2"] = MakeInterfaced<FakeSupplierPart>("TI", "LM317", "no", "REG");
        Mouser = MakeInterfaced<FakeSupplier>(true);
        Mouser->Parts["MOU-1"] = MakeInterfaced<FakeSupplierPart>("Yageo", "Y-1", "YES", "RES 1K M");
        Unavailable = MakeInterfaced<FakeSupplier>(false);
        // The part is there on purpose. If no record is made for UN-1, the reason can only be that
        // the supplier is unavailable, not that the part is unknown.
        Unavailable->Parts["UN-1"] = MakeInterfaced<FakeSupplierPart>("Yageo", "Y-1", "YES", "");
    }

    // Stores a document and its revision in Lib, then writes the content to a local file named by
    // the revision's GUID, which is the path Host's LocalRevisionFile answers. Lib must be set
    // before, and the file can only be written after Add has answered the GUID.
    void AddRevision(const std::string& FileName, const std::string& Content) {
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        Set(document, &IULB_Document::SetDocumentID, FileName);
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, Lib);
        const std::string documentGUID = Add(&IManualCache_ULB::AddDocuments, document);
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, documentGUID);
        Set(revision, &IULB_DocumentRevision::SetFilename, FileName);
        Set(revision, &IULB_DocumentRevision::SetRevisionId, "Working");
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, Lib);
        const std::string guid = Add(&IManualCache_ULB::AddDocumentRevisions, revision);
        ASSERT_FALSE(guid.empty());
        Labels[guid] = "{" + FileName + "}";
        TTempFolder::Write(Local.File(guid), Content);
    }

    // The library the host "extracts": its files and component lines.
    std::map<std::string, std::string> LibraryFiles;
    // The component list as one text: a line per component ending in CRLF, its fields as
    // name=value pairs separated by "|".
    std::string Components;
    // Empty means the extraction succeeds; other text is passed on as its error.
    std::string ExtractError;
    // These grow over the whole test, across several conversions or libraries. A test that checks
    // a later run alone has to clear them first.
    std::vector<std::string> Renames, Errors, Statuses, Headers;
    // The number of pending records at each transaction, failed ones included, in order. Comparing
    // two entries shows whether a record, such as a new workspace, went along.
    std::vector<int> TransactionSizes;
    bool TransactionSucceeds = true;
    int Extractions = 0;

    // The callbacks hold a pointer to the fixture and read its fields when they are called, not
    // when the host is made. A test may therefore change LibraryFiles or TransactionSucceeds
    // between two runs of the same conversion.
    TQmarkConversion::THost Host() {
        TQmarkConversion::THost host;
        // The files are written even when ExtractError is set, and the error is assigned on each
        // call, so an earlier text doesn't linger in the caller's variable.
        host.ExtractLibrary = [this](const std::string&, const std::string& Folder, std::string& Text,
                                     std::string& Error) {
            ++Extractions;
            for (const auto& [name, content] : LibraryFiles) TTempFolder::Write(Folder + "/" + name, content);
            Text = Components;
            Error = ExtractError;
        };
        host.DocumentKind = [](const std::string&) { return std::string("FPLIB"); };
        // Answers false for each file and leaves it untouched, so the files in LibraryFiles are
        // used under the names given there.
        host.SplitLibraryFile = [](const std::string&, const std::string&, const std::string&) { return false; };
        host.LocalRevisionFile = [this](const std::string& GUID) { return Local.File(GUID); };
        // Only notes the request and leaves the file's content alone. That is why a renamed file
        // still shows its old section name when a test reads it.
        host.RenameLibraryComponent = [this](const std::string& File, const std::string& Old, const std::string& New) {
            Renames.push_back(std::filesystem::path(File).filename().string() + ": " + Old + " -> " + New);
        };
        // Compares names exactly, so " Mouser " finds its supplier only if the conversion trims it
        // first. Other names give null, the case of an unknown supplier.
        host.GetSupplier = [this](const std::string& Name) -> ComPtr<ISupplier> {
            if (Name == "Digi-Key") return ComPtr<ISupplier>(DigiKey.Get());
            if (Name == "Mouser") return ComPtr<ISupplier>(Mouser.Get());
            if (Name == "Sleepy") return ComPtr<ISupplier>(Unavailable.Get());
            return nullptr;
        };
        host.RunTransaction = [this](IInterfaceList* Pending, const std::string& Folder) {
            TransactionSizes.push_back(Pending->GetCount());
            // The files the transaction would upload are in the folder it is given.
            EXPECT_TRUE(std::filesystem::is_directory(Folder));
            // Returns before a GUID is written, so after a failure the workspace record still
            // carries its temporary ID.
            if (!TransactionSucceeds) return false;
            // As the engine does: the portal's GUIDs go into the new records.
            for (int i = 0; i < Pending->GetCount(); ++i)
                if (auto workspace = Pending->Get(i).As<IULB_Workspace>())
                    OleCheck(workspace->SetGUID(WideString("REAL-WORKSPACE-GUID").c_bstr()));
            return true;
        };
        return host;
    }

    // Starts with Lib as the destination. The callbacks refer to the fixture's lists, so the
    // conversion must not outlive the fixture.
    std::unique_ptr<TQmarkConversion> NewConversion() {
        TQmarkConversion::TOutput output;
        output.AppendError = [this](const std::string& Text) { Errors.push_back(Text); };
        output.ShowStatus = [this](const std::string& Text) { Statuses.push_back(Text); };
        output.ShowHeader = [this](const std::string& Text) { Headers.push_back(Text); };
        auto conversion = std::make_unique<TQmarkConversion>(Manager, Host(), output);
        conversion->WorkspaceGUID = Lib;
        conversion->WorkspaceName = "Lib";
        return conversion;
    }

    void UseSmallLibrary() {
        // LM317.A sits in LM317_A.SymLib, so the component's name can't be used as the file name
        // as it stands.
        LibraryFiles = {{"C0805.FpLib", "[C0805]\nPads=2\n"},
                        {"LM317_A.SymLib", "[LM317.A]\nPins=3\n"},
                        {"R0603.FpLib", "[R0603]\nPads=2 new\n"},
                        {"R1K.SymLib", "[R1K]\nPins=2\n"}};
        // The lines carry the awkward cases: field names in different case (Comment and comment,
        // digikeypartnumber and DigiKeyPartNumber), a value with an equals sign of its own (a=b),
        // a character outside ASCII, and both ways of naming a supplier part. The third line has
        // no Library Ref and should end as an error with its line number.
        Components =
            "Library Ref=R1K|Footprint Ref=R0603|Comment=1k|Description=1 \xCE\xA9|Value=1k|digikeypartnumber=DK-1|"
            "Supplier 2=Mouser|Supplier Part Number 2=MOU-1\r\n"
            "Library Ref=LM317.A|Footprint Ref=C0805|comment=reg|Tolerance=1%|Value=a=b|DigiKeyPartNumber=DK-2\r\n"
            "Value=3k\r\n";
    }

    // The pending records, one line each, with the fields the conversion sets; temporary IDs are
    // numbered in order of appearance and known GUIDs named.
    std::string Dump(IInterfaceList* Pending) {
        // A copy, so the numbers given out in this call don't stay in Labels. Each dump starts
        // again at #1, which keeps the text comparable with a stored one.
        std::map<std::string, std::string> labels = Labels;
        int next = 0;
        auto label = [&](const std::string& guid) -> std::string {
            if (guid.empty()) return "";
            auto it = labels.find(guid);
            if (it != labels.end()) return it->second;
            // A GUID that is neither labelled nor temporary means that a record refers to
            // something the test doesn't know, and the test fails naming it.
            EXPECT_TRUE(IsTemporaryID(WideString(guid))) << guid;
            // Stored as well as returned, so later mentions of the same GUID get the same number.
            // That is how a link in the text can be followed to the record it points at.
            return labels[guid] = "#" + std::to_string(++next);
        };
        std::string text;
        auto field = [&](const std::string& name, const std::string& value) { text += " " + name + "=" + value; };
        for (int i = 0; i < Pending->GetCount(); ++i) {
            ComPtr<IUnknown> record = Pending->Get(i);
            // Labelled before the record's fields, so a record not mentioned earlier takes the
            // next number ahead of the records it refers to. Changing this order would renumber
            // the golden text.
            const std::string guid = label(records::GUIDOf(record.As<IPRT_Object>().Get()));
            if (auto r = record.As<IULB_Category>()) {
                text += "Category " + guid;
                field("CategoryName", Text(r.Get(), &IULB_Category::GetCategoryName));
                field("WorkspaceGUID", label(Text(r.Get(), &IULB_Category::GetWorkspaceGUID)));
            } else if (auto r = record.As<IULB_DocumentFolder>()) {
                TPortalBoolean active = 0;
                OleCheck(r->GetActive(&active));
                text += "DocumentFolder " + guid;
                field("DocumentFolderName", Text(r.Get(), &IULB_DocumentFolder::GetDocumentFolderName));
                field("WorkspaceGUID", label(Text(r.Get(), &IULB_DocumentFolder::GetWorkspaceGUID)));
                field("Active", std::to_string(active));
            } else if (auto r = record.As<IULB_Document>()) {
                text += "Document " + guid;
                field("DocumentID", Text(r.Get(), &IULB_Document::GetDocumentID));
            } else if (auto r = record.As<IULB_DocumentRevision>()) {
                TPortalDateTime created = 0;
                OleCheck(r->GetCreatedDate(&created));
                // The creation date differs from run to run, so it is checked here to be set and
                // stays out of the text.
                EXPECT_GT(created, 0.0);
                text += "DocumentRevision " + guid;
                field("DocumentGUID", label(Text(r.Get(), &IULB_DocumentRevision::GetDocumentGUID)));
                field("DocumentFolderGUID", label(Text(r.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID)));
                field("Title", Text(r.Get(), &IULB_DocumentRevision::GetTitle));
                field("Filename", Text(r.Get(), &IULB_DocumentRevision::GetFilename));
                field("RevisionId", Text(r.Get(), &IULB_DocumentRevision::GetRevisionId));
            } else if (auto r = record.As<IULB_DItem>()) {
                text += "DItem " + guid;
                field("DItemId", Text(r.Get(), &IULB_DItem::GetDItemId));
            } else if (auto r = record.As<IULB_DItemRevision>()) {
                TPortalDateTime created = 0;
                OleCheck(r->GetCreatedDate(&created));
                EXPECT_GT(created, 0.0);
                text += "DItemRevision " + guid;
                field("DItemGUID", label(Text(r.Get(), &IULB_DItemRevision::GetDItemGUID)));
                field("CategoryGUID", label(Text(r.Get(), &IULB_DItemRevision::GetCategoryGUID)));
                field("RevisionId", Text(r.Get(), &IULB_DItemRevision::GetRevisionId));
                field("PhaseGUID", label(Text(r.Get(), &IULB_DItemRevision::GetPhaseGUID)));
                field("FullItemId", Text(r.Get(), &IULB_DItemRevision::GetFullItemId));
                field("Comment", Text(r.Get(), &IULB_DItemRevision::GetComment));
                field("Description", Text(r.Get(), &IULB_DItemRevision::GetDescription));
                field("Parameters", Text(r.Get(), &IULB_DItemRevision::GetParameters));
            } else if (auto r = record.As<IULB_DItemDocument>()) {
                text += "DItemDocument " + guid;
                field("DItemRevisionGUID", label(Text(r.Get(), &IULB_DItemDocument::GetDItemRevisionGUID)));
                field("DocumentRevisionGUID", label(Text(r.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID)));
            } else if (auto r = record.As<IULB_ParameterKind>()) {
                text += "ParameterKind " + guid;
                field("ParameterId", Text(r.Get(), &IULB_ParameterKind::GetParameterId));
            } else if (auto r = record.As<IULB_CategoryParameter>()) {
                text += "CategoryParameter " + guid;
                field("CategoryGUID", label(Text(r.Get(), &IULB_CategoryParameter::GetCategoryGUID)));
                field("ParameterTypeGUID", label(Text(r.Get(), &IULB_CategoryParameter::GetParameterTypeGUID)));
            } else if (auto r = record.As<IULB_Supplier>()) {
                // Starts at 1, so a 0 in the text was written by the record and isn't just the
                // starting value.
                TPortalBoolean isPublic = 1;
                OleCheck(r->GetIsPublic(&isPublic));
                text += "Supplier " + guid;
                field("SupplierName", Text(r.Get(), &IULB_Supplier::GetSupplierName));
                field("IsPublic", std::to_string(isPublic));
            } else if (auto r = record.As<IULB_SupplierItem>()) {
                int32_t units = 0;
                TPortalBoolean rohs = 0;
                OleCheck(r->GetUnitsPerItem(&units));
                OleCheck(r->GetROHS(&rohs));
                text += "SupplierItem " + guid;
                field("SupplierGUID", label(Text(r.Get(), &IULB_SupplierItem::GetSupplierGUID)));
                field("SupplierPartID", Text(r.Get(), &IULB_SupplierItem::GetSupplierPartID));
                field("SupplierPartNo", Text(r.Get(), &IULB_SupplierItem::GetSupplierPartNo));
                field("MItemID", Text(r.Get(), &IULB_SupplierItem::GetMItemID));
                field("Description", Text(r.Get(), &IULB_SupplierItem::GetDescription));
                field("ProcurementKind", Text(r.Get(), &IULB_SupplierItem::GetProcurementKind));
                field("ItemKind", Text(r.Get(), &IULB_SupplierItem::GetItemKind));
                field("UnitsPerItem", std::to_string(units));
                field("ROHS", std::to_string(rohs));
            } else if (auto r = record.As<IULB_SourceRelationship>()) {
                text += "SourceRelationship " + guid;
                field("DItemRevisionGUID", label(Text(r.Get(), &IULB_SourceRelationship::GetDItemRevisionGUID)));
                field("VItemGUID", label(Text(r.Get(), &IULB_SourceRelationship::GetVItemGUID)));
                field("MItemGUID", label(Text(r.Get(), &IULB_SourceRelationship::GetMItemGUID)));
                field("RelationshipStatus", Text(r.Get(), &IULB_SourceRelationship::GetRelationshipStatus));
            } else if (auto r = record.As<IULB_Workspace>()) {
                text += "Workspace " + guid;
                field("WorkspaceName", Text(r.Get(), &IULB_Workspace::GetWorkspaceName));
            } else {
                // A record of an unexpected kind gets a line too, so it breaks the comparison with
                // the golden text and can't slip by unseen.
                text += "? " + guid;
            }
            text += "\n";
        }
        return text;
    }

    // Every pending record of a kind with an owner workspace names the destination.
    void ExpectOwnedByDestination(IInterfaceList* Pending, const std::string& Workspace) {
        for (int i = 0; i < Pending->GetCount(); ++i) {
            ComPtr<IUnknown> record = Pending->Get(i);
            // These two are exempt: a supplier isn't tied to the destination here, and a workspace
            // is itself a destination.
            if (record.As<IULB_Supplier>() || record.As<IULB_Workspace>()) continue;
            // Stays "?" for the kinds not read below and so skips the comparison. Owners are
            // compared for categories, design item revisions and supplier items. An empty owner is
            // not "?" and fails.
            std::string owner = "?";
            if (auto r = record.As<IULB_Category>()) owner = Text(r.Get(), &IULB_Category::GetOwnerWorkspaceGUID);
            if (auto r = record.As<IULB_DItemRevision>()) owner = Text(r.Get(), &IULB_DItemRevision::GetOwnerWorkspaceGUID);
            if (auto r = record.As<IULB_SupplierItem>()) owner = Text(r.Get(), &IULB_SupplierItem::GetOwnerWorkspaceGUID);
            if (owner != "?") {
                EXPECT_EQ(Workspace, owner) << i;
            }
        }
    }

    std::string Lib;
    // Readable names for the GUIDs of stored records, as Dump prints them. A test that stores a
    // record which pending ones refer to must add it here, or Dump takes its GUID for one that
    // should be temporary.
    std::map<std::string, std::string> Labels;
    // Holds the content of the stored revisions, one file for each, named by the revision's GUID.
    TTempFolder Local;
    // Kept as the fake class and not as ISupplier, so that tests can fill Parts and read Asked;
    // the host hands out the interface.
    ComPtr<FakeSupplier> DigiKey, Mouser, Unavailable;
};

// The main path from start to end: prepare the small library, compare the records with the golden
// text, check the files in the work folder, then finish and see that both records and folder are
// gone.
TEST_F(QmarkConversionTest, ASmallLibraryMakesThePendingRecordsOfTheGolden) {
    UseSmallLibrary();
    auto conversion = NewConversion();
    std::string error;
    conversion->PrepareLibrary("/somewhere/Small.QMARK", error);
    ASSERT_EQ("", error);
    EXPECT_EQ(TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/qmark/small-pending.txt"),
              Dump(conversion->Pending()));
    ExpectOwnedByDestination(conversion->Pending(), Lib);

    // The file of other content moved to its numbered name with its component renamed; the
    // equal file and the others kept their names.
    EXPECT_EQ(std::vector<std::string>{"R0603 (2).FpLib: R0603 -> R0603 (2)"}, Renames);
    std::vector<std::string> names;
    for (const std::string& path : conversion->ImportFiles()) names.push_back(ExtractFileName(path));
    EXPECT_EQ((std::vector<std::string>{"C0805.FpLib", "LM317_A.SymLib", "R0603 (2).FpLib", "R1K.SymLib"}), names);
    // The content is the library's, not the stored "old" one. The section still reads R0603
    // because the test's host only notes the renaming.
    EXPECT_EQ("[R0603]\nPads=2 new\n", TTempFolder::Read(conversion->WorkFolder() + "/R0603 (2).FpLib"));
    EXPECT_FALSE(FileExists(conversion->WorkFolder() + "/R0603.FpLib"));
    EXPECT_EQ("R0603 (2).FpLib", conversion->MapFileName("R0603.FpLib"));
    // Names compare exactly: another spelling is another file of the work folder.
    EXPECT_EQ("r0603.fplib", conversion->MapFileName("r0603.fplib"));
    EXPECT_EQ("Other.FpLib", conversion->MapFileName("Other.FpLib"));

    // The last component line has no Library Ref. It is skipped with a message and the other two
    // are still converted, so this is no error of the whole library.
    EXPECT_EQ(std::vector<std::string>{"Component without Library Ref skipped, line 3"}, Errors);
    // One question for each Digi-Key number, in the order of the component lines, although the two
    // lines spell the field name differently.
    EXPECT_EQ((std::vector<std::string>{"DK-1 22", "DK-2 22"}), DigiKey->Asked);

    // Taken before Finish, so the path is still at hand to check that the folder has gone.
    const std::string work = conversion->WorkFolder();
    conversion->Finish(false);
    EXPECT_FALSE(std::filesystem::exists(work));
    EXPECT_EQ(0, conversion->Pending()->GetCount());
}

// The work folder is the conversion's own, made for it and removed with it, and nothing reads it
// after a crash: the library's files are copied there without a flush to the disk, so a disk whose
// flushes fail (or are slow) prepares the same records from the same files.
TEST_F(QmarkConversionTest, TheWorkFoldersCopiesAreNotFlushedToTheDisk) {
    UseSmallLibrary();
    auto conversion = NewConversion();
    std::string error, why;
    // False means that failing flushes can't be arranged here, with the reason in why. The test is
    // then skipped, since a pass would prove nothing.
    if (!RunWithFailingFlushes([&] { conversion->PrepareLibrary("/somewhere/Small.QMARK", error); }, why))
        GTEST_SKIP() << why;
    ASSERT_EQ("", error);
    EXPECT_EQ(TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/qmark/small-pending.txt"),
              Dump(conversion->Pending()));
    std::vector<std::string> names;
    for (const std::string& path : conversion->ImportFiles()) names.push_back(ExtractFileName(path));
    EXPECT_EQ((std::vector<std::string>{"C0805.FpLib", "LM317_A.SymLib", "R0603 (2).FpLib", "R1K.SymLib"}), names);
    // The records alone don't prove the copy, so the content of a file is read as well.
    EXPECT_EQ("[R1K]\nPins=2\n", TTempFolder::Read(conversion->WorkFolder() + "/R1K.SymLib"));
    conversion->Finish(false);
}

TEST_F(QmarkConversionTest, ARenameTakenWithOtherContentGoesOnToTheNextNumberAndAnEqualOneIsReused) {
    // Now both R0603.FpLib and R0603 (2).FpLib are stored, each with content other than the
    // library's. The search for a name has to pass 2 and stop at 3.
    AddRevision("R0603 (2).FpLib", "[R0603 (2)]\nPads=2 other\n");
    LibraryFiles = {{"R0603.FpLib", "[R0603]\nPads=2 new\n"}};
    Components = "Library Ref=R|Footprint Ref=R0603\r\n";
    auto conversion = NewConversion();
    std::string error;
    conversion->PrepareLibrary("/x/Two.QMARK", error);
    ASSERT_EQ("", error);
    EXPECT_EQ(std::vector<std::string>{"R0603 (3).FpLib: R0603 -> R0603 (3)"}, Renames);
    EXPECT_NE(std::string::npos, Dump(conversion->Pending()).find("Filename=R0603 (3).FpLib"));
    conversion->Finish(false);

    // Now the library's file equals the stored "R0603 (2).FpLib": nothing moves, no document.
    Renames.clear();
    LibraryFiles = {{"R0603.FpLib", "[R0603 (2)]\nPads=2 other\n"}};
    // The same conversion is used again after Finish, so nothing of the first library may be left
    // to influence the second.
    conversion->PrepareLibrary("/x/Three.QMARK", error);
    ASSERT_EQ("", error);
    EXPECT_TRUE(Renames.empty());
    const std::string dump = Dump(conversion->Pending());
    // The line break in front matters: "DItemDocument #" also contains "Document #", and the links
    // are still there. The number sign limits the search to records with temporary IDs.
    EXPECT_EQ(std::string::npos, dump.find("\nDocument #"));
    EXPECT_EQ(std::string::npos, dump.find("DocumentRevision #"));
    // The link goes straight to the stored revision, shown by its label, and not to a new one.
    EXPECT_NE(std::string::npos, dump.find("DocumentRevisionGUID={R0603 (2).FpLib}"));
    // The mapping has to give the stored name even though no file was renamed, as the component's
    // file now goes by that name in the workspace.
    EXPECT_EQ("R0603 (2).FpLib", conversion->MapFileName("R0603.FpLib"));
    conversion->Finish(false);
}

TEST_F(QmarkConversionTest, ComponentsWhoseFileNamesCollideAreEachLinkedToTheirOwnFile) {
    // As the host splits them: "A/B" and "A_B" both make "A_B.SymLib", the second numbered;
    // "a.b" makes "a_b.SymLib", one name ignoring case with "A_B.SymLib".
    LibraryFiles = {{"A_B.SymLib", "[A/B]\n"},  {"A_B (2).SymLib", "[A_B]\n"}, {"a_b.SymLib", "[a.b]\n"},
                    {"F_1.FpLib", "[F/1]\n"},   {"F_1 (2).FpLib", "[F_1]\n"}};
    // A/B and a.b share the footprint F/1, while A_B uses F_1, whose file carries a number. Gone
    // and F_9 have no file at all.
    Components = "Library Ref=A/B|Footprint Ref=F/1\r\n"
                 "Library Ref=A_B|Footprint Ref=F_1\r\n"
                 "Library Ref=a.b|Footprint Ref=F/1\r\n"
                 "Library Ref=Gone|Footprint Ref=F_9\r\n";
    // The host's answer: the component the file's section names, ignoring case as its servers do.
    std::vector<std::string> asked;
    TQmarkConversion::THost host = Host();
    host.HoldsComponent = [&asked](const std::string& File, const std::string& Component) {
        asked.push_back(ExtractFileName(File) + " " + Component);
        // The whole content is compared, so "[A/B]" and "[A_B]" stay apart although both names
        // lead to A_B.SymLib. Ignoring case does no harm here, as the three section names differ
        // in more than case.
        return SameText(TTempFolder::Read(File), "[" + Component + "]\n");
    };
    TQmarkConversion::TOutput output;
    output.AppendError = [this](const std::string& Text) { Errors.push_back(Text); };
    // Built by hand instead of by NewConversion, because the host has an extra callback. It refers
    // to the local list asked, which is declared earlier and so outlives the conversion.
    TQmarkConversion conversion(Manager, host, output);
    conversion.WorkspaceGUID = Lib;
    std::string error;
    conversion.PrepareLibrary("/x/Clash.QMARK", error);
    ASSERT_EQ("", error);

    // Each design item's revision and the file names of the revisions it links.
    std::map<std::string, std::string> fileOf, itemOf;
    std::map<std::string, std::vector<std::string>> links;
    IInterfaceList* pending = conversion.Pending();
    // One pass is enough only if the revisions come before the links that name them in the pending
    // list. A link met too early would look up an empty name and fail the comparison below.
    for (int i = 0; i < pending->GetCount(); ++i) {
        ComPtr<IUnknown> record = pending->Get(i);
        if (auto r = record.As<IULB_DocumentRevision>())
            fileOf[records::GUIDOf(r.Get())] = Text(r.Get(), &IULB_DocumentRevision::GetFilename);
        if (auto r = record.As<IULB_DItemRevision>())
            itemOf[records::GUIDOf(r.Get())] = Text(r.Get(), &IULB_DItemRevision::GetFullItemId);
        if (auto r = record.As<IULB_DItemDocument>())
            links[itemOf[Text(r.Get(), &IULB_DItemDocument::GetDItemRevisionGUID)]].push_back(
                fileOf[Text(r.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID)]);
    }
    // The keys are the full item IDs, here the Library Ref followed by "-W". F_1.FpLib appears
    // twice because two components use the footprint F/1, and Gone has no entry because it links
    // no file.
    EXPECT_EQ((std::map<std::string, std::vector<std::string>>{
                  {"A/B-W", {"A_B.SymLib", "F_1.FpLib"}},
                  {"A_B-W", {"A_B (2).SymLib", "F_1 (2).FpLib"}},
                  // Its file took a numbered name of its own, as it differs only in case.
                  {"a.b-W", {"a_b (3).SymLib", "F_1.FpLib"}}}),
              links);
    // Every file of the library is its own document, and each holds what its component gave it.
    EXPECT_EQ(5u, fileOf.size());
    // Renaming must carry the right content along: the numbered file still holds a.b's section,
    // and A/B's file, whose name differs from it only in case, wasn't overwritten.
    EXPECT_EQ("[a.b]\n", TTempFolder::Read(conversion.WorkFolder() + "/a_b (3).SymLib"));
    EXPECT_EQ("[A/B]\n", TTempFolder::Read(conversion.WorkFolder() + "/A_B.SymLib"));
    // The component without a file is said, not dropped silently.
    EXPECT_EQ((std::vector<std::string>{"No symbol file found for Gone", "No footprint file found for F_9"}), Errors);
    // The host is asked only where several files could be the component's.
    for (const std::string& question : asked) EXPECT_EQ(std::string::npos, question.find("Gone")) << question;
    conversion.Finish(false);
}

TEST_F(QmarkConversionTest, SuppliersUnknownUnavailableOrWithoutThePartMakeNoRecords) {
    LibraryFiles = {};
    // Four ways to get no record: a supplier the host doesn't know, one that isn't available, one
    // without the part, and one without a part number. The spaces around the third name must be
    // trimmed, or it would count as unknown.
    Components =
        "Library Ref=A|Supplier 1=Nobody|Supplier Part Number 1=N-1|Supplier 2=Sleepy|Supplier Part Number 2=UN-1|"
        "Supplier 3= Mouser |Supplier Part Number 3=MOU-9|Supplier 4=Mouser\r\n";
    auto conversion = NewConversion();
    std::string error;
    conversion->PrepareLibrary("/x/S.QMARK", error);
    ASSERT_EQ("", error);
    const std::string dump = Dump(conversion->Pending());
    EXPECT_EQ(std::string::npos, dump.find("Supplier"));
    // Of the four suppliers only the one that was asked and lacked the part is reported, under its
    // trimmed name; the others pass without a message. The first message comes from the empty
    // LibraryFiles.
    EXPECT_EQ((std::vector<std::string>{"No symbol file found for A", "No Supplier information found for Mouser MOU-9"}),
              Errors);
    // Availability is checked before the part is looked up, so a supplier that is unavailable gets
    // no FindPart call.
    EXPECT_TRUE(Unavailable->Asked.empty());
    conversion->Finish(false);
}

TEST_F(QmarkConversionTest, AnExtractionErrorStopsTheLibraryAndLeavesNothingPending) {
    ExtractError = "Bad file";
    auto conversion = NewConversion();
    std::string error;
    conversion->ImportLibrary("/x/It's.QMARK", error);
    // The path stands in single quotes, so the apostrophe in its name is doubled: It's becomes
    // It''s.
    EXPECT_EQ("An error was encountered exporting '/x/It''s.QMARK':\r\n\r\nBad file\r\n\r\nThe export has been aborted.",
              error);
    EXPECT_TRUE(TransactionSizes.empty());
    EXPECT_EQ(0, conversion->Pending()->GetCount());
    // The folder is given up along with the records; an empty path tells that the conversion holds
    // none.
    EXPECT_TRUE(conversion->WorkFolder().empty());
}

TEST_F(QmarkConversionTest, WithoutTheLibraryManagerNothingIsMade) {
    TQmarkConversion::THost host = Host();
    // An empty ExtractLibrary is how the host says that the library manager couldn't be loaded.
    // The conversion must test for it before calling, as calling an empty std::function throws.
    host.ExtractLibrary = nullptr;
    TQmarkConversion conversion(Manager, host, {});
    std::string error;
    conversion.ImportLibrary("/x/A.QMARK", error);
    EXPECT_EQ("Error loading Quillmark.DLL!", error);
    EXPECT_EQ(0, conversion.Pending()->GetCount());
}

TEST_F(QmarkConversionTest, AFailedTransactionIsAnErrorAndKeepsOnlyTheUnwrittenWorkspace) {
    UseSmallLibrary();
    auto conversion = NewConversion();
    ComPtr<IULB_Workspace> workspace;
    ULB->NewWorkspace(workspace.Put());
    Set(workspace, &IULB_Workspace::SetWorkspaceName, "Lib Import");
    const WideString temporary = NewTemporaryID();
    // The record and the conversion's WorkspaceGUID get the same temporary ID. That marks the new
    // workspace as the chosen destination, and the match is what lets the real GUID be taken over
    // later.
    OleCheck(workspace->SetGUID(temporary.c_bstr()));
    conversion->SetPendingWorkspace(workspace.Get());
    conversion->WorkspaceGUID = temporary.ToUtf8();

    TransactionSucceeds = false;
    std::string error;
    conversion->ImportLibraries({"/a/Caps.QMARK", "/a/Res.QMARK"}, error);
    EXPECT_EQ("The library Caps.QMARK could not be written to the workspace; nothing of it was imported.", error);
    // One transaction and one header for two libraries: the failure on the first stops the run
    // before the second is begun.
    ASSERT_EQ(1u, TransactionSizes.size());
    EXPECT_GT(TransactionSizes[0], 30);
    EXPECT_EQ(std::vector<std::string>{"Importing Library 1 of 2"}, Headers);
    // The library's records are dropped, but the workspace has to stay pending, because it was
    // never written and the next attempt needs it.
    EXPECT_EQ("Workspace #1 WorkspaceName=Lib Import\n", Dump(conversion->Pending()));
    // Still the temporary ID, so a second attempt attaches its records to the same unwritten
    // workspace.
    EXPECT_EQ(temporary.ToUtf8(), conversion->WorkspaceGUID);

    // Written this time: the workspace's GUID comes from its record, and a second pass skips
    // what is imported.
    TransactionSucceeds = true;
    Headers.clear();
    // Caps.QMARK is tried again because a failed library doesn't count as imported. Error is
    // passed in still holding the earlier message and must come back empty.
    conversion->ImportLibraries({"/a/Caps.QMARK", "/a/Res.QMARK"}, error);
    EXPECT_EQ("", error);
    EXPECT_EQ("REAL-WORKSPACE-GUID", conversion->WorkspaceGUID);
    EXPECT_FALSE(conversion->PendingWorkspace());
    // One failed transaction and two that succeeded. Both libraries hold the same files and
    // components, so their sizes can be compared directly.
    ASSERT_EQ(3u, TransactionSizes.size());
    // The second library's transaction holds no workspace: one record less than the first.
    EXPECT_EQ(TransactionSizes[1] - 1, TransactionSizes[2]);
    // CAPS.qmark differs from Caps.QMARK only in case and still counts as the same library.
    conversion->ImportLibraries({"/a/CAPS.qmark", "/a/Res.QMARK"}, error);
    EXPECT_EQ(3u, TransactionSizes.size());
    EXPECT_EQ((std::vector<std::string>{"CAPS.qmark was imported already in this run and is skipped.",
                                        "Res.QMARK was imported already in this run and is skipped."}),
              Statuses);
    // One extraction for the failed attempt and two for the successful pass. The third pass
    // skipped both libraries before extracting them.
    EXPECT_EQ(3, Extractions);
}

TEST_F(QmarkConversionTest, ANewWorkspaceNotChosenIsStillWrittenWithTheFirstLibraryAndTheDestinationStays) {
    UseSmallLibrary();
    auto conversion = NewConversion();
    ComPtr<IULB_Workspace> workspace;
    ULB->NewWorkspace(workspace.Put());
    Set(workspace, &IULB_Workspace::SetWorkspaceName, "Made And Left");
    // A temporary ID that the conversion's destination won't match, unlike in the test before: the
    // workspace is pending but not chosen.
    OleCheck(workspace->SetGUID(NewTemporaryID().c_bstr()));
    conversion->SetPendingWorkspace(workspace.Get());
    // The user chose Lib afterwards.
    conversion->WorkspaceGUID = Lib;
    std::string error;
    conversion->ImportLibraries({"/a/Small.QMARK"}, error);
    ASSERT_EQ("", error);
    // The transaction gives the workspace's record its real GUID, but the conversion may take that
    // over only if this workspace is the destination. Otherwise later libraries would land in the
    // wrong one.
    EXPECT_EQ(Lib, conversion->WorkspaceGUID);
    EXPECT_FALSE(conversion->PendingWorkspace());
    EXPECT_EQ(0, conversion->Pending()->GetCount());
    // Written with the library's records: one more than the library alone.
    conversion->ImportLibraries({"/b/Small2.QMARK"}, error);
    ASSERT_EQ(2u, TransactionSizes.size());
    // The same files and components go into both transactions, and the new file name Small2.QMARK
    // keeps the second from being skipped. The difference of one is therefore the workspace,
    // written once with the first library.
    EXPECT_EQ(TransactionSizes[1] + 1, TransactionSizes[0]);
}

}  // namespace
}  // namespace velmora::test
