#pragma once
// "Release New Revision": the title and description of the revision a release makes from the
// working revision. The dialog shows the revision ID the release will get (the document
// manager's own rule, so dialog and release agree) and sends nothing itself.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <string>

class TXPEdit;
class TXPBitBtn;
class TXPLabel;

namespace velmora {

class TNewDocumentRevisionDialog : public TServerDialog {
public:
    explicit TNewDocumentRevisionDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Title, description and revision ID of Revision; the document ID of its document (empty
    // when the document is gone).
    void ShowRevision(IULB_DocumentRevision* Revision);
    // The trimmed title and description into Revision.
    void ApplyToRevision(IULB_DocumentRevision* Revision);
    // A title, then a description; the first failure is shown and the dialog stays open.
    bool ValidateInput();

    TXPLabel* Label_NewRevision = nullptr;
    TXPEdit* Edit_DocumentID = nullptr;
    TXPEdit* Edit_RevisionID = nullptr;
    TXPEdit* Edit_Title = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// The text above the fields.
inline constexpr const char* NewRevisionExplanation =
    "A new revision of this document will be released based on the current working revision in the "
    "repository.\r\n\r\nThis new revision will became the effective revision of this document.";

// On OK: True and NewRevision, a clone of WorkingRevision without GUID, with the next revision ID
// and the user's title and description. False and nil otherwise (nil WorkingRevision included).
bool RunReleaseRevisionDialog(IULB_DocumentRevision* WorkingRevision, ComPtr<IULB_DocumentRevision>& NewRevision);

}  // namespace velmora
