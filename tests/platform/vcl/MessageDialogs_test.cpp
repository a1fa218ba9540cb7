/*
 * Checks how message dialogs get their result when a headless presenter answers them instead of a
 * user. The fixture empties the presenter's shared answer queue and installs an observer that
 * records each dialog in Seen; a test queues its answers first, then opens dialogs and compares
 * the returned results with the record. The last two tests do without the fixture: one puts
 * another presenter in place for a scope, the other checks the captions, results and names of the
 * buttons.
 */
#include "platform/vcl/MessageDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora::vcl;

// Keeps what the observer was told, so that a test can look at it after the dialog has closed.
struct TSeen {
    std::string Kind, Caption, Message;
    TModalResult Result;
    TDialogAnswer How;
};

// Each test starts with an empty answer queue and records what the headless presenter reports.
class HeadlessDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessMessageDialogs().ClearAnswers();
        // The lambda captures this fixture, so it must be taken out again before the fixture goes;
        // the observer it replaces is kept for that.
        FPrevious = HeadlessMessageDialogs().SetObserver([this](const TMessageDialog& d, TModalResult r, TDialogAnswer h) {
            Seen.push_back({DialogTypeName(d.DialogType), d.Caption, d.Message, r, h});
        });
    }
    void TearDown() override {
        HeadlessMessageDialogs().SetObserver(FPrevious);
        // Answers left over would otherwise close the dialogs of a later test.
        HeadlessMessageDialogs().ClearAnswers();
    }
    std::vector<TSeen> Seen;

private:
    THeadlessMessageDialogs::TObserver FPrevious;
};

TEST_F(HeadlessDialogs, QueuedAnswersCloseTheDialogsInOrderAndTheObserverSeesKindCaptionAndText) {
    HeadlessMessageDialogs().QueueAnswer(mrNo);
    HeadlessMessageDialogs().QueueAnswer(mrOk);
    EXPECT_EQ(mrNo, MessageDlg("Delete it?", mtConfirmation, {mbYes, mbNo}));
    // A full description carries its own caption, which is used in place of the kind's.
    EXPECT_EQ(mrOk, ShowMessageDialog({mtError, "Unable to save", "Disk full", {mbOK}}));
    ASSERT_EQ(2u, Seen.size());
    EXPECT_EQ("mtConfirmation", Seen[0].Kind);
    EXPECT_EQ("Confirm", Seen[0].Caption);  // the kind's own caption when none is given
    EXPECT_EQ("Delete it?", Seen[0].Message);
    EXPECT_EQ(TDialogAnswer::Scripted, Seen[0].How);
    EXPECT_EQ("mtError", Seen[1].Kind);
    EXPECT_EQ("Unable to save", Seen[1].Caption);
    EXPECT_EQ(0u, HeadlessMessageDialogs().PendingAnswers());
}

TEST_F(HeadlessDialogs, WithoutAnAnswerTheDialogClosesAsByEscape) {
    // Cancel wins where it is offered, then No, and a lone button gives its own result. Abort,
    // Retry and Ignore give mrCancel although none of them is a Cancel button.
    struct {
        TMsgDlgButtons Buttons;
        TModalResult Escape;
    } const cases[] = {
        {{mbYes, mbNo, mbCancel}, mrCancel},
        {{mbYes, mbNo}, mrNo},
        {{mbOK}, mrOk},
        {{mbAbort, mbRetry, mbIgnore}, mrCancel},
    };
    for (const auto& c : cases) {
        // Emptied for each row, so that the size of 1 and Seen[0] speak of this row's dialog
        // alone.
        Seen.clear();
        EXPECT_EQ(c.Escape, MessageDlg("?", mtWarning, c.Buttons));
        ASSERT_EQ(1u, Seen.size());
        EXPECT_EQ(TDialogAnswer::Unanswered, Seen[0].How);
    }
}

TEST_F(HeadlessDialogs, AnAnswerTheDialogDoesNotOfferIsUsedUpAndReported) {
    HeadlessMessageDialogs().QueueAnswer(mrYes);
    HeadlessMessageDialogs().QueueAnswer(mrOk);
    EXPECT_EQ(mrOk, MessageDlg("Saved", mtInformation, {mbOK}));  // "yes" is not offered: Escape gives OK
    EXPECT_EQ(TDialogAnswer::NotOffered, Seen.at(0).How);
    EXPECT_EQ(1u, HeadlessMessageDialogs().PendingAnswers());  // the next dialog gets the next answer
    EXPECT_EQ(mrOk, MessageDlg("Again", mtInformation, {mbOK}));
    EXPECT_EQ(TDialogAnswer::Scripted, Seen.at(1).How);
}

TEST_F(HeadlessDialogs, CustomDialogsTakeTheApplicationTitle) {
    SetApplicationTitle("Velmora Host");
    MessageDlg("Hello", mtCustom, {mbOK});
    // The title is shared by later dialogs, so it is reset before Seen.at, which throws if nothing
    // was recorded.
    SetApplicationTitle("");
    EXPECT_EQ("Velmora Host", Seen.at(0).Caption);
}

TEST(MessageDialogPresenter, AnInstalledPresenterReplacesTheHeadlessOneForItsScope) {
    struct TAlwaysRetry : TMessageDialogPresenter {
        std::string Caption;
        TModalResult Present(const TMessageDialog& d) override {
            Caption = d.Caption;
            return mrRetry;
        }
    } presenter;
    {
        TMessageDialogPresenterScope scope(presenter);
        EXPECT_EQ(mrRetry, MessageDlg("Failed", mtError, mbAbortRetryIgnore));
        // The presenter was handed "Error" though the call gave no caption: the kind's caption is
        // filled in before Present runs.
        EXPECT_EQ("Error", presenter.Caption);
    }
    EXPECT_EQ(&MessageDialogPresenter(), static_cast<TMessageDialogPresenter*>(&HeadlessMessageDialogs()));
}

TEST(MessageDialogNames, ButtonsResultsAndNamesAgree) {
    EXPECT_EQ("N&o to All", ButtonCaption(mbNoToAll));
    EXPECT_EQ(mrYesToAll, ButtonModalResult(mbYesToAll));
    EXPECT_EQ(mrNone, ButtonModalResult(mbHelp));
    // Help has the result mrNone, and mrNone does not count as an answer even when Help is among
    // the buttons.
    EXPECT_FALSE(DialogOffers({mbHelp, mbOK}, mrNone));
    EXPECT_TRUE(DialogOffers({mbHelp, mbOK}, mrOk));

    TModalResult r = mrNone;
    // Names match in any case and with or without the "mr" prefix, but the prefix alone matches
    // nothing.
    EXPECT_TRUE(FindModalResult("yes", r));
    EXPECT_EQ(mrYes, r);
    EXPECT_TRUE(FindModalResult("MRNOTOALL", r));
    EXPECT_EQ(mrNoToAll, r);
    EXPECT_FALSE(FindModalResult("maybe", r));
    EXPECT_FALSE(FindModalResult("mr", r));
    EXPECT_EQ(mrNoToAll, r);  // untouched by a failed look-up
    EXPECT_EQ("mrCancel", ModalResultName(mrCancel));
    // A result without a name is given as its number.
    EXPECT_EQ("42", ModalResultName(42));
}

}  // namespace
