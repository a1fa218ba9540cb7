#pragma once
// Relation queries over the model's index of the ULB snapshot: the relations of revisions,
// documents, categories, suppliers and inventory, the two revision histories, the category and
// folder trees and the workspace walks. They never ask the portal.
//
// GUID keys compare exactly, so an empty key matches the records whose field is empty, except
// where a query says that an empty key finds nothing. A query that fills a list it is handed
// clears it first unless it says it appends; Boolean answers say whether a record was put in
// the result. A nil index (no cache) finds nothing.
#include "platform/rtl/DateTime.h"
#include "src/model/LifeCycleManager_Index.h"

#include <memory>
#include <string_view>
#include <vector>

namespace velmora {

// The workspace whose GUID the host's device-sheet look-ups are fixed to.
inline constexpr std::u16string_view DeviceSheetWorkspaceGUID = u"a1o200000000001AAA";

// BOM items whose ParentItemGUID is the revision go to Children, those whose ChildItemGUID is
// it to Parents.
bool GetBomItems(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* Children,
                 ::TPortalList* Parents);
void GetRevisionBomChildren(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                            ComPtr<IInterfaceList>& Items);
bool GetSourceItems(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* Children,
                    ::TPortalList* Parents);
bool GetRevisionDocumentLinks(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List);
void GetRevisionDocumentLinkList(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                                 ComPtr<IInterfaceList>& Links);
// The document revisions the links name, when in the snapshot; an empty key finds nothing.
bool GetRevisionDocuments(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List);
// Among those, the last ".FPLIB", ".SYMLIB" and ".SCHSHEET" (any case); true when one was found.
bool GetRevisionModelDocuments(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                               ComPtr<IULB_DocumentRevision>& FpLib, ComPtr<IULB_DocumentRevision>& SymLib,
                               ComPtr<IULB_DocumentRevision>& SchSheet);
// The item revisions linked to the document revision; an empty key finds nothing.
bool GetDocumentRevisionUsers(const TLifeCycleIndex* Index, const WideString& DocumentRevisionGUID,
                              ::TPortalList* List);
// An empty key finds nothing.
bool GetRevisionParameters(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List);
bool GetRevisionSourceRelationships(const TLifeCycleIndex* Index, const WideString& RevisionGUID,
                                    ::TPortalList* List);
bool GetRevisionInventory(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List);
// Nil when the revision names no item or the item is missing.
void GetRevisionDItem(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, ComPtr<IULB_DItem>& DItem);
// The item's revisions by CreatedDate, oldest first (equal dates keep snapshot order); Working is
// the first, Effective the last, both nil when there is none. List may be nil.
void GetItemRevisionHistory(const TLifeCycleIndex* Index, IULB_DItem* DItem, ::TPortalList* List,
                            ComPtr<IULB_DItemRevision>& Working, ComPtr<IULB_DItemRevision>& Effective);
// An empty key finds nothing.
bool GetDocumentRevisions(const TLifeCycleIndex* Index, const WideString& DocumentGUID, ::TPortalList* List);
// Those revisions oldest first; Working the first, Latest the last. List may be nil.
bool GetDocumentRevisionHistory(const TLifeCycleIndex* Index, const WideString& DocumentGUID, ::TPortalList* List,
                                ComPtr<IULB_DocumentRevision>& Working, ComPtr<IULB_DocumentRevision>& Latest);
// The active edit records (locks) of a working document revision; an empty key finds nothing.
bool GetActiveEditRecords(const TLifeCycleIndex* Index, const WideString& WorkingRevisionGUID, ::TPortalList* List);
// The revision's RevisionId is "Working" (any case).
bool IsWorkingRevision(const TLifeCycleIndex* Index, const WideString& RevisionGUID);
// The revision is the last of its item's history.
bool IsEffectiveRevision(const TLifeCycleIndex* Index, const WideString& RevisionGUID);
// An empty key finds nothing.
bool GetCategoryRevisions(const TLifeCycleIndex* Index, const WideString& CategoryGUID, ::TPortalList* List);
void GetCategoryRevisionList(const TLifeCycleIndex* Index, const WideString& CategoryGUID,
                             ComPtr<IInterfaceList>& Revisions);
// The design items of the category's revisions keyed by DItemId, each once; nil when none.
std::unique_ptr<TPortalStringList> GetCategoryItems(const TLifeCycleIndex* Index, const WideString& CategoryGUID);
bool GetCategoryParameters(const TLifeCycleIndex* Index, const WideString& CategoryGUID, ::TPortalList* List);
// Every category as a tree (cyclic parents stay at the top).
std::unique_ptr<TCategoryList> GetCategoryTree(const TLifeCycleIndex* Index);
// Every document folder as a tree without the inactive ones and their subfolders.
std::unique_ptr<TDocumentFolderList> GetDocumentFolderTree(const TLifeCycleIndex* Index);
// The documents of the folder's document revisions keyed by the document's GUID, each once;
// false for a nil list; an empty key finds nothing.
bool GetFolderDocuments(const TLifeCycleIndex* Index, const WideString& FolderGUID, TPortalStringList* Documents);
// A document with a revision in a folder: its GUID as the index holds it (valid while the index
// lives), the record, and its latest revision, the last of its history in any folder.
struct TFolderDocument {
    std::u16string_view GUID;
    IULB_Document* Document;
    IULB_DocumentRevision* Latest;
};
// The documents GetFolderDocuments finds, each once with its latest revision, in the order of
// their first revisions in the folder: one pass over the folder's revisions, one look-up each.
std::vector<TFolderDocument> GetFolderDocumentList(const TLifeCycleIndex* Index, std::u16string_view FolderGUID);
// An empty key finds nothing.
bool GetWorkspaceRevisions(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List);
// Keyed by ParameterId, the first of a name kept; false for a nil list; an empty key finds nothing.
bool GetWorkspaceParameterKinds(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID,
                                TPortalStringList* Kinds);
void FindParameterKind(const TLifeCycleIndex* Index, const WideString& ParameterId, const WideString& WorkspaceGUID,
                       ComPtr<IULB_ParameterKind>& Kind);
// These two: an empty key finds nothing.
bool GetWorkspaceSupplierItems(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List);
bool GetWorkspacePermissions(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List);
bool GetSuppliers(const TLifeCycleIndex* Index, ::TPortalList* List);
// Both keys must match; either empty finds nothing.
bool GetSupplierItemsOfSupplier(const TLifeCycleIndex* Index, const WideString& SupplierGUID,
                                const WideString& WorkspaceGUID, ::TPortalList* List);
// Relationships naming the supplier item as vendor item go to AsVendorItem, as manufacturer item
// to AsManufacturerItem (one can be in both).
void GetSupplierItemSourceRelationships(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                                        ::TPortalList* AsVendorItem, ::TPortalList* AsManufacturerItem);
bool GetSupplierItemDocumentLinks(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                                  ::TPortalList* List);
// An empty key finds nothing.
bool GetSupplierItemDocuments(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID, ::TPortalList* List);
bool GetDocumentRevisionSupplierItems(const TLifeCycleIndex* Index, const WideString& DocumentRevisionGUID,
                                      ::TPortalList* List);
void FindSupplierItemByMItemID(const TLifeCycleIndex* Index, const WideString& MItemID,
                               ComPtr<IULB_SupplierItem>& SupplierItem);
// These three append; an empty key adds nothing.
void GetQuoteItemsOfQuote(const TLifeCycleIndex* Index, const WideString& QuoteGUID, ::TPortalList* List);
void GetQuoteItemsOfSupplierItem(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                                 ::TPortalList* List);
// For each source relationship of the revision in order, the quote items of its vendor item.
void GetRevisionQuoteItems(const TLifeCycleIndex* Index, const WideString& RevisionGUID, ::TPortalList* List);
// The quotes of the supplier item's quote items keyed by QuoteGUID, each once (nil for a quote
// missing from the snapshot).
void GetSupplierItemQuotes(const TLifeCycleIndex* Index, const WideString& SupplierItemGUID,
                           TPortalStringList* Quotes);
// Revisions whose Comment matches (any case) in the workspace, or in any workspace when
// WorkspaceGUID is empty.
std::unique_ptr<::TPortalList> FindRevisionsByComment(const TLifeCycleIndex* Index, const WideString& Comment,
                                                    const WideString& WorkspaceGUID);
// Up from the revision's category through the parents to the first category that names a
// workspace; nil when a category on the way is missing or the parents come back round.
void GetRevisionWorkspace(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision,
                          ComPtr<IULB_Workspace>& Workspace);
// The same walk through document folders.
void GetDocumentFolderWorkspace(const TLifeCycleIndex* Index, const WideString& FolderGUID,
                                ComPtr<IULB_Workspace>& Workspace);
// The workspaces of the item revisions that use the document revision, directly or through a
// supplier item's source relationships, keyed by workspace GUID; always true.
bool GetDocumentRevisionUsageWorkspaces(const TLifeCycleIndex* Index, IULB_DocumentRevision* DocumentRevision,
                                        TPortalStringList* Workspaces);
// The working revision of the item ItemId (a full ID of a working revision or a DItemId) in the
// device-sheet workspace.
void GetWorkingRevisionOfItem(const TLifeCycleIndex* Index, const WideString& ItemId, WideString& FullItemId,
                              WideString& WorkspaceName, bool& Found);
// CollectDependents of the index.
void GetDependents(const TLifeCycleIndex* Index, IUnknown* Record, IInterfaceList* Dependents, bool& Found);
// The file's last write time as UTC; 0 for a file that does not exist.
TDateTime FileAgeUTC(std::string_view FileName);

}  // namespace velmora
