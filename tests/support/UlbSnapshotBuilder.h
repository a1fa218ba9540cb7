/*
 * Fills one in-memory snapshot from short typed calls, so that a test can state its records in a
 * few lines. Each record method makes an object with its GUID through New, writes the given fields
 * with Set, and hands it to Append, which picks the snapshot's list from the record's interface
 * type. Records refer to each other by GUID text alone and nothing here looks a GUID up, so they
 * can be added in any order and a reference may name a record that was not added.
 */
#pragma once
// Builds ULB snapshots for tests and benchmarks: a class-info container filled with real ULB
// records, one short call per record with the fields the model keys on; other fields are set
// on the returned record with Set.
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "rtl/KorvexPortalService_ULB.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace velmora::test {

// Sets one text field: Set(revision, &IULB_DItemRevision::SetComment, "Op amp").
template <class TRecord, class I>
void Set(TRecord* Record, HRESULT (I::*Setter)(BSTR), std::string_view Text) {
    WideString value{std::string(Text)};
    (static_cast<I*>(Record)->*Setter)(value.c_bstr());
}
// Without the constraint a literal such as "Op amp" would match this overload better than the one
// for text, and T(Value) would cast its char pointer to a BSTR.
template <class TRecord, class I, class T, class V>
    requires(!std::is_same_v<T, BSTR>)
void Set(TRecord* Record, HRESULT (I::*Setter)(T), V Value) {
    (static_cast<I*>(Record)->*Setter)(T(Value));
}

// The returned pointer and the snapshot's list share one record, so a field set after the call
// shows in the snapshot. Nearly all arguments are string_view, so two in the wrong order still
// compile.
class TUlbSnapshotBuilder {
public:
    TUlbSnapshotBuilder() : FSnapshot(ComPtr<IULB_ClassInfo>(NewPortalObject<TULB_ClassInfo>())) {}

    // The pointer is borrowed: a caller that needs the snapshot after the builder is gone must
    // hold its own reference. Records added later go into this same container.
    IULB_ClassInfo* Snapshot() const { return FSnapshot.Get(); }

    // A new record of class T with its GUID, appended to its list: Add<TULB_Quote, IULB_Quote>("Q1").
    template <class T, class I>
    ComPtr<I> Add(std::string_view GUID) {
        return Append(New<T, I>(GUID));
    }

    ComPtr<IULB_Workspace> Workspace(std::string_view GUID, std::string_view Name) {
        auto r = New<TULB_Workspace, IULB_Workspace>(GUID);
        Set(r.Get(), &IULB_Workspace::SetWorkspaceName, Name);
        return Append(r);
    }
    // A top-level category names its workspace in WorkspaceGUID; a subcategory its parent.
    ComPtr<IULB_Category> Category(std::string_view GUID, std::string_view Name, std::string_view ParentGUID,
                                   std::string_view WorkspaceGUID, std::string_view OwnerWorkspaceGUID) {
        // Both ParentGUID and WorkspaceGUID are written as given; the caller decides which of them
        // places the category.
        auto r = New<TULB_Category, IULB_Category>(GUID);
        Set(r.Get(), &IULB_Category::SetCategoryName, Name);
        Set(r.Get(), &IULB_Category::SetParentCategoryGUID, ParentGUID);
        Set(r.Get(), &IULB_Category::SetWorkspaceGUID, WorkspaceGUID);
        Set(r.Get(), &IULB_Category::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
        return Append(r);
    }
    ComPtr<IULB_DocumentFolder> Folder(std::string_view GUID, std::string_view Name, std::string_view ParentGUID,
                                       std::string_view WorkspaceGUID, std::string_view OwnerWorkspaceGUID,
                                       bool Active = true) {
        auto r = New<TULB_DocumentFolder, IULB_DocumentFolder>(GUID);
        Set(r.Get(), &IULB_DocumentFolder::SetDocumentFolderName, Name);
        Set(r.Get(), &IULB_DocumentFolder::SetParentDocumentFolderGUID, ParentGUID);
        Set(r.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, WorkspaceGUID);
        Set(r.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
        // The bool is passed as 1 or 0, which Set converts to the setter's own parameter type.
        Set(r.Get(), &IULB_DocumentFolder::SetActive, Active ? 1 : 0);
        return Append(r);
    }
    ComPtr<IULB_DItem> DItem(std::string_view GUID, std::string_view DItemId, std::string_view OwnerWorkspaceGUID) {
        auto r = New<TULB_DItem, IULB_DItem>(GUID);
        Set(r.Get(), &IULB_DItem::SetDItemId, DItemId);
        Set(r.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
        return Append(r);
    }
    ComPtr<IULB_DItemRevision> Revision(std::string_view GUID, std::string_view DItemGUID, std::string_view FullItemId,
                                        std::string_view RevisionId, std::string_view CategoryGUID,
                                        std::string_view OwnerWorkspaceGUID, TPortalDateTime CreatedDate = 0) {
        // FullItemId is stored as given, not put together from the item's DItemId and RevisionId.
        auto r = New<TULB_DItemRevision, IULB_DItemRevision>(GUID);
        Set(r.Get(), &IULB_DItemRevision::SetDItemGUID, DItemGUID);
        Set(r.Get(), &IULB_DItemRevision::SetFullItemId, FullItemId);
        Set(r.Get(), &IULB_DItemRevision::SetRevisionId, RevisionId);
        Set(r.Get(), &IULB_DItemRevision::SetCategoryGUID, CategoryGUID);
        Set(r.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
        // Revisions left at the default share the date 0, so a test that depends on their order in
        // time must pass different dates.
        Set(r.Get(), &IULB_DItemRevision::SetCreatedDate, CreatedDate);
        return Append(r);
    }
    ComPtr<IULB_BomItem> BomItem(std::string_view GUID, std::string_view ParentGUID, std::string_view ChildGUID) {
        // One record holds one parent and child pair; a parent with two children takes two calls.
        auto r = New<TULB_BomItem, IULB_BomItem>(GUID);
        Set(r.Get(), &IULB_BomItem::SetParentItemGUID, ParentGUID);
        Set(r.Get(), &IULB_BomItem::SetChildItemGUID, ChildGUID);
        return Append(r);
    }
    ComPtr<IULB_SourceItem> SourceItem(std::string_view GUID, std::string_view ParentGUID, std::string_view ChildGUID) {
        auto r = New<TULB_SourceItem, IULB_SourceItem>(GUID);
        Set(r.Get(), &IULB_SourceItem::SetParentItemGUID, ParentGUID);
        Set(r.Get(), &IULB_SourceItem::SetChildItemGUID, ChildGUID);
        return Append(r);
    }
    ComPtr<IULB_Document> Document(std::string_view GUID, std::string_view DocumentID,
                                   std::string_view OwnerWorkspaceGUID) {
        auto r = New<TULB_Document, IULB_Document>(GUID);
        Set(r.Get(), &IULB_Document::SetDocumentID, DocumentID);
        Set(r.Get(), &IULB_Document::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
        return Append(r);
    }
    ComPtr<IULB_DocumentRevision> DocumentRevision(std::string_view GUID, std::string_view DocumentGUID,
                                                   std::string_view Filename, std::string_view RevisionId,
                                                   std::string_view FolderGUID, std::string_view OwnerWorkspaceGUID,
                                                   TPortalDateTime CreatedDate = 0) {
        auto r = New<TULB_DocumentRevision, IULB_DocumentRevision>(GUID);
        Set(r.Get(), &IULB_DocumentRevision::SetDocumentGUID, DocumentGUID);
        Set(r.Get(), &IULB_DocumentRevision::SetFilename, Filename);
        Set(r.Get(), &IULB_DocumentRevision::SetRevisionId, RevisionId);
        Set(r.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, FolderGUID);
        Set(r.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
        Set(r.Get(), &IULB_DocumentRevision::SetCreatedDate, CreatedDate);
        return Append(r);
    }
    ComPtr<IULB_DItemDocument> DItemDocument(std::string_view GUID, std::string_view RevisionGUID,
                                             std::string_view DocumentRevisionGUID) {
        // The link joins two revisions, so it takes the GUIDs given to Revision and
        // DocumentRevision, not those of DItem and Document.
        auto r = New<TULB_DItemDocument, IULB_DItemDocument>(GUID);
        Set(r.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, RevisionGUID);
        Set(r.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevisionGUID);
        return Append(r);
    }

private:
    template <class T, class I>
    ComPtr<I> New(std::string_view GUID) {
        ComPtr<I> record(NewPortalObject<T>());
        Set(record.Get(), &I::SetGUID, GUID);
        return record;
    }
    template <class I>
    ComPtr<I> Append(const ComPtr<I>& Record) {
        // Get() gives a plain interface pointer, which selects one of the overloads generated
        // below rather than this template again.
        Append(Record.Get());
        return Record;
    }

// Each table row gives one overload: List Xs with Record X becomes Append(IX*), which calls
// AddXsItem. A record type named by two rows would define the same overload twice and not compile.
#define VELMORA_SNAPSHOT_BUILDER_APPEND(P, List, Record, RecordIid, Query, QueryIid) \
    void Append(I##Record* Record) { FSnapshot->Add##List##Item(Record); }
    VELMORA_ULB_TABLES(VELMORA_SNAPSHOT_BUILDER_APPEND, _)
#undef VELMORA_SNAPSHOT_BUILDER_APPEND

    ComPtr<IULB_ClassInfo> FSnapshot;
};

}  // namespace velmora::test
