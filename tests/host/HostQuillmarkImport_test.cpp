// The Quillmark library import and the design updater end to end: velmora-host headless over
// the fixture store "quillmark" (Beta with the working revisions of Main.SCHSHEET and
// Kept.SCHSHEET) and the local S3 server, driven by scripts as a user would: the import wizard
// with a new workspace, a refused duplicate, a failing supplier write and the second pass; the
// update of the focused project; and the update of the device sheets of a folder.
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

const std::string BetaGUID = "0E420000-0000-4000-8000-000000000001";
const std::string MainRevision = "0E423000-0000-4000-8000-000000000001";
const std::string KeptRevision = "0E423000-0000-4000-8000-000000000002";
const std::string Fixtures = VELMORA_SOURCE_DIR "/tests/fixtures/qmark";

class HostQuillmarkImport : public ::testing::Test {
protected:
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore("quillmark", Store, Folder, &Server));
        FixturePuts = Server.Log().size();
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        TTempFolder::Write(Options + "/Velmora.ini", "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + BetaGUID +
                                                         "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" +
                                                         BetaGUID + "\r\n");
    }
    THostRun Run(const std::string& Body) {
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
        const velmora::test::TProgramRun list =
            velmora::test::RunProgram("velmora-portal", {"--store", Store, "list", Kind}, Folder);
        EXPECT_EQ(0, list.Exit) << list.Err;
        return Lines(list.Out);
    }
    std::vector<std::string> Titles(const std::string& Kind) {
        std::vector<std::string> titles;
        for (const std::string& line : Stored(Kind)) titles.push_back(line.size() > 37 ? line.substr(37) : line);
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    std::string GUIDOf(const std::string& Kind, const std::string& Title) {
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
    static std::string Field(const std::string& Dump, const std::string& Name) {
        const size_t open = Dump.find("<" + Name + ">");
        if (open == std::string::npos) return "(none)";
        const size_t begin = open + Name.size() + 2;
        return Dump.substr(begin, Dump.find("</" + Name + ">", begin) - begin);
    }
    // Every dumped record of a kind whose field has that value.
    std::vector<std::string> DumpsWhere(const std::string& Kind, const std::string& Name, const std::string& Value) {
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
        const std::vector<velmora::test::TLoggedRequest> log = Server.Log();
        for (size_t i = FixturePuts; i < log.size(); ++i) {
            const auto& request = log[i];
            if (request.Method == "PUT") seen.push_back("PUT " + Decoded(request.Url));
            if (request.Operation == "PutObject" || request.Operation == "PutObjectInline")
                seen.push_back("PUT /" + request.Params.at("Bucket") + "/" + request.Params.at("Key"));
        }
        return seen;
    }
    static std::vector<std::string> TextLines(const THostRun& Run, const std::string& Control) {
        std::vector<std::string> lines;
        int at = Run.IndexOf("text-lines " + Control);
        if (at < 0) return lines;
        for (size_t i = size_t(at) + 1; i < Run.Log.size() && Run.Log[i].rfind("| ", 0) == 0; ++i)
            lines.push_back(Run.Log[i].substr(2));
        return lines;
    }

    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
    size_t FixturePuts = 0;
};

// Script 2.
TEST_F(HostQuillmarkImport, TheFocusedProjectsSheetsOutsideTheSecondListAreUpdatedThenRefreshedAndCompiled) {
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
    const std::vector<std::string> what = run.Between("echo update", "echo updated");
    std::vector<std::string> calls;
    for (const std::string& line : what)
        if (line.find("UpdateFromDItems") != std::string::npos || line.find("RefreshHostWorkspace") != std::string::npos ||
            line.find("CompileProject") != std::string::npos)
            calls.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"server SCH UpdateFromDItems \"" + a + "\" True True",
                                        "workspace RefreshHostWorkspace", "project Board CompileProject"}),
              calls)
        << run.Text();
}

// Script 3.
TEST_F(HostQuillmarkImport, TheDeviceSheetsOfAFolderAreStoredAsTheirWorkingRevisionsAndTheRestIsLogged) {
    const std::string root = Folder.File("sheets");
    std::filesystem::create_directories(root + "/sub");
    std::filesystem::create_directories(root + "/.svn");
    std::filesystem::create_directories(root + "/.SVN");
    TTempFolder::Write(root + "/Main.SCHSHEET", "Title=Main sheet, new\n");
    TTempFolder::Write(root + "/bad.SCHSHEET", "This is not a sheet.\n");
    TTempFolder::Write(root + "/sub/Child.SCHSHEET", "Title=Child\n");
    TTempFolder::Write(root + "/.svn/Old.SCHSHEET", "Title=Old\n");
    TTempFolder::Write(root + "/.SVN/Kept.SCHSHEET", "Title=Kept, new\n");
    std::filesystem::create_directory_symlink(root, root + "/sub/loop");

    THostRun run = Run("check WorkspaceCombo Text Beta\n"
                       "expect-menu\n"
                       "click ImportWizardsButton 30 10\n"
                       "expect-modal *\n"
                       "select menu \"Update D-Items in Device Sheets...\"\n"
                       "type Edit_FileName \"" + root + "/Main.SCHSHEET\"\n"
                       "click Button_OK\n"
                       "pump\n"
                       "echo updated\n");
    EXPECT_EQ("Failed to open: " + root + "/bad.SCHSHEET\r\nCould not find document revision record for: " + root +
                  "/sub/Child.SCHSHEET\r\n",
              TTempFolder::Read(root + "/LogFile.txt"));
    std::map<std::string, int> puts;
    for (const std::string& request : Puts())
        for (const std::string& revision : {MainRevision, KeptRevision})
            if (request.find(BetaGUID + "/" + revision) != std::string::npos) ++puts[revision];
    std::string seen;
    for (const std::string& request : Puts()) seen += request + "\n";
    EXPECT_EQ(1, puts[MainRevision]) << seen << run.Text();
    EXPECT_EQ(1, puts[KeptRevision]) << run.Text();
    EXPECT_EQ("Title=Old\n", TTempFolder::Read(root + "/.svn/Old.SCHSHEET"));
    EXPECT_EQ("Title=Main sheet, new\n; updated from D-Items True True\n", TTempFolder::Read(root + "/Main.SCHSHEET"));
}

}  // namespace
