#pragma once
// The browser's two lists: the design-item revisions of a category filtered by a mask, and the
// document revisions linked to one design-item revision. Both manage "parametric" columns named
// by a comma list: a name the adapter knows is one of the form's fixed columns, any other name
// gets a column of its own filled from the revision's parameter text. Rows hold a counted
// reference to their record; focus changes reach OnChange, never a refill's.
#include "platform/com/ComPtr.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Classes.h"
#include "rtl/RT_HostServers.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>
#include <vector>

class TdxTreeList;
class TdxTreeListColumn;
class TdxTreeListNode;
class TXPCustomComboBox;

namespace velmora {

// The model type of a file through the host's document kinds; nil when none matches.
ComPtr<IModelType> FindModelTypeForFile(const std::string& FileName);
// A model type's name; empty for nil.
std::string ModelTypeName(IModelType* ModelType);

// The list's image of a document by its model type's name: "FPLIB" 3, "SIM" 5, "PCB3DLib" 8,
// anything else (no model type too) 7.
int DocumentImageIndex(const std::string& ModelTypeName);

class TParametricListAdapter {
public:
    explicit TParametricListAdapter(TdxTreeList* TreeList);
    virtual ~TParametricListAdapter();
    TParametricListAdapter(const TParametricListAdapter&) = delete;
    TParametricListAdapter& operator=(const TParametricListAdapter&) = delete;

    // Slots 0 to 5.
    virtual TdxTreeListColumn* GetFixedColumn(const std::string& Name);
    virtual void Refill() = 0;
    virtual int GetFixedColumnCount() = 0;
    virtual TdxTreeListColumn* GetKeyColumn();
    // Each listed column shown only when some top-level row has text in it.
    virtual void UpdateColumnVisibility();
    // RebuildColumns, Refill, OrderColumns, ApplyWidths. Both are comma text (Widths may be empty).
    virtual void SetColumns(const std::string& Names, const std::string& Widths);

    void RebuildColumns(const std::string& Names);
    void OrderColumns(const std::string& Names);
    void ApplyWidths(const std::string& Names, const std::string& Widths);

    int GetColumnCount() const { return FNames.Count(); }
    std::string GetColumnName(int Index) const { return FNames.Get(Index); }
    bool IsFixedColumn(int Index) const { return FColumns[size_t(Index)] == nullptr; }
    TdxTreeListColumn* GetColumn(int Index);

    TdxTreeList* TreeList() const { return FTreeList; }

protected:
    // The created column of that name, or nil.
    const std::vector<TdxTreeListColumn*>& CreatedColumns() const { return FColumns; }

    TdxTreeList* FTreeList;

private:
    TStringList FNames;
    std::vector<TdxTreeListColumn*> FColumns;
};

class TDItemRevisionsListAdapter : public TParametricListAdapter {
public:
    TDItemRevisionsListAdapter(TdxTreeList* TreeList, TdxTreeListColumn* FullRevisionIdColumn,
                               TdxTreeListColumn* SourceColumn, TdxTreeListColumn* DescriptionColumn,
                               TdxTreeListColumn* RevisionStatusColumn, TdxTreeListColumn* PhaseColumn,
                               TdxTreeListColumn* PartCountColumn, TXPCustomComboBox* FilterEdit);
    ~TDItemRevisionsListAdapter() override;

    TdxTreeListColumn* GetFixedColumn(const std::string& Name) override;
    void Refill() override;
    int GetFixedColumnCount() override;
    TdxTreeListColumn* GetKeyColumn() override { return FFullRevisionIdColumn; }

    void SetCategory(IULB_Category* Category);
    IULB_Category* Category() const { return FCategory.Get(); }
    // Refill, then FocusFirst.
    void FilterChanged();
    // The focused row's record (its parent's for a child row); nil without a focused row.
    IULB_DItemRevision* GetFocusedRevision() const;
    int GetRowCount() const;
    std::string GetRowRevisionId(int Index) const;
    void FocusRow(int Index);
    // The first row in display order, then OnChange.
    void FocusFirst();

    TNotifyEvent OnChange;

private:
    struct TFillContext;
    void AddRevisionRow(IULB_DItemRevision* Revision, const std::string& PreviouslyFocusedGUID,
                        TFillContext& Context);
    void TreeFocusChanged();

    TdxTreeListColumn* FDescriptionColumn;
    TdxTreeListColumn* FFullRevisionIdColumn;
    TdxTreeListColumn* FSourceColumn;
    TdxTreeListColumn* FRevisionStatusColumn;
    TdxTreeListColumn* FPhaseColumn;
    TdxTreeListColumn* FPartCountColumn;
    ComPtr<IULB_Category> FCategory;
    TXPCustomComboBox* FFilterEdit;
};

class TDocumentRevisionsListAdapter : public TParametricListAdapter {
public:
    TDocumentRevisionsListAdapter(TdxTreeList* TreeList, TdxTreeListColumn* DocumentNameColumn,
                                  TdxTreeListColumn* ModelTypeColumn, TdxTreeListColumn* SourceColumn);
    ~TDocumentRevisionsListAdapter() override;

    TdxTreeListColumn* GetFixedColumn(const std::string& Name) override;
    void Refill() override;
    int GetFixedColumnCount() override;
    TdxTreeListColumn* GetKeyColumn() override { return FDocumentNameColumn; }

    // Refills only for another record than the one shown.
    void SetRevision(IULB_DItemRevision* Revision);
    IULB_DItemRevision* Revision() const { return FRevision.Get(); }
    int GetRowCount() const;
    IULB_DocumentRevision* GetRowDocumentRevision(int Index) const;
    IULB_DocumentRevision* GetFocusedDocumentRevision() const;
    void FocusRow(int Index);
    void FocusFirst();
    // The model type name of the focused row's file; empty without one.
    std::string GetFocusedModelTypeName() const;

    TNotifyEvent OnChange;

private:
    void TreeFocusChanged();

    TdxTreeListColumn* FSourceColumn;
    TdxTreeListColumn* FDocumentNameColumn;
    TdxTreeListColumn* FModelTypeColumn;
    ComPtr<IULB_DItemRevision> FRevision;
};

}  // namespace velmora
