#pragma once
// "Create New Document": a document in a folder, its working revision with a new empty file or an
// uploaded one, and, when asked, the revision locked and its file opened for editing. Two pages
// of input, a summary of the operations, and "&Execute", which runs them one request at a time:
// each completion, back on the wizard's own caller, starts the next. A step whose request did
// not go out fails at once; one left unanswered for the transactions' request time-out fails
// with "No answer from the portal."; a completion after the run has ended changes nothing. At
// Finish the requester is told of the new revision through its own caller.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalCallerForms.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "src/panel/documents/DocumentDialogRules.h"

#include <string>
#include <vector>

class TXPWizard;
class TXPPageControl;
class TXPTabSheet;
class TXPRadioButton;
class TXPCheckBox;
class TXPFileNameEdit;
class TXPButtonEdit;
class TXPEdit;
class TXPBitBtn;
class TdxTreeList;
class TdxTreeListColumn;
class TImage;
class TTimer;

namespace velmora {

// The text of a step the portal never answered.
inline constexpr const char* NoPortalAnswerText = "No answer from the portal.";
// The options section and value of "Close this window when finished".
inline constexpr const char* CreateNewDocumentOption = "CreateNewDocument";

// Summary images of the host's document image list.
enum : int { SummaryImagePending = 117, SummaryImageDone = 3, SummaryImageFailed = 4 };

class TCreateDocumentWizard : public TPortalServerDialog {
public:
    TCreateDocumentWizard(const std::string& WorkspaceGUID, const std::string& FolderGUID, IPortalCaller* NotifyCaller,
                          IInterfaceList* UserData);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // The first page, the folder and the stored auto-close choice.
    void Prepare();
    // The untrimmed chosen file with "Upload existing file"; else empty.
    std::string GetSourceFilePath();
    void SetFolder(const std::string& FolderGUID);
    bool CheckSource();
    // Proposes file name, ID, title and description from a newly chosen file; the same file
    // again keeps what the user typed.
    void FillFromSource();
    bool CheckProperties();
    void BuildSummary();
    const std::vector<TSummaryRow>& SummaryRows() const { return FRows; }

    void ExecuteClick();
    void HandleNotification(IPortalNotification* Notification) override;
    void FinishClick();
    void CancelClick();
    // The window stays while the steps run.
    bool CloseQuery() override;

    bool Executing() const { return FExecuting; }
    int CurrentStep() const { return FCurrentStep; }
    IULB_DocumentRevision* CreatedRevision() const { return FCreatedRevision.Get(); }
    TTimer* StepTimer() const { return FStepTimer; }

    TXPWizard* Wizard = nullptr;
    TXPPageControl* PageControl = nullptr;
    TXPTabSheet* TabSheet_Source = nullptr;
    TXPTabSheet* TabSheet_Properties = nullptr;
    TXPTabSheet* TabSheet_Summary = nullptr;
    TXPRadioButton* RadioButton_NewFile = nullptr;
    TXPRadioButton* RadioButton_ExistingFile = nullptr;
    TXPFileNameEdit* Edit_FilePath = nullptr;
    TXPCheckBox* CheckBox_EditFile = nullptr;
    TXPEdit* Edit_DocumentID = nullptr;
    TXPButtonEdit* Edit_DocumentFolder = nullptr;
    TXPEdit* Edit_Title = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPEdit* Edit_FileName = nullptr;
    TdxTreeList* TreeList_Summary = nullptr;
    TdxTreeListColumn* SummaryColumn_Description = nullptr;
    TdxTreeListColumn* SummaryColumn_Command = nullptr;
    TXPBitBtn* Button_Execute = nullptr;
    TXPCheckBox* CheckBox_AutoClose = nullptr;
    TImage* Image_Status = nullptr;

private:
    void PageChanging(int OldPage, int& NewPage);
    void SourceKindClick();
    void ChooseFolder();
    void RunNextStep();
    void StepAddDocument();
    void StepLock();
    void StepOpenForEditing();
    // A step's request went out (the timer starts) or did not (the step fails at once).
    void StepSent(bool Sent, uint8_t CommandId);
    void StepTimedOut();
    void FailStep(const std::string& Text, uint8_t CommandId);
    void MarkStep(int Start, bool Succeeded);
    void FinishExecution(bool Succeeded);
    void LoadAutoCloseOption();
    void SaveAutoCloseOption();
    bool IsExistingFile() const;

    std::string FWorkspaceGUID;
    std::string FFolderGUID;
    std::string FLastSourcePath;
    ComPtr<IPortalCaller> FNotifyCaller;
    ComPtr<IInterfaceList> FUserData;
    bool FExecuting = false;
    int FCurrentStep = -1;
    ComPtr<IULB_DocumentRevision> FCreatedRevision;
    std::vector<TSummaryRow> FRows;
    TTimer* FStepTimer = nullptr;
};

// Shows the wizard modally for the folder; the requester learns of a new document only through
// Caller, at Finish.
void RunCreateDocumentWizard(const std::string& WorkspaceGUID, const std::string& FolderGUID, IPortalCaller* Caller,
                             IInterfaceList* UserData);

}  // namespace velmora
