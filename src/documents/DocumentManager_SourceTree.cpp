// The source tree of a schematic document: the design-item revisions that link a sheet get one
// source item per design-item revision the sheet uses, and lose the source items they had. The
// sheet names what it uses by pairs of a FullItemId and a workspace name, read through the host's
// schematic server; the replacement runs as one transaction in its progress dialog.
#include "platform/rtl/StringList.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_HostSheets.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions.h"
#include "src/model/ULB_Transactions_Dialog.h"

namespace velmora {

using records::GUIDOf;
using records::Text;

namespace {

// A getter that fails yields an empty text, so the reference still enters the list, with one side
// of its pair blank.
std::string TextOf(HRESULT (ISch_ItemReference::*Getter)(BSTR*), ISch_ItemReference* Reference) {
    WideString value;
    if (FAILED((Reference->*Getter)(value.Put()))) return {};
    return value.ToUtf8();
}

// The host document opened for the read, closed again however the read ends.
class THostDocumentScope {
public:
    THostDocumentScope(IClient* Client, const std::string& Path) : FClient(Client) {
        // A failed open raises out of the constructor, so the destructor does not run and no close
        // is attempted for a document that was never opened.
        if (FClient) OleCheck(FClient->OpenDocument(WideString("SCH").c_bstr(), WideString(Path).c_bstr(), FDocument.Put()));
    }
    ~THostDocumentScope() {
        if (FClient && FDocument) FClient->CloseDocument(FDocument.Get());
    }
    THostDocumentScope(const THostDocumentScope&) = delete;
    THostDocumentScope& operator=(const THostDocumentScope&) = delete;

private:
    ComPtr<IClient> FClient;
    ComPtr<IServerDocument> FDocument;
};

// The iterator handed back to its sheet however the walk ends.
class TIteratorScope {
public:
    explicit TIteratorScope(ISch_Document* Sheet) : FSheet(Sheet) { OleCheck(FSheet->SchIterator_Create(FIterator.Put())); }
    ~TIteratorScope() {
        if (!FIterator) return;
        // Detached first because the destroy call takes the pointer's address and may clear it; a
        // smart pointer still holding it would release it again. If the call fails and leaves the
        // pointer set, the reference is released here.
        ISch_Iterator* iterator = FIterator.Detach();
        if (FAILED(FSheet->SchIterator_Destroy(&iterator)) && iterator) iterator->Release();
    }
    TIteratorScope(const TIteratorScope&) = delete;
    TIteratorScope& operator=(const TIteratorScope&) = delete;
    ISch_Iterator* operator->() const { return FIterator.Get(); }
    explicit operator bool() const { return bool(FIterator); }

private:
    ComPtr<ISch_Document> FSheet;
    ComPtr<ISch_Iterator> FIterator;
};

}  // namespace

// Gives each pair once, as "FullItemId,WorkspaceName". An item placed three times on the sheet
// makes one entry.
std::unique_ptr<TStringList> TDocumentManager::GetSchematicItemReferences(const std::string& SchematicFile) {
    auto pairs = std::make_unique<TStringList>();
    pairs->SetCaseSensitive(false);
    // Duplicates are dropped only in a sorted list, so this setting depends on the sorting below.
    // As case is ignored, "R1,Lib" and "r1,lib" are one entry.
    pairs->SetDuplicates(dupIgnore);
    pairs->SetSorted(true);
    // Matches the comma joined in below, so that UpdateSourceTree can split an entry with Names
    // and ValueFromIndex.
    pairs->SetNameValueSeparator(',');
    ComPtr<IClient> client = GetClient();
    if (!client) return pairs;
    // Declared before the sheet and the iterator, so it is destroyed after them: the iterator is
    // handed back and the sheet let go before the document is closed.
    THostDocumentScope opened(client.Get(), SchematicFile);
    ComPtr<ISch_ServerInterface> server = GetSchematicServer();
    if (!server) return pairs;
    ComPtr<IUnknown> document;
    if (FAILED(server->GetSchematicDocumentByPath(WideString(SchematicFile).c_bstr(), document.Put()))) return pairs;
    ComPtr<ISch_Document> sheet = document.As<ISch_Document>();
    if (!sheet) return pairs;
    TIteratorScope iterator(sheet.Get());
    if (!iterator) return pairs;
    OleCheck(iterator->SetState_IterationDepth(0));
    const int32_t kinds[] = {SchItemReferenceObjectKind};
    OleCheck(iterator->AddFilter_ObjectSet(1, kinds));
    ComPtr<IUnknown> object;
    OleCheck(iterator->FirstSchObject(object.Put()));
    while (object) {
        if (ComPtr<ISch_ItemReference> reference = object.As<ISch_ItemReference>()) {
            int32_t kind = 0;
            // Item references of other kinds on the sheet are passed over, as is one whose kind
            // cannot be read.
            if (SUCCEEDED(reference->GetReferenceKind(&kind)) && kind == SchRevisionReferenceKind)
                pairs->Add(TextOf(&ISch_ItemReference::GetReference1, reference.Get()) + "," +
                           TextOf(&ISch_ItemReference::GetReference2, reference.Get()));
        }
        // Lets the current object go before its pointer is filled again. The walk ends when the
        // next call leaves it empty.
        object = nullptr;
        OleCheck(iterator->NextSchObject(object.Put()));
    }
    return pairs;
}

// Replaces, for each design-item revision linking the sheet, all of its source items with a fresh
// set. Old and new are not compared, so an unchanged sheet is rewritten too. Two such revisions
// and three pairs give six new items.
void TDocumentManager::UpdateSourceTree(IULB_DocumentRevision* Revision, const std::string& SchematicFile) {
    if (!Revision) return;
    std::unique_ptr<TStringList> pairs = GetSchematicItemReferences(SchematicFile);
    TLifeCycleManager* model = LifeCycleManagerInstance();
    TLifeCycleIndexPtr index = model->Index();
    if (!index) return;
    ::TPortalList users;
    GetDocumentRevisionUsers(index.get(), WideString(GUIDOf(Revision)), &users);
    ComPtr<IInterfaceList> writeList = NewInterfaceList();
    ComPtr<IInterfaceList> deleteList = NewInterfaceList();
    for (const ComPtr<IULB_DItemRevision>& user : records::ItemsOf<IULB_DItemRevision>(users)) {
        ::TPortalList children;
        GetSourceItems(index.get(), WideString(GUIDOf(user.Get())), &children, nullptr);
        // Existing items are only collected here; nothing is deleted until the transaction runs
        // with both lists.
        for (const ComPtr<IULB_SourceItem>& child : records::ItemsOf<IULB_SourceItem>(children))
            deleteList->Add(child.Get());
        const std::string ownerWorkspace = Text(user.Get(), &IULB_DItemRevision::GetOwnerWorkspaceGUID);
        for (int i = 0; i < pairs->Count(); ++i) {
            const std::string fullItemId = pairs->Names(i), workspaceName = pairs->ValueFromIndex(i);
            ComPtr<IULB_Workspace> workspace;
            model->TAutoManager_ULB::GetWorkspaceByName(WideString(workspaceName), workspace);
            ComPtr<IULB_DItemRevision> child;
            // The full ID is searched for within one workspace, so without a match for the name
            // there is no search and child stays empty.
            if (workspace)
                FindDItemRevisionByFullID(index.get(), WideString(fullItemId), WideString(GUIDOf(workspace.Get())),
                                          child);
            ComPtr<IULB_SourceItem> item;
            model->NewSourceItem(item);
            if (!item) continue;
            // The item is new and needs an identity for the transaction, so it gets a temporary
            // one.
            OleCheck(item->SetGUID(NewTemporaryID().c_bstr()));
            records::SetText(item.Get(), &IULB_SourceItem::SetOwnerWorkspaceGUID, ownerWorkspace);
            records::SetText(item.Get(), &IULB_SourceItem::SetParentItemGUID, GUIDOf(user.Get()));
            // A pair that could not be resolved still produces an item under its parent, only
            // without a child GUID.
            if (child) records::SetText(item.Get(), &IULB_SourceItem::SetChildItemGUID, GUIDOf(child.Get()));
            writeList->Add(item.Get());
        }
    }
    // The index is let go before the dialog: the transaction changes the snapshot under it.
    index = nullptr;
    // With nothing to write and nothing to delete, no progress dialog appears.
    if (writeList->GetCount() == 0 && deleteList->GetCount() == 0) return;
    RunTransactionDialog("Updating Source Tree", writeList.Get(), deleteList.Get(), {});
}

}  // namespace velmora
