// The removal kinds: a record the workspace has and the library no longer has goes, and with it
// what depends on it through the model's reverse references, so no link, BOM line, parameter,
// relationship or quote item is left pointing at nothing. The deletes run in rounds: each round
// deletes, one request per kind, the collected records that nothing depends on any more, so the
// record itself goes last. Every delete waits for its completion and is checked; the first
// failure ends the removal. A category goes as the model deletes one: its parameters, then
// itself, and only once nothing else (a child category, a revision) is filed under it. A
// document's stored files are deleted once its records are gone; one that stays is named as left
// in the bucket.
#include "src/import/RepositoryUpdates.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager.h"
#include "src/import/OldDesignLibrary_Requests.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Results.h"
#include "src/model/ULB_Transactions_Kinds.h"

#include <algorithm>

namespace velmora {

using namespace designlib;
using records::Text;

std::string ShortRecordID(std::string GUID) { return ShortText(std::move(GUID)); }

namespace {

TLifeCycleIndexPtr ModelIndex() {
    TLifeCycleManager* model = LifeCycleManagerInstance();
    return model ? model->Index() : TLifeCycleIndexPtr();
}

template <class I>
ComPtr<I> FindRecord(const std::string& GUID) {
    const TLifeCycleIndexPtr index = ModelIndex();
    return index && !GUID.empty() ? ComPtr<I>(index->Find<I>(WideString(GUID))) : ComPtr<I>();
}

// Deletes Records in rounds (what nothing depends on any more, one request per kind); empty or
// the first failure.
std::string DeleteInRounds(std::vector<ComPtr<IUnknown>> Records) {
    while (!Records.empty()) {
        const TLifeCycleIndexPtr index = ModelIndex();
        std::vector<ComPtr<IUnknown>> ready, waiting;
        for (auto& record : Records)
            (!index || index->HasNoDependents(record.Get()) ? ready : waiting).push_back(std::move(record));
        if (ready.empty()) {
            ComPtr<IInterfaceList> left = NewInterfaceList();
            for (const auto& record : waiting) left->Add(record.Get());
            return "Failed To Delete " + DescribeObjects(left.Get()).ToUtf8() + ": other records still refer to them";
        }
        // One request per kind, kinds in the order they first come.
        std::stable_sort(ready.begin(), ready.end(), [](const ComPtr<IUnknown>& a, const ComPtr<IUnknown>& b) {
            return CacheKindOf(a.Get()) < CacheKindOf(b.Get());
        });
        size_t begin = 0;
        while (begin < ready.size()) {
            size_t end = begin + 1;
            while (end < ready.size() && CacheKindOf(ready[end].Get()) == CacheKindOf(ready[begin].Get())) ++end;
            const std::vector<ComPtr<IUnknown>> batch(ready.begin() + long(begin), ready.begin() + long(end));
            if (std::string error = DeleteRecordsNow(batch); !error.empty()) return error;
            begin = end;
        }
        Records = std::move(waiting);
    }
    return {};
}

// The record and everything that depends on it, dependents first in the model's order.
std::vector<ComPtr<IUnknown>> WithDependents(IUnknown* Record) {
    std::vector<ComPtr<IUnknown>> records;
    const TLifeCycleIndexPtr index = ModelIndex();
    if (!Record || !index) return records;
    ComPtr<IInterfaceList> dependents = NewInterfaceList();
    index->CollectDependents(Record, dependents.Get());
    for (int i = 0; i < dependents->GetCount(); ++i) records.push_back(dependents->Get(i));
    records.push_back(ComPtr<IUnknown>(Record));
    return records;
}

// Removes the record with its dependents; then the stored files of the document revisions among
// them. Empty or the first failure, naming stored files left behind.
std::string RemoveWithDependents(IUnknown* Record) {
    if (!Record) return {};  // gone already: nothing left to remove
    const std::vector<ComPtr<IUnknown>> records = WithDependents(Record);
    struct TStoredFile {
        std::string RevisionGUID, WorkspaceGUID;
    };
    std::vector<TStoredFile> files;
    for (const auto& record : records)
        if (ComPtr<IULB_DocumentRevision> revision = ComPtr<IUnknown>(record).As<IULB_DocumentRevision>())
            files.push_back({records::GUIDOf(revision.Get()),
                             Text(revision.Get(), &IULB_DocumentRevision::GetOwnerWorkspaceGUID)});
    if (std::string error = DeleteInRounds(records); !error.empty()) return error;

    std::string first, left;
    for (const TStoredFile& file : files) {
        ComPtr<IULB_Workspace> workspace = FindRecord<IULB_Workspace>(file.WorkspaceGUID);
        // Without a storage account nothing of this workspace was ever stored.
        if (workspace && !GetAmazonFileProvider()->GetAccount(workspace.Get())) continue;
        std::string error;
        if (GetDocumentManager()->DeleteRevisionFile(workspace.Get(), file.RevisionGUID, error)) continue;
        if (first.empty()) first = error.empty() ? std::string("The stored file could not be deleted.") : error;
        std::string key;
        if (workspace) GetAmazonFileProvider()->GetObjectKey(workspace.Get(), file.RevisionGUID, true, key);
        left += (left.empty() ? "" : ", ") + (key.empty() ? file.RevisionGUID : key);
    }
    return first.empty() ? std::string() : first + " (left in the bucket: " + left + ")";
}

}  // namespace

#define VELMORA_REMOVE_UPDATE_DEFINE(Class)                                                       \
    std::string Class::StaticKindName() { return KindRow(#Class).KindName; }                      \
    std::string Class::SortKey() const { return KindRow(#Class).SortKey; }                       \
    std::string Class::RecordLink() const { return RecordPageLink(RecordID); }
VELMORA_REMOVE_REPOSITORY_UPDATES(VELMORA_REMOVE_UPDATE_DEFINE)
#undef VELMORA_REMOVE_UPDATE_DEFINE

// ---- Execute

std::string TRemoveDocumentRepositoryUpdate::Execute() {
    return ShortText(RemoveWithDependents(FindRecord<IULB_Document>(RecordID).Get()));
}

std::string TRemoveMItemRepositoryUpdate::Execute() {
    return ShortText(RemoveWithDependents(FindRecord<IULB_SupplierItem>(RecordID).Get()));
}

std::string TRemoveDItemRepositoryUpdate::Execute() {
    return ShortText(RemoveWithDependents(FindRecord<IULB_DItem>(RecordID).Get()));
}

std::string TRemoveDeviceSheetRepositoryUpdate::Execute() {
    return ShortText(RemoveWithDependents(FindRecord<IULB_DItem>(RecordID).Get()));
}

std::string TRemoveCategoryRepositoryUpdate::Execute() {
    ComPtr<IULB_Category> category = FindRecord<IULB_Category>(RecordID);
    if (!category) return {};
    // Its child categories and the revisions filed under it are the user's: deleted along, they
    // would go with data the library never named; left, they would point at nothing. So the
    // category stays until nothing but its own parameters refers to it.
    if (const TLifeCycleIndexPtr index = ModelIndex()) {
        ComPtr<IInterfaceList> dependents = NewInterfaceList();
        index->CollectDependents(category.Get(), dependents.Get());
        for (int i = 0; i < dependents->GetCount(); ++i)
            if (!dependents->Get(i).As<IULB_CategoryParameter>()) {
                const std::string refusal =
                    ShortText("Category Not Empty: " + Text(category.Get(), &IULB_Category::GetCategoryName));
                // Run again after a refusal, the row must not repeat its line.
                if (Library && std::find(Library->Report.begin(), Library->Report.end(), refusal) == Library->Report.end())
                    Library->AddReportLine(refusal);
                return refusal;
            }
    }
    ::TPortalList found;
    GetCategoryParameters(ModelIndex().get(), WideString(RecordID), &found);
    std::vector<ComPtr<IUnknown>> parameters;
    for (const auto& parameter : records::ItemsOf<IULB_CategoryParameter>(found))
        parameters.push_back(ComPtr<IUnknown>(parameter.Get()));
    if (!parameters.empty())
        if (std::string error = DeleteRecordsNow(parameters); !error.empty()) return ShortText(error);
    return ShortText(DeleteRecordsNow({ComPtr<IUnknown>(category.Get())}));
}

// ---- Description

std::string TRemoveDocumentRepositoryUpdate::Description() const {
    ComPtr<IULB_Document> document = FindRecord<IULB_Document>(RecordID);
    if (!document) return RecordID;
    std::string text = Text(document.Get(), &IULB_Document::GetDocumentID);
    ::TPortalList revisions;
    GetDocumentRevisions(ModelIndex().get(), WideString(RecordID), &revisions);
    for (const auto& revision : records::ItemsOf<IULB_DocumentRevision>(revisions)) {
        const std::string filename = Text(revision.Get(), &IULB_DocumentRevision::GetFilename);
        if (filename.size() >= text.size() && SameText(std::string_view(filename).substr(0, text.size()), text))
            text = filename;
    }
    return ShortText(text);
}

std::string TRemoveMItemRepositoryUpdate::Description() const {
    ComPtr<IULB_SupplierItem> item = FindRecord<IULB_SupplierItem>(RecordID);
    return ShortText(item ? Text(item.Get(), &IULB_SupplierItem::GetMItemID) : RecordID);
}

std::string TRemoveDItemRepositoryUpdate::Description() const {
    const TLifeCycleIndexPtr index = ModelIndex();
    ComPtr<IULB_DItem> item = FindRecord<IULB_DItem>(RecordID);
    if (!item || !index) return RecordID;
    std::string text = Text(item.Get(), &IULB_DItem::GetDItemId);
    const TPostings& revisions = index->Referencing(ULBFieldKeys().RevisionDItem, WideString(RecordID).View());
    for (int32_t at : revisions) {
        IULB_DItemRevision* revision = index->Item<IULB_DItemRevision>(at);
        if (!revision) continue;
        if (IULB_Category* category = index->Find<IULB_Category>(FieldText(revision, &IULB_DItemRevision::GetCategoryGUID)))
            text += " " + Text(category, &IULB_Category::GetCategoryName);
        text += "        " + Text(revision, &IULB_DItemRevision::GetComment) + " " +
                Text(revision, &IULB_DItemRevision::GetDescription);
        break;
    }
    return ShortText(text);
}

std::string TRemoveDeviceSheetRepositoryUpdate::Description() const {
    ComPtr<IULB_DItem> item = FindRecord<IULB_DItem>(RecordID);
    return ShortText(item ? Text(item.Get(), &IULB_DItem::GetDItemId) : RecordID);
}

std::string TRemoveCategoryRepositoryUpdate::Description() const {
    ComPtr<IULB_Category> category = FindRecord<IULB_Category>(RecordID);
    return ShortText(category ? Text(category.Get(), &IULB_Category::GetCategoryName) : RecordID);
}

}  // namespace velmora
