#include "src/panel/admin/Frame_WorkspaceAdmin.h"

#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/xp/XPGroups.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/admin/WorkspaceSecurity.h"

namespace velmora {

const TClassInfo TWorkspaceAdminFrame::Class =
    ClassInfoOf<TWorkspaceAdminFrame>("TWorkspaceAdminFrame", &TAbstractManagerFrame::Class);

namespace {

constexpr const char* ContactGUIDValue = "ContactGUID";

std::string ContactNameOf(IPRT_Contact* Contact) { return records::Text(Contact, &IPRT_Contact::GetContactName); }

}  // namespace

TWorkspaceAdminFrame::TWorkspaceAdminFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {
    PublishMethod("RadioGroup_PermissionsClick", TNotifyEvent([this](TObject*) { PermissionsClick(); }));
    PublishMethod("Grid_ContactsChangeNode", TdxTreeListChangeNodeEvent([this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
                      if (!FFilling) ContactChanged();
                  }));
}

void TWorkspaceAdminFrame::AfterConstruction() {
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Contacts = NeedComponent<TdxTreeList>(root, "Grid_Contacts");
    Grid_PermissionData = NeedComponent<TdxTreeList>(root, "Grid_PermissionData");
    RadioGroup_Permissions = NeedComponent<TXPRadioGroup>(root, "RadioGroup_Permissions");
}

ComPtr<IULB_Workspace> TWorkspaceAdminFrame::GetShownWorkspace() {
    if (FWorkspaceGUID.empty()) return {};
    ComPtr<IULB_Workspace> workspace;
    LifeCycleManagerInstance()->GetWorkspace(WideString(FWorkspaceGUID), workspace);
    return workspace;
}

void TWorkspaceAdminFrame::SetWorkspace(IULB_Workspace* Workspace) {
    if (!Workspace) {
        FWorkspaceGUID.clear();
        Reload();
        return;
    }
    const std::string guid = records::GUIDOf(Workspace);
    if (guid == FWorkspaceGUID) {
        RefreshView();
        return;
    }
    FWorkspaceGUID = guid;
    Reload();
}

void TWorkspaceAdminFrame::Reload() {
    ComPtr<IULB_Workspace> workspace = GetShownWorkspace();
    if (workspace) {
        TPortalBoolean isPublic = 0;
        OleCheck(workspace->GetIsPublic(&isPublic));
        RadioGroup_Permissions->SetEnabled(true);
        // Checking the item's button clicks the group: that click is the frame's own.
        FFilling = true;
        RadioGroup_Permissions->SetItemIndex(isPublic == 1 ? PublicItem : PrivateItem);
        FFilling = false;
        FillContacts({});
        return;
    }
    RadioGroup_Permissions->SetEnabled(false);
    FFilling = true;
    Grid_Contacts->Clear();
    FFilling = false;
    ContactChanged();
}

void TWorkspaceAdminFrame::FillContacts(const std::string& FocusGUID) {
    TdxTreeListNode* focus = nullptr;
    FFilling = true;
    Grid_Contacts->BeginUpdate();
    try {
        Grid_Contacts->Clear();
        ::TPortalList list;
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        if (index) GetWorkspacePermissions(index.get(), WideString(FWorkspaceGUID), &list);
        for (const ComPtr<IULB_PermissionData>& record : records::ItemsOf<IULB_PermissionData>(list)) {
            const std::string guid = records::GUIDOf(record.Get());
            LookUpContact(guid);
            TdxTreeListNode* node = Grid_Contacts->Add();
            node->SetStrings(ccName, FContact ? ContactNameOf(FContact.Get())
                                              : records::Text(record.Get(), &IULB_PermissionData::GetContactGUID));
            node->SetStrings(ccPermissionDataGUID, guid);
            if (!FocusGUID.empty() && guid == FocusGUID) focus = node;
        }
    } catch (...) {
        Grid_Contacts->EndUpdate();
        FFilling = false;
        throw;
    }
    Grid_Contacts->EndUpdate();
    Grid_Contacts->SortAll();
    if (!focus) focus = Grid_Contacts->TopNode();
    if (focus) focus->SetFocused(true);
    FFilling = false;
    ContactChanged();
}

void TWorkspaceAdminFrame::ContactChanged() {
    TdxTreeListNode* row = Grid_Contacts->FocusedNode();
    const std::string guid = row ? row->Strings(ccPermissionDataGUID) : std::string();
    LookUpContact(guid);
    if (Grid_PermissionData->Bands() && Grid_PermissionData->Bands()->Count() > 0)
        Grid_PermissionData->Bands()->Items(0)->SetCaption(FContact ? "Permissions for " + ContactNameOf(FContact.Get())
                                                                    : std::string("Permissions"));
    ComPtr<IULB_PermissionData> record;
    if (!guid.empty()) LifeCycleManagerInstance()->GetPermissionData(WideString(guid), record);
    FFilling = true;
    Grid_PermissionData->BeginUpdate();
    try {
        Grid_PermissionData->Clear();
        Grid_PermissionData->SetEnabled(true);
        for (const TPermissionRow& permission : PermissionRows()) {
            TdxTreeListNode* node = Grid_PermissionData->Add();
            node->SetStrings(pcObjectType, permission.Text);
            double level = -1;
            if (record && SUCCEEDED((record.Get()->*permission.Level)(&level)))
                node->SetStrings(pcAccessLevel, AccessLevelText(level));
        }
    } catch (...) {
        Grid_PermissionData->EndUpdate();
        FFilling = false;
        throw;
    }
    Grid_PermissionData->EndUpdate();
    Grid_PermissionData->SortAll();
    FFilling = false;
}

void TWorkspaceAdminFrame::LookUpContact(const std::string& PermissionDataGUID) {
    FContact = nullptr;
    if (PermissionDataGUID.empty()) return;
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_PermissionData> record;
    manager->GetPermissionData(WideString(PermissionDataGUID), record);
    if (!record) return;
    const std::string contactGUID = records::Text(record.Get(), &IULB_PermissionData::GetContactGUID);
    if (contactGUID.empty() || !manager->IsSignedIn()) return;
    ComPtr<IPortal> portal;
    if (FAILED(GetPortalObject(portal.Put())) || !portal) return;
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), ContactGUIDValue, contactGUID);
    // Asked with Wait: a contact the portal delivers inside the call is read right after it.
    OleCheck(portal->QueryContacts(1, WideString(ContactCondition(contactGUID)).c_bstr(),
                                   &TWorkspaceAdminFrame::ContactFound, this, context.Get()));
}

void TWorkspaceAdminFrame::ContactFound(void* Owner, BSTR, IResult_GetPRT_Contacts* Result, IInterfaceList* CallData) {
    auto* frame = static_cast<TWorkspaceAdminFrame*>(Owner);
    if (!frame || !Result || !CallData || !ReportsSuccess(Result)) return;
    std::string contactGUID;
    if (!TLifeCycleManager::GetContextValue(CallData, ContactGUIDValue, contactGUID)) return;
    int32_t count = 0;
    if (FAILED(Result->GetCount(&count)) || count < 1) return;
    ComPtr<IPRT_Contact> contact;
    if (SUCCEEDED(Result->GetRecord(0, contact.Put())) && contact) frame->FContact = contact;
}

void TWorkspaceAdminFrame::PermissionsClick() {
    if (FFilling) return;
    ComPtr<IULB_Workspace> workspace = GetShownWorkspace();
    if (!workspace) return;
    // A change that is not sent (the status already, or refused by the user) shows the status
    // the record has.
    if (!SendWorkspacePublicStatus(workspace.Get(), RadioGroup_Permissions->ItemIndex(), Caller().Get())) Reload();
}

void TWorkspaceAdminFrame::HandleNotification(IPortalNotification* Notification) {
    TAbstractManagerFrame::HandleNotification(Notification);
    auto updated = ComPtr<IPortalNotification>(Notification).As<IPortalNotification_UpdateULB_Workspaces>();
    if (!updated) return;
    ComPtr<IResult_AddUpdateList> result;
    OleCheck(updated->GetResult(result.Put()));
    if (!AddUpdateSucceeded(result.Get()))
        ShowWrappedError(PublicStatusFailureText(result.Get()), "Error Editing Workspace", 80);
    Reload();
}

}  // namespace velmora
