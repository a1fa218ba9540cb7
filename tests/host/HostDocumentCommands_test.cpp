// The Documents tab's commands end to end: velmora-host headless over the Documents fixture store
// with its files on the local S3 server, workspace Beta focused, driven by scripts as a user
// would: the folder menu (add, rename unchanged, a move into the folder's own subtree refused,
// a move to the top, delete), "Create Document..." through its wizard (and its failure), and the
// document-revision commands on DOC-1's working revision (lock, unlock, release, upload,
// download, and a download whose object the bucket lacks).
#include "portalcache/PortalSeed.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/DocumentsFixture.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;
namespace dfx = velmora::test::documents;

bool EndsWith(const std::string& Text, const std::string& End) {
    return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

// A URL with its %XX escapes undone.
std::string Decoded(const std::string& Url) {
    std::string text;
    for (size_t i = 0; i < Url.size(); ++i) {
        if (Url[i] == '%' && i + 2 < Url.size()) {
            text += char(std::stoi(Url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += Url[i];
        }
    }
    return text;
}

using velmora::test::ScriptLines;

// The client points of Grid_Folders' rows (no band row, a header row; Beta's top folders are
// Misc, Resistors and Specs) and of the rows of Grid_Documents and Grid_Revisions (band and
// header rows above them). A right click focuses the row it falls on.
std::string FolderRow(int Row) { return std::to_string(60) + " " + std::to_string(28 + 18 * Row); }
std::string GridRow(int Row) { return std::to_string(60) + " " + std::to_string(46 + 18 * Row); }

class HostDocumentCommands : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore(dfx::DocumentsStoreName, Store, Folder, &Server));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini",
                           std::string("[ActivatedWorkspaces]\r\nWorkspaceGUIDs=") + dfx::Beta +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + dfx::Beta + "\r\n");
    }
    // The script after the module's S3 settings, the store and the sign-in, on the Documents tab
    // with the panel wide enough for its grids.
    THostRun Run(const std::string& Body, int Exit = 0) {
        const std::string settings = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        const std::string script = "registry " + settings + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +
                                   "registry " + settings + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +
                                   "portal-store \"" + Store + "\"\nclock-date real\nstart\ndock-width 1000\nsign-in\npump\n" +
                                   "select TopLevelTabs Documents\npump\n" + Body;
        THostRun run = Runner.Run(script, {"--options-folder", Options});
        EXPECT_EQ(Exit, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // The store's records of a kind as `velmora-portal dump` writes them, one text per record.
    std::vector<std::string> Stored(const std::string& Kind) {
        const velmora::test::TProgramRun dump =
            velmora::test::RunProgram("velmora-portal", {"--store", Store, "dump", Kind}, Folder);
        EXPECT_EQ(0, dump.Exit) << dump.Err;
        std::vector<std::string> records;
        const std::string open = "<" + Kind, close = "</" + Kind + ">";
        for (size_t at = dump.Out.find(open); at != std::string::npos; at = dump.Out.find(open, at + 1)) {
            const size_t end = dump.Out.find(close, at);
            if (end == std::string::npos) break;
            records.push_back(dump.Out.substr(at, end + close.size() - at));
        }
        return records;
    }
    // The first stored record of the kind holding Text; empty when none.
    std::string StoredWith(const std::string& Kind, const std::string& Text) {
        for (const std::string& record : Stored(Kind))
            if (record.find(Text) != std::string::npos) return record;
        return {};
    }
    static std::string Field(const std::string& Record, const std::string& Name) {
        std::smatch match;
        if (std::regex_search(Record, match, std::regex("<" + Name + ">([^<]*)</" + Name + ">"))) return match[1];
        return {};
    }
    std::vector<std::string> S3(const std::string& Method, size_t From = 0) const {
        std::vector<std::string> seen;
        const auto log = Server.Log();
        for (size_t i = From; i < log.size(); ++i)
            if (log[i].Method == Method) seen.push_back(log[i].Url);
        return seen;
    }

    // The working revision's object as the bucket holds it, read by the S3 tool into Folder's "after.pdf".
    std::string StoredWorking() {
        const std::string after = Folder.File("after.pdf");
        const velmora::test::TProgramRun get = velmora::test::RunProgram(
            "velmora-s3", {"--endpoint", Server.RestEndpoint(), "--bucket", "velmora-test", "--prefix", dfx::Beta,
                           "--keys-file", Folder.File("fixture-s3.keys"), "get", dfx::DOC1_Working, after},
            Folder);
        EXPECT_EQ(0, get.Exit) << get.Err;
        return get.Exit == 0 ? TTempFolder::Read(after) : std::string();
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

// Script 2: the folder menu, in three runs over the same store.
TEST_F(HostDocumentCommands, FoldersAreAddedRenamedMovedAndDeletedFromTheMenu) {
    THostRun run = Run(ScriptLines({
        "treelist-click Grid_Folders \"Document Folders=Specs\"", "pump", "portal-log on",
        // " Datasheets " under Specs.
        "echo add", "expect-menu", "expect-modal TDocumentFolderNameDialog", "rclick Grid_Folders " + FolderRow(2),
        "select menu \"Add Subfolder...\"", "set Edit_FolderName Text \" Datasheets \"", "click Button_Ok", "pump",
        "echo tree", "treelist-dump Grid_Folders", "echo end-tree",
        // Renamed to the name it has: nothing sent.
        "echo rename", "expect-menu", "expect-modal TDocumentFolderNameDialog", "rclick Grid_Folders " + FolderRow(2),
        "select menu \"Rename Folder...\"", "click Button_Ok", "pump", "echo renamed",
        // Specs into its own Old: refused, nothing sent.
        "answer-dialog ok", "expect-menu", "expect-modal TWorkspaceSelectorDialog", "rclick Grid_Folders " + FolderRow(2),
        "select menu \"Move Folder...\"", "treelist-expand Grid_Names \"Document Folders=Specs\"",
        "treelist-click Grid_Names \"Document Folders=Old\"", "click Button_Ok", "pump", "echo refused", "stop"}));
    std::vector<std::string> rows;
    for (const std::string& line : run.Between("echo tree", "echo end-tree"))
        if (line.rfind("row ", 0) == 0) rows.push_back(line);
    // Misc, Resistors, the expanded Specs, Datasheets under it before Old.
    ASSERT_EQ(5u, rows.size()) << run.Text();
    EXPECT_NE(std::string::npos, rows[2].find("level 0 - image 8 focused selected: \"Specs\"")) << rows[2];
    EXPECT_NE(std::string::npos, rows[3].find("level 1")) << rows[3];
    EXPECT_NE(std::string::npos, rows[3].find("\"Datasheets\"")) << rows[3];
    EXPECT_NE(std::string::npos, rows[4].find("\"Old\"")) << rows[4];
    const std::string datasheets = StoredWith("ULB_DocumentFolder", "<DocumentFolderName>Datasheets<");
    ASSERT_FALSE(datasheets.empty()) << "stored trimmed";
    EXPECT_EQ(dfx::Specs, Field(datasheets, "ParentDocumentFolderGUID"));
    for (const std::string& line : run.Between("echo rename", "echo renamed"))
        EXPECT_EQ(std::string::npos, line.find("portal request")) << line;
    bool boxShown = false;
    for (const std::string& line : run.Between("echo renamed", "echo refused")) {
        EXPECT_EQ(std::string::npos, line.find("portal request Update")) << line;
        if (line.rfind("dialog mtError \"Error Moving Folder\"", 0) == 0) boxShown = true;
    }
    EXPECT_TRUE(boxShown) << run.Text();
    EXPECT_EQ(dfx::Specs, Field(StoredWith("ULB_DocumentFolder", dfx::Old), "ParentDocumentFolderGUID"));

    // Datasheets to the top.
    run = Run(ScriptLines({"treelist-expand Grid_Folders \"Document Folders=Specs\"",
                     "treelist-click Grid_Folders \"Document Folders=Datasheets\"", "pump", "expect-menu",
                     "expect-modal TWorkspaceSelectorDialog", "rclick Grid_Folders " + FolderRow(3),
                     "select menu \"Move Folder...\"", "treelist-click Grid_Names \"Document Folders=Beta\"",
                     "click Button_Ok", "pump", "echo moved", "treelist-dump Grid_Folders", "echo end-moved", "stop"}));
    bool atTop = false;
    for (const std::string& line : run.Between("echo moved", "echo end-moved"))
        if (line.find("\"Datasheets\"") != std::string::npos && line.find("level 0") != std::string::npos) atTop = true;
    EXPECT_TRUE(atTop) << run.Text();
    const std::string moved = StoredWith("ULB_DocumentFolder", "<DocumentFolderName>Datasheets<");
    EXPECT_EQ(dfx::Beta, Field(moved, "WorkspaceGUID")) << moved;
    EXPECT_EQ("", Field(moved, "ParentDocumentFolderGUID")) << moved;

    // And deleted after the question.
    run = Run(ScriptLines({"treelist-click Grid_Folders \"Document Folders=Datasheets\"", "pump", "answer-dialog yes",
                     "expect-menu", "rclick Grid_Folders " + FolderRow(0), "select menu \"Delete Folder...\"", "pump",
                     "echo deleted", "treelist-dump Grid_Folders", "echo end-deleted", "stop"}));
    const std::vector<std::string> asked = run.Starting("dialog mtConfirmation \"Confirm Delete Folder\"");
    ASSERT_EQ(1u, asked.size()) << run.Text();
    EXPECT_EQ(0u, asked[0].find("dialog mtConfirmation \"Confirm Delete Folder\" \"Are you sure you want to delete the "
                                "folder: \\r\\nDatasheets?\"")) << asked[0];
    for (const std::string& line : run.Between("echo deleted", "echo end-deleted"))
        EXPECT_EQ(std::string::npos, line.find("Datasheets")) << line;
    EXPECT_TRUE(StoredWith("ULB_DocumentFolder", "<DocumentFolderName>Datasheets<").empty()) << "deleted from the store";
}

// Script 3: "Create Document..." in Specs uploads a file, locks and opens the new working
// revision; a refused add leaves only Cancel.
TEST_F(HostDocumentCommands, CreateDocumentUploadsLocksAndOpensAndAFailureLeavesOnlyCancel) {
    const std::string source = Folder.File("report.v2.pdf");
    TTempFolder::Write(source, "%PDF-1.4 the quarterly report\n");
    const size_t s3Before = Server.Log().size();
    THostRun run = Run(ScriptLines({
        "treelist-click Grid_Folders \"Document Folders=Specs\"", "pump", "expect-menu",
        "expect-modal TCreateDocumentWizard", "rclick DocumentManagerFrame.Grid_Documents " + GridRow(0), "select menu \"Create Document...\"",
        "click RadioButton_ExistingFile", "set Edit_FilePath Text \"" + source + "\"",
        "set CheckBox_EditFile Checked True", "click NextButton", "check Edit_DocumentID Text report.v2.pdf",
        "check Edit_Title Text report", "click NextButton", "echo execute", "click Button_Execute", "pump 500",
        "pump 500", "pump 500", "echo executed", "check FinishButton Enabled True", "click FinishButton", "pump",
        "echo documents", "treelist-dump DocumentManagerFrame.Grid_Documents", "echo end-documents",
        "treelist-click DocumentManagerFrame.Grid_Documents \"Document ID=report.v2.pdf\"", "pump", "echo revisions",
        "treelist-dump DocumentManagerFrame.Grid_Revisions", "echo end-revisions", "stop"}));
    const std::string revision = StoredWith("ULB_DocumentRevision", "<Filename>report.v2.pdf<");
    ASSERT_FALSE(revision.empty()) << run.Text();
    EXPECT_EQ("Working", Field(revision, "RevisionId"));
    EXPECT_EQ(dfx::Specs, Field(revision, "DocumentFolderGUID"));
    const std::string guid = Field(revision, "GUID");
    EXPECT_FALSE(StoredWith("ULB_Document", "<DocumentID>report.v2.pdf<").empty());
    const std::string lock = StoredWith("ULB_DocumentEditRecord", guid);
    ASSERT_FALSE(lock.empty()) << "locked";
    EXPECT_EQ(std::string(velmora::portalcache::SeedUserGUID), Field(lock, "OwnedByGUID"));
    bool put = false;
    for (const std::string& url : S3("PUT", s3Before)) put = put || Decoded(url).find(guid) != std::string::npos;
    EXPECT_TRUE(put) << "uploaded: " << ::testing::PrintToString(S3("PUT", s3Before));
    bool opened = false;
    for (const std::string& line : run.Between("echo execute", "echo executed"))
        opened = opened || (line.find("Halvane:OpenObject") != std::string::npos && line.find("report.v2") != std::string::npos);
    EXPECT_TRUE(opened) << run.Text();
    bool listed = false;
    for (const std::string& line : run.Between("echo documents", "echo end-documents"))
        listed = listed || line.find("\"report.v2.pdf\"") != std::string::npos;
    EXPECT_TRUE(listed) << run.Text();
    bool lockImage = false;
    for (const std::string& line : run.Between("echo revisions", "echo end-revisions"))
        lockImage = lockImage || (line.find("\"Working\"") != std::string::npos && line.find("image 0") != std::string::npos &&
                                  EndsWith(line, "| \"Local User\""));
    EXPECT_TRUE(lockImage) << run.Text();
    EXPECT_FALSE(run.Starting("option Velmora [CreateNewDocument] CreateNewDocument=").empty()) << run.Text();

    // The portal refuses the document: the box under "Error Creating Document", only Cancel.
    run = Run(ScriptLines({
        "portal-fail AddDocuments \"No room left\"", "treelist-click Grid_Folders \"Document Folders=Specs\"",
        "pump", "expect-menu", "expect-modal TCreateDocumentWizard", "rclick DocumentManagerFrame.Grid_Documents " + GridRow(0),
        "select menu \"Create Document...\"", "click NextButton", "set Edit_DocumentID Text DOC-9",
        "set Edit_Title Text Notes", "set Edit_FileName Text notes.txt", "click NextButton", "answer-dialog ok",
        "click Button_Execute", "pump 500", "pump 500", "echo failed", "check CancelButton Enabled True",
        "check BackButton Enabled False", "check FinishButton Enabled False", "check Button_Execute Enabled False",
        "click CancelButton", "pump", "stop"}));
    const std::vector<std::string> boxes = run.Starting("dialog mtError \"Error Creating Document\"");
    ASSERT_EQ(1u, boxes.size()) << run.Text();
    EXPECT_NE(std::string::npos, boxes[0].find("No room left")) << boxes[0];
    EXPECT_TRUE(StoredWith("ULB_Document", "<DocumentID>DOC-9<").empty());
}

// Script 4: the document-revision commands on DOC-1's working revision ("Download File..." is
// captioned with the file the download makes).
TEST_F(HostDocumentCommands, TheRevisionCommandsLockReleaseUploadAndDownload) {
    const std::string upload = Folder.File("spec.pdf");
    TTempFolder::Write(upload, "%PDF-1.4 a new spec\n");
    const std::string downloads = Folder.File("downloads");
    std::filesystem::create_directories(downloads);
    const size_t s3Before = Server.Log().size();
    const std::string onWorking = "rclick DocumentManagerFrame.Grid_Revisions " + GridRow(0);
    THostRun run = Run(ScriptLines({
        "treelist-click Grid_Folders \"Document Folders=Specs\"", "pump",
        "treelist-click DocumentManagerFrame.Grid_Revisions \"Revision=Working\"", "pump",
        "echo lock", "expect-menu", onWorking, "select menu Lock", "pump", "echo locked", "treelist-dump DocumentManagerFrame.Grid_Revisions",
        "echo end-locked", "expect-menu", onWorking, "select menu Unlock", "pump", "echo unlocked",
        "treelist-dump DocumentManagerFrame.Grid_Revisions", "echo end-unlocked",
        // Releasing, moving and uploading need the lock.
        "expect-menu", onWorking, "select menu Lock", "pump",
        "expect-menu", "expect-modal TNewDocumentRevisionDialog", onWorking, "select menu \"Release New Revision...\"",
        "check Edit_RevisionID Text B", "set Edit_Title Text \"Requirements, second issue\"",
        "set Edit_Description Text \"Tolerances tightened\"", "click Button_Ok", "pump 500", "pump 500",
        "echo released", "treelist-dump DocumentManagerFrame.Grid_Revisions", "echo end-released",
        "pixel DocumentManagerFrame.Grid_Revisions 740 " + std::to_string(46 + 18 * 2) + " $00D2DECF",
        "pixel DocumentManagerFrame.Grid_Revisions 740 " + std::to_string(46 + 18 * 1) + " $00E6E7F0",
        "treelist-click DocumentManagerFrame.Grid_Revisions \"Revision=Working\"", "pump", "echo upload", "expect-menu", "expect-modal *",
        onWorking, "select menu \"Upload Local File To Working Revision...\"",
        "set Edit_FileName Text \"" + upload + "\"", "click Button_OK", "pump 500", "echo uploaded",
        "echo download", "expect-menu", "expect-modal *", onWorking, "select menu \"Download spec.pdf...\"",
        "set Edit_FileName Text \"" + downloads + "/spec.pdf\"", "expect-modal TDownloadsListForm",
        "click Button_OK", "echo downloads-list", "answer cancel", "pump", "echo downloaded",
        // DOC-2's working revision in Old has no object in the bucket.
        "treelist-expand Grid_Folders \"Document Folders=Specs\"", "treelist-click Grid_Folders \"Document Folders=Old\"",
        "pump", "answer-dialog ok", "expect-menu", "expect-modal *", onWorking, "select menu \"Download notes.txt...\"",
        "set Edit_FileName Text \"" + downloads + "/notes.txt\"", "click Button_OK", "pump", "echo missing", "stop"}));

    auto rowWith = [&](const std::string& Begin, const std::string& End, const std::string& Text) {
        for (const std::string& line : run.Between(Begin, End))
            if (line.find(Text) != std::string::npos) return line;
        return std::string();
    };
    // "Currently Edited By" is the last cell.
    const std::string locked = rowWith("echo locked", "echo end-locked", "\"Working\"");
    EXPECT_NE(std::string::npos, locked.find("image 0")) << run.Text();
    EXPECT_TRUE(EndsWith(locked, "| \"Local User\"")) << locked;
    const std::string unlocked = rowWith("echo unlocked", "echo end-unlocked", "\"Working\"");
    EXPECT_NE(std::string::npos, unlocked.find("image 2")) << unlocked;
    EXPECT_TRUE(EndsWith(unlocked, "| \"\"")) << unlocked;
    EXPECT_TRUE(StoredWith("ULB_DocumentEditRecord", dfx::DOC1_Working).empty() ||
                Field(StoredWith("ULB_DocumentEditRecord", dfx::DOC1_Working), "Active") == "false")
        << "unlocked in the store";

    const std::string released = StoredWith("ULB_DocumentRevision", "<Title>Requirements, second issue<");
    ASSERT_FALSE(released.empty()) << run.Text();
    EXPECT_EQ("B", Field(released, "RevisionId"));
    EXPECT_FALSE(rowWith("echo released", "echo end-released", "\"B\"").empty()) << run.Text();

    bool put = false;
    for (const std::string& url : S3("PUT", s3Before))
        put = put || Decoded(url).find(dfx::DOC1_Working) != std::string::npos;
    EXPECT_TRUE(put) << "the upload reached the bucket";
    EXPECT_EQ("%PDF-1.4 a new spec\n", TTempFolder::Read(downloads + "/spec.pdf"));
    EXPECT_TRUE(run.InOrder({"echo download", "echo downloads-list", "echo downloaded"}));
    const std::vector<std::string> missing = run.Starting("dialog mtError \"Error Downloading File\"");
    ASSERT_EQ(1u, missing.size()) << run.Text();
    // The server's own reason for the missing object.
    EXPECT_NE(std::string::npos, missing[0].find("NoSuchKey")) << missing[0];
    EXPECT_FALSE(std::filesystem::exists(downloads + "/notes.txt"));
}

// An upload puts a regular file holding its bytes into the file cache, made beside the cached
// file under a name of its own: what was planted at the cached file's name (a link to someone's
// file) is no file of the cache's, so it stays with its target, and the revision's file goes to
// a folder of its own; what stands at the names a copy took or may take (the old
// "spec.pdf.partial", part files of an ended process) is neither written through nor removed.
TEST_F(HostDocumentCommands, AnUploadPutsARegularFileIntoTheCacheAndLeavesWhatWasPlantedBesideIt) {
    const std::string upload = Folder.File("spec.pdf");
    TTempFolder::Write(upload, "%PDF-1.4 a new spec\n");
    const std::string specs = Runner.Root().File(".local/share/KorvexFileCache/Cache/Beta/Specs");
    std::filesystem::create_directories(specs);
    const std::string cached = specs + "/spec.pdf";
    const pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    const std::string stale = specs + "/.velmora-part." + std::to_string(ended) + ".";
    TTempFolder::Write(Folder.File("precious.txt"), "precious");
    std::filesystem::create_symlink(Folder.File("precious.txt"), cached);
    std::filesystem::create_symlink(Folder.File("precious.txt"), cached + ".partial");
    std::filesystem::create_symlink(Folder.File("nothing-here"), stale + "Dangle");
    ASSERT_EQ(0, ::mkfifo((stale + "Fifo00").c_str(), 0600));
    std::filesystem::create_directories(stale + "Folder");
    TTempFolder::Write(stale + "Folder/inside", "kept");

    const std::string onWorking = "rclick DocumentManagerFrame.Grid_Revisions " + GridRow(0);
    THostRun run = Run(ScriptLines({
        "treelist-click Grid_Folders \"Document Folders=Specs\"", "pump",
        "treelist-click DocumentManagerFrame.Grid_Revisions \"Revision=Working\"", "pump",
        "expect-menu", onWorking, "select menu Lock", "pump",
        "expect-menu", "expect-modal *", onWorking, "select menu \"Upload Local File To Working Revision...\"",
        "set Edit_FileName Text \"" + upload + "\"", "click Button_OK", "pump 500", "echo uploaded", "stop"}));
    ASSERT_TRUE(run.Has("echo uploaded")) << run.Text();
    bool put = false;
    for (const std::string& url : S3("PUT"))
        put = put || Decoded(url).find(dfx::DOC1_Working) != std::string::npos;
    EXPECT_TRUE(put) << "the upload reached the bucket";
    EXPECT_EQ(std::string::npos, run.Errors.find("file cache")) << run.Errors;

    namespace fs = std::filesystem;
    auto linkOf = [](const std::string& Path) {
        std::error_code ec;
        return fs::read_symlink(Path, ec).string();
    };
    // The link at the revision's path is no file the cache knows: it stays, and the revision's
    // file takes a folder of its own beside it under the same name.
    EXPECT_EQ(Folder.File("precious.txt"), linkOf(cached));
    const std::string own = specs + "/" + dfx::DOC1_Working + "/spec.pdf";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(own)));
    EXPECT_EQ("%PDF-1.4 a new spec\n", TTempFolder::Read(own));
    EXPECT_EQ("precious", TTempFolder::Read(Folder.File("precious.txt")));
    EXPECT_EQ(Folder.File("precious.txt"), linkOf(cached + ".partial"));
    EXPECT_EQ(Folder.File("nothing-here"), linkOf(stale + "Dangle"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Folder.File("nothing-here"))));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(stale + "Fifo00")));
    EXPECT_EQ("kept", TTempFolder::Read(stale + "Folder/inside"));
    // No part file of the upload's is left beside the cached file.
    for (const auto& entry : fs::directory_iterator(specs + "/" + dfx::DOC1_Working))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find("part")) << entry.path();
    std::vector<std::string> parts;
    for (const auto& entry : fs::directory_iterator(specs))
        if (entry.path().filename().string().find("part") != std::string::npos) parts.push_back(entry.path().filename().string());
    std::sort(parts.begin(), parts.end());
    const std::string prefix = ".velmora-part." + std::to_string(ended) + ".";
    EXPECT_EQ((std::vector<std::string>{prefix + "Dangle", prefix + "Fifo00", prefix + "Folder", "spec.pdf.partial"}), parts);
}

// "Upload Local File To Working Revision..." of what is not a regular file: a FIFO nobody writes
// into (whose plain open would hold the host's only thread until someone did) and a link to a
// zero device (read as no bytes). Each is refused before any request, the user is told, and the
// revision's object in the bucket stays byte for byte as it was.
TEST_F(HostDocumentCommands, AnUploadOfAFifoOrALinkToADeviceIsRefusedAndLeavesTheStoredObject) {
    const std::string fifo = Folder.File("fifo.pdf"), zero = Folder.File("zero.pdf");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string device = velmora::test::MakeDeviceNode(Folder.File("zero-device"), velmora::test::TDevice::Zero);
    ASSERT_EQ("", device);
    std::filesystem::create_symlink(Folder.File("zero-device"), zero);
    const size_t s3Before = Server.Log().size();
    const std::string onWorking = "rclick DocumentManagerFrame.Grid_Revisions " + GridRow(0);
    const auto upload = [&](const std::string& Path, const std::string& Echo) {
        return std::vector<std::string>{"answer-dialog ok", "expect-menu", "expect-modal *", onWorking,
                                        "select menu \"Upload Local File To Working Revision...\"",
                                        "set Edit_FileName Text \"" + Path + "\"", "click Button_OK", "pump 500",
                                        "echo " + Echo};
    };
    std::string body = ScriptLines({"treelist-click Grid_Folders \"Document Folders=Specs\"", "pump",
                                    "treelist-click DocumentManagerFrame.Grid_Revisions \"Revision=Working\"", "pump",
                                    "expect-menu", onWorking, "select menu Lock", "pump"});
    for (const auto& [path, echo] : {std::pair{fifo, "fifo"}, std::pair{zero, "zero"}})
        for (const std::string& line : upload(path, echo)) body += line + "\n";
    THostRun run = Run(body + "stop\n");
    ASSERT_TRUE(run.Has("echo zero")) << run.Text();
    EXPECT_TRUE(run.InOrder({"echo fifo", "echo zero"})) << run.Text();
    const std::vector<std::string> boxes = run.Starting("dialog mtError ");
    ASSERT_EQ(2u, boxes.size()) << run.Text();
    for (const std::string& box : boxes)
        EXPECT_NE(std::string::npos, box.find("Unable to upload local file to working revision")) << box;
    EXPECT_EQ(std::vector<std::string>{}, S3("PUT", s3Before));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    const std::string stored = TTempFolder::Read(dfx::DocumentsStoredFile(dfx::DOC1_Working));
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(StoredWorking() == stored) << "the stored object is as it was";
}

// "Upload Local File To Working Revision..." with a name that leads to no file: the file dialog
// itself says so and stays open with the name as typed; mended, the upload goes on with the file
// it now names. Nothing is sent for the name that led nowhere.
TEST_F(HostDocumentCommands, ANameThatLeadsToNoFileIsSaidInTheDialogWhichStaysOpenUntilItIsMended) {
    const std::string missing = Folder.File("spec-typo.pdf"), upload = Folder.File("spec.pdf");
    TTempFolder::Write(upload, "%PDF-1.4 the mended spec\n");
    const size_t s3Before = Server.Log().size();
    const std::string onWorking = "rclick DocumentManagerFrame.Grid_Revisions " + GridRow(0);
    THostRun run = Run(ScriptLines({
        "treelist-click Grid_Folders \"Document Folders=Specs\"", "pump",
        "treelist-click DocumentManagerFrame.Grid_Revisions \"Revision=Working\"", "pump",
        "expect-menu", onWorking, "select menu Lock", "pump",
        "answer-dialog ok", "expect-menu", "expect-modal *", onWorking, "select menu \"Upload Local File To Working Revision...\"",
        "set Edit_FileName Text \"" + missing + "\"", "echo typo", "click Button_OK", "echo still-open",
        "check Edit_FileName Text \"" + missing + "\"", "set Edit_FileName Text \"" + upload + "\"", "click Button_OK",
        "pump 500", "echo uploaded", "stop"}));
    ASSERT_TRUE(run.Has("echo uploaded")) << run.Text();
    const std::vector<std::string> boxes = run.Starting("dialog ");
    ASSERT_EQ(1u, boxes.size()) << run.Text();
    EXPECT_EQ(0u, boxes[0].find("dialog mtError ")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find(missing + "\\nFile not found.")) << boxes[0];
    ASSERT_EQ(1u, run.Between("echo typo", "echo still-open").size()) << run.Text();
    EXPECT_EQ(boxes[0], run.Between("echo typo", "echo still-open")[0]);
    std::vector<std::string> puts;
    for (const std::string& url : S3("PUT", s3Before))
        if (Decoded(url).find(dfx::DOC1_Working) != std::string::npos) puts.push_back(url);
    EXPECT_EQ(1u, puts.size()) << "the mended name's upload reached the bucket, once";

    EXPECT_EQ("%PDF-1.4 the mended spec\n", StoredWorking());
}

// "Download File..." into a folder that is not there: the file dialog itself says so and stays
// open with the name as typed (the download would otherwise end without a word); mended, the file
// comes down where it now names. No folder is made for the name that led nowhere.
TEST_F(HostDocumentCommands, ADownloadIntoAFolderThatIsNotThereIsSaidInTheDialogWhichStaysOpenUntilItIsMended) {
    const std::string nowhere = Folder.File("no-such-folder"), downloads = Folder.File("downloads");
    std::filesystem::create_directories(downloads);
    const std::string onWorking = "rclick DocumentManagerFrame.Grid_Revisions " + GridRow(0);
    THostRun run = Run(ScriptLines({
        "treelist-click Grid_Folders \"Document Folders=Specs\"", "pump",
        "treelist-click DocumentManagerFrame.Grid_Revisions \"Revision=Working\"", "pump",
        "answer-dialog ok", "expect-menu", "expect-modal *", onWorking, "select menu \"Download spec.pdf...\"",
        "set Edit_FileName Text \"" + nowhere + "/spec.pdf\"", "echo typo", "click Button_OK", "echo still-open",
        "check Edit_FileName Text \"" + nowhere + "/spec.pdf\"", "set Edit_FileName Text \"" + downloads + "/spec.pdf\"",
        "expect-modal TDownloadsListForm", "click Button_OK", "answer cancel", "pump", "echo downloaded", "stop"}));
    ASSERT_TRUE(run.Has("echo downloaded")) << run.Text();
    const std::vector<std::string> boxes = run.Starting("dialog ");
    ASSERT_EQ(1u, boxes.size()) << run.Text();
    EXPECT_EQ(0u, boxes[0].find("dialog mtError ")) << boxes[0];
    EXPECT_NE(std::string::npos, boxes[0].find("\"" + nowhere + "\\nThe folder does not exist.\"")) << boxes[0];
    ASSERT_EQ(1u, run.Between("echo typo", "echo still-open").size()) << run.Text();
    EXPECT_EQ(boxes[0], run.Between("echo typo", "echo still-open")[0]);
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    const std::string stored = TTempFolder::Read(dfx::DocumentsStoredFile(dfx::DOC1_Working));
    ASSERT_FALSE(stored.empty());
    EXPECT_TRUE(TTempFolder::Read(downloads + "/spec.pdf") == stored) << "the file came down where the mended name says";
}

// "Download File..." onto a file that is there asks before replacing it: No keeps the file and the
// dialog open for another name; Yes replaces it with the revision's file.
TEST_F(HostDocumentCommands, ADownloadOntoAFileThatIsThereAsksFirstAndNoKeepsTheFileAndTheDialogOpen) {
    const std::string downloads = Folder.File("downloads");
    std::filesystem::create_directories(downloads);
    const std::string own = downloads + "/spec.pdf", other = downloads + "/spec-2.pdf", old = downloads + "/old.pdf";
    TTempFolder::Write(own, "my own notes\n");
    TTempFolder::Write(old, "an old copy\n");
    const std::string onWorking = "rclick DocumentManagerFrame.Grid_Revisions " + GridRow(0);
    const auto download = [&](const std::string& Answer, const std::vector<std::string>& Names) {
        std::vector<std::string> lines{"answer-dialog " + Answer, "expect-menu", "expect-modal *", onWorking,
                                       "select menu \"Download spec.pdf...\""};
        for (size_t i = 0; i < Names.size(); ++i) {
            lines.push_back("set Edit_FileName Text \"" + Names[i] + "\"");
            if (i + 1 == Names.size()) lines.push_back("expect-modal TDownloadsListForm");
            lines.insert(lines.end(), {"click Button_OK", "echo after-" + std::to_string(i)});
        }
        lines.insert(lines.end(), {"answer cancel", "pump", "echo downloaded-" + Answer});
        return lines;
    };
    std::vector<std::string> lines{"treelist-click Grid_Folders \"Document Folders=Specs\"", "pump",
                                   "treelist-click DocumentManagerFrame.Grid_Revisions \"Revision=Working\"", "pump"};
    for (const auto& part : {download("no", {own, other}), download("yes", {old})}) lines.insert(lines.end(), part.begin(), part.end());
    lines.push_back("stop");
    THostRun run = Run(ScriptLines(lines));
    ASSERT_TRUE(run.Has("echo downloaded-yes")) << run.Text();
    const std::vector<std::string> boxes = run.Starting("dialog ");
    ASSERT_EQ(2u, boxes.size()) << run.Text();
    for (const auto& [box, path, answer] : {std::tuple{boxes[0], own, "mrNo"}, std::tuple{boxes[1], old, "mrYes"}}) {
        EXPECT_EQ(0u, box.find("dialog mtWarning ")) << box;
        EXPECT_NE(std::string::npos, box.find(path + " already exists.\\nDo you want to replace it?")) << box;
        EXPECT_NE(std::string::npos, box.find(answer)) << box;
    }
    EXPECT_TRUE(run.InOrder({"echo downloaded-no", boxes[1]})) << run.Text();
    const std::string stored = TTempFolder::Read(dfx::DocumentsStoredFile(dfx::DOC1_Working));
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ("my own notes\n", TTempFolder::Read(own));
    EXPECT_TRUE(TTempFolder::Read(other) == stored) << "the other name got the file";
    EXPECT_TRUE(TTempFolder::Read(old) == stored) << "Yes replaced the old copy";
}

}  // namespace
