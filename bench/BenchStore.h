// A seeded portal store for the benchmarks: opened under a home of its own in a temporary folder,
// signed in as the local user, the module bound to the stand-in's library; records are added
// through the ULB cache and their GUIDs handed back. Environments derive from it, so their own
// clean-up (managers first) runs before the store shuts down.
#pragma once

#include "platform/com/InterfaceList.h"
#include "platform/win/SpecialFolders.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "tests/support/PortalCacheExports.h"
#include "tests/support/TempFolder.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::bench {

// The GUIDs of an add's records, in order, into the std::vector<std::string> Owner points at.
inline void AddedGUIDs(void* owner, BSTR, IResult_AddUpdateList* result, IInterfaceList*) {
    auto* guids = static_cast<std::vector<std::string>*>(owner);
    int32_t count = 0;
    if (!result || result->GetCount(&count) != S_OK) return;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IResult_AddUpdate> record;
        BSTR guid = nullptr;
        if (result->GetRecord(i, record.Put()) == S_OK && record && record->GetGUID(&guid) == S_OK)
            guids->push_back(WideString::Adopt(guid).ToUtf8());
    }
}

template <class I>
void Text(I* record, HRESULT (I::*setter)(BSTR), const std::string& value) {
    (record->*setter)(WideString(value).c_bstr());
}

struct TBenchStore {
    test::TTempFolder Folder;
    ComPtr<IPortalCacheControl> Control =
        test::FromExport<IPortalCacheControl, TGetPortalCacheControlProc>("GetPortalCacheControl");
    ComPtr<IPortal> Portal = test::FromExport<IPortal, TGetPortalProc>("GetPortal");
    ComPtr<IManualCache_ULB> ULB = test::FromExport<IManualCache_ULB, TGetCacheULBProc>("GetCache_ULB");

    TBenchStore() {
        win::SetSpecialFolderRoot(Folder.File("home"));
        if (Control->OpenStore(WideString(Folder.File("portal.db")).c_bstr(), PortalStoreCreate | PortalStoreSeed) != S_OK)
            throw std::runtime_error("cannot open the store");
        TPortalBoolean signedIn = 0;
        Portal->SignIn(WideString("local.user@velmora.invalid").c_bstr(), &signedIn);
        portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, test::PortalLibraryPath());
    }
    ~TBenchStore() {
        Control->Shutdown();
        Control->CloseStore();
        win::SetSpecialFolderRoot("");
    }
    TBenchStore(const TBenchStore&) = delete;
    TBenchStore& operator=(const TBenchStore&) = delete;

    template <class TAdd>
    std::vector<std::string> AddAll(TAdd add, IInterfaceList* records) {
        std::vector<std::string> guids;
        (ULB.Get()->*add)(1, records, nullptr, &AddedGUIDs, &guids);
        return guids;
    }
    // Count documents of the workspace, the i-th with the ID IdOf(i), added in one request; their
    // GUIDs in that order.
    std::vector<std::string> AddDocumentRecords(const std::string& WorkspaceGUID, int Count,
                                                const std::function<std::string(int)>& IdOf) {
        ComPtr<IInterfaceList> documents = NewInterfaceList();
        for (int i = 0; i < Count; ++i) {
            ComPtr<IULB_Document> document;
            ULB->NewDocument(document.Put());
            Text(document.Get(), &IULB_Document::SetDocumentID, IdOf(i));
            Text(document.Get(), &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
            documents->Add(document.Get());
        }
        return AddAll(&IManualCache_ULB::AddDocuments, documents.Get());
    }
    template <class TAdd>
    std::string AddOne(TAdd add, IUnknown* record) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        list->Add(record);
        std::vector<std::string> guids = AddAll(add, list.Get());
        if (guids.size() != 1) throw std::runtime_error("an add failed");
        return guids[0];
    }

    // The signed-in user's contact GUID.
    std::string CurrentUser() const {
        BSTR me = nullptr;
        Portal->GetCurrentContactGUID(&me);
        return WideString::Adopt(me).ToUtf8();
    }
    // A workspace record named Name, owned by OwnedBy when one is given (else by nobody).
    ComPtr<IULB_Workspace> NewWorkspace(const std::string& Name, const std::string& OwnedBy = {}) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Text(workspace.Get(), &IULB_Workspace::SetWorkspaceName, Name);
        if (!OwnedBy.empty()) Text(workspace.Get(), &IULB_Workspace::SetOwnedByGUID, OwnedBy);
        return workspace;
    }
    // Adds such a workspace, Prepare (when given) setting the rest of it first; its GUID.
    std::string AddWorkspace(const std::string& Name, const std::string& OwnedBy = {},
                             const std::function<void(IULB_Workspace*)>& Prepare = {}) {
        ComPtr<IULB_Workspace> workspace = NewWorkspace(Name, OwnedBy);
        if (Prepare) Prepare(workspace.Get());
        return AddOne(&IManualCache_ULB::AddWorkspaces, workspace.Get());
    }
    // A category record of the workspace: a top-level one without Parent, else under Parent.
    ComPtr<IULB_Category> NewCategory(const std::string& Name, const std::string& Workspace,
                                      const std::string& Parent = {}, const std::string& Prefix = {}) {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Text(category.Get(), &IULB_Category::SetCategoryName, Name);
        if (Parent.empty()) Text(category.Get(), &IULB_Category::SetWorkspaceGUID, Workspace);
        else Text(category.Get(), &IULB_Category::SetParentCategoryGUID, Parent);
        Text(category.Get(), &IULB_Category::SetOwnerWorkspaceGUID, Workspace);
        if (!Prefix.empty()) Text(category.Get(), &IULB_Category::SetPrefix, Prefix);
        return category;
    }
    std::string AddCategory(const std::string& Name, const std::string& Workspace, const std::string& Parent = {},
                            const std::string& Prefix = {}) {
        return AddOne(&IManualCache_ULB::AddCategories, NewCategory(Name, Workspace, Parent, Prefix).Get());
    }
};

}  // namespace velmora::bench
