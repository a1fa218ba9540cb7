// "Document Revision Properties" in its three modes: the controls each mode offers, the checks,
// and what the runners hand back (an edited clone, nothing for an unchanged revision or view
// only, the records themselves for a new document).
#include "src/panel/documents/Form_EditDocumentRevision.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/src/panel/documents/DocumentDialogTesting.h"

namespace velmora {
namespace {

using records::Text;
using RevisionPropertiesDialog = test::TDocumentDialogTest;

// A single dialog goes through the modes in turn, so SetMode must also undo what the mode before
// it set.
TEST_F(RevisionPropertiesDialog, EachModeSetsReadOnlyVisibleAndTabStops) {
    auto* dialog = Create<TEditDocumentRevisionDialog>(nullptr);
    EXPECT_EQ("Document Revision Properties", dialog->Caption());
    EXPECT_EQ(TPropertiesMode::ViewOnly, dialog->Mode()) << "view only after construction";
    // One row per mode, with Edit repeated after NewDocument. A control that NewDocument changes
    // and Edit doesn't set back, such as the writable document ID, fails in the last row.
    const struct {
        TPropertiesMode Mode;
        bool IdReadOnly, TextsReadOnly, FilenameVisible, FilePathVisible, FolderButton;
    } rows[] = {
        {TPropertiesMode::Edit, true, false, true, false, true},
        {TPropertiesMode::ViewOnly, true, true, true, false, false},
        {TPropertiesMode::NewDocument, false, false, false, true, true},
        {TPropertiesMode::Edit, true, false, true, false, true},  // and back again
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.Mode));
        dialog->SetMode(row.Mode);
        EXPECT_EQ(row.IdReadOnly, dialog->Edit_DocumentID->ReadOnly());
        EXPECT_EQ(row.TextsReadOnly, dialog->Edit_Title->ReadOnly());
        EXPECT_EQ(row.TextsReadOnly, dialog->Edit_Description->ReadOnly());
        EXPECT_EQ(row.FilenameVisible, dialog->Edit_Filename->Visible());
        EXPECT_EQ(row.FilePathVisible, dialog->Edit_FilePath->Visible());
        EXPECT_EQ(row.FolderButton, dialog->Edit_Folder->ShowButton());
        // These three stay read-only in each mode: even where the folder can be chosen, it comes
        // from the button and not from typing.
        EXPECT_TRUE(dialog->Edit_RevisionID->ReadOnly());
        EXPECT_TRUE(dialog->Edit_Filename->ReadOnly());
        EXPECT_TRUE(dialog->Edit_Folder->ReadOnly());
        // A read-only edit must not be a tab stop. In Edit mode, for example, Tab skips the
        // document ID and stops at the title and the description.
        for (TCustomXPEdit* edit : std::initializer_list<TCustomXPEdit*>{
                 dialog->Edit_DocumentID, dialog->Edit_Title, dialog->Edit_Description, dialog->Edit_RevisionID,
                 dialog->Edit_Filename, dialog->Edit_Folder})
            EXPECT_EQ(!edit->ReadOnly(), edit->TabStop()) << edit->Name();
    }
    // The test created this dialog itself and so frees it. The checks above are EXPECTs, which
    // carry on after a failure, so a failed one doesn't skip this call.
    dialog->Free();
}

TEST_F(RevisionPropertiesDialog, ShowsTheRevisionWithItsFolderPath) {
    auto* dialog = Create<TEditDocumentRevisionDialog>(nullptr);
    ComPtr<IULB_DocumentRevision> revision = Revision(RevisionB);
    dialog->ShowRevision(revision.Get());
    EXPECT_EQ("B", dialog->Edit_RevisionID->GetText());
    EXPECT_EQ("Dual op amp", dialog->Edit_Title->GetText());
    EXPECT_EQ("LM358.SymLib", dialog->Edit_Filename->GetText());
    // Both file edits get the name, although a mode shows just one of them, so it doesn't matter
    // here which mode is set.
    EXPECT_EQ("LM358.SymLib", dialog->Edit_FilePath->GetText());
    EXPECT_EQ("Parts/Opamps", dialog->Edit_Folder->GetText());
    EXPECT_EQ(Opamps, dialog->FolderGUID());
    EXPECT_EQ(WorkspaceGUID, dialog->WorkspaceGUID());
    // A folder the snapshot lacks leaves the choice as it was.
    dialog->SetFolder("{00000000-0000-0000-0000-000000000000}");
    EXPECT_EQ("Parts/Opamps", dialog->Edit_Folder->GetText());
    // The path shown and the GUID must change together or not at all. Otherwise the user would see
    // one folder and the record would get another.
    EXPECT_EQ(Opamps, dialog->FolderGUID());
    dialog->SetFolder(Parts);
    // Parts is the upper part of "Parts/Opamps", so its own path is a single name.
    EXPECT_EQ("Parts", dialog->Edit_Folder->GetText());
    EXPECT_EQ(Parts, dialog->FolderGUID());
    dialog->Free();
}

TEST_F(RevisionPropertiesDialog, EditingGivesAnEditedCloneAndAnUnchangedRevisionNothing) {
    ComPtr<IULB_DocumentRevision> original = Revision(Working);
    // The runner takes revision by reference and may replace it; original keeps the first record
    // for the comparisons below.
    ComPtr<IULB_DocumentRevision> revision = original;
    bool result = true;
    // With 28 the texts can be edited; the view-only test further down passes 29.
    Action = [&] { result = RunDocumentRevisionPropertiesDialog(28, revision); };
    RunScript(
        "expect-modal TEditDocumentRevisionDialog\n"
        "test-run\n"
        "check Edit_DocumentID Text LM358\n"
        "check Edit_DocumentID ReadOnly True\n"
        "click Button_Ok\n");
    EXPECT_FALSE(result) << "nothing changed: nothing to send";
    // A false result leaves the caller's pointer on the same record, so no clone replaces it.
    EXPECT_EQ(original.Get(), revision.Get());

    // The same revision opens again, as the first run left the pointer alone. The blank title is
    // refused and the dialog stays open; " Quad op amp " then passes and is trimmed.
    Action = [&] { result = RunDocumentRevisionPropertiesDialog(28, revision); };
    RunScript(
        "expect-modal TEditDocumentRevisionDialog\n"
        "test-run\n"
        "set Edit_Title Text \"   \"\n"
        "click Button_Ok\n"
        "set Edit_Title Text \" Quad op amp \"\n"
        "set Edit_Description Text \"LM324 now\"\n"
        "click Button_Ok\n");
    EXPECT_EQ(std::vector<std::string>{"Please enter a title."}, Messages());
    ASSERT_TRUE(result);
    // The edits must land in another object, because the original belongs to the snapshot. An
    // ASSERT, as the text checks below mean nothing on the same record.
    ASSERT_NE(original.Get(), revision.Get());
    EXPECT_EQ("Quad op amp", Text(revision.Get(), &IULB_DocumentRevision::GetTitle));
    EXPECT_EQ("LM324 now", Text(revision.Get(), &IULB_DocumentRevision::GetDescription));
    // The clone keeps its GUID, so it still stands for the same stored revision, and fields the
    // dialog doesn't edit, such as the filename, come along unchanged.
    EXPECT_EQ(Working, Text(revision.Get(), &IULB_DocumentRevision::GetGUID));
    EXPECT_EQ("LM358.SymLib", Text(revision.Get(), &IULB_DocumentRevision::GetFilename));
    EXPECT_EQ("Dual op amp", Text(original.Get(), &IULB_DocumentRevision::GetTitle)) << "the snapshot's record stays";
}

TEST_F(RevisionPropertiesDialog, ViewOnlyClosesAtOnceAndGivesNothing) {
    ComPtr<IULB_DocumentRevision> original = Revision(RevisionB);
    ComPtr<IULB_DocumentRevision> revision = original;
    bool result = true;
    // The script empties the title, which Edit mode would refuse with "Please enter a title.".
    // Here OK closes the dialog anyway, and the changed text goes nowhere.
    Action = [&] { result = RunDocumentRevisionPropertiesDialog(29, revision); };
    RunScript(
        "expect-modal TEditDocumentRevisionDialog\n"
        "test-run\n"
        "check Edit_Title ReadOnly True\n"
        "set Edit_Title Text \"\"\n"
        "click Button_Ok\n");
    EXPECT_FALSE(result);
    EXPECT_TRUE(Messages().empty()) << "no check runs in view mode";
    // The record handed in is still the one held, so the emptied title produced no clone.
    EXPECT_EQ(original.Get(), revision.Get());
}

// The runners are called directly, with no script to close a dialog, so each of these calls must
// return before one is shown.
TEST_F(RevisionPropertiesDialog, NoRevisionOrNoDocumentShowsNoDialog) {
    ComPtr<IULB_DocumentRevision> none;
    EXPECT_FALSE(RunDocumentRevisionPropertiesDialog(28, none));
    // Cloned first, because Set writes into the record it is given and would otherwise change the
    // snapshot's own revision.
    ComPtr<IULB_DocumentRevision> orphan = records::CloneRecord(Revision(Working).Get());
    Set(orphan, &IULB_DocumentRevision::SetDocumentGUID, "{00000000-0000-0000-0000-000000000000}");
    EXPECT_FALSE(RunDocumentRevisionPropertiesDialog(28, orphan));
    // Here the document itself is null, whereas the call above had a revision whose document GUID
    // matches nothing.
    EXPECT_FALSE(RunNewDocumentPropertiesDialog(nullptr, orphan.Get()));
}

TEST_F(RevisionPropertiesDialog, ANewDocumentIsWrittenIntoTheRecordsGiven) {
    ComPtr<IULB_Document> document = NewDocument("");
    ComPtr<IULB_DocumentRevision> revision = NewWorkingRevision("", "");
    // Without a folder, the first OK fails on the folder check, the first of the three checks this
    // test walks through.
    Set(revision, &IULB_DocumentRevision::SetDocumentFolderGUID, "");
    bool result = false;
    // Stands for a choice in "Choose Folder".
    backend::RegisterPresenterCommand("test-folder", "", "chooses Opamps in the dialog in front",
                                      [this](const std::vector<std::string>&, std::string&) {
                                          // The cast gives null when no dialog or another kind of
                                          // dialog is in front. The command then returns false and
                                          // leaves everything as it was.
                                          auto* dialog = dynamic_cast<TEditDocumentRevisionDialog*>(
                                              backend::ScriptDriver().CurrentModal());
                                          if (!dialog) return false;
                                          dialog->SetFolder(Opamps);
                                          return true;
                                      });
    // Raw pointers go in, so the runner can't swap the records for clones as the edit runner does;
    // the results are read from these same two objects.
    Action = [&] { result = RunNewDocumentPropertiesDialog(document.Get(), revision.Get()); };
    // Each OK gets one check further: no folder, then no file, then no title, and the fourth
    // closes the dialog. What was entered earlier, such as " DS-9 ", must survive the refusals in
    // between.
    RunScript(
        "expect-modal TEditDocumentRevisionDialog\n"
        "test-run\n"
        "check Edit_FilePath Visible True\n"
        "check Edit_Filename Visible False\n"
        "set Edit_DocumentID Text \" DS-9 \"\n"
        "click Button_Ok\n"
        "test-folder\n"
        "click Button_Ok\n"
        "set Edit_FilePath Text \"" + User.File("new.txt") + "\"\n"
        "click Button_Ok\n"
        "set Edit_Title Text \" Datasheet \"\n"
        "click Button_Ok\n");
    // The command's lambda captures this test, so it must not stay registered after it. This comes
    // before the ASSERT below, which would leave the test body early and skip it.
    backend::UnregisterPresenterCommand("test-folder");
    EXPECT_EQ((std::vector<std::string>{"Please select the folder in which to store the document.",
                                        "Please select an existing file or enter a file name.",
                                        "Please enter a title."}),
              Messages());
    ASSERT_TRUE(result);
    EXPECT_EQ("DS-9", Text(document.Get(), &IULB_Document::GetDocumentID));
    EXPECT_EQ("Datasheet", Text(revision.Get(), &IULB_DocumentRevision::GetTitle));
    EXPECT_EQ(Opamps, Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID));
    // For a new document the filename field carries the full local path, while a stored revision
    // holds a bare name such as "LM358.SymLib".
    EXPECT_EQ(User.File("new.txt"), Text(revision.Get(), &IULB_DocumentRevision::GetFilename));
}

}  // namespace
}  // namespace velmora
