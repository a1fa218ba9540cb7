// The revision browser's runners on the D-Items fixture: what each preselects and answers on
// OK, Cancel and without a revision.
#include "src/panel/browse/Form_BrowseForDItemRevision.h"

#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "tests/src/panel/browse/BrowserFixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TBrowserTest;

// Adds nothing to the fixture; it gives the tests a suite name of their own.
class RevisionBrowser : public TBrowserTest {};

TEST_F(RevisionBrowser, ADesignItemIdPreselectsItsWorkingRevisionAndCanFillTheMask) {
    Open("RES0002", true);
    // The item's history starts with the working revision, whereas the rows below are listed A, B,
    // W. The preselection is therefore not the first row.
    EXPECT_EQ("RES0002-W", Focused()) << "the working revision, the first of the history";
    EXPECT_EQ("RES0002", Dialog->MaskEdit->GetText());
    // The item ID in the mask narrows the list from four rows to the three of this item.
    EXPECT_EQ((std::vector<std::string>{"RES0002-A", "RES0002-B", "RES0002-W"}), RevisionRows());
    EXPECT_EQ("3 D-Item Revisions", Dialog->CountLabel->Caption());
    // Freed here because the next Open overwrites the pointer.
    Dialog->Free();
    Dialog = nullptr;

    // A full revision ID picks exactly that revision, and with false the mask stays empty, so all
    // four rows remain.
    Open("RES0002-B", false);
    EXPECT_EQ("RES0002-B", Focused());
    EXPECT_EQ("", Dialog->MaskEdit->GetText());
    EXPECT_EQ(4u, RevisionRows().size());
    Dialog->Free();
    Dialog = nullptr;

    // Matching nothing: nothing preselected, the first row focused.
    Open("NOPE-9", true);
    // Filling the mask was asked for, but without a matching item there is no ID to put in, and
    // the list stays unfiltered.
    EXPECT_EQ("", Dialog->MaskEdit->GetText());
    EXPECT_EQ("RES0001-W", Focused());
}

TEST_F(RevisionBrowser, OKAnswersTheWorkspaceRevisionSymbolAndState) {
    AddRevision("SYM0001-W", {"a.FpLib", "part.SYMLIB"});
    // The starting texts differ from the expected answers, so each check proves that the value was
    // written. The revision goes both ways: it names the preselection and receives the choice.
    WideString name("unchanged"), revision("SYM0001-W"), symbol("x"), path("x"), state("x");
    bool result = false;
    Action = [&] { result = BrowseForDItemRevision(Beta().Get(), name, revision, symbol, path, state, false); };
    Step = [&](TCustomForm* form) {
        auto* dialog = static_cast<TBrowseForDItemRevisionForm*>(form);
        EXPECT_EQ("Browse Repository", dialog->Caption());
        EXPECT_TRUE(dialog->WorkspaceCombo->Enabled());
        // The runner makes its own dialog and Open is not involved, so the faked file source has
        // to be set in the step, before OK asks for the path.
        dialog->SetFileSource([this](const std::string& GUID) { return LocalFile(GUID); });
    };
    RunScript("expect-modal TBrowseForDItemRevisionForm\ntest-run\ntest-do\nclick OKButton\n");
    ASSERT_TRUE(result);
    EXPECT_EQ("Beta", name.ToUtf8());
    EXPECT_EQ("SYM0001-W", revision.ToUtf8());
    // The answer is the file name without its extension: part.SYMLIB gives "part". The footprint
    // library linked to the same revision is passed over.
    EXPECT_EQ("part", symbol.ToUtf8()) << "the symbol library, its extension in any case";
    EXPECT_EQ("/cache/part.SYMLIB", path.ToUtf8());
    EXPECT_EQ("Working", state.ToUtf8());

    // Cancel: the three outputs emptied first, the others as they were.
    name = WideString("kept");
    // Symbol, path and state still hold the answers of the first run, so finding them empty after
    // Cancel shows that the runner cleared them.
    revision = WideString("RES0002-B");
    Step = [&](TCustomForm* form) {
        static_cast<TBrowseForDItemRevisionForm*>(form)->SetFileSource([this](const std::string& GUID) { return LocalFile(GUID); });
    };
    RunScript("expect-modal TBrowseForDItemRevisionForm\ntest-run\ntest-do\nclick CancelButton\n");
    EXPECT_FALSE(result);
    EXPECT_EQ("kept", name.ToUtf8());
    EXPECT_EQ("RES0002-B", revision.ToUtf8());
    EXPECT_EQ("", symbol.ToUtf8());
    EXPECT_EQ("", path.ToUtf8());
    EXPECT_EQ("", state.ToUtf8());

    // OK on the effective revision, which has no symbol library.
    RunScript("expect-modal TBrowseForDItemRevisionForm\ntest-run\ntest-do\nclick OKButton\n");
    // Step is still the one from the Cancel run, and revision still names RES0002-B, which is
    // preselected and confirmed here.
    ASSERT_TRUE(result);
    EXPECT_EQ("RES0002-B", revision.ToUtf8());
    EXPECT_EQ("Effective", state.ToUtf8());
    EXPECT_EQ("", symbol.ToUtf8());
}

TEST_F(RevisionBrowser, SelectDesignItemRevisionIsFixedToItsWorkspace) {
    std::string guid = "stale";
    // The call returns without a script to close anything, and the old GUID is cleared even though
    // nothing could be chosen.
    EXPECT_FALSE(SelectDItemRevision("0D100000-0000-4000-8000-0000000000FF", "RES0001-W", guid));
    EXPECT_EQ("", guid) << "no such workspace: no dialog, nothing chosen";

    bool result = false;
    Action = [&] { result = SelectDItemRevision(test::ditems::Beta, "RES0002-A", guid); };
    Step = [&](TCustomForm* form) {
        auto* dialog = static_cast<TBrowseForDItemRevisionForm*>(form);
        EXPECT_EQ("Select Design Item Revision", dialog->Caption());
        EXPECT_FALSE(dialog->WorkspaceCombo->Enabled());
        EXPECT_EQ("", dialog->MaskEdit->GetText());
    };
    RunScript("expect-modal TBrowseForDItemRevisionForm\ntest-run\ntest-do\nclick OKButton\n");
    EXPECT_TRUE(result);
    // The revision is passed in by its ID, and the answer is its GUID.
    EXPECT_EQ(test::ditems::RES0002_A, guid);

    // With no revision listed, OK chooses nothing.
    Step = [&](TCustomForm* form) { static_cast<TBrowseForDItemRevisionForm*>(form)->MaskEdit->SetText("["); };
    RunScript("expect-modal TBrowseForDItemRevisionForm\ntest-run\ntest-do\nclick OKButton\n");
    // The mask "[" leaves the list without rows. OK then counts as no choice, and the GUID of the
    // previous run is cleared.
    EXPECT_FALSE(result);
    EXPECT_EQ("", guid);

    // This script has no test-do line, so no step is needed.
    Step = nullptr;
    RunScript("expect-modal TBrowseForDItemRevisionForm\ntest-run\nclick CancelButton\n");
    EXPECT_FALSE(result);
    EXPECT_EQ("", guid);
}

}  // namespace
}  // namespace velmora
