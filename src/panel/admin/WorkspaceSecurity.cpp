/*
 * Turns a workspace's security data into what the Admin tab shows, and sends a change of its
 * public status. PermissionRows pairs row texts with the getters of their levels, and
 * AccessLevelText makes the cell text from the number such a getter yields.
 * SendWorkspacePublicStatus checks the choice, may ask the user, and hands an edited clone to the
 * life cycle manager. The portal's answer comes separately, and PublicStatusFailureText words a
 * failed one.
 */
#include "src/panel/admin/WorkspaceSecurity.h"

#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/workspaces/Form_EditWorkspace.h"

#include <cfenv>
#include <cmath>

namespace velmora {

const std::array<TPermissionRow, PermissionRowCount>& PermissionRows() {
    // Built on the first call and shared afterwards. The getters are member pointers, so one loop
    // can read the levels of a permission record. The list must have exactly PermissionRowCount
    // entries: a surplus one does not compile, but a missing one would leave a row with a null
    // text and a null getter.
    static const std::array<TPermissionRow, PermissionRowCount> rows{{
        {"Action Check Items", &IULB_PermissionData::GetSecurityLevel_ActionCheckItems},
        {"Bom Items", &IULB_PermissionData::GetSecurityLevel_BomItems},
        {"Categories", &IULB_PermissionData::GetSecurityLevel_Categories},
        {"Category Parameters", &IULB_PermissionData::GetSecurityLevel_CategoryParameters},
        {"DItem Documents", &IULB_PermissionData::GetSecurityLevel_DItemDocuments},
        {"DItem Parameters", &IULB_PermissionData::GetSecurityLevel_DItemParameters},
        {"DItem Revisions", &IULB_PermissionData::GetSecurityLevel_DItemRevisions},
        {"DItems", &IULB_PermissionData::GetSecurityLevel_DItems},
        {"Document Edit Records", &IULB_PermissionData::GetSecurityLevel_DocumentEditRecords},
        {"Document Folders", &IULB_PermissionData::GetSecurityLevel_DocumentFolders},
        {"Document Revisions", &IULB_PermissionData::GetSecurityLevel_DocumentRevisions},
        {"Documents", &IULB_PermissionData::GetSecurityLevel_Documents},
        {"Inventory Items", &IULB_PermissionData::GetSecurityLevel_InventoryItems},
        {"Parameter Kinds", &IULB_PermissionData::GetSecurityLevel_ParameterKinds},
        {"Permissions", &IULB_PermissionData::GetSecurityLevel_Permissions},
        {"Phase Change Check Items", &IULB_PermissionData::GetSecurityLevel_PhaseChangeCheckItems},
        {"Phase Changes", &IULB_PermissionData::GetSecurityLevel_PhaseChanges},
        {"Purchase Order Items", &IULB_PermissionData::GetSecurityLevel_PurchaseOrderItems},
        {"Purchase Orders", &IULB_PermissionData::GetSecurityLevel_PurchaseOrders},
        {"Quote Items", &IULB_PermissionData::GetSecurityLevel_QuoteItems},
        {"Quotes", &IULB_PermissionData::GetSecurityLevel_Quotes},
        {"Source Items", &IULB_PermissionData::GetSecurityLevel_SourceItems},
        {"Source Relationships", &IULB_PermissionData::GetSecurityLevel_SourceRelationships},
        {"Supplier Item Documents", &IULB_PermissionData::GetSecurityLevel_SupplierItemDocuments},
        {"Supplier Items", &IULB_PermissionData::GetSecurityLevel_SupplierItems},
        {"Workspace", &IULB_PermissionData::GetSecurityLevel_Workspace},
    }};
    return rows;
}

std::string AccessLevelText(double Level) {
    if (!std::isfinite(Level)) return {};
    // nearbyint follows the thread's current rounding mode, so the mode is set for this one call
    // and then put back for the rest of the program. Ties go to the even number: 0.5 gives 0 and
    // "Read Only", 1.5 gives 2 and "2". A level of -0.4 rounds to negative zero, which is not
    // below 0 and shows "Read Only"; -0.6 gives -1 and no text.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(Level);
    std::fesetround(saved);
    if (rounded < 0) return {};
    if (rounded == 0) return ReadOnlyLevelText;
    if (rounded == 1) return FullControlLevelText;
    return std::to_string(static_cast<long long>(rounded));
}

std::string ContactCondition(const std::string& ContactGUID) {
    std::string escaped;
    for (char c : ContactGUID) {
        escaped += c;
        // A doubled quote stands for one quote inside the literal: A'B becomes ID = 'A''B'.
        if (c == '\'') escaped += '\'';
    }
    return "ID = '" + escaped + "'";
}

bool SendWorkspacePublicStatus(IULB_Workspace* Workspace, int Item, IPortalCaller* Caller) {
    // A switch with no item chosen, such as index -1, ends here too.
    if (!Workspace || (Item != PublicItem && Item != PrivateItem)) return false;
    TPortalBoolean isPublic = 0;
    OleCheck(Workspace->GetIsPublic(&isPublic));
    const bool makePublic = Item == PublicItem;
    // Only the value 1 counts as public.
    if (makePublic == (isPublic == 1)) return false;
    // One key is enough to raise the question, and it is asked only on the way to public; going
    // private needs no answer.
    const bool hasKeys = !records::Text(Workspace, &IULB_Workspace::GetAmazonS3PublicKey).empty() ||
                         !records::Text(Workspace, &IULB_Workspace::GetAmazonS3PrivateKey).empty();
    if (makePublic && hasKeys && !ConfirmWithCaption(PublicStatusQuestionCaption, PublicKeysQuestion)) return false;
    ComPtr<IULB_Workspace> copy = records::CloneRecord(Workspace);
    if (!copy) return false;
    // The edit goes to the clone, so the record that the rest of the panel reads keeps its old
    // status if the update fails.
    OleCheck(copy->SetIsPublic(makePublic ? 1 : 0));
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), "WorkspaceGUID", records::GUIDOf(Workspace));
    return LifeCycleManagerInstance()->UpdateWorkspaces(false, records::ListOfOne(copy.Get()).Get(), Caller,
                                                        context.Get());
}

std::string PublicStatusFailureText(IResult_AddUpdateList* Result) {
    std::string text = "Unable to change Workspace public status.";
    AppendResultError(text, Result);
    return text;
}

}  // namespace velmora
