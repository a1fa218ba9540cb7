#pragma once
// "Document Revision Properties": shows or edits a document revision (title, description and
// folder; the file name stays as stored), and describes a new document (its ID, folder, file,
// title and description) for the create-design-item wizard. The runners send nothing: the
// caller sends the edited clone, or keeps the records it handed in.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"
#include "src/panel/documents/DocumentDialogRules.h"

#include <cstdint>
#include <string>

class TXPEdit;
class TXPButtonEdit;
class TXPFileNameEdit;
class TXPBitBtn;

namespace velmora {

class TEditDocumentRevisionDialog : public TServerDialog {
public:
    explicit TEditDocumentRevisionDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Which edits can be changed and which are shown; an edit is a tab stop exactly when it is
    // not read-only.
    void SetMode(TPropertiesMode Mode);
    TPropertiesMode Mode() const { return FMode; }

    void ShowDocument(IULB_Document* Document);
    // Revision ID, title, description, file name (in both file edits), folder and workspace.
    void ShowRevision(IULB_DocumentRevision* Revision);
    // The folder's path into the folder edit; the GUID is taken only when the path is known.
    void SetFolder(const std::string& FolderGUID);
    // "Choose Folder" over the workspace's folders; OK takes the choice.
    void ChooseFolder();
    // Trimmed title and description and the folder; in the new-document mode also the trimmed
    // file path as the file name.
    void ApplyToRevision(IULB_DocumentRevision* Revision);
    void ApplyToDocument(IULB_Document* Document);
    // The first failing check is shown and the dialog stays open.
    bool ValidateInput();
    // View only: OK at once; else after ValidateInput.
    void OkClick();

    const std::string& FolderGUID() const { return FFolderGUID; }
    const std::string& WorkspaceGUID() const { return FWorkspaceGUID; }

    TXPEdit* Edit_DocumentID = nullptr;
    TXPEdit* Edit_RevisionID = nullptr;
    TXPButtonEdit* Edit_Folder = nullptr;
    TXPEdit* Edit_Filename = nullptr;
    TXPFileNameEdit* Edit_FilePath = nullptr;
    TXPEdit* Edit_Title = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    TPropertiesMode FMode = TPropertiesMode::ViewOnly;
    std::string FFolderGUID;
    std::string FWorkspaceGUID;
};

// Commands 28 (edit) and 29 (view only). For 28 confirmed with a change of title, description or
// folder: True and Revision replaced by an edited clone (the record handed in stays as it was).
// False otherwise: no revision or document, view only, Cancel, or nothing changed.
bool RunDocumentRevisionPropertiesDialog(uint8_t CommandId, ComPtr<IULB_DocumentRevision>& Revision);
// A new document: on OK the dialog's values are written into Document and Revision themselves
// (the file path chosen or typed as the revision's Filename) and the result is True. False when
// either is nil or on Cancel.
bool RunNewDocumentPropertiesDialog(IULB_Document* Document, IULB_DocumentRevision* Revision);

}  // namespace velmora
