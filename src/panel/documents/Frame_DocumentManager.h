#pragma once
// The "Documents" tab: the document folders of the panel's workspace, the documents of the
// focused folder, the revisions of the focused document and the details of the focused revision
// (preview, and the design-item revisions and supplier items that use it).
// Its layout is the form file "Frame_DocumentManager.dfm"; the components below are bound when
// the form file has been read.
//
// The chain folders -> documents -> revisions -> details is always rebuilt downwards. A loader
// fills its grid inside BeginViewUpdate/EndViewUpdate, keeps the focused row by the GUID its
// caller passes (else the first row) and, with cascade, then runs the next loader for the row now
// focused; the node-change handlers act only while no rebuild runs, so a fill never runs the
// chain twice. A loader given an empty key clears its grid and everything below it.
//
// Each grid keeps an index from its rows' GUIDs to their nodes, updated as rows are filled and
// deleted, so that a completion finds its row without walking the grid.
#include "platform/dx/TreeList.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "src/model/LifeCycleManager_Tables.h"
#include "src/panel/Frame_Abstract.h"

#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class TXPCollapseSectionsPanel;
class TXPExtPanel;
class TXPLabel;
class TXPSmoothLabel;
class TXPPageControl;
class TXPTabSheet;

namespace velmora {

class TPreviewFrame;
struct TFolderDocument;

// Row colours of the revisions grid by revision state, and the lock image of a working revision's
// row by the document manager's lock state (-1: none).
inline constexpr TColor WorkingRevisionColor = TColor(12771559);     // (231, 224, 194)
inline constexpr TColor EffectiveRevisionColor = TColor(13819599);   // (207, 222, 210)
inline constexpr TColor SupersededRevisionColor = TColor(15132656);  // (240, 231, 230)
TColor DocumentRevisionStateColor(std::string_view KindText);
int DocumentRevisionLockImage(uint8_t LockState);

// GUID text -> row, kept in step with the rows of one grid.
class TGridRowIndex {
public:
    TGridRowIndex() { FMaps.emplace(&FPool); }
    void Put(const std::string& GUID, TdxTreeListNode* Node);
    // Room for Rows rows without the maps growing on the way.
    void Reserve(size_t Rows);
    // Forgets the node under whatever GUID it was put.
    void Forget(TdxTreeListNode* Node);
    void Clear();
    // Nil for an empty GUID or one without a row.
    TdxTreeListNode* Find(const std::string& GUID) const;

private:
    struct TTextHash {
        using is_transparent = void;
        size_t operator()(std::string_view Text) const noexcept { return std::hash<std::string_view>{}(Text); }
    };
    struct TMaps {
        explicit TMaps(std::pmr::memory_resource* Pool) : ByGUID(Pool), ByNode(Pool) {}
        std::pmr::unordered_map<std::pmr::string, TdxTreeListNode*, TTextHash, std::equal_to<>> ByGUID;
        // The key each node was put under, kept by the map above (its keys do not move).
        std::pmr::unordered_map<const TdxTreeListNode*, const std::pmr::string*> ByNode;
    };
    // The entries and their keys come from one pool that Clear gives back whole: a grid of many
    // thousand rows is indexed without a heap allocation per row, and the next fill's entries
    // lie together in memory again.
    std::pmr::unsynchronized_pool_resource FPool;
    std::optional<TMaps> FMaps;
};

class TDocumentManagerFrame : public TAbstractManagerFrame {
public:
    explicit TDocumentManagerFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // ---- Views (Frame_DocumentManager.cpp, Frame_DocumentManager_Views.cpp) ----
    void SetWorkspace(IULB_Workspace* Workspace) override;
    void WorkspaceChanged(IULB_Workspace* Workspace) override;
    void ContactsChanged() override;
    void RefreshView() override;
    void LoadLayout(IOptionsReader* Reader) override;
    void SaveLayout(IOptionsWriter* Writer) override;
    void NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) override;
    void GetLinkHint(const std::string& GUID, uint8_t LinkKind, std::string& Text) override;

    // Nil clears every view.
    void SetCurrentWorkspace(IULB_Workspace* Workspace, bool Reload);
    // The focused folder's documents again, then the focused document's revisions with cascade.
    void ReloadDocuments();

    void LoadFolders(const std::string& WorkspaceGUID, const std::string& SelectFolderGUID, bool Cascade);
    void LoadDocuments(const std::string& FolderGUID, const std::string& SelectDocumentGUID, bool Cascade);
    void LoadRevisions(const std::string& DocumentGUID, const std::string& SelectRevisionGUID, bool Cascade);
    void LoadDetails(const std::string& RevisionGUID);
    void ClearFolders();
    void ClearDocuments();
    void ClearRevisions();
    void ClearDetails();
    void SetDocumentsCaption(const std::string& FolderGUID);
    void SetRevisionsCaption(const std::string& DocumentGUID);

    void FillFolderNode(TdxTreeListNode* Node, IULB_DocumentFolder* Folder);
    // From the document's latest revision; every cell stays empty without one.
    void FillDocumentNode(TdxTreeListNode* Node, const TFolderDocument& Document);
    void FillDocumentRevisionCells(TdxTreeListNode* Node, IULB_DocumentRevision* Revision);
    void FillRevisionNode(TdxTreeListNode* Node, IULB_DocumentRevision* Revision, TRevisionState State);
    // On a "Working" row only: its lock image, and the lock's record and holder (nil: none).
    void FillLockCells(TdxTreeListNode* Node, IULB_DocumentEditRecord* EditRecord);
    void UpdateRevisionDate(const std::string& RevisionGUID);
    void ShowRevisionHeader(const std::string& RevisionGUID);
    void LoadUsageDItemRevisions(const std::string& RevisionGUID);
    void LoadUsageSupplierItems(const std::string& RevisionGUID);

    // The hidden GUID cell of the grid's focused row; empty when none is focused.
    std::string GetFocusedFolderGUID();
    std::string GetFocusedDocumentGUID();
    std::string GetFocusedDocumentRevisionGUID();
    std::string GetFocusedRevisionGUID();
    std::string GetFocusedUsageDItemRevisionGUID();
    std::string GetFocusedUsageSupplierItemGUID();
    const std::string& GetWorkspaceGUID() const { return WorkspaceGUID; }

    // Nil when no row has the GUID; an empty GUID finds nothing.
    TdxTreeListNode* FindFolderNode(const std::string& GUID);
    TdxTreeListNode* FindDocumentNode(const std::string& GUID);
    TdxTreeListNode* FindRevisionNode(const std::string& GUID);

    void BeginViewUpdate() { ++ViewUpdateDepth; }
    void EndViewUpdate() {
        if (ViewUpdateDepth > 0) --ViewUpdateDepth;
    }
    bool IsFollowingSelection() const { return ViewUpdateDepth == 0; }

    void Grid_RevisionsCustomDrawCell(TdxTreeListDrawCellInfo& Info);

    std::string WorkspaceGUID;
    int ViewUpdateDepth = 0;
    TPreviewFrame* PreviewFrame = nullptr;

    TXPExtPanel* Border_Folders = nullptr;
    TXPExtPanel* Border_Documents = nullptr;
    TXPExtPanel* Border_Revisions = nullptr;
    TXPExtPanel* Border_UsageDItemRev = nullptr;
    TXPExtPanel* Border_UsageSupplierItem = nullptr;
    TXPExtPanel* Panel_DocPreviewInner = nullptr;
    TXPCollapseSectionsPanel* SectionsPanel = nullptr;
    TXPLabel* Label_DocumentRevisionTitle = nullptr;
    TXPSmoothLabel* Label_DocumentRevisionDescription = nullptr;
    TXPPageControl* PageControl_DocRevDetails = nullptr;
    TXPTabSheet* TabSheet_DocPreview = nullptr;
    TXPTabSheet* TabSheet_UsageDItemRev = nullptr;
    TXPTabSheet* TabSheet_UsageSupplierItem = nullptr;

    TdxTreeList* Grid_Folders = nullptr;
    TdxTreeList* Grid_Documents = nullptr;
    TdxTreeList* Grid_Revisions = nullptr;
    TdxTreeList* Grid_UsageDItemRevisions = nullptr;
    TdxTreeList* Grid_UsageSupplierItems = nullptr;

    TdxTreeListColumn* FolderColumn_Name = nullptr;
    TdxTreeListColumn* FolderColumn_GUID = nullptr;
    TdxTreeListColumn* DocColumn_DocumentID = nullptr;
    TdxTreeListColumn* DocColumn_RevisionID = nullptr;
    TdxTreeListColumn* DocColumn_Title = nullptr;
    TdxTreeListColumn* DocColumn_Filename = nullptr;
    TdxTreeListColumn* DocColumn_Author = nullptr;
    TdxTreeListColumn* DocColumn_Description = nullptr;
    TdxTreeListColumn* DocColumn_DocumentGUID = nullptr;
    TdxTreeListColumn* DocColumn_RevisionGUID = nullptr;
    TdxTreeListColumn* RevisionColumn_RevisionID = nullptr;
    TdxTreeListColumn* RevisionColumn_Title = nullptr;
    TdxTreeListColumn* RevisionColumn_Author = nullptr;
    TdxTreeListColumn* RevisionColumn_Date = nullptr;
    TdxTreeListColumn* RevisionColumn_EditedBy = nullptr;
    TdxTreeListColumn* RevisionColumn_RevisionKind = nullptr;
    TdxTreeListColumn* RevisionColumn_GUID = nullptr;
    TdxTreeListColumn* RevisionColumn_EditRecordGUID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_RevisionID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_Description = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_Date = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_Category = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_GUID = nullptr;
    TdxTreeListColumn* UsageSupplierItemColumn_PartID = nullptr;
    TdxTreeListColumn* UsageSupplierItemColumn_Supplier = nullptr;
    TdxTreeListColumn* UsageSupplierItemColumn_Description = nullptr;
    TdxTreeListColumn* UsageSupplierItemColumn_GUID = nullptr;

private:
    void BindComponents();
    void WireViews();
    void CreatePreviewFrame();
    std::string FocusedText(TdxTreeList* Tree, TdxTreeListColumn* Column);
    // The display name of a PRT contact, looked up once per fill.
    const std::string& ContactName(const std::string& ContactGUID);

    TGridRowIndex FFolderRows;
    TGridRowIndex FDocumentRows;
    TGridRowIndex FRevisionRows;
    std::unordered_map<std::string, std::string> FContactNames;

public:
    // Commands and completions (Frame_DocumentManager_Commands.cpp): the folder menu and
    // "Create Document..." of this tab, the document-revision commands of the base, and the
    // updates in place when a request of this frame completes; each completion looks its record
    // up again and touches only rows still shown.
    void GetCommandContext(TdxTreeList* Tree, TCommandSet& Commands, IInterfaceList* Targets) override;
    void ExecuteCommand(TDesignLibraryCommandDetails* Details) override;
    void HandleNotification(IPortalNotification* Notification) override;
    void CreateDocumentInFolder(IULB_DocumentFolder* Folder);
    void AddSubfolder(IULB_DocumentFolder* Folder);
    void AddTopLevelFolder(IULB_Workspace* Workspace);
    // An unchanged name sends nothing.
    void RenameFolder(IULB_DocumentFolder* Folder);
    // A destination inside the folder's own subtree is refused with FolderIntoItselfText.
    void MoveFolder(IULB_DocumentFolder* Folder);
    void DeleteFolder(IULB_DocumentFolder* Folder);
    void DocumentCreated(const std::string& RevisionGUID);
    void FolderAdded(const std::string& FolderGUID);
    void FolderRenamed(const std::string& FolderGUID);
    void FolderMoved(const std::string& FolderGUID);
    void FolderDeleted(const std::string& FolderGUID);
    void RevisionEdited(const std::string& RevisionGUID);
    void RevisionMoved(const std::string& RevisionGUID, const std::string& PreviousFolderGUID);
    // An upload or a copy into the revision's file: its preview and date again.
    void RevisionFileChanged(const std::string& RevisionGUID);
    // The lock cells of the edit record's working revision, with the record or (unlocked) none.
    void RevisionLockChanged(const std::string& EditRecordGUID, bool Locked);
};

// Shown under "Error Moving Folder" for a destination inside the moved folder's subtree.
inline constexpr const char* FolderIntoItselfText =
    "A folder cannot be moved into itself or into one of its own subfolders.";

// The text of the form file, as registered.
std::string_view DocumentManagerFrameFormText();

}  // namespace velmora
