// The "Downloads" dialog, headless, over real downloads from the local S3 server: which rows it
// shows and selects, what its buttons and menu items allow, how it draws a row whose file went,
// and what Open, Delete and Download Again do with the rows' own files.
#include "src/documents/Form_DownloadsList.h"

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "rtl/Images.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/UploadDownloadManager.h"
#include "tests/support/DocumentStorageTesting.h"
#include "tests/support/TestClient.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// A host that loads PDF files as documents and no other kind.
class TDialogClient : public test::TTestClient {
public:
    // Answers by extension alone: a path ending in ".pdf" gets a newly made BSTR, which Detach
    // hands to the caller to free, and "a/LM358.SymLib" gets null. Both return S_OK, so the dialog
    // has to tell them apart by the kind and not by the result code.
    HRESULT GetDocumentKindFromPath(BSTR Path, BSTR* Kind) override {
        Calls.emplace_back("GetDocumentKindFromPath");
        *Kind = ExtractFileExt(WideString::FromBSTR(Path).ToUtf8()) == ".pdf" ? WideString("PDF").Detach() : nullptr;
        return S_OK;
    }
    // The out pointer is cleared before the kind is looked at, so an empty kind ends in S_OK with
    // no document.
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override {
        Calls.emplace_back("OpenDocument");
        *Document = nullptr;
        // Detach gives the reference to the caller; without it the document would be released with
        // the temporaries of this statement.
        if (!WideString::FromBSTR(Kind).IsEmpty())
            *Document =
                ComPtr<IServerDocument>(MakeInterfaced<test::TTestDocument>(WideString::FromBSTR(Path).ToUtf8()).Get()).Detach();
        return S_OK;
    }
    HRESULT ShowDocument(IServerDocument*) override {
        Calls.emplace_back("ShowDocument");
        return S_OK;
    }
};

// Fixture for a dialog over a real transfer manager. SetUp puts two revisions with different
// contents on the server, the tests fill Transfers through Download, and Open builds the form over
// those records. The form keeps a raw pointer to the manager, so it must be gone before the
// manager is.
class DownloadsListForm : public test::TDocumentStorageTest {
protected:
    void SetUp() override {
        test::TDocumentStorageTest::SetUp();
        Client = MakeInterfaced<TDialogClient>();
        Scope = std::make_unique<test::TClientScope>(Client.Get());
        // The two bodies differ, so the text of a downloaded file tells which revision it came
        // from.
        StoreObject(RevisionB, "rev B");
        StoreObject(Working, "working");
        Transfers = std::make_unique<TUploadDownloadManager>();
    }
    // Takes things down in reverse order of use: the form first, since it points at the manager
    // and its grid uses the main image list, then the manager, the client scope and the shared
    // lists. Form is null when a test opened no dialog or ended with CloseAndForget.
    void TearDown() override {
        if (Form) Form->Free();
        Transfers.reset();
        Scope.reset();
        FreeMainImageList();
        FreeFileCacheManager();
        test::TDocumentStorageTest::TearDown();
    }
    // Downloads without showing the list, which is what the last argument false means. A failure
    // is reported here but the path is still returned, so a test goes on and may fail again
    // further down.
    std::string Download(const std::string& revision, const std::string& name) {
        const std::string path = Local.File(name);
        std::string error;
        EXPECT_TRUE(Transfers->DownloadRevision(revision, path, error, false)) << error;
        return path;
    }
    // A dialog over the downloads, filled with Select's row chosen.
    TDownloadsListForm* Open(TDownloadRecord* select = nullptr) {
        Form = Create<TDownloadsListForm>(Application());
        // Manager and SelectRecord have to be set before FillGrid, which reads the records and
        // picks the chosen row from them.
        Form->Manager = Transfers.get();
        Form->SelectRecord = select;
        Form->FillGrid();
        return Form;
    }
    // Three downloads a second apart into Folder, and a dialog over them opened with the row of
    // the one at OpenedWith (-1: none) chosen; the paths in download order.
    std::vector<std::string> OpenOverThreeDownloads(const std::string& folder, int openedWith) {
        std::vector<std::string> paths;
        for (int i = 0; i < 3; ++i) {
            paths.push_back(Download(RevisionB, folder + "/" + std::to_string(i) + ".SymLib"));
            // Moving the clock after each download gives the three records different times, so the
            // order by time is the order of download.
            Clock.Advance(1000);
        }
        // All three records share one revision, so the path is what tells them apart in the
        // lookup.
        Open(openedWith < 0 ? nullptr : Transfers->Downloads().FindRecord(RevisionB, paths[size_t(openedWith)]));
        // Callers rely on this: row i of the grid is download i, so a table can use one index for
        // both.
        EXPECT_EQ(paths, Paths());
        return paths;
    }
    // The row of Path is focused and the one selected.
    void ExpectChosen(const std::string& path) {
        // Stops here when no row is focused, because the next line reads through the node. An
        // ASSERT in a helper leaves only the helper, and the calling test continues.
        ASSERT_NE(nullptr, Grid().FocusedNode());
        EXPECT_EQ(path, Grid().FocusedNode()->Strings(dcPath));
        ASSERT_EQ(1, Grid().SelectedCount());
        EXPECT_EQ(path, Grid().SelectedNodes(0)->Strings(dcPath));
    }
    // Closes the dialog and forgets the downloads, for the next case of a table.
    void CloseAndForget() {
        // The form goes before the records are cleared, because its SelectRecord may point at one
        // of them. Setting Form to null keeps TearDown from freeing it a second time.
        Form->Free();
        Form = nullptr;
        Transfers->Downloads().Clear();
    }
    TdxTreeList& Grid() { return *Form->Grid_Downloads; }
    std::vector<std::string> Paths() {
        std::vector<std::string> paths;
        for (int i = 0; i < Grid().Count(); ++i) paths.push_back(Grid().Items(i)->Strings(dcPath));
        return paths;
    }
    // Selects the rows, the first of them focused (focusing a row selects it alone).
    void SelectOnly(const std::vector<TdxTreeListNode*>& nodes) {
        // Clearing comes first and focusing second, because focusing drops every other selected
        // row; only then can the loop add the rest. With {rowB, rowA} the focus is on rowB and two
        // rows are selected. An empty list just clears the selection.
        Grid().ClearSelection();
        if (!nodes.empty()) nodes.front()->SetFocused(true);
        for (TdxTreeListNode* node : nodes) node->SetSelected(true);
    }
    struct TMenuState {
        bool Open, GoToFolder, DownloadAgain, Delete;
        // Lets one EXPECT_EQ compare all four items at once.
        bool operator==(const TMenuState&) const = default;
    };
    // Calls the menu's popup handler directly, as no menu opens in a headless run, and then reads
    // which items are enabled. The values are listed in the order of TMenuState's fields.
    TMenuState Popup() {
        Form->PopupMenu_Downloads->OnPopup(Form->PopupMenu_Downloads);
        return {Form->MenuItem_Open->Enabled(), Form->MenuItem_GoToFolder->Enabled(),
                Form->MenuItem_DownloadAgain->Enabled(), Form->MenuItem_Delete->Enabled()};
    }

    TTempFolder Local;
    // Held by its concrete type so that tests can read and clear the calls and processes it
    // recorded.
    ComPtr<TDialogClient> Client;
    std::unique_ptr<test::TClientScope> Scope;
    std::unique_ptr<TUploadDownloadManager> Transfers;
    // Freed by CloseAndForget or TearDown. Grid, Paths and Popup read through it, so Open must
    // come first.
    TDownloadsListForm* Form = nullptr;
};

TEST_F(DownloadsListForm, TheFormIsTheDownloadsDialogWithItsGridButtonsAndMenu) {
    Open();
    EXPECT_EQ("Downloads", Form->Caption());
    EXPECT_EQ(656, Form->ClientWidth());
    EXPECT_EQ(341, Form->ClientHeight());
    ASSERT_NE(nullptr, Form->Grid_Downloads);
    const struct {
        const char* Name;
        const char* Caption;
        int Width;
        bool Visible;
    } columns[] = {{"Column_Title", "Title", 123, true},
                   {"Column_RevisionID", "Revision", 139, true},
                   {"Column_Date", "Time", 115, true},
                   {"Column_Path", "Path", 279, true},
                   {"Column_GUID", "GUID", -1, false}};
    // Guards the loop below, which asks for columns 0 to 4 by index.
    ASSERT_EQ(5, Grid().ColumnCount());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(columns[i].Name);
        TdxTreeListColumn* column = Grid().Columns(i);
        EXPECT_EQ(columns[i].Name, column->Name());
        EXPECT_EQ(columns[i].Caption, column->Caption());
        EXPECT_EQ(columns[i].Visible, column->Visible());
    }
    EXPECT_EQ(csUp, Grid().Columns(dcDate)->Sorted());
    EXPECT_TRUE(Grid().Options().Contains(aoMultiSelect));
    EXPECT_TRUE(Grid().Options().Contains(aoRowSelect));
    EXPECT_EQ(GetMainImageList(), Grid().Images());
    EXPECT_EQ("&Open", Form->Button_Open->Caption());
    EXPECT_EQ("&Delete", Form->Button_Delete->Caption());
    EXPECT_EQ("&Close", Form->Button_Close->Caption());
    // Cancel and Default on the same button make both Escape and Enter close the dialog.
    EXPECT_TRUE(Form->Button_Close->Cancel());
    EXPECT_TRUE(Form->Button_Close->Default());
    EXPECT_EQ(mrOk, Form->Button_Close->ModalResult());
    std::vector<std::string> items;
    for (int i = 0; i < Form->PopupMenu_Downloads->Items()->Count(); ++i)
        items.push_back(Form->PopupMenu_Downloads->Items()->Items(i)->Caption());
    EXPECT_EQ((std::vector<std::string>{"&Open", "&Go to Folder", "-", "Download &Again", "&Delete"}), items);
    auto* panel = Form->Button_Open->Parent();
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("TXPExtPanel", panel->ClassName());
    EXPECT_EQ(40, panel->Height());
    EXPECT_EQ(alBottom, panel->Align());
}

TEST_F(DownloadsListForm, RowsSkipRevisionsGoneAndFilesGoneAndSortByTime) {
    const std::string later = Download(RevisionB, "b/later/LM358.SymLib");
    const std::string earlier = Download(RevisionB, "b/earlier/LM358.SymLib");
    const std::string gone = Download(RevisionB, "b/gone/LM358.SymLib");
    const std::string working = Download(Working, "w/LM358.SymLib");
    // The times are set by hand against the order of download: the file fetched first gets 2009
    // and the second 2008. A grid that kept the order of the records would show them the wrong way
    // round.
    Transfers->Downloads().FindRecord(RevisionB, later)->DownloadTime = EncodeDateTime(2009, 6, 1, 12, 0, 0, 0);
    Transfers->Downloads().FindRecord(RevisionB, earlier)->DownloadTime = EncodeDateTime(2008, 1, 1, 0, 0, 1, 0);
    // The record of this file stays in the list; only its file is missing. The next line is the
    // opposite case, where the file is there but the revision is gone from the server.
    ASSERT_TRUE(DeleteFile(gone));
    DeleteRevision(Working);
    Open();
    EXPECT_EQ((std::vector<std::string>{earlier, later}), Paths());
    TdxTreeListNode* first = Grid().Items(0);
    EXPECT_EQ("Dual op amp", first->Strings(dcTitle));
    EXPECT_EQ("B", first->Strings(dcRevisionID));
    EXPECT_EQ("2008-01-01 00:00:01", first->Strings(dcDate));
    EXPECT_EQ(RevisionB, first->Strings(dcGUID));
    // Nothing chosen: the first row is focused and selected, alone.
    EXPECT_EQ(first, Grid().FocusedNode());
    EXPECT_EQ(1, Grid().SelectedCount());
    EXPECT_TRUE(first->Selected());
}

TEST_F(DownloadsListForm, ADownloadThatShowsTheListHasItsRowChosen) {
    Download(RevisionB, "one/LM358.SymLib");
    std::vector<std::string> focused;
    // Stands in for the real dialog and does what Open does, but frees the form before it returns.
    // The results are therefore kept as strings, since the nodes die with the form.
    Transfers->SetShowDownloads([&](TUploadDownloadManager& manager, TDownloadRecord* select) {
        TDownloadsListForm* form = Create<TDownloadsListForm>(Application());
        form->Manager = &manager;
        form->SelectRecord = select;
        form->FillGrid();
        TdxTreeList* grid = form->Grid_Downloads;
        focused.push_back(grid->FocusedNode() ? grid->FocusedNode()->Strings(dcPath) : "-");
        focused.push_back(std::to_string(grid->SelectedCount()) + (grid->FocusedNode() && grid->FocusedNode()->Selected() ? " selected" : ""));
        form->Free();
    });
    // The later time puts the new row second. Had it been first, the default choice of the first
    // row would pass the test too.
    Clock.Advance(1000);
    const std::string shown = Local.File("two/LM358.SymLib");
    std::string error;
    ASSERT_TRUE(Transfers->DownloadRevision(RevisionB, shown, error, true)) << error;
    // Comparing the whole vector also proves that the list was shown exactly once.
    EXPECT_EQ((std::vector<std::string>{shown, "1 selected"}), focused);
}

TEST_F(DownloadsListForm, OpenAndDeleteNeedASelectedRowWhoseFileExists) {
    const std::string a = Download(RevisionB, "a/LM358.SymLib");
    Clock.Advance(1000);
    const std::string b = Download(Working, "b/LM358.SymLib");
    Open();
    ASSERT_EQ((std::vector<std::string>{a, b}), Paths());
    // The node pointers stay usable through the test because nothing below refills the grid.
    TdxTreeListNode* rowA = Grid().Items(0);
    TdxTreeListNode* rowB = Grid().Items(1);
    EXPECT_TRUE(Form->Button_Open->Enabled());
    EXPECT_TRUE(Form->Button_Delete->Enabled());
    EXPECT_EQ((TMenuState{true, true, true, true}), Popup());

    // Files removed after the fill: the rows stay, and what they allow follows their files.
    ASSERT_TRUE(DeleteFile(a));
    SelectOnly({rowA});
    EXPECT_FALSE(Form->Button_Open->Enabled());
    EXPECT_FALSE(Form->Button_Delete->Enabled());
    // Download Again stays enabled for a missing file, since it is the way to get that file back.
    EXPECT_EQ((TMenuState{false, false, true, false}), Popup());
    // One selected row with a file is enough for Open and Delete, even though rowA's file is gone.
    SelectOnly({rowB, rowA});
    EXPECT_EQ(2, Grid().SelectedCount());
    EXPECT_TRUE(Form->Button_Open->Enabled());
    EXPECT_TRUE(Form->Button_Delete->Enabled());
    // Go to Folder follows the focused row alone.
    EXPECT_EQ((TMenuState{true, true, true, true}), Popup());
    // The same two rows with the focus on rowA, whose file is missing: only Go to Folder changes.
    SelectOnly({rowA, rowB});
    EXPECT_EQ(2, Grid().SelectedCount());
    EXPECT_EQ((TMenuState{true, false, true, true}), Popup());
    SelectOnly({});
    EXPECT_FALSE(Form->Button_Open->Enabled());
}

TEST_F(DownloadsListForm, ARowWhoseFileWentDrawsItsTextLighter) {
    const std::string a = Download(RevisionB, "a/LM358.SymLib");
    Open();
    TFont font;
    auto draw = [&]() -> TColor {
        // Reset to black before every draw, so the colour read afterwards comes from this call and
        // not from the one before.
        font.SetColor(clBlack);
        TdxTreeListDrawCellInfo info;
        info.Node = Grid().Items(0);
        info.Column = Grid().Columns(dcTitle);
        info.Font = &font;
        // Without a handler the result is clNone, so the test fails on a comparison instead of
        // calling an empty handler.
        if (!Grid().OnCustomDrawCell) return clNone;
        Grid().OnCustomDrawCell(&Grid(), info);
        return font.Color();
    };
    EXPECT_EQ(clBlack, draw());
    ASSERT_TRUE(DeleteFile(a));
    EXPECT_EQ(TColor(RGB(30, 30, 30)), draw());
}

TEST_F(DownloadsListForm, OpenHandsEachFileToTheHostAndClosesTheDialog) {
    const std::string library = Download(RevisionB, "a/LM358.SymLib");
    const std::string pdf = Local.File("sheet.pdf");
    TTempFolder::Write(pdf, "%PDF");
    // Adds a record for a file written locally, which gives a PDF row without a PDF on the server.
    Transfers->Downloads().AddRecord(RevisionB, pdf);
    Open();
    ASSERT_EQ(2, Grid().Count());
    for (TdxTreeListNode* row : {Grid().Items(0), Grid().Items(1)}) {
        // The clock does not move between the two records, so the rows are told apart by path and
        // not by position.
        const bool isPdf = row->Strings(dcPath) == pdf;
        SCOPED_TRACE(isPdf ? "pdf" : "library");
        SelectOnly({row});
        // Both rows use the same client and form, so the recorded calls and the mrOk left by the
        // first click must be cleared before the second.
        Client->Calls.clear();
        Client->Processes.clear();
        Form->SetModalResult(mrNone);
        Form->Button_Open->Click();
        EXPECT_EQ(mrOk, Form->ModalResult());
        if (isPdf) {
            EXPECT_EQ((std::vector<std::string>{"GetDocumentKindFromPath", "OpenDocument", "ShowDocument"}), Client->Calls);
            EXPECT_TRUE(Client->Processes.empty());
        } else {
            // The host gives no kind for this file, so it is opened through a process with the
            // path as its parameter.
            ASSERT_EQ(1u, Client->Processes.size());
            EXPECT_EQ("Halvane:OpenObject", Client->Processes[0].Process);
            EXPECT_EQ("FileName=" + library, Client->Processes[0].Parameters);
            // The size counts the closing zero: a path of 20 characters gives 9 for "FileName=",
            // plus 20, plus 1, so 30.
            EXPECT_EQ(int32_t(("FileName=" + library).size() + 1), Client->Processes[0].SizeOrCapacity);
        }
    }
}

TEST_F(DownloadsListForm, DeleteAndDownloadAgainActOnTheRowsOwnPath) {
    const std::string first = Download(RevisionB, "first/LM358.SymLib");
    Clock.Advance(1000);
    const std::string second = Download(RevisionB, "second/LM358.SymLib");
    const std::string listFile = Transfers->Downloads().GetFileName();
    const std::string written = TTempFolder::Read(listFile);
    Open();
    ASSERT_EQ((std::vector<std::string>{first, second}), Paths());

    // Download Again on the second row, after its file was changed and its folder removed.
    ASSERT_TRUE(DeleteFile(second));
    // With the folder gone as well, Download Again has to create it before it can write the file.
    ASSERT_TRUE(RemoveDir(ExtractFileDir(second)));
    // Both rows hold the same revision, so this text would be overwritten if the download went by
    // revision and picked the wrong row's path.
    TTempFolder::Write(first, "mine");
    SelectOnly({Grid().Items(1)});
    Clock.Advance(60000);
    Form->MenuItem_DownloadAgain->Click();
    EXPECT_EQ("rev B", TTempFolder::Read(second));
    EXPECT_EQ("mine", TTempFolder::Read(first));
    ASSERT_EQ((std::vector<std::string>{first, second}), Paths());
    EXPECT_EQ(first, Grid().FocusedNode()->Strings(dcPath)) << "opened without a row: the first row is chosen again";

    // Delete of the first row removes its file and record and refills; the list file stays.
    const std::string afterDownload = TTempFolder::Read(listFile);
    // The new download time has reached the list file on disk.
    EXPECT_NE(written, afterDownload);
    SelectOnly({Grid().Items(0)});
    Form->Button_Delete->Click();
    EXPECT_FALSE(FileExists(first));
    EXPECT_TRUE(FileExists(second));
    EXPECT_EQ(nullptr, Transfers->Downloads().FindRecord(RevisionB, first));
    EXPECT_EQ(1, Transfers->Downloads().Count());
    EXPECT_EQ((std::vector<std::string>{second}), Paths());
    // Delete drops the record in memory, yet the list file still has the contents that Download
    // Again left.
    EXPECT_EQ(afterDownload, TTempFolder::Read(listFile));
}

// The refill after Delete chooses the row the dialog opened with while its record lives, and
// the first row once that record went with the rows deleted.
TEST_F(DownloadsListForm, DeleteRefillsWithTheRowTheDialogOpenedWithWhileItLives) {
    // In the third case the dialog opened with download 1 and that row is deleted, so its record
    // is gone and the first remaining row, download 0, is chosen. In the fourth, downloads 1 and 2
    // remain and 1 is now the first.
    const struct {
        const char* Name;
        int OpenedWith;  // the download the dialog opened with; -1: none
        int Deleted;     // the download whose row is deleted
        int Focused;     // the download whose row is focused afterwards
    } cases[] = {
        {"the last row, the first deleted", 2, 0, 2},
        {"the middle row, the last deleted", 1, 2, 1},
        {"the row deleted: the first row", 1, 1, 0},
        {"no row, the first deleted: the next is first now", -1, 0, 1},
    };
    // Numbers the folders del0, del1 and so on, so no case meets a path used by an earlier one.
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> paths = OpenOverThreeDownloads("del" + std::to_string(folder++), c.OpenedWith);
        ASSERT_EQ(3, Grid().Count());
        SelectOnly({Grid().Items(c.Deleted)});
        Form->Button_Delete->Click();
        EXPECT_FALSE(FileExists(paths[size_t(c.Deleted)]));
        EXPECT_EQ(2, Grid().Count());
        ExpectChosen(paths[size_t(c.Focused)]);
        CloseAndForget();
    }
}

// The refill after Download Again chooses the row the dialog opened with, or the first row, and
// not the row downloaded (its new time moves that row to the end).
TEST_F(DownloadsListForm, DownloadAgainRefillsWithTheRowTheDialogOpenedWith) {
    // Downloading row 0 again turns the order 0, 1, 2 into 1, 2, 0. With no opening row the choice
    // falls on download 1, now first; opened with download 2, it stays on 2, now in the middle. In
    // the last case the order becomes 0, 2, 1 and the choice follows download 1 to the end.
    const struct {
        const char* Name;
        int OpenedWith;  // the download the dialog opened with; -1: none
        int Again;       // the grid row downloaded again
        int Focused;     // the download whose row is focused afterwards
    } cases[] = {
        {"no row, the last downloaded again", -1, 2, 0},
        {"no row, the first downloaded again: the next is first now", -1, 0, 1},
        {"the middle row, the last downloaded again", 1, 2, 1},
        {"the last row, the first downloaded again", 2, 0, 2},
        {"the row downloaded again", 1, 1, 1},
    };
    int folder = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::string> paths = OpenOverThreeDownloads("case" + std::to_string(folder++), c.OpenedWith);
        ASSERT_EQ(3, Grid().Count());
        SelectOnly({Grid().Items(c.Again)});
        // Moves the clock well past the three download times, which lie a second apart, so the
        // repeated download sorts last.
        Clock.Advance(60000);
        Form->MenuItem_DownloadAgain->Click();
        EXPECT_EQ(paths[size_t(c.Again)], Paths().back()) << "the row downloaded again has the latest time";
        ExpectChosen(paths[size_t(c.Focused)]);
        CloseAndForget();
    }
}

}  // namespace
}  // namespace velmora
