// The design updater: the focused project's run against a recording project and schematic
// server, and the folder walk with its log file.
#include "src/import/DesignUpdater.h"

#include "platform/com/InterfacedObject.h"
#include "rtl/RT_HostLibraryDocuments.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_WorkspaceProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace velmora::test {
namespace {

// One log shared by the fakes below, so a test can compare the order of calls across documents,
// sheets and the project. It outlives a single test and has to be cleared before each run that is
// compared.
std::vector<std::string> Calls;

// A project document that only knows its path and whether it is open. It lacks the sheet
// interface, which TServer makes use of.
class TDocument : public TImplements<TInterfacedObject, IWorkspaceDocument> {
public:
    TDocument(std::string Path, bool Open) : FPath(std::move(Path)), FOpen(Open) {}
    // The new string passes to the caller, who has to free it, as is usual for a BSTR returned
    // through a pointer.
    HRESULT GetFullPath(BSTR* Path) override {
        *Path = WideString(FPath).Detach();
        return S_OK;
    }
    HRESULT GetInProject(int32_t* Result) override {
        *Result = -1;
        return S_OK;
    }
    HRESULT GetIsOpen(int32_t* Result) override {
        *Result = FOpen ? -1 : 0;
        return S_OK;
    }
    HRESULT Open() override {
        // Opening is recorded and also remembered, so a later run over the same object finds it
        // open and does not log a second "Open".
        Calls.push_back("Open " + FPath);
        FOpen = true;
        return S_OK;
    }

private:
    std::string FPath;
    bool FOpen;
};

// Offers both project interfaces. The updater needs the second one, as the test with TPlain shows.
class TProject : public TImplements<TInterfacedObject, IWorkspaceProject, IHostProject> {
public:
    // Documents is the project's full list; Second names those among them that the update has to
    // leave out.
    std::vector<ComPtr<IWorkspaceDocument>> Documents, Second;
    HRESULT GetProjectName(BSTR* Name) override {
        *Name = WideString("Board").Detach();
        return S_OK;
    }
    // The logical list mirrors Documents, so the outcome does not depend on which of the two lists
    // is walked.
    HRESULT GetLogicalDocumentCount(int32_t* Count) override { return GetDocumentCount(Count); }
    HRESULT GetLogicalDocument(int32_t Index, IWorkspaceDocument** Document) override {
        return GetDocument(Index, Document);
    }
    HRESULT ImportIntoWorkspace(int32_t, int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDocumentCount(int32_t* Count) override {
        *Count = int32_t(Documents.size());
        return S_OK;
    }
    // The temporary ComPtr adds a reference and Detach hands it to the caller, while the project's
    // own entry stays valid. An index out of range throws from at() instead of reading past the
    // list.
    HRESULT GetDocument(int32_t Index, IWorkspaceDocument** Document) override {
        *Document = ComPtr<IWorkspaceDocument>(Documents.at(size_t(Index))).Detach();
        return S_OK;
    }
    HRESULT GetSecondDocumentCount(int32_t* Count) override {
        *Count = int32_t(Second.size());
        return S_OK;
    }
    HRESULT GetSecondDocument(int32_t Index, IWorkspaceDocument** Document) override {
        *Document = ComPtr<IWorkspaceDocument>(Second.at(size_t(Index))).Detach();
        return S_OK;
    }
    HRESULT CompileProject(int32_t* Result) override {
        *Result = -1;
        Calls.push_back("CompileProject");
        return S_OK;
    }
};

class TSheet : public TImplements<TInterfacedObject, ISchSheetDocument> {
public:
    explicit TSheet(std::string Path) : FPath(std::move(Path)) {}
    HRESULT UpdateFromDItems(bool Components, bool Symbols) override {
        // The flags are written as two digits, components first: "10" is components only and "01"
        // is symbols only.
        Calls.push_back("UpdateFromDItems " + FPath + " " + std::to_string(Components) + std::to_string(Symbols));
        return S_OK;
    }

private:
    std::string FPath;
};

class TServer : public TImplements<TInterfacedObject, ISch_ServerInterface> {
public:
    HRESULT GetLibComponent(BSTR, BSTR, ISch_LibComponent**) override { return E_NOTIMPL; }
    HRESULT ReleaseLibComponent(ISch_LibComponent**) override { return E_NOTIMPL; }
    HRESULT GetSchematicDocumentByPath(BSTR Path, IUnknown** Document) override {
        // The double is chosen by looking for "X." in the path, so "/p/X.SCHSHEET" gets a plain
        // TDocument and other paths get a TSheet. A caller that asks the first one for
        // ISchSheetDocument is refused and has to skip it. The sheet is cast to its interface
        // first, to name which of its bases supplies the IUnknown.
        const std::string path = WideString::FromBSTR(Path).ToUtf8();
        // "X" sheets are documents without the sheet interface.
        *Document = path.find("X.") != std::string::npos
                        ? static_cast<IUnknown*>(MakeInterfaced<TDocument>(path, true).Detach())
                        : static_cast<IUnknown*>(static_cast<ISchSheetDocument*>(MakeInterfaced<TSheet>(path).Detach()));
        return S_OK;
    }
};

// The host's workspace manager with its refresh counted.
class TRefreshingWorkspace : public TImplements<TTestWorkspace, IHostWorkspaceRefresh> {
public:
    int Refreshes = 0;
    HRESULT RefreshHostWorkspace() override {
        ++Refreshes;
        return S_OK;
    }
};

// A fresh project for each test, with one document for each reason to update or to skip.
class DesignUpdaterProject : public ::testing::Test {
public:
    void SetUp() override {
        Calls.clear();
        auto add = [&](const std::string& path, bool open) {
            // The list holds the interface while the fake itself is made here; the reference taken
            // by the ComPtr keeps it alive after the temporary is gone.
            Project->Documents.push_back(ComPtr<IWorkspaceDocument>(MakeInterfaced<TDocument>(path, open).Get()));
        };
        // A is the plain case and B is also put into the second list below. C is no sheet by its
        // extension, d is closed and has its extension in mixed case, and X comes from the server
        // without the sheet interface. Only A and d are expected to be updated.
        add("/p/A.SCHSHEET", true);
        add("/p/B.SCHSHEET", true);
        add("/p/C.PCBDOC", true);
        add("/p/d.SchSheet", false);
        add("/p/X.SCHSHEET", true);
        // Index 1 is B, so this line depends on the order of the adds above.
        Project->Second.push_back(Project->Documents[1]);
        Workspace->FocusedProject = ComPtr<IWorkspaceProject>(static_cast<IWorkspaceProject*>(Project.Get()));
    }
    ComPtr<TRefreshingWorkspace> Workspace = MakeInterfaced<TRefreshingWorkspace>();
    ComPtr<TProject> Project = MakeInterfaced<TProject>();
    ComPtr<TServer> Server = MakeInterfaced<TServer>();
};

TEST_F(DesignUpdaterProject, UpdatesTheProjectsSheetsOutsideTheSecondListAsTheFlagsSay) {
    struct Case {
        bool Components, Symbols, Compile;
        std::vector<std::string> Expected;
        int Refreshes;
    };
    // The cases share one project, and their order matters. The second case opens d, so the third
    // expects no "Open" line for it. The compile comes after the last sheet, and the workspace is
    // refreshed once per run, not once per sheet.
    const Case cases[] = {
        // Neither update: nothing at all, the compile included.
        {false, false, true, {}, 0},
        {true, false, false, {"UpdateFromDItems /p/A.SCHSHEET 10", "Open /p/d.SchSheet", "UpdateFromDItems /p/d.SchSheet 10"}, 1},
        {false, true, true,
         {"UpdateFromDItems /p/A.SCHSHEET 01", "UpdateFromDItems /p/d.SchSheet 01", "CompileProject"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Components) + std::to_string(c.Symbols) + std::to_string(c.Compile));
        Calls.clear();
        Workspace->Refreshes = 0;
        UpdateDItemsInProject(Workspace.Get(), Server.Get(), c.Components, c.Symbols, c.Compile);
        EXPECT_EQ(c.Expected, Calls);
        EXPECT_EQ(c.Refreshes, Workspace->Refreshes);
    }
}

TEST_F(DesignUpdaterProject, WithoutServerProjectOrTheProjectsInterfaceNothingHappens) {
    // All flags are on in each of these calls, so an empty log can come only from the piece that
    // is absent: the server, the workspace, the focused project, or the IHostProject interface.
    UpdateDItemsInProject(Workspace.Get(), nullptr, true, true, true);
    UpdateDItemsInProject(nullptr, Server.Get(), true, true, true);
    Workspace->FocusedProject = nullptr;
    UpdateDItemsInProject(Workspace.Get(), Server.Get(), true, true, true);
    // Implements IWorkspaceProject alone, so a query for IHostProject finds nothing. Its methods
    // return E_NOTIMPL because the run should end before it needs them.
    class TPlain : public TImplements<TInterfacedObject, IWorkspaceProject> {
        HRESULT GetProjectName(BSTR*) override { return E_NOTIMPL; }
        HRESULT GetLogicalDocumentCount(int32_t*) override { return E_NOTIMPL; }
        HRESULT GetLogicalDocument(int32_t, IWorkspaceDocument**) override { return E_NOTIMPL; }
    };
    Workspace->FocusedProject = MakeInterfaced<TPlain>();
    UpdateDItemsInProject(Workspace.Get(), Server.Get(), true, true, true);
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(0, Workspace->Refreshes);
}

// The walk without the host: the sheets it would update, in order.
class TRecordingUpdater : public TDeviceSheetUpdater {
public:
    TRecordingUpdater() : TDeviceSheetUpdater("WS") {}
    std::vector<std::string> Sheets;
    // Replaces the step that would need the host, while the walk, the filters and the log stay
    // those of the base class. The line added to the log lets a test check the order in the file
    // as well as in Sheets.
    void UpdateDItemsInSheet(const std::string& FileName) override {
        Sheets.push_back(FileName);
        AddLogLine("seen " + std::filesystem::path(FileName).filename().string());
    }
};

// Names in the order the file system lists their folder.
std::vector<std::string> InListingOrder(const std::string& Folder, std::vector<std::string> Names) {
    // The order of readdir is up to the file system, so tests cannot write it down and read it
    // from the same folder instead.
    std::vector<std::string> listed;
    if (DIR* dir = opendir(Folder.c_str())) {
        while (dirent* entry = readdir(dir)) listed.push_back(entry->d_name);
        closedir(dir);
    }
    // The position in the listing is the sort key. A name that was not listed gets the end
    // position and so goes last.
    const auto at = [&](const std::string& name) { return std::find(listed.begin(), listed.end(), name) - listed.begin(); };
    std::sort(Names.begin(), Names.end(), [&](const std::string& a, const std::string& b) { return at(a) < at(b); });
    return Names;
}

TEST(DesignUpdaterFolder, WalksFilesBeforeFoldersSkipsSvnAndLinksAndWritesTheLog) {
    TTempFolder root;
    const std::string r = root.Path().string();
    std::filesystem::create_directories(r + "/sub/deeper");
    // Two different folders on a case-sensitive file system: the walk leaves out ".svn" exactly as
    // spelled and goes into ".SVN".
    std::filesystem::create_directories(r + "/.svn");
    std::filesystem::create_directories(r + "/.SVN");
    for (const char* file : {"Main.SCHSHEET", "b.schsheet", "notes.txt", "sub/Child.SCHSHEET",
                             "sub/deeper/Deep.SchSheet", ".svn/Old.SCHSHEET", ".SVN/Kept.SCHSHEET"})
        TTempFolder::Write(r + "/" + file, "1|2|A|B\n");
    // A folder with a sheet's name must not be taken for a sheet, and it adds no line to the log.
    std::filesystem::create_directory(r + "/Folder.SCHSHEET");
    // Following this link would lead back to the root and walk the same tree again. The linked
    // sheet on the next line is likewise expected in neither the list nor the log.
    std::filesystem::create_directory_symlink(r, r + "/sub/loop");
    std::filesystem::create_symlink(r + "/Main.SCHSHEET", r + "/Linked.SCHSHEET");

    TRecordingUpdater updater;
    std::string error;
    // The argument is a file, but the walk covers its whole folder, and the log is written beside
    // it.
    ASSERT_TRUE(updater.Run(r + "/Main.SCHSHEET", error)) << error;
    // A folder's sheets in the order the file system lists them, then its sub-folders in that order.
    std::vector<std::string> expected;
    std::string log;
    // Fills both expectations together, so the list of sheets and the log are checked for the same
    // order.
    const auto seen = [&](const std::string& folder, const std::string& name) {
        expected.push_back(folder + "/" + name);
        log += "seen " + name + "\r\n";
    };
    for (const std::string& name : InListingOrder(r, {"Main.SCHSHEET", "b.schsheet"})) seen(r, name);
    for (const std::string& folder : InListingOrder(r, {".SVN", "sub"})) {
        if (folder == ".SVN") {
            seen(r + "/.SVN", "Kept.SCHSHEET");
        } else {
            // Child comes before Deep because a folder's own sheets are taken before those of its
            // sub-folders.
            seen(r + "/sub", "Child.SCHSHEET");
            seen(r + "/sub/deeper", "Deep.SchSheet");
        }
    }
    EXPECT_EQ(expected, updater.Sheets);
    EXPECT_EQ(log, TTempFolder::Read(r + "/LogFile.txt"));
}

TEST(DesignUpdaterFolder, ASheetNameOnAFifoOrAnOversizedFileIsLoggedAndNotOpened) {
    TTempFolder root;
    const std::string r = root.Path().string();
    TTempFolder::Write(r + "/A.SCHSHEET", "1|2|A|B\n");
    // Opening a FIFO for reading blocks until a writer appears, so the walk has to recognise it
    // without opening it or this test would hang.
    ASSERT_EQ(0, ::mkfifo((r + "/Pipe.SCHSHEET").c_str(), 0600));
    {
        // Sparse: one byte over the cap without writing 64 MiB.
        std::ofstream big(r + "/Big.SCHSHEET", std::ios::binary);
        // Seeking to the cap and writing one byte gives a size of cap plus one, the smallest size
        // that is refused. The block closes the stream, so the file has its full size before Run.
        big.seekp(MaxSheetFileSize);
        big.put('x');
    }
    TRecordingUpdater updater;
    std::string error;
    ASSERT_TRUE(updater.Run(r + "/A.SCHSHEET", error)) << error;
    EXPECT_EQ(std::vector<std::string>{r + "/A.SCHSHEET"}, updater.Sheets);
    std::string log;
    // A refused file still gets its line at its own place in the listing, with the full path,
    // between the lines of the sheets that were updated.
    for (const std::string& name : InListingOrder(r, {"A.SCHSHEET", "Big.SCHSHEET", "Pipe.SCHSHEET"}))
        log += name == "A.SCHSHEET" ? "seen A.SCHSHEET\r\n"
               : name == "Big.SCHSHEET" ? "Larger than 64 MiB: " + r + "/Big.SCHSHEET\r\n"
                                        : "Not a file: " + r + "/Pipe.SCHSHEET\r\n";
    EXPECT_EQ(log, TTempFolder::Read(r + "/LogFile.txt"));
}

// Each sheet is stored into the revision of its file name: a second sheet of that name (in any
// case, in any sub-folder) would replace the first one's stored file, so it is logged and left.
TEST(DesignUpdaterFolder, ASecondSheetOfANameAlreadyWalkedIsLoggedAndNotOpened) {
    TTempFolder root;
    const std::string r = root.Path().string();
    std::filesystem::create_directories(r + "/a");
    std::filesystem::create_directories(r + "/b");
    // Fan and FAN differ only in case and lie in different folders; the two Pump files are equal
    // in name and lie side by side in a and b.
    for (const char* file : {"Fan.SCHSHEET", "a/FAN.schsheet", "a/Pump.SCHSHEET", "b/Pump.SCHSHEET"})
        TTempFolder::Write(r + "/" + file, "1|2|A|B\n");
    TRecordingUpdater updater;
    std::string error;
    ASSERT_TRUE(updater.Run(r + "/Fan.SCHSHEET", error)) << error;
    // The root's sheets come before its folders'; of the two folders the one listed first wins.
    const std::vector<std::string> folders = InListingOrder(r, {"a", "b"});
    const std::string first = r + "/" + folders[0] + "/Pump.SCHSHEET", second = r + "/" + folders[1] + "/Pump.SCHSHEET";
    EXPECT_EQ((std::vector<std::string>{r + "/Fan.SCHSHEET", first}), updater.Sheets);
    // The lines are searched for one by one because the order of FAN and Pump within a depends on
    // the listing. Only the root's Fan has a known place, at the very start.
    const std::string log = TTempFolder::Read(r + "/LogFile.txt");
    EXPECT_EQ(0u, log.find("seen Fan.SCHSHEET\r\n")) << log;
    EXPECT_NE(std::string::npos, log.find("Not updated, same name as " + r + "/Fan.SCHSHEET: " + r + "/a/FAN.schsheet\r\n"))
        << log;
    EXPECT_NE(std::string::npos, log.find("Not updated, same name as " + first + ": " + second + "\r\n")) << log;
    // A second run starts afresh.
    ASSERT_TRUE(updater.Run(r + "/Fan.SCHSHEET", error)) << error;
    // Sheets keeps growing over both runs: two from the first and the same two again make four.
    // Had the names been remembered, the second run would have added none.
    EXPECT_EQ(4u, updater.Sheets.size());
}

TEST(DesignUpdaterFolder, ALinkPlantedAtTheLogsPathIsReplacedAndItsTargetLeftAlone) {
    TTempFolder root, elsewhere;
    const std::string r = root.Path().string();
    TTempFolder::Write(r + "/A.SCHSHEET", "1|2|A|B\n");
    TTempFolder::Write(elsewhere.File("precious.txt"), "precious");
    // Writing through this link would overwrite precious.txt in the other folder. The checks below
    // therefore look at both ends: the target's text, and the log's path, which must now be a
    // regular file with the new log.
    std::filesystem::create_symlink(elsewhere.File("precious.txt"), r + "/LogFile.txt");
    TRecordingUpdater updater;
    std::string error;
    ASSERT_TRUE(updater.Run(r + "/A.SCHSHEET", error)) << error;
    EXPECT_EQ("precious", TTempFolder::Read(elsewhere.File("precious.txt")));
    EXPECT_FALSE(std::filesystem::is_symlink(r + "/LogFile.txt"));
    EXPECT_EQ("seen A.SCHSHEET\r\n", TTempFolder::Read(r + "/LogFile.txt"));
}

TEST(DesignUpdaterFolder, AFolderWithoutSheetsGetsAnEmptyLogAndAnUnwritableLogIsAnError) {
    TTempFolder root;
    const std::string r = root.Path().string();
    TTempFolder::Write(r + "/LogFile.txt", "old text");
    TRecordingUpdater updater;
    std::string error;
    // The file named here does not exist; only its folder counts. With no sheet found the log is
    // still written, and the old text is gone.
    ASSERT_TRUE(updater.Run(r + "/any.file", error));
    EXPECT_EQ("", TTempFolder::Read(r + "/LogFile.txt"));

    TTempFolder blocked;
    // A folder in the log's place makes writing it impossible, and Run has to report that through
    // its result and an error naming the file.
    std::filesystem::create_directory(blocked.File("LogFile.txt"));
    EXPECT_FALSE(updater.Run(blocked.File("x.SCHSHEET"), error));
    EXPECT_NE(std::string::npos, error.find("LogFile.txt")) << error;

    // Nothing at all without a path or a workspace.
    EXPECT_TRUE(UpdateDItemsInDeviceSheets("", "WS", error));
    EXPECT_TRUE(UpdateDItemsInDeviceSheets(blocked.File("x.SCHSHEET"), "", error));
    // The failed Run above left text in error, so an empty string shows that it was cleared as
    // well as that nothing went wrong.
    EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace velmora::test
