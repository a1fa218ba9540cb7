// "Release New Revision": the clone it proposes (next revision ID, no GUID, the working
// revision's texts), the order of its checks, and what OK and Cancel hand back.
#include "src/panel/documents/Form_NewDocumentRevision.h"

#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPLabels.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/src/panel/documents/DocumentDialogTesting.h"

namespace velmora {
namespace {

using records::Text;
using ReleaseRevisionDialog = test::TDocumentDialogTest;

// Each refused OK has just one bad field: first the empty description beside a good title, then a
// blank title beside "why". So each message can be traced to its own field.
TEST_F(ReleaseRevisionDialog, ProposesTheNextIdAndChecksTitleThenDescription) {
    ComPtr<IULB_DocumentRevision> working = Revision(Working);
    ASSERT_TRUE(working);
    std::string next;
    // The expected ID is asked for instead of written out, so the test holds whatever numbering is
    // in use.
    Docs->GetNextRevisionId(DocumentGUID, next);
    // With an empty ID the script line built from next would have nothing to compare.
    ASSERT_FALSE(next.empty());
    ComPtr<IULB_DocumentRevision> released;
    bool result = false;
    Action = [&] { result = RunReleaseRevisionDialog(working.Get(), released); };
    // The title is proposed from the working revision, but the description starts empty, so the
    // user has to describe each release before OK accepts it.
    RunScript(
        "expect-modal TNewDocumentRevisionDialog\n"
        "test-run\n"
        "check Edit_DocumentID Text LM358\n"
        "check Edit_RevisionID Text " + next + "\n"
        "check Edit_Title Text \"Dual op amp\"\n"
        "check Edit_Description Text \"\"\n"
        "click Button_Ok\n"
        "set Edit_Title Text \"  \"\n"
        "set Edit_Description Text \"why\"\n"
        "click Button_Ok\n"
        "set Edit_Title Text \" Dual op amp, rev C \"\n"
        "set Edit_Description Text \" Pin 4 fixed \"\n"
        "click Button_Ok\n");
    EXPECT_EQ((std::vector<std::string>{"Please enter a description for the new revision.",
                                        "Please enter a title for the new revision."}),
              Messages());
    ASSERT_TRUE(result);
    ASSERT_TRUE(released);
    EXPECT_NE(working.Get(), released.Get());
    // The released clone has no GUID because it is to become a new revision; the clone from the
    // properties dialog keeps its GUID, as it edits an existing one.
    EXPECT_EQ("", Text(released.Get(), &IULB_DocumentRevision::GetGUID));
    EXPECT_EQ(next, Text(released.Get(), &IULB_DocumentRevision::GetRevisionId));
    EXPECT_EQ("Dual op amp, rev C", Text(released.Get(), &IULB_DocumentRevision::GetTitle));
    EXPECT_EQ("Pin 4 fixed", Text(released.Get(), &IULB_DocumentRevision::GetDescription));
    // The folder isn't offered in the dialog and is carried over from the working revision.
    EXPECT_EQ(Opamps, Text(released.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID));
    // The working revision itself is untouched.
    EXPECT_EQ("Working", Text(working.Get(), &IULB_DocumentRevision::GetRevisionId));
    // ID and GUID are the two fields the clone changes, so they would show it if the runner had
    // written into the working record.
    EXPECT_EQ(Working, Text(working.Get(), &IULB_DocumentRevision::GetGUID));
}

TEST_F(ReleaseRevisionDialog, ShowsTheTextOfTheReleaseAndTheDocumentOfTheRevision) {
    auto* dialog = Create<TNewDocumentRevisionDialog>(nullptr);
    EXPECT_EQ("Release New Revision", dialog->Caption());
    EXPECT_EQ(
        "A new revision of this document will be released based on the current working revision in the "
        "repository.\r\n\r\nThis new revision will became the effective revision of this document.",
        dialog->Label_NewRevision->Caption());
    // Both IDs are given and not typed: one belongs to the document, the other is the proposed
    // number.
    EXPECT_TRUE(dialog->Edit_DocumentID->ReadOnly());
    EXPECT_TRUE(dialog->Edit_RevisionID->ReadOnly());
    EXPECT_FALSE(dialog->Edit_Title->ReadOnly());
    // A revision whose document is gone shows no document ID.
    ComPtr<IULB_DocumentRevision> orphan = records::CloneRecord(Revision(Working).Get());
    Set(orphan, &IULB_DocumentRevision::SetDocumentGUID, "{00000000-0000-0000-0000-000000000000}");
    // The stale text shows that ShowRevision clears the edit when it finds no document, instead of
    // skipping it.
    dialog->Edit_DocumentID->SetText("stale");
    dialog->ShowRevision(orphan.Get());
    EXPECT_EQ("", dialog->Edit_DocumentID->GetText());
    // ShowRevision shows the ID that the record carries and works out no next one, so a caller
    // must set the proposed ID in the record beforehand.
    EXPECT_EQ("Working", dialog->Edit_RevisionID->GetText());
    dialog->Free();
}

TEST_F(ReleaseRevisionDialog, CancelAndNoRevisionGiveNothing) {
    ComPtr<IULB_DocumentRevision> released;
    // A null working revision returns false at once, without a dialog, so no script is needed.
    EXPECT_FALSE(RunReleaseRevisionDialog(nullptr, released));
    EXPECT_FALSE(released);
    bool result = true;
    // The temporary from Revision lives until the end of this full expression, so the raw pointer
    // stays valid for the whole modal run.
    Action = [&] { result = RunReleaseRevisionDialog(Revision(Working).Get(), released); };
    RunScript(
        "expect-modal TNewDocumentRevisionDialog\n"
        "test-run\n"
        "set Edit_Description Text \"why\"\n"
        "click Button_Cancel\n");
    EXPECT_FALSE(result);
    // The title and description were both acceptable, so Cancel alone explains why released is
    // still null.
    EXPECT_FALSE(released);
}

}  // namespace
}  // namespace velmora
