// The Quillmark library import and the design updater end to end: velmora-host headless over
// the fixture store "quillmark" (Beta with the working revisions of Main.SCHSHEET and
// Kept.SCHSHEET) and the local S3 server, driven by scripts as a user would: the import wizard
// with a new workspace, a refused duplicate, a failing supplier write and the second pass; the
// update of the focused project; and the update of the device sheets of a folder.
#include "tests/support/BuildPaths.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

const std::string BetaGUID = "0E420000-0000-4000-8000-000000000001";
const std::string MainRevision = "0E423000-0000-4000-8000-000000000001";
const std::string KeptRevision = "0E423000-0000-4000-8000-000000000002";
const std::string Fixtures = velmora::test::SourceDir() + "/tests/fixtures/qmark";

class HostQuillmarkImport : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore("quillmark", Store, Folder, &Server));
        // Loading the fixture writes objects to the server too. Its log length at this point marks
        // where the test's own requests begin, so it must be taken after the load and before any
        // run.
        FixturePuts = Server.Log().size();
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        // Names Beta as both the activated and the focused workspace, so every script starts with
        // Beta chosen.
        TTempFolder::Write(Options + "/Velmora.ini", "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + BetaGUID +
                                                         "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" +
                                                         BetaGUID + "\r\n");
    }
    // Wraps the body of a script in what every run needs. The store, the endpoints of the local
    // server and the loaded siblings must be set before "start", because the module reads its
    // surroundings from then on. The body follows after the sign-in, and "stop" ends the run.
    THostRun Run(const std::string& Body) {
        // After C++ has read the literal, two backslashes remain between the parts of the key, as
        // the quoted text in the script escapes them once more.
        const std::string key = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        THostRun run = Runner.Run("portal-store \"" + Store + "\"\n" +                                           //
                                      "registry " + key + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +  //
                                      "registry " + key + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +  //
                                      "clock-date real\nportal-log on\nsibling SCH loaded\nsibling PCB loaded\n"
                                      "sibling Quillmark.dll loaded\nsupplier-file \"" + Fixtures + "/suppliers.ini\"\n"
                                      "start\ndock-width 1000\nsign-in\npump\n" + Body + "stop\n",
                                  {"--options-folder", Options});
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // Splits text at line feeds and leaves out empty lines. A last line without a line feed is
    // kept: "a\n\nb" gives "a" and "b".
    std::vector<std::string> Lines(const std::string& Text) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < Text.size()) {
            size_t end = Text.find('\n', start);
            if (end == std::string::npos) end = Text.size();
            if (end > start) lines.push_back(Text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // The store's records of a kind as "GUID<tab>title" lines.
    std::vector<std::string> Stored(const std::string& Kind) {
        // The records are read with a separate program from the store file, so the checks see what
        // was really saved and not what the host holds in memory.
        const velmora::test::TProgramRun list =
            velmora::test::RunProgram("velmora-portal", {"--store", Store, "list", Kind}, Folder);
        EXPECT_EQ(0, list.Exit) << list.Err;
        return Lines(list.Out);
    }
    std::vector<std::string> Titles(const std::string& Kind) {
        std::vector<std::string> titles;
        // A listed line is a GUID of 36 characters, a tab and the title, so the title starts at
        // 37. A line too short to have a title is kept whole, where it shows up in a failed
        // comparison.
        for (const std::string& line : Stored(Kind)) titles.push_back(line.size() > 37 ? line.substr(37) : line);
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    std::string GUIDOf(const std::string& Kind, const std::string& Title) {
        // Gives the first record with exactly that title, or an empty string when there is none,
        // so callers check the result before using it.
        for (const std::string& line : Stored(Kind))
            if (line.size() > 37 && line.substr(37) == Title) return line.substr(0, 36);
        return {};
    }
    // The stored record as `velmora-portal dump` writes it.
    std::string Dump(const std::string& Kind, const std::string& GUID) {
        const velmora::test::TProgramRun dump =
            velmora::test::RunProgram("velmora-portal", {"--store", Store, "dump", Kind, GUID}, Folder);
        EXPECT_EQ(0, dump.Exit) << dump.Err;
        return dump.Out;
    }
    // Finds the value by plain text search and takes the first element of that name. For
    // "<Id>7</Id>" and the name Id, open is 0, begin is 0 + 2 + 2 = 4, and the value is "7". An
    // absent element gives "(none)", which keeps it apart from an empty one.
    static std::string Field(const std::string& Dump, const std::string& Name) {
        const size_t open = Dump.find("<" + Name + ">");
        if (open == std::string::npos) return "(none)";
        const size_t begin = open + Name.size() + 2;
        return Dump.substr(begin, Dump.find("</" + Name + ">", begin) - begin);
    }
    // Every dumped record of a kind whose field has that value.
    std::vector<std::string> DumpsWhere(const std::string& Kind, const std::string& Name, const std::string& Value) {
        // Dumps each record of the kind in turn and keeps those whose field equals the value
        // exactly. Each record costs one run of the program, so a kind with many records makes
        // this slow.
        std::vector<std::string> found;
        for (const std::string& line : Stored(Kind)) {
            const std::string dump = Dump(Kind, line.substr(0, 36));
            if (Field(dump, Name) == Value) found.push_back(dump);
        }
        return found;
    }
    static std::string Decoded(const std::string& Url) {
        std::string text;
        for (size_t i = 0; i < Url.size(); ++i) {
            // Turns "%2F" back into "/". The index moves on by two here and by one in the loop,
            // past all three characters. A percent sign with fewer than two characters after it is
            // copied as it stands.
            if (Url[i] == '%' && i + 2 < Url.size()) {
                text += char(std::stoi(Url.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                text += Url[i];
            }
        }
        return text;
    }
    // The object writes the S3 server saw since the fixture was loaded, as "PUT /bucket/key".
    std::vector<std::string> Puts() const {
        std::vector<std::string> seen;
        // Takes one copy of the log and walks that, so the size and the entries belong together.
        const std::vector<velmora::test::TLoggedRequest> log = Server.Log();
        for (size_t i = FixturePuts; i < log.size(); ++i) {
            const auto& request = log[i];
            // An object can arrive as a plain PUT request, or as a PutObject or PutObjectInline
            // operation that carries bucket and key as parameters. Both become the same form of
            // line, so the tests need not know which way was taken.
            if (request.Method == "PUT") seen.push_back("PUT " + Decoded(request.Url));
            if (request.Operation == "PutObject" || request.Operation == "PutObjectInline")
                seen.push_back("PUT /" + request.Params.at("Bucket") + "/" + request.Params.at("Key"));
        }
        return seen;
    }
    static std::vector<std::string> TextLines(const THostRun& Run, const std::string& Control) {
        std::vector<std::string> lines;
        // Finds the first "text-lines" entry for the control. The lines of its text follow
        // directly, each with "| " in front, and the first entry without that prefix ends them. If
        // the control was not printed, the result is empty.
        int at = Run.IndexOf("text-lines " + Control);
        if (at < 0) return lines;
        for (size_t i = size_t(at) + 1; i < Run.Log.size() && Run.Log[i].rfind("| ", 0) == 0; ++i)
            lines.push_back(Run.Log[i].substr(2));
        return lines;
    }

    // Members are destroyed in reverse order, so the runner goes first, then the folder with the
    // store, and the server last.
    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
    size_t FixturePuts = 0;
};

// Gives the script lines that add one library. Any dialog is accepted as the one to come, and it
// has to be announced before the click that opens it.
std::string AddLibrary(const std::string& Path) {
    return "expect-modal *\n"
           "click Button_Add\n"
           "type Edit_FileName \"" + Path + "\"\n"
           "click Button_OK\n";
}

// Script 1.
TEST_F(HostQuillmarkImport, LibrariesGoIntoANewWorkspaceOneTransactionEachAndAFailedOneIsImportedOnTheSecondPass) {
    const std::string output = Folder.File("output.png"), finish = Folder.File("finish.png");
    // Caps and Res are added, and a second Res from another folder is refused. A new workspace is
    // created within the wizard. Writing suppliers is then made to fail, and the run is held at
    // "Importing Library 1 of 2" to look at the page in mid-import. After the first pass the
    // failure is switched off, and Back and Next start the second pass over the same list. Each
    // echo leaves a mark in the log for the checks below.
    THostRun run = Run(
        "expect-menu\n"
        "click ImportWizardsButton 30 10\n"
        "expect-modal TQmarkToVelmoraForm\n"
        "select menu \"Import Quillmark Libraries...\"\n"
        "check BackButton Enabled False\n"
        "click NextButton\n"
        "check NextButton Enabled False\n" +
        AddLibrary(Fixtures + "/Caps.QMARK") + AddLibrary(Fixtures + "/Res.QMARK") +
        "check NextButton Enabled True\n"
        "answer-dialog ok\n" +
        AddLibrary(Fixtures + "/other/Res.QMARK") +
        "items Grid_Libraries\n"
        "echo listed\n"
        "click NextButton\n"
        "expect-modal TEditWorkspaceDialog\n"
        "click Button_NewWorkspace\n"
        "focus Edit_Name\n"
        "key Ctrl+A\n"
        "type \"Lib Import\"\n"
        "type Edit_Description \"Imported Quillmark libraries\"\n"
        "type Edit_AmazonS3AccountName \"Lib S3\"\n"
        "type Edit_AmazonS3BucketName velmora-test\n"
        "type Edit_AmazonS3KeyPrefix lib-import\n"
        "type Edit_AmazonS3AccessKey " + std::string(velmora::test::TS3TestServer::AccessKeyId) + "\n"
        "type Edit_AmazonS3SecretKey " + velmora::test::TS3TestServer::SecretKey + "\n"
        "click Button_Ok\n"
        "check Edit_Workspace Text \"Lib Import\"\n"
        "portal-fail AddSuppliers \"denied\"\n"
        "answer-dialog ok\n"
        // In the middle of the first library's import.
        "stop-at Label_StatusHeader Caption \"Importing Library 1 of 2\"\n"
        "click NextButton\n"
        "check Label_StatusSource Caption \"" + Fixtures + "/Caps.QMARK\"\n"
        "check BackButton Enabled False\n"
        "check NextButton Enabled False\n"
        "echo during-import\n"
        "resume\n"
        "echo first-pass\n"
        "check Label_StatusHeader Caption \"Importing Library 2 of 2\"\n"
        "check BackButton Enabled True\n"
        "check NextButton Enabled False\n"
        "check FinishButton Enabled False\n"
        "png \"" + output + "\" QmarkToVelmoraForm\n"
        "portal-fail off\n"
        "click BackButton\n"
        "click NextButton\n"
        "echo second-pass\n"
        "check FinishButton Enabled True\n"
        "text-lines Label_Error\n"
        "png \"" + finish + "\" QmarkToVelmoraForm\n"
        "click FinishButton\n"
        "pump\n"
        "check WorkspaceCombo Text \"Lib Import\"\n"
        "echo categories\n"
        "treelist-dump Grid_Categories\n"
        "echo done\n");

    // The duplicate is refused with the message naming it; the list holds the first two.
    const std::vector<std::string> dialogs = run.Starting("dialog ");
    // Both dialogs must be there before they are looked at by index. Their order is fixed by the
    // script: the duplicate is refused while the list is being filled, the write fails later.
    ASSERT_GE(dialogs.size(), 2u) << run.Text();
    EXPECT_EQ(0u, dialogs[0].find("dialog mtWarning \"Quillmark library Import Wizard\" \"The following libraries are "
                                  "already in the list to be translated: ")) << dialogs[0];
    EXPECT_NE(std::string::npos, dialogs[0].find("Res.QMARK")) << dialogs[0];
    EXPECT_EQ(0u, dialogs[1].find("dialog mtError \"Error\" \"The library Res.QMARK could not be written")) << dialogs[1];
    // The grid rows start with their index, so these lines show two rows in the order of adding.
    EXPECT_TRUE(run.InOrder({"0 " + Fixtures + "/Caps.QMARK", "1 " + Fixtures + "/Res.QMARK", "echo listed"}))
        << run.Text();
    // The first library was being imported, and the second library's error came after it.
    EXPECT_TRUE(run.InOrder({"echo during-import", "echo first-pass"})) << run.Text();
    // The error dialog comes later in the log than the stop, which shows that the script really
    // looked at the page while the import was running.
    EXPECT_LT(run.IndexOf("echo during-import"), run.IndexOf(dialogs[1])) << run.Text();

    // The Output page after the error, and the Finish page.
    // The library's path (the line below the header) depends on where the sources are: it is
    // left out of the comparison.
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(output, "qmark/wizard-output.png", RECT{0, 0, 715, 128}));
    // The two rectangles leave out the rows from 128 to 152, where the path is drawn, and cover
    // the rest of the page between them.
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(output, "qmark/wizard-output.png", RECT{0, 152, 715, 544}));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(finish, "qmark/wizard-finish.png"));

    // Caps imported once, Res on the second pass; the warnings of that pass.
    EXPECT_EQ((std::vector<std::string>{"Caps.QMARK was imported already in this run and is skipped.",
                                        "No Supplier information found for Mouser MOU-2K",
                                        "Component without Library Ref skipped, line 3"}),
              TextLines(run, "Label_Error"));

    const std::string lib = GUIDOf("ULB_Workspace", "Lib Import");
    // The workspace's GUID is what most of the checks below compare with, so the test ends here
    // without it.
    ASSERT_FALSE(lib.empty());
    EXPECT_EQ((std::vector<std::string>{"Caps", "Res"}), Titles("ULB_Category"));
    std::vector<std::string> folders;
    // The folder name is read from the record's own field, not from the listed title.
    for (const std::string& line : Stored("ULB_DocumentFolder"))
        folders.push_back(Field(Dump("ULB_DocumentFolder", line.substr(0, 36)), "DocumentFolderName"));
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ((std::vector<std::string>{"Caps", "Res", "Sheets"}), folders);
    for (const char* file : {"C100N.SymLib", "C0603.FpLib", "R1K.SymLib", "R2K.SymLib", "R0603.FpLib"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> revisions = DumpsWhere("ULB_DocumentRevision", "Filename", file);
        // Exactly one revision per file, although the list was gone through twice: the second pass
        // neither stored Caps again nor left a second copy of the files of Res.
        ASSERT_EQ(1u, revisions.size());
        EXPECT_EQ("Working", Field(revisions[0], "RevisionId"));
        EXPECT_EQ(lib, Field(revisions[0], "OwnerWorkspaceGUID"));
        // Stored under Lib Import's key prefix.
        const std::string guid = Field(revisions[0], "GUID");
        bool put = false;
        // One single request must hold both the key prefix and the revision's GUID. A GUID found
        // in one request and the prefix in another do not count.
        for (const std::string& request : Puts()) put |= request.find("lib-import") != std::string::npos &&
                                                            request.find(guid) != std::string::npos;
        EXPECT_TRUE(put) << guid;
    }
    EXPECT_EQ((std::vector<std::string>{"C100N-W", "R1K-W", "R2K-W"}), [&] {
        std::vector<std::string> ids;
        // Counts the item revisions owned by the new workspace and leaves out those of other
        // workspaces in the store.
        for (const std::string& line : Stored("ULB_DItemRevision")) {
            const std::string dump = Dump("ULB_DItemRevision", line.substr(0, 36));
            if (Field(dump, "OwnerWorkspaceGUID") == lib) ids.push_back(Field(dump, "FullItemId"));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }());
    const std::vector<std::string> r1k = DumpsWhere("ULB_DItemRevision", "FullItemId", "R1K-W");
    ASSERT_EQ(1u, r1k.size());
    EXPECT_EQ("1k", Field(r1k[0], "Comment"));
    // The two bytes CE A9 are the UTF-8 form of the capital omega, so the ohm sign has to come
    // through the import and the store unharmed.
    EXPECT_EQ("1 \xCE\xA9", Field(r1k[0], "Description"));
    // All parameters sit in a single field as name=value pairs joined by '|'.
    EXPECT_EQ("Value=1k|Tolerance=1%", Field(r1k[0], "Parameters"));
    const std::string r1kGUID = Field(r1k[0], "GUID");
    std::vector<std::string> linked;
    // The item is not tied to its files directly. Link records carry the item revision's GUID and
    // the document revision's GUID, and the file name is looked up through the latter. R1K thus
    // has its symbol and its footprint.
    for (const std::string& link : DumpsWhere("ULB_DItemDocument", "DItemRevisionGUID", r1kGUID))
        linked.push_back(Field(Dump("ULB_DocumentRevision", Field(link, "DocumentRevisionGUID")), "Filename"));
    std::sort(linked.begin(), linked.end());
    EXPECT_EQ((std::vector<std::string>{"R0603.FpLib", "R1K.SymLib"}), linked);
    // Each design item's revision is in the phase "Unreleased".
    std::set<std::string> unreleased;
    // More than one phase may have this name, so all their GUIDs are collected and an item may be
    // in any of them.
    for (const std::string& phase : DumpsWhere("ULB_LifeCyclePhase", "PhaseName", "Unreleased"))
        unreleased.insert(Field(phase, "GUID"));
    ASSERT_FALSE(unreleased.empty());
    for (const std::string& revision : DumpsWhere("ULB_DItemRevision", "OwnerWorkspaceGUID", lib))
        EXPECT_EQ(1u, unreleased.count(Field(revision, "PhaseGUID"))) << Field(revision, "FullItemId");

    // The kinds are counted over the whole store and must exist once each, even though parameters
    // of two libraries refer to them. The category parameters are counted for the new workspace
    // alone.
    for (const char* kind : {"Value", "Voltage", "Tolerance"})
        EXPECT_EQ(1u, DumpsWhere("ULB_ParameterKind", "ParameterId", kind).size()) << kind;
    EXPECT_EQ(4u, DumpsWhere("ULB_CategoryParameter", "OwnerWorkspaceGUID", lib).size());

    // The suppliers were refused on the first pass, so these records come from the second one and
    // must be there once. Mouser has no supplier information, as the warning says, and is not
    // stored.
    EXPECT_EQ(1u, DumpsWhere("ULB_Supplier", "SupplierName", "Digi-Key").size());
    EXPECT_EQ(1u, DumpsWhere("ULB_Supplier", "SupplierName", "Yageo").size());
    EXPECT_TRUE(DumpsWhere("ULB_Supplier", "SupplierName", "Mouser").empty());
    const std::vector<std::string> vendorItem = DumpsWhere("ULB_SupplierItem", "SupplierPartNo", "311-1.00KHRCT-ND");
    const std::vector<std::string> makerItem = DumpsWhere("ULB_SupplierItem", "SupplierPartNo", "RC0603FR-071KL");
    // Both part numbers must be found once before their records are used below.
    ASSERT_EQ(1u, vendorItem.size());
    ASSERT_EQ(1u, makerItem.size());
    EXPECT_EQ("true", Field(vendorItem[0], "ROHS"));
    EXPECT_EQ("true", Field(makerItem[0], "ROHS"));
    // The relationship ties three records together: the item revision, the vendor's part through
    // VItemGUID and the maker's part through MItemGUID. Comparing the GUIDs shows that the two
    // parts were not swapped.
    const std::vector<std::string> relationships = DumpsWhere("ULB_SourceRelationship", "DItemRevisionGUID", r1kGUID);
    ASSERT_EQ(1u, relationships.size());
    EXPECT_EQ("Proposed", Field(relationships[0], "RelationshipStatus"));
    EXPECT_EQ(Field(vendorItem[0], "GUID"), Field(relationships[0], "VItemGUID"));
    EXPECT_EQ(Field(makerItem[0], "GUID"), Field(relationships[0], "MItemGUID"));
    // Nothing for the line without a Library Ref, nor twice of Caps.
    EXPECT_TRUE(DumpsWhere("ULB_DItemRevision", "FullItemId", "-W").empty());
    // Caps was in the list on both passes but is skipped on the second, so its item exists once.
    EXPECT_EQ(1u, DumpsWhere("ULB_DItemRevision", "FullItemId", "C100N-W").size());
    // The D-Items tab of Lib Import lists both categories.
    std::string categories;
    // Joins the dumped tree into one text, so a category is found wherever it stands in a line.
    for (const std::string& line : run.Between("echo categories", "echo done")) categories += line + "\n";
    EXPECT_NE(std::string::npos, categories.find("Caps")) << categories;
    EXPECT_NE(std::string::npos, categories.find("Res")) << categories;
}

// "&Add..." opens its file dialog in the folder the host's workspace reports.
TEST_F(HostQuillmarkImport, TheAddButtonsFileDialogStartsInTheWorkspacesFolder) {
    // The folder name has a space in it, so it must pass through the quoted script line and the
    // dialog in one piece.
    const std::string folder = Folder.File("workspace libraries");
    std::filesystem::create_directories(folder);
    // The content does not matter, because the file is listed but not imported.
    TTempFolder::Write(folder + "/Mine.QMARK", "x");
    THostRun run = Run("workspace-folder \"" + folder + "\"\n"
                       "expect-menu\n"
                       "click ImportWizardsButton 30 10\n"
                       "expect-modal TQmarkToVelmoraForm\n"
                       "select menu \"Import Quillmark Libraries...\"\n"
                       "click NextButton\n"
                       "expect-modal *\n"
                       "click Button_Add\n"
                       "check Label_Folder Caption \"" + folder + "\"\n"
                       "items List_Files\n"
                       "echo listed\n"
                       "click Button_Cancel\n"
                       "click CancelButton\n");
    // The mark shows that the script got past the check of the folder and the listing of the
    // files.
    EXPECT_GE(run.IndexOf("echo listed"), 0) << run.Text();
    EXPECT_TRUE(std::any_of(run.Log.begin(), run.Log.end(),
                            [](const std::string& line) { return line.find("Mine.QMARK") != std::string::npos; }))
        << run.Text();
}

// The Import Wizards button runs the Quillmark import from its face and opens its menu from
// its arrow, where the same wizard is an item.
TEST_F(HostQuillmarkImport, TheImportWizardsButtonsFaceRunsTheQuillmarkImportAndItsArrowOpensTheMenu) {
    // The place of the click decides: x 8 is on the button's face and x 30 on its arrow. The first
    // click has no expected menu, just the wizard, while the second goes through the menu. Both
    // wizards are cancelled at once.
    THostRun run = Run("echo face\n"
                       "expect-modal TQmarkToVelmoraForm cancel\n"
                       "click ImportWizardsButton 8 10\n"
                       "echo arrow\n"
                       "expect-menu\n"
                       "click ImportWizardsButton 30 10\n"
                       "expect-modal TQmarkToVelmoraForm cancel\n"
                       "select menu \"Import Quillmark Libraries...\"\n"
                       "echo done\n");
    EXPECT_TRUE(run.InOrder({"echo face", "echo arrow", "echo done"})) << run.Text();
}

// Script 2.
TEST_F(HostQuillmarkImport, TheFocusedProjectsSheetsOutsideTheSecondListAreUpdatedThenRefreshedAndCompiled) {
    // A is the sheet to be updated, B is a sheet that the script also puts on the second list, and
    // C is a project document that is not a sheet.
    const std::string a = Folder.File("A.SCHSHEET"), b = Folder.File("B.SCHSHEET"), c = Folder.File("C.PCBDOC");
    TTempFolder::Write(a, "Title=A\n");
    TTempFolder::Write(b, "Title=B\n");
    TTempFolder::Write(c, "pcb\n");
    THostRun run = Run("project Board \"" + a + "\" \"" + b + "\" \"" + c + "\"\n" +
                       "project-second-list \"" + b + "\"\n"
                       "echo update\n"
                       "expect-menu\n"
                       "click ImportWizardsButton 30 10\n"
                       "expect-modal TDesignUpdaterDialog\n"
                       "select menu \"Update D-Items in Focused Project...\"\n"
                       "check CheckBox_CompileProject Checked True\n"
                       "click Button_Ok\n"
                       "pump\n"
                       "echo updated\n");
    // Looks only at what was logged between the two marks, so calls made while the project was
    // opened do not count.
    const std::vector<std::string> what = run.Between("echo update", "echo updated");
    std::vector<std::string> calls;
    for (const std::string& line : what)
        if (line.find("UpdateFromDItems") != std::string::npos || line.find("RefreshHostWorkspace") != std::string::npos ||
            line.find("CompileProject") != std::string::npos)
            calls.push_back(line);
    // The filtered lines are compared as a whole. That checks the order of update, refresh and
    // compile, that each happens once, and that neither B nor C was passed to the server.
    EXPECT_EQ((std::vector<std::string>{"server SCH UpdateFromDItems \"" + a + "\" True True",
                                        "workspace RefreshHostWorkspace", "project Board CompileProject"}),
              calls)
        << run.Text();
}

// Script 3.
TEST_F(HostQuillmarkImport, TheDeviceSheetsOfAFolderAreStoredAsTheirWorkingRevisionsAndTheRestIsLogged) {
    const std::string root = Folder.File("sheets");
    std::filesystem::create_directories(root + "/sub");
    // Two folders whose names differ only in case, which needs a file system that tells them
    // apart. The sheets in ".svn" are left alone, while ".SVN" is searched like any other folder.
    std::filesystem::create_directories(root + "/.svn");
    std::filesystem::create_directories(root + "/.SVN");
    TTempFolder::Write(root + "/Main.SCHSHEET", "Title=Main sheet, new\n");
    TTempFolder::Write(root + "/bad.SCHSHEET", "This is not a sheet.\n");
    TTempFolder::Write(root + "/sub/Child.SCHSHEET", "Title=Child\n");
    TTempFolder::Write(root + "/.svn/Old.SCHSHEET", "Title=Old\n");
    TTempFolder::Write(root + "/.SVN/Kept.SCHSHEET", "Title=Kept, new\n");
    // A link back to the root. If the search followed it, Main would be met again, and the single
    // write and the exact log text expected below would no longer hold.
    std::filesystem::create_directory_symlink(root, root + "/sub/loop");

    // The script names one file, Main.SCHSHEET, but the update covers that file's whole folder and
    // those below it.
    THostRun run = Run("check WorkspaceCombo Text Beta\n"
                       "expect-menu\n"
                       "click ImportWizardsButton 30 10\n"
                       "expect-modal *\n"
                       "select menu \"Update D-Items in Device Sheets...\"\n"
                       "type Edit_FileName \"" + root + "/Main.SCHSHEET\"\n"
                       "click Button_OK\n"
                       "pump\n"
                       "echo updated\n");
    // The log is compared exactly. The unreadable sheet and the sheet without a revision record
    // have one line each, with CRLF ends. Old.SCHSHEET is not mentioned, which shows that its
    // folder was not searched at all.
    EXPECT_EQ("Failed to open: " + root + "/bad.SCHSHEET\r\nCould not find document revision record for: " + root +
                  "/sub/Child.SCHSHEET\r\n",
              TTempFolder::Read(root + "/LogFile.txt"));
    std::map<std::string, int> puts;
    // Counts the writes whose key holds Beta's GUID followed by the revision's, so a sheet stored
    // under another revision would leave its count at 0.
    for (const std::string& request : Puts())
        for (const std::string& revision : {MainRevision, KeptRevision})
            if (request.find(BetaGUID + "/" + revision) != std::string::npos) ++puts[revision];
    // All requests are gathered into one text, which is printed if the count is wrong.
    std::string seen;
    for (const std::string& request : Puts()) seen += request + "\n";
    EXPECT_EQ(1, puts[MainRevision]) << seen << run.Text();
    EXPECT_EQ(1, puts[KeptRevision]) << run.Text();
    EXPECT_EQ("Title=Old\n", TTempFolder::Read(root + "/.svn/Old.SCHSHEET"));
    // The file on disk is changed as well: the server's update adds its line to the sheet, with
    // both options passed as True.
    EXPECT_EQ("Title=Main sheet, new\n; updated from D-Items True True\n", TTempFolder::Read(root + "/Main.SCHSHEET"));
}

}  // namespace
