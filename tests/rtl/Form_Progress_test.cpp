/*
 * Drives a progress dialog through its public controls and reads back its caption, label, bar and
 * cancel state. One test shows that moving the bar also lets waiting messages run, the other that
 * a click on the cancel button is kept as a flag which can be asked for later.
 */
#include "rtl/Form_Progress.h"

#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"

#include <gtest/gtest.h>

namespace {

// Lets unique_ptr release a dialog through its own Free instead of delete.
struct TFree {
    void operator()(TProgressDialog* Dialog) const { Dialog->Free(); }
};
using TDialogPtr = std::unique_ptr<TProgressDialog, TFree>;

TEST(ProgressDialog, ShowsItsTextAndMovesTheBarWhileMessagesRun) {
    velmora::win::TVirtualClockScope clock;
    TDialogPtr dialog(Create<TProgressDialog>("Activating Lab Two ..."));
    EXPECT_EQ("Activating Workspace", dialog->Caption());
    EXPECT_EQ("Activating Lab Two ...", dialog->Label1->Caption());
    EXPECT_FALSE(dialog->Cancelled());
    dialog->SetRange(0, 100);
    EXPECT_EQ(0, dialog->ProgressBar1->Min());
    EXPECT_EQ(100, dialog->ProgressBar1->Max());

    // A posted message runs inside SetPosition.
    bool ran = false;
    HWND target = velmora::win::AllocateHWnd([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) ran = true;
        return 0;
    });
    // PostMessage queues the message and returns, so ran stays false until something takes it from
    // the queue. SetPosition is the one call between here and the check.
    PostMessage(target, WM_USER, 0, 0);
    dialog->SetPosition(42);
    EXPECT_EQ(42, dialog->ProgressBar1->Position());
    EXPECT_TRUE(ran);
    velmora::win::DeallocateHWnd(target);
}

TEST(ProgressDialog, CancelDisablesTheButtonAndIsRemembered) {
    TDialogPtr dialog(Create<TProgressDialog>("Activating Main ..."));
    dialog->Show();
    ASSERT_TRUE(dialog->Btn_Cancel->Enabled());
    EXPECT_TRUE(dialog->Btn_Cancel->Cancel());
    dialog->Btn_Cancel->Click();
    EXPECT_TRUE(dialog->Cancelled());
    EXPECT_FALSE(dialog->Btn_Cancel->Enabled());
    EXPECT_TRUE(dialog->Visible());  // not modal: the click does not close it
}

}  // namespace
