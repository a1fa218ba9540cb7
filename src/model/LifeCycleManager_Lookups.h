#pragma once
// Look-ups of single records by name or ID within a workspace or folder, lists of records that
// share a key, three derived values of a design item revision and the two parameter lists the
// parameter editors show, all read from the model's index of the ULB snapshot. A nil index (no
// cache) finds nothing. Names and IDs compare folding a-z onto A-Z; GUIDs compare exactly.
#include "platform/rtl/DateTime.h"
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/LifeCycleManager_Tables.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// One line of a parameter editor.
struct TParameterWrapper {
    std::string KindGUID;
    std::string Name;
    // The allowed values as the parameter kind stores them.
    std::string Values;
    std::string Description;
    std::string Value;
    std::string DefaultValue;
};
using TParameterWrapperList = std::vector<std::unique_ptr<TParameterWrapper>>;

// The record of kind I with exactly this GUID; nil for none, an empty GUID or a nil index.
template <class I>
ComPtr<I> Lookup(const TLifeCycleIndex* Index, const std::string& GUID) {
    if (!Index || GUID.empty()) return {};
    return ComPtr<I>(Index->Find<I>(WideString(GUID)));
}

// By name within a scope; an empty name finds nothing. "Last" ones answer the last match in
// snapshot order, the folder look-ups the first.
void FindCategoryByName(const TLifeCycleIndex* Index, const WideString& Name, const WideString& WorkspaceGUID,
                        ComPtr<IULB_Category>& Category);
void FindDocumentByID(const TLifeCycleIndex* Index, const WideString& DocumentID, const WideString& WorkspaceGUID,
                      ComPtr<IULB_Document>& Document);
void FindDocumentFolderByName(const TLifeCycleIndex* Index, const WideString& Name, const WideString& WorkspaceGUID,
                              ComPtr<IULB_DocumentFolder>& Folder);
void FindSubfolderByName(const TLifeCycleIndex* Index, const WideString& Name, const WideString& ParentFolderGUID,
                         ComPtr<IULB_DocumentFolder>& Folder);
void FindDocumentRevisionByFileName(const TLifeCycleIndex* Index, const WideString& FileName,
                                    const WideString& WorkspaceGUID, ComPtr<IULB_DocumentRevision>& Revision);
void FindDocumentRevisionInFolder(const TLifeCycleIndex* Index, const WideString& FileName,
                                  const WideString& FolderGUID, ComPtr<IULB_DocumentRevision>& Revision);
void FindDItemByID(const TLifeCycleIndex* Index, const WideString& ItemId, const WideString& WorkspaceGUID,
                   ComPtr<IULB_DItem>& DItem);
void FindDItemRevisionByFullID(const TLifeCycleIndex* Index, const WideString& FullItemId,
                               const WideString& WorkspaceGUID, ComPtr<IULB_DItemRevision>& Revision);

// Lists by key, in snapshot order. These three append to List.
void GetWorkspaces(const TLifeCycleIndex* Index, ::TPortalList* List);
// The top-level categories of a workspace; nothing for an empty GUID.
void GetWorkspaceCategories(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID, ::TPortalList* List);
void GetSubcategories(const TLifeCycleIndex* Index, const WideString& CategoryGUID, ::TPortalList* List);
// These clear List first and answer whether they added one.
bool GetLocations(const TLifeCycleIndex* Index, ::TPortalList* List);
bool GetInventoryItemsAtLocation(const TLifeCycleIndex* Index, const WideString& LocationGUID, ::TPortalList* List);
bool GetInventoryItemsDueAtLocation(const TLifeCycleIndex* Index, const WideString& LocationGUID, ::TPortalList* List);
// The same items (Now: at the location, Next: due at it) in the same order, as the index holds
// them: valid while the index is held, and no reference is taken, so a location's thousands of
// items are listed without touching each.
enum class TInventoryLocationField { Now, Next };
std::vector<IULB_InventoryItem*> InventoryItemsOfLocation(const TLifeCycleIndex* Index, std::u16string_view LocationGUID,
                                                          TInventoryLocationField Field);
// Keyed by the revisions' GUIDs; false at once for an empty GUID.
bool GetWorkspaceDocumentRevisions(const TLifeCycleIndex* Index, const WideString& WorkspaceGUID,
                                   TPortalStringList* List);
// The design item document links of the document revision; appends.
void GetDocumentRevisionLinks(const TLifeCycleIndex* Index, IULB_DocumentRevision* DocumentRevision,
                              ::TPortalList* List);

// The folder names from the top folder down, each once: a parent chain that comes back to a
// folder already on the path stops there. Empty for an empty or unknown GUID.
std::vector<WideString> GetDocumentFolderNames(const TLifeCycleIndex* Index, const WideString& FolderGUID);
// Those names joined with the native path delimiter ("Parts/Vendor/Datasheets"). The names are
// the portal's: a caller building a file path reduces each name to a safe one
// (DocumentFolderLocalPath of the local file names does).
void GetDocumentFolderPath(const TLifeCycleIndex* Index, const WideString& FolderGUID, WideString& Path);
// The workspace of the revision's document folder chain; nil when the revision is missing.
void GetDocumentRevisionWorkspace(const TLifeCycleIndex* Index, const WideString& DocumentRevisionGUID,
                                  ComPtr<IULB_Workspace>& Workspace);
// "Working", "Effective" or "Superseded" by the item's revision history; empty when the item
// of the revision is missing.
void GetRevisionStateText(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, WideString& Text);
// The latest change of the revision, its document links, source relationships and the BOM items
// it is parent or child of, as local time; 0 for a missing revision.
TDateTime GetRevisionLastModified(const TLifeCycleIndex* Index, const WideString& RevisionGUID);
// Electronic part for a linked ".SYMLIB", device sheet for a ".SCHSHEET", the first found in
// link order; none otherwise.
TDesignItemKind GetRevisionItemType(const TLifeCycleIndex* Index, const WideString& RevisionGUID);
// One line per category parameter whose parameter kind exists.
TParameterWrapperList GetCategoryParameterList(const TLifeCycleIndex* Index, const WideString& CategoryGUID);
// One line per entry of the revision's Parameters text named by a parameter kind of the
// revision's workspace.
TParameterWrapperList GetRevisionParameterList(const TLifeCycleIndex* Index, const WideString& RevisionGUID);

}  // namespace velmora
