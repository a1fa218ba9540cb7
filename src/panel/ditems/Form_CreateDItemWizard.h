#pragma once
// "Create New Design Item": a design item in a category with its working revision, new
// documents and the links of chosen document revisions to the new working revision. Two pages
// collect the input, a summary lists the operations, and "&Execute" runs them one step at a time,
// each step's completion starting the next. At Finish the requester's caller hears of the new
// revision.
//
// The run never waits without end: a request that does not go out fails its step at once, a step
// without an answer within the portal request time-out fails with "No answer from the portal.",
// and a completion that comes after its step has ended is ignored. Before anything is sent the
// design item ID and the full revision ID are looked up in the workspace (ignoring case): a taken
// one refuses the run. Records made before a failure stay, except the design item whose working
// revision failed.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "rtl/Rt_PortalCallerForms.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

#include <memory>
#include <string>
#include <vector>

class TXPWizard;
class TXPPageControl;
class TXPTabSheet;
class TXPEdit;
class TXPButtonEdit;
class TXPRadioButton;
class TXPComboBox;
class TXPImageComboBox;
class TXPTreeList;
class TXPBitBtn;
class TXPCheckBox;
class TImage;
class TTimer;
class TdxTreeListNode;
class TdxTreeListColumn;
struct TdxTreeListDrawCellInfo;

namespace velmora {

// A document the wizard creates: its records and the file to upload (empty: an empty file).
struct TNewDocumentData {
    explicit TNewDocumentData(const std::string& WorkspaceGUID);
    // The properties dialog in new-document mode; True on OK.
    bool Edit();
    ComPtr<IULB_Document> Document;
    ComPtr<IULB_DocumentRevision> Revision;
    std::string LocalFilePath;
};

class TCreateDItemWizard : public TPortalServerDialog {
public:
    explicit TCreateDItemWizard(TComponent* AOwner);
    ~TCreateDItemWizard() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Keeps the requester's arguments and shows the first page with the fields reset.
    void Prepare(const std::string& WorkspaceGUID, const std::string& CategoryGUID, IPortalCaller* NotifyCaller,
                 IInterfaceList* UserData);
    void ResetFields();
    void SetCategory(const std::string& GUID);
    void FillItemTypes();
    int GetItemType();
    std::string GetDItemID();
    std::string GetFullRevisionID();
    void AutoClick();
    void CustomIDChange();
    void CategoryButtonClick();

    // Documents page.
    void BrowseDocumentsClick();
    void CreateNewDocumentClick();
    void RemoveDocumentClick();
    void EditDocumentClick();
    // Nothing for nil records or a revision already listed; the row otherwise.
    TdxTreeListNode* AddDocumentRow(IULB_DocumentRevision* Revision, IULB_Document* Document);
    void FillDocumentRow(TdxTreeListNode* Row, IULB_DocumentRevision* Revision, IULB_Document* Document);
    TNewDocumentData* DataOf(TdxTreeListNode* Row) const;
    // A row of a document still to be created is drawn in grey italics.
    void DocumentsDrawCell(TdxTreeListDrawCellInfo& Info);
    // The new document to create: the test and the dialog add it the same way.
    TdxTreeListNode* AddNewDocument(std::unique_ptr<TNewDocumentData> Data);

    bool CheckProperties();
    void BuildSummary();
    // The checks before the first request: False (with its message) when the ID is taken.
    bool CheckIDsFree();

    void ExecuteClick();
    void RunNextStep();
    void FinishExecution(bool Succeeded);
    void MarkStep(int Row, bool Succeeded);
    void FinishClick();
    void CancelClick();
    bool CloseQuery() override;
    void HandleNotification(IPortalNotification* Notification) override;
    // The wait of the running step ran out.
    void StepTimedOut();

    std::string WorkspaceGUID;
    std::string CategoryGUID;
    bool Executing = false;
    int CurrentStep = -1;
    ComPtr<IULB_DItem> CreatedItem;
    ComPtr<IULB_DItemRevision> CreatedRevision;
    ComPtr<IPortalCaller> NotifyCaller;
    ComPtr<IInterfaceList> UserData;

    TXPWizard* Wizard = nullptr;
    TXPPageControl* PageControl = nullptr;
    TXPTabSheet* TabSheet_Properties = nullptr;
    TXPTabSheet* TabSheet_DocumentRevisions = nullptr;
    TXPTabSheet* TabSheet_Summary = nullptr;
    TXPEdit* Edit_PriceProduction = nullptr;
    TXPImageComboBox* Combo_Currency = nullptr;
    TXPButtonEdit* Edit_Category = nullptr;
    TXPRadioButton* RadioButton_Auto = nullptr;
    TXPRadioButton* RadioButton_Custom = nullptr;
    TXPEdit* Edit_DItemIDPrefix = nullptr;
    TXPEdit* Edit_DItemIDSuffix = nullptr;
    TXPEdit* Edit_FullRevisionID = nullptr;
    TXPEdit* Edit_DItemIDCustom = nullptr;
    TXPEdit* Edit_FullRevisionIDCustom = nullptr;
    TXPEdit* Edit_Comment = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPComboBox* ComboBox_DItemType = nullptr;
    TXPTreeList* TreeList_Documents = nullptr;
    TdxTreeListColumn* Column_DocumentID = nullptr;
    TdxTreeListColumn* Column_RevisionID = nullptr;
    TdxTreeListColumn* Column_Title = nullptr;
    TdxTreeListColumn* Column_GUID = nullptr;
    TdxTreeListColumn* Column_DocumentKind = nullptr;
    TXPBitBtn* Button_CreateNewDocument = nullptr;
    TXPBitBtn* Button_BrowseDocuments = nullptr;
    TXPBitBtn* Button_RemoveDocument = nullptr;
    TXPBitBtn* Button_EditDocument = nullptr;
    TXPTreeList* TreeList_Summary = nullptr;
    TXPBitBtn* Button_Execute = nullptr;
    TXPCheckBox* CheckBox_AutoClose = nullptr;
    TImage* Image_Status = nullptr;
    TTimer* StepTimer = nullptr;

private:
    void StepCreateDItem();
    void StepCreateDItemRevision();
    void StepCreateDocument(int Row);
    void StepLinkDocuments();
    void DItemsAdded(IPortalNotification* Notification);
    void DItemRevisionsAdded(IPortalNotification* Notification);
    void DocumentAdded(IPortalNotification* Notification);
    void DItemDocumentsAdded(IPortalNotification* Notification);
    // The step's request went out (its wait starts) or not (the step fails at once).
    void StepSent(bool Sent, const std::string& Caption);
    void FailStep(const std::string& Text, const std::string& Caption);
    void LoadAutoCloseOption();
    void SaveAutoCloseOption();
    // Summary row of a step and the caption its failure shows under.
    std::string FPendingCaption;
    bool FWaiting = false;
};

// Runs the wizard modally; at Finish with a created revision, Caller receives a successful
// notification of command 8 whose data is UserData and whose first id is the revision's GUID.
void RunCreateDItemWizard(const std::string& WorkspaceGUID, const std::string& CategoryGUID, IPortalCaller* Caller,
                          IInterfaceList* UserData);

}  // namespace velmora
