#pragma once
// The ways a transaction is run: inside a page of the caller's own wizard (RunTransaction), in
// the modal progress dialog (RunTransactionDialog), or as the deletion of a record with every
// record that depends on it (DeleteObjectWithDependents). Each blocks until the transaction has
// ended and answers whether it succeeded.
//
// The dialog runs the transaction on its first paint, so the user sees it before the work
// starts. On success it closes itself with OK; otherwise it stays open with the status, the
// warnings and the error lines until the user clicks Close (the cancel result). While the
// transaction runs its button (or Esc) cancels it and the dialog stays.
#include "platform/com/InterfaceList.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPWizard.h"
#include "rtl/xp/XPProgress.h"
#include "src/model/ULB_Transactions_Engine.h"

#include <string>

namespace velmora {

// Runs the transaction with the caller's controls (each may be nil) and an empty delete list.
// While it runs, the Cancel button of Wizard (the wizard the page belongs to, or nil) cancels it;
// the wizard gets its own OnCancelClick back before this returns.
bool RunTransaction(IInterfaceList* WriteList, const std::string& LocalFolder, TLabel* ErrorLabel,
                    TXPProgressBar* ProgressBar, TControl* StatusLabel, TXPBitBtn* CancelButton, TXPWizard* Wizard);
// Runs the transaction in the progress dialog under Caption; true when it closed with OK.
bool RunTransactionDialog(const std::string& Caption, IInterfaceList* WriteList, IInterfaceList* DeleteList,
                          const std::string& LocalFolder);
// Deletes Record and every record of the snapshot that depends on it, in the progress dialog
// captioned "Deleting " and the record's title.
bool DeleteObjectWithDependents(IUnknown* Record);

}  // namespace velmora

class TTransactionProgressForm : public TServerDialog {
public:
    TTransactionProgressForm(const std::string& Caption, IInterfaceList* WriteList, IInterfaceList* DeleteList,
                             const std::string& LocalFolder);
    // Disconnects the engine and lets it go (the button gets its handler back).
    ~TTransactionProgressForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    void AfterConstruction() override;
    void FormPaint(TObject* Sender);
    void MainPanelResize(TObject* Sender);

    TXPExtPanel* MainPanel = nullptr;
    TLabel* ProgressLabel = nullptr;
    TLabel* ErrorLabel = nullptr;
    TXPProgressBar* ProgressBar = nullptr;
    TXPBitBtn* CancelButton = nullptr;

    bool Started() const { return FStarted; }
    velmora::TTransactionEngine* Engine() const { return FEngine.Get(); }

private:
    std::string FCaption;
    ComPtr<IInterfaceList> FWriteList;
    ComPtr<IInterfaceList> FDeleteList;
    std::string FLocalFolder;
    bool FStarted = false;
    ComPtr<velmora::TTransactionEngine> FEngine;
};
