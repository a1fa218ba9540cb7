/*
 * Fills the revision and document tree lists and manages their configurable columns. The base
 * class matches a comma-separated list of names to columns, either fixed ones supplied by the
 * derived adapter or ones it creates, then has the derived Refill load the rows. FNames and
 * FColumns run in parallel, and a null column entry stands for a fixed column. Each row carries
 * its record as data interface, from which the focused record is read back. Refills note the
 * focused GUID before clearing the tree and focus the matching row again, and detaching the tree's
 * focus event controls which of these moves reach OnChange.
 */
#include "src/panel/browse/LifeCycleAdapters_Lists.h"

#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListColumns.h"
#include "platform/dx/TreeListNode.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "rtl/PortalLists.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/xp/XPCombo.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/browse/RevisionMask.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace velmora {

using records::GUIDOf;

namespace {

// A failed getter gives an empty string, so callers cannot tell failure from an empty value.
std::string WideText(const std::function<HRESULT(BSTR*)>& Getter) {
    WideString value;
    if (FAILED(Getter(value.Put()))) return {};
    return value.ToUtf8();
}

void SplitCommaText(const std::string& Text, TStringList& List) { List.SetCommaText(Text); }

// Runs Body with the tree's focus-change notification detached, restoring it also on error.
template <class F>
void WithFocusDetached(TdxTreeList* Tree, F&& Body) {
    // Calls may nest: an inner one saves the empty handler and puts it back, and the outermost
    // restores the real one.
    TdxTreeListChangeNodeEvent saved = std::move(Tree->OnChangeNode);
    Tree->OnChangeNode = nullptr;
    try {
        Body();
    } catch (...) {
        Tree->OnChangeNode = std::move(saved);
        throw;
    }
    Tree->OnChangeNode = std::move(saved);
}

// Hides each given column.
void HideColumns(std::initializer_list<TdxTreeListColumn*> Columns) {
    for (TdxTreeListColumn* column : Columns)
        if (column) column->SetVisible(false);
}

}  // namespace

// ---- model types ----

std::string ModelTypeName(IModelType* ModelType) {
    // An empty name thus stands for no model type, a result DocumentImageIndex and the
    // controller's searches both have to cope with.
    if (!ModelType) return {};
    return WideText([&](BSTR* out) { return ModelType->GetName(out); });
}

// Works in two steps: the client names the document kind for the path, then the manager's kinds
// are searched for that name to reach the model type. Any missing service, failed call or unknown
// kind ends in null.
ComPtr<IModelType> FindModelTypeForFile(const std::string& FileName) {
    ComPtr<IClient> client = GetClient();
    ComPtr<IModelTypeManager> manager = GetModelTypeManager();
    if (!client || !manager) return {};
    WideString kind;
    if (FAILED(client->GetDocumentKindFromPath(WideString(FileName).c_bstr(), kind.Put()))) return {};
    const std::string kindName = kind.ToUtf8();
    int32_t count = 0;
    if (FAILED(manager->GetDocumentKindCount(&count))) return {};
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IDocumentKind> documentKind;
        // A kind that cannot be read is passed over, so one bad entry does not end the search.
        if (FAILED(manager->GetDocumentKind(i, documentKind.Put())) || !documentKind) continue;
        if (!SameText(WideText([&](BSTR* out) { return documentKind->GetName(out); }), kindName)) continue;
        ComPtr<IModelType> modelType;
        // The first kind with the right name decides; a failure here is final and later kinds are
        // not tried.
        if (FAILED(documentKind->GetModelType(modelType.Put()))) return {};
        return modelType;
    }
    return {};
}

// Letter case is ignored, so "sim" gives 5. Any other name, including the empty name of an unknown
// type, gives 7.
int DocumentImageIndex(const std::string& ModelTypeName) {
    if (SameText(ModelTypeName, "FPLIB")) return 3;
    if (SameText(ModelTypeName, "SIM")) return 5;
    if (SameText(ModelTypeName, "PCB3DLib")) return 8;
    return 7;
}

// ---- TParametricListAdapter ----

TParametricListAdapter::TParametricListAdapter(TdxTreeList* TreeList) : FTreeList(TreeList) {}

TParametricListAdapter::~TParametricListAdapter() = default;

// Null means the name is not a fixed column, so RebuildColumns creates one for it; derived
// adapters override this for the columns they were given.
TdxTreeListColumn* TParametricListAdapter::GetFixedColumn(const std::string&) { return nullptr; }

TdxTreeListColumn* TParametricListAdapter::GetKeyColumn() { return nullptr; }

// Index must lie within the current name list; it is not checked here. The result can still be
// null if a fixed column is no longer supplied.
TdxTreeListColumn* TParametricListAdapter::GetColumn(int Index) {
    if (TdxTreeListColumn* created = FColumns[size_t(Index)]) return created;
    return GetFixedColumn(FNames.Get(Index));
}

// The order matters: the columns must exist before Refill writes cells into them, and ordering and
// widths then find the columns by caption.
void TParametricListAdapter::SetColumns(const std::string& Names, const std::string& Widths) {
    RebuildColumns(Names);
    Refill();
    OrderColumns(Names);
    ApplyWidths(Names, Widths);
}

// Reuses what it can. Going from "Source,Value,Tolerance" to "Value,Power" keeps the Value column,
// creates Power, frees Tolerance and hides the fixed Source.
void TParametricListAdapter::RebuildColumns(const std::string& Names) {
    TStringList newNames;
    SplitCommaText(Names, newNames);
    std::vector<TdxTreeListColumn*> newColumns;
    for (int i = 0; i < newNames.Count(); ++i) {
        const std::string name = newNames.Get(i);
        const int old = FNames.IndexOf(name);
        if (old >= 0) {
            newColumns.push_back(FColumns[size_t(old)]);
            // Name and column are removed together to keep the two lists in step. What remains
            // after the loop is exactly what the new list no longer uses.
            FNames.Delete(old);
            FColumns.erase(FColumns.begin() + old);
        } else if (GetFixedColumn(name)) {
            // The null entry makes GetColumn ask for the fixed column by name, and marks it as one
            // that must not be freed.
            newColumns.push_back(nullptr);
        } else {
            TdxTreeListColumn* column = FTreeList->CreateColumn(TdxTreeListColumn::Class);
            column->SetCaption(name);
            column->SetVertAlignment(tlvaCenter);
            newColumns.push_back(column);
        }
    }
    for (int i = 0; i < FNames.Count(); ++i) {
        // Created columns belong to the adapter and are freed; fixed ones were handed in from
        // outside and are merely hidden.
        if (TdxTreeListColumn* created = FColumns[size_t(i)])
            created->Free();
        else if (TdxTreeListColumn* fixed = GetFixedColumn(FNames.Get(i)))
            fixed->SetVisible(false);
    }
    FNames.Assign(newNames);
    FColumns = std::move(newColumns);
    UpdateColumnVisibility();
}

// Shows a listed column if at least one row has text in it, so an empty tree hides them all. It
// has to run after the rows are filled.
void TParametricListAdapter::UpdateColumnVisibility() {
    for (int i = 0; i < GetColumnCount(); ++i) {
        TdxTreeListColumn* column = GetColumn(i);
        if (!column) continue;
        const int data = column->Index();
        bool filled = false;
        for (int row = 0; row < FTreeList->Count() && !filled; ++row)
            filled = !FTreeList->Items(row)->ValueRef(data).empty();
        column->SetVisible(filled);
    }
}

void TParametricListAdapter::OrderColumns(const std::string& Names) {
    TStringList names;
    SplitCommaText(Names, names);
    // Positions are assigned from left to right, so "Value,Power" puts Value at 0 and Power at 1;
    // a name without a column is skipped and its position is not reused.
    for (int i = 0; i < names.Count(); ++i)
        for (int c = 0; c < FTreeList->ColumnCount(); ++c)
            if (SameText(FTreeList->Columns(c)->Caption(), names.Get(i))) {
                FTreeList->Columns(c)->SetIndex(i);
                break;
            }
    // The key column is placed last and need not be in the list; when it isn't named, it goes to
    // the front.
    if (TdxTreeListColumn* key = GetKeyColumn()) {
        const int position = names.IndexOf(key->Caption());
        key->SetIndex(position < 0 ? 0 : position);
    }
}

void TParametricListAdapter::ApplyWidths(const std::string& Names, const std::string& Widths) {
    TStringList names, widths;
    SplitCommaText(Names, names);
    SplitCommaText(Widths, widths);
    const bool autoWidth = FTreeList->Options().Contains(aoAutoWidth);
    const auto setAutoWidth = [&](bool on) {
        TdxTreeListOptions options = FTreeList->Options();
        options.Set(aoAutoWidth, on);
        FTreeList->SetOptions(options);
    };
    // With automatic width on, the tree fits the columns to its own width and would alter the
    // values being set, so the option is off during the loop and restored even after an error.
    if (autoWidth) setAutoWidth(false);
    try {
        // Stops at the shorter list, so columns without a matching width keep theirs.
        for (int i = 0; i < names.Count() && i < widths.Count(); ++i)
            for (int c = 0; c < FTreeList->ColumnCount(); ++c) {
                TdxTreeListColumn* column = FTreeList->Columns(c);
                if (!SameText(column->Caption(), names.Get(i))) continue;
                int32_t width = 0;
                // Text that isn't a number leaves the width alone: "80,x" sets the first column to
                // 80 and skips the second.
                if (TryStrToInt(widths.Get(i), width)) column->SetWidth(width);
                break;
            }
    } catch (...) {
        if (autoWidth) setAutoWidth(true);
        throw;
    }
    if (autoWidth) setAutoWidth(true);
}

// ---- TDItemRevisionsListAdapter ----

TDItemRevisionsListAdapter::TDItemRevisionsListAdapter(TdxTreeList* TreeList, TdxTreeListColumn* FullRevisionIdColumn,
                                                       TdxTreeListColumn* SourceColumn,
                                                       TdxTreeListColumn* DescriptionColumn,
                                                       TdxTreeListColumn* RevisionStatusColumn,
                                                       TdxTreeListColumn* PhaseColumn,
                                                       TdxTreeListColumn* PartCountColumn,
                                                       TXPCustomComboBox* FilterEdit)
    : TParametricListAdapter(TreeList),
      FDescriptionColumn(DescriptionColumn),
      FFullRevisionIdColumn(FullRevisionIdColumn),
      FSourceColumn(SourceColumn),
      FRevisionStatusColumn(RevisionStatusColumn),
      FPhaseColumn(PhaseColumn),
      FPartCountColumn(PartCountColumn),
      FFilterEdit(FilterEdit) {
    FTreeList->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) { TreeFocusChanged(); };
    // The filter box is optional; without it Refill uses an empty filter text.
    if (FFilterEdit) FFilterEdit->OnChange = [this](TObject*) { FilterChanged(); };
    // They stay hidden until a column list names them and UpdateColumnVisibility finds text in
    // them. The ID column is left out of this and remains visible.
    HideColumns({FSourceColumn, FDescriptionColumn, FRevisionStatusColumn, FPhaseColumn, FPartCountColumn});
}

TDItemRevisionsListAdapter::~TDItemRevisionsListAdapter() {
    // Both handlers capture the adapter, so they must be gone before it is; the tree and the
    // filter box have to be alive at this point.
    FTreeList->OnChangeNode = nullptr;
    if (FFilterEdit) FFilterEdit->OnChange = nullptr;
}

// Also returns null when the name is known but no such column was supplied; RebuildColumns then
// creates an ordinary column under that name.
TdxTreeListColumn* TDItemRevisionsListAdapter::GetFixedColumn(const std::string& Name) {
    if (SameText(Name, "Source")) return FSourceColumn;
    if (SameText(Name, "Description")) return FDescriptionColumn;
    if (SameText(Name, "Revision")) return FRevisionStatusColumn;
    if (SameText(Name, "Phase")) return FPhaseColumn;
    if (SameText(Name, "Part Count")) return FPartCountColumn;
    return nullptr;
}

int TDItemRevisionsListAdapter::GetFixedColumnCount() {
    int count = 0;
    for (TdxTreeListColumn* column :
         {FSourceColumn, FDescriptionColumn, FRevisionStatusColumn, FPhaseColumn, FPartCountColumn})
        if (column) ++count;
    return count;
}

void TDItemRevisionsListAdapter::TreeFocusChanged() {
    if (OnChange) OnChange(nullptr);
}

// Unlike SetRevision of the document list, this refills even for the same category, so calling it
// again rereads the revisions.
void TDItemRevisionsListAdapter::SetCategory(IULB_Category* Category) {
    FCategory = Category;
    Refill();
}

void TDItemRevisionsListAdapter::FilterChanged() {
    // The refill restores the old focus silently; FocusFirst then moves to the top row and
    // notifies once.
    Refill();
    FocusFirst();
}

// What one refill computes once for all its rows.
struct TDItemRevisionsListAdapter::TFillContext {
    TFillContext(const std::string& Mask, const TLifeCycleIndex* Index) : Mask(Mask), Index(Index) {}
    // Built once from the filter text and tested against each revision's ID and description.
    TRevisionMask Mask;
    const TLifeCycleIndex* Index;
    // The parametric columns that take parameter values, by name in upper case (parameter names
    // compare ignoring ASCII case).
    std::unordered_map<std::string, std::vector<TdxTreeListColumn*>> ParameterColumns;
    // Phase names by GUID, filled on demand, so revisions in the same phase share one lookup.
    std::map<std::string, std::string> PhaseNames;
    // The row of the revision focused before the refill, or null if the filter or the category no
    // longer includes it.
    TdxTreeListNode* Focus = nullptr;
    // Scratch space of one row, kept between rows.
    std::string Key;
    // Columns that already have their value in the current row; AddRevisionRow clears it before
    // reading the parameters.
    std::vector<TdxTreeListColumn*> Filled;
};

namespace {

// Treats every character up to and including the space as blank, so tabs and line breaks are
// trimmed too.
template <class TChar>
std::basic_string_view<TChar> TrimView(std::basic_string_view<TChar> Text) {
    while (!Text.empty() && Text.front() <= TChar(' ')) Text.remove_prefix(1);
    while (!Text.empty() && Text.back() <= TChar(' ')) Text.remove_suffix(1);
    return Text;
}

// Calls Take(name, value) for each pair of a parameter text as the parameter list reads it:
// pairs separated by "|", the name before the first "=", both trimmed; a pair without "=" or
// with an empty name is no parameter; the text ends at a zero character.
template <class TChar, class F>
void ForEachParameter(std::basic_string_view<TChar> Text, F&& Take) {
    // When there is no zero character, find returns npos and the whole text is kept.
    Text = Text.substr(0, Text.find(TChar(0)));
    size_t start = 0;
    // For "Value=10k| Tol = 5% |=x|note" this yields (Value, 10k) and (Tol, 5%); "=x" has no name
    // and "note" no equals sign. The last piece sets start to size + 1, which ends the loop.
    while (start <= Text.size()) {
        size_t end = Text.find(TChar('|'), start);
        if (end == std::basic_string_view<TChar>::npos) end = Text.size();
        const std::basic_string_view<TChar> pair = Text.substr(start, end - start);
        const size_t equals = pair.find(TChar('='));
        if (equals != std::basic_string_view<TChar>::npos) {
            const std::basic_string_view<TChar> name = TrimView(pair.substr(0, equals));
            // The split is at the first "=", so "A=b=c" gives A the value "b=c". An empty value is
            // still passed on.
            if (!name.empty()) Take(name, TrimView(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
}

// The key a parameter name is looked up by: UTF-8 with ASCII letters in upper case.
void NameKey(std::u16string_view Name, std::string& Key) {
    // Key is a reused buffer; plain ASCII names are built in it directly, without a conversion for
    // each parameter.
    Key.clear();
    for (const char16_t c : Name) {
        if (c >= 0x80) {
            // Starts again with the whole name and replaces the part built so far. It uses the
            // same UpperCase as the keys of ParameterColumns, which the lookup depends on.
            Key = UpperCase(rtl::Utf16ToUtf8(Name));
            return;
        }
        Key.push_back(c >= u'a' && c <= u'z' ? char(c - u'a' + u'A') : char(c));
    }
}

// Keeps the text in UTF-16, so the mask and the cells can use it without converting; a failed
// getter gives an empty text.
WideString WideField(IULB_DItemRevision* Revision, HRESULT (IULB_DItemRevision::*Getter)(BSTR*)) {
    WideString value;
    if (FAILED((Revision->*Getter)(value.Put()))) return WideString();
    return value;
}

void SetWideCell(TdxTreeListNode* Row, TdxTreeListColumn* Column, std::u16string_view Text) {
    if (Column) Row->SetValues(Column->Index(), std::u16string(Text));
}

}  // namespace

// With a category set, the rows are rebuilt without any OnChange; callers that need one follow
// with FocusFirst. Without a category the tree is cleared with its focus event still bound.
void TDItemRevisionsListAdapter::Refill() {
    if (!FCategory) {
        FTreeList->Clear();
        return;
    }
    TTreeUpdate bracket(FTreeList);
    TdxTreeListNode* focus = nullptr;
    WithFocusDetached(FTreeList, [&] {
        IULB_DItemRevision* focused = GetFocusedRevision();
        // Copied before Clear, because afterwards there is no focused row to read the record from.
        const std::string focusedGUID = focused ? GUIDOf(focused) : std::string();
        FTreeList->Clear();
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ::TPortalList revisions;
        GetCategoryRevisions(index.get(), WideString(GUIDOf(FCategory.Get())), &revisions);
        TFillContext context(TRevisionMask::FilterMask(FFilterEdit ? FFilterEdit->GetText() : ""), index.get());
        const std::string keyCaption = FFullRevisionIdColumn ? FFullRevisionIdColumn->Caption() : std::string();
        // Fixed columns and the ID column are filled from the revision's own properties and must
        // not be overwritten by a parameter of the same name. Several columns may share one key.
        for (int i = 0; i < GetColumnCount(); ++i)
            if (!IsFixedColumn(i) && !SameText(GetColumnName(i), keyCaption))
                context.ParameterColumns[UpperCase(GetColumnName(i))].push_back(GetColumn(i));
        for (const auto& revision : records::ItemsOf<IULB_DItemRevision>(revisions))
            AddRevisionRow(revision.Get(), focusedGUID, context);
        // Needs the finished rows, since it looks for text in their cells.
        UpdateColumnVisibility();
        // The sort order is applied again as the update bracket ends (rows added inside it wait
        // for it), so the rows are sorted once.
        focus = context.Focus;
        // Done while the event is detached, so restoring the old focus is not reported as a
        // selection.
        if (focus) focus->SetFocused(true);
    });
}

void TDItemRevisionsListAdapter::AddRevisionRow(IULB_DItemRevision* Revision, const std::string& PreviouslyFocusedGUID,
                                                TFillContext& Context) {
    const WideString fullItemId = WideField(Revision, &IULB_DItemRevision::GetFullItemId);
    const WideString description = WideField(Revision, &IULB_DItemRevision::GetDescription);
    // One match is enough, in the ID or in the description. The test comes before Add, so a
    // rejected revision leaves no row behind.
    if (!Context.Mask.Matches(fullItemId.View()) && !Context.Mask.Matches(description.View())) return;
    TdxTreeListNode* row = FTreeList->Add();
    row->SetImageIndex(2);
    row->SetSelectedIndex(2);
    SetWideCell(row, FFullRevisionIdColumn, fullItemId.View());
    // Reading and splitting the parameter text is skipped when no listed column would take a
    // value.
    if (!Context.ParameterColumns.empty()) {
        // Each revision's text is read once; the first pair of a name gives its value.
        Context.Filled.clear();
        const WideString parameters = WideField(Revision, &IULB_DItemRevision::GetParameters);
        ForEachParameter(parameters.View(), [&](std::u16string_view Name, std::u16string_view Value) {
            NameKey(Name, Context.Key);
            const auto found = Context.ParameterColumns.find(Context.Key);
            if (found == Context.ParameterColumns.end()) return;
            for (TdxTreeListColumn* column : found->second) {
                // With "Value=1|VALUE=2" both names give the key VALUE; the first fills the column
                // and the second is dropped. Checking the cell for text would not do, because a
                // first pair with an empty value counts as well.
                if (std::find(Context.Filled.begin(), Context.Filled.end(), column) != Context.Filled.end()) continue;
                Context.Filled.push_back(column);
                SetWideCell(row, column, Value);
            }
        });
    }
    SetWideCell(row, FDescriptionColumn, description.View());
    if (FRevisionStatusColumn) {
        WideString state;
        GetRevisionStateText(Context.Index, Revision, state);
        SetCell(row, FRevisionStatusColumn, state.ToUtf8());
    }
    if (FPhaseColumn) {
        const std::string phaseGUID = records::Text(Revision, &IULB_DItemRevision::GetPhaseGUID);
        auto found = Context.PhaseNames.find(phaseGUID);
        if (found == Context.PhaseNames.end()) {
            ComPtr<IULB_LifeCyclePhase> phase;
            // Whatever name comes back is kept in the map, so a GUID is looked up once per refill
            // even if it has no phase.
            LifeCycleManagerInstance()->GetLifeCyclePhase(WideString(phaseGUID), phase);
            found = Context.PhaseNames
                        .emplace(phaseGUID, records::Text(phase.Get(), &IULB_LifeCyclePhase::GetPhaseName))
                        .first;
        }
        SetCell(row, FPhaseColumn, found->second);
    }
    // GetFocusedRevision casts this pointer back to the same interface, so nothing else may be
    // stored on these rows.
    row->SetDataInterface(Revision);
    if (!PreviouslyFocusedGUID.empty() && WideStringsEqual(GUIDOf(Revision), PreviouslyFocusedGUID)) Context.Focus = row;
}

// Climbs to the top-level row, where AddRevisionRow puts the record. The pointer is borrowed; hold
// a reference if it must survive a refill.
IULB_DItemRevision* TDItemRevisionsListAdapter::GetFocusedRevision() const {
    TdxTreeListNode* node = FTreeList->FocusedNode();
    if (!node) return nullptr;
    while (node->Parent()) node = node->Parent();
    return static_cast<IULB_DItemRevision*>(static_cast<IUnknown*>(node->DataInterface()));
}

int TDItemRevisionsListAdapter::GetRowCount() const { return FTreeList->Count(); }

// Reads the ID from the cell and not from the record; without an ID column every row gives an
// empty text.
std::string TDItemRevisionsListAdapter::GetRowRevisionId(int Index) const {
    if (Index < 0 || Index >= FTreeList->Count() || !FFullRevisionIdColumn) return {};
    return FTreeList->Items(Index)->Strings(FFullRevisionIdColumn->Index());
}

// The event stays bound, so a change of focus reaches OnChange through the tree; an index out of
// range does nothing.
void TDItemRevisionsListAdapter::FocusRow(int Index) {
    if (Index >= 0 && Index < FTreeList->Count()) FTreeList->Items(Index)->SetFocused(true);
}

void TDItemRevisionsListAdapter::FocusFirst() {
    // Detaching and then firing by hand gives exactly one OnChange, even if the top row already
    // had the focus or the list is empty.
    WithFocusDetached(FTreeList, [&] { FTreeList->SetFocusedNode(FTreeList->TopNode()); });
    if (OnChange) OnChange(nullptr);
}

// ---- TDocumentRevisionsListAdapter ----

TDocumentRevisionsListAdapter::TDocumentRevisionsListAdapter(TdxTreeList* TreeList,
                                                             TdxTreeListColumn* DocumentNameColumn,
                                                             TdxTreeListColumn* ModelTypeColumn,
                                                             TdxTreeListColumn* SourceColumn)
    : TParametricListAdapter(TreeList),
      FSourceColumn(SourceColumn),
      FDocumentNameColumn(DocumentNameColumn),
      FModelTypeColumn(ModelTypeColumn) {
    FTreeList->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) { TreeFocusChanged(); };
    HideColumns({FSourceColumn, FModelTypeColumn});
}

// The handler captures the adapter, so the tree must still exist here to have it removed.
TDocumentRevisionsListAdapter::~TDocumentRevisionsListAdapter() { FTreeList->OnChangeNode = nullptr; }

// The title column is not among these, so a column list can't hide it.
TdxTreeListColumn* TDocumentRevisionsListAdapter::GetFixedColumn(const std::string& Name) {
    if (SameText(Name, "Source")) return FSourceColumn;
    if (SameText(Name, "Model Type")) return FModelTypeColumn;
    return nullptr;
}

int TDocumentRevisionsListAdapter::GetFixedColumnCount() { return (FSourceColumn ? 1 : 0) + (FModelTypeColumn ? 1 : 0); }

void TDocumentRevisionsListAdapter::TreeFocusChanged() {
    if (OnChange) OnChange(nullptr);
}

void TDocumentRevisionsListAdapter::SetRevision(IULB_DItemRevision* Revision) {
    // Compares the object and not the GUID: the same pointer skips the refill, while another
    // object for the same revision causes one.
    if (Revision == FRevision.Get()) return;
    FRevision = Revision;
    Refill();
}

void TDocumentRevisionsListAdapter::Refill() {
    // Emptying the list is no choice of the user's: its loss of focus is not told (it would make
    // the controller forget the model type the user picked last).
    if (!FRevision) {
        WithFocusDetached(FTreeList, [&] { FTreeList->Clear(); });
        return;
    }
    IULB_DocumentRevision* focused = GetFocusedDocumentRevision();
    // Taken before the tree is cleared, so that a document also present in the new list can be
    // focused again.
    const std::string focusedGUID = focused ? GUIDOf(focused) : std::string();
    WithFocusDetached(FTreeList, [&] { FTreeList->Clear(); });
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ::TPortalList documents;
    GetRevisionDocuments(index.get(), WideString(GUIDOf(FRevision.Get())), &documents);
    const auto records = records::ItemsOf<IULB_DocumentRevision>(documents);
    if (records.empty()) {
        // A revision without documents leaves an empty, disabled list; the next refill that finds
        // some enables it again.
        FTreeList->SetEnabled(false);
        return;
    }
    FTreeList->SetEnabled(true);
    TTreeUpdate bracket(FTreeList);
    for (const auto& document : records) {
        TdxTreeListNode* row = FTreeList->Add();
        SetCell(row, FDocumentNameColumn, records::Text(document.Get(), &IULB_DocumentRevision::GetTitle));
        row->SetDataInterface(document.Get());
        // Null when the file's type is unknown; the row is still listed, with an empty type cell
        // and image 7.
        ComPtr<IModelType> modelType =
            FindModelTypeForFile(records::Text(document.Get(), &IULB_DocumentRevision::GetFilename));
        if (modelType)
            SetCell(row, FModelTypeColumn,
                    WideText([&](BSTR* out) { return modelType->GetDescription(out); }));
        const int image = DocumentImageIndex(ModelTypeName(modelType.Get()));
        row->SetImageIndex(image);
        row->SetSelectedIndex(image);
        // The focus notification stays bound: focusing the row again tells the listeners.
        if (!focusedGUID.empty() && WideStringsEqual(GUIDOf(document.Get()), focusedGUID)) row->SetFocused(true);
    }
    // Runs after the loop because it judges the columns by the cells just filled.
    UpdateColumnVisibility();
    FTreeList->SortAll();
}

int TDocumentRevisionsListAdapter::GetRowCount() const { return FTreeList->Count(); }

IULB_DocumentRevision* TDocumentRevisionsListAdapter::GetRowDocumentRevision(int Index) const {
    if (Index < 0 || Index >= FTreeList->Count()) return nullptr;
    // The cast is right because Refill stores an IULB_DocumentRevision on each row it adds.
    return static_cast<IULB_DocumentRevision*>(FTreeList->Items(Index)->DataInterface());
}

// Needs no climb to a parent row, since Refill adds documents at the top level.
IULB_DocumentRevision* TDocumentRevisionsListAdapter::GetFocusedDocumentRevision() const {
    TdxTreeListNode* node = FTreeList->FocusedNode();
    return node ? static_cast<IULB_DocumentRevision*>(node->DataInterface()) : nullptr;
}

void TDocumentRevisionsListAdapter::FocusRow(int Index) {
    if (Index >= 0 && Index < FTreeList->Count()) FTreeList->Items(Index)->SetFocused(true);
}

void TDocumentRevisionsListAdapter::FocusFirst() {
    // The tree stays silent during the move and the line after it notifies once. With no rows,
    // listeners are still told, and so can clear a preview.
    WithFocusDetached(FTreeList, [&] { FTreeList->SetFocusedNode(FTreeList->TopNode()); });
    if (OnChange) OnChange(nullptr);
}

// Worked out afresh from the file name. The result is empty when nothing is focused or the type is
// unknown, and the controller may store that as its preference.
std::string TDocumentRevisionsListAdapter::GetFocusedModelTypeName() const {
    IULB_DocumentRevision* document = GetFocusedDocumentRevision();
    if (!document) return {};
    return ModelTypeName(FindModelTypeForFile(records::Text(document, &IULB_DocumentRevision::GetFilename)).Get());
}

}  // namespace velmora
