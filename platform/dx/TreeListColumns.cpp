// Columns and bands: their settings, and how each kind turns a cell's text into what it shows.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/ImgList.h"

#include <algorithm>

// Holds the settings of a tree list's columns and bands and turns a node's stored text into what a
// cell shows. Changed passes news of a setting on to the tree's ColumnsChanged; bands get there
// through their collection's Update. A cell is described in two steps: GetDisplaySettings fills in
// what holds for the whole column, then FillCellSettings adds what depends on the node. The check
// and image kinds call the base version first and then add or replace fields. Tree and column
// point at each other, so joining and leaving go through AttachColumn and DetachColumn.
const TClassInfo TdxTreeListColumn::Class = ClassInfoOf<TdxTreeListColumn>("TdxTreeListColumn", &TComponent::Class);
const TClassInfo TdxTreeListCheckColumn::Class =
    ClassInfoOf<TdxTreeListCheckColumn>("TdxTreeListCheckColumn", &TdxTreeListColumn::Class);
const TClassInfo TdxTreeListImageColumn::Class =
    ClassInfoOf<TdxTreeListImageColumn>("TdxTreeListImageColumn", &TdxTreeListColumn::Class);
const TClassInfo TdxTreeListSpinColumn::Class =
    ClassInfoOf<TdxTreeListSpinColumn>("TdxTreeListSpinColumn", &TdxTreeListColumn::Class);
const TClassInfo TdxTreeListPickColumn::Class =
    ClassInfoOf<TdxTreeListPickColumn>("TdxTreeListPickColumn", &TdxTreeListColumn::Class);
const TClassInfo TdxTreeListDateColumn::Class =
    ClassInfoOf<TdxTreeListDateColumn>("TdxTreeListDateColumn", &TdxTreeListColumn::Class);
const TClassInfo TdxTreeListBand::Class = ClassInfoOf<TdxTreeListBand>("TdxTreeListBand", &TCollectionItem::Class);
const TClassInfo TdxTreeListBands::Class = ClassInfoOf<TdxTreeListBands>("TdxTreeListBands", &TOwnedCollection::Class);

// ---- TdxTreeListColumn ----

TdxTreeListColumn::TdxTreeListColumn(TComponent* owner) : TComponent(owner) {
    // Touching the font gives the column a font of its own. The flag is cleared before Changed so
    // that the tree already finds it off.
    FFont.OnChange = [this](TObject*) {
        FParentFont = false;
        Changed();
    };
}

TdxTreeListColumn::~TdxTreeListColumn() {
    // The tree lists its columns by plain pointer, so a dying column must leave those lists first.
    if (FTreeList) FTreeList->DetachColumn(this);
}

// FTreeList is not written here but left to the tree's attach and detach. The old tree is left
// before the new one is joined, so the column is not listed in two trees; nil only detaches.
void TdxTreeListColumn::SetTreeList(TdxTreeList* tree) {
    if (tree == FTreeList) return;
    if (FTreeList) FTreeList->DetachColumn(this);
    if (tree) tree->AttachColumn(this);
}

void TdxTreeListColumn::SetParentComponent(TComponent* value) {
    // A parent of another class, or nil, fails the cast and leaves the column in its present tree.
    if (auto* tree = dynamic_cast<TdxTreeList*>(value)) SetTreeList(tree);
}

void TdxTreeListColumn::SetIndex(int value) {
    if (FTreeList) FTreeList->MoveColumnIndex(this, value);
}

int TdxTreeListColumn::VisibleIndex() const {
    return FTreeList ? FTreeList->ColumnIndexToPosition(Index()) : -1;
}

// Counts the columns of the same band that come earlier in display order. With bands 0, 0, 1, 1 in
// that order, the fourth column skips two and counts one, so it answers 1.
int TdxTreeListColumn::ColIndex() const {
    if (!FTreeList) return -1;
    int position = 0;
    for (TdxTreeListColumn* c : FTreeList->FDisplayOrder) {
        if (c == this) return position;
        if (c->FBandIndex == FBandIndex) ++position;
    }
    return -1;
}

void TdxTreeListColumn::SetName(const std::string& name) {
    // Must be read before the base class replaces the name, since the test below compares the
    // caption with it.
    const std::string old = Name();
    TComponent::SetName(name);
    // The caption follows the name until SetCaption is called. It is assigned directly because
    // SetCaption would clear FCaptionIsName and end the following.
    if (FCaptionIsName && (FCaption.empty() || FCaption == old)) FCaption = name;
}

void TdxTreeListColumn::SetCaption(const std::string& value) {
    // Cleared even when the text stays the same, so a caption set equal to the name survives a
    // later renaming.
    FCaptionIsName = false;
    if (FCaption == value) return;
    FCaption = value;
    Changed();
}

void TdxTreeListColumn::SetWidth(int value) {
    // The minimum wins over the request: with FMinWidth 20, a width of 5 becomes 20.
    value = std::max(value, std::max(FMinWidth, 0));
    // Both widths are compared because they can differ; asking for the present FWidth must then
    // still bring FStoredWidth into line.
    if (FWidth == value && FStoredWidth == value) return;
    FWidth = FStoredWidth = value;
    Changed();
}

void TdxTreeListColumn::SetMinWidth(int value) {
    FMinWidth = std::max(value, 0);
    // Raising the minimum widens a narrower column, say from 50 to 80; lowering it leaves the
    // width alone.
    if (FWidth < FMinWidth) SetWidth(FMinWidth);
}

void TdxTreeListColumn::SetFixedInAutoWidth(bool value) {
    if (FFixedInAutoWidth == value) return;
    FFixedInAutoWidth = value;
    Changed();
}

void TdxTreeListColumn::SetVisible(bool value) {
    if (FVisible == value) return;
    FVisible = value;
    Changed();
}

void TdxTreeListColumn::SetBandIndex(int value) {
    // Only the lower end is limited here; an index beyond the last band is stored as given.
    value = std::max(value, 0);
    if (FBandIndex == value) return;
    FBandIndex = value;
    Changed();
}

void TdxTreeListColumn::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Changed();
}

void TdxTreeListColumn::SetHeaderAlignment(TAlignment value) {
    if (FHeaderAlignment == value) return;
    FHeaderAlignment = value;
    Changed();
}

void TdxTreeListColumn::SetParentFont(bool value) {
    if (FParentFont == value) return;
    FParentFont = value;
    Changed();
}

void TdxTreeListColumn::SetSorted(TdxTreeListColumnSort value) {
    if (FSorted == value) return;
    FSorted = value;
    // Sorting has its own path into the tree, which keeps the list of sorted columns that
    // SortIndex searches.
    if (FTreeList) FTreeList->ColumnSortChanged(this);
}

// The column's zero-based place in the tree's list of sorted columns, or -1 when it is not in it
// or has no tree.
int TdxTreeListColumn::SortIndex() const {
    if (!FTreeList) return -1;
    const auto& list = FTreeList->FSortedColumns;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void TdxTreeListColumn::SetFooterText(const std::string& value) {
    if (FFooterText == value) return;
    FFooterText = value;
    Changed();
}

void TdxTreeListColumn::SetVertAlignment(TdxVerticalAlignment value) {
    if (FVertAlignment == value) return;
    FVertAlignment = value;
    Changed();
}

void TdxTreeListColumn::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    Changed();
}

void TdxTreeListColumn::GetDisplaySettings(TdxCellDisplaySettings& settings) {
    settings.Glyph = CellGlyph();
    settings.Alignment = FAlignment;
    settings.VertAlignment = FVertAlignment;
    settings.WordWrap = FWordWrap;
    // The painter is a plain function pointer, so a cell is drawn in its editor's style without an
    // editor being created. Other column kinds replace it after calling this version.
    settings.Painter = &TdxInplaceEdit::DrawCell;
}

void TdxTreeListColumn::FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) {
    settings.Text = DisplayText(node);
}

// Goes by the glyph the settings report, not by the column's class. cellPoint takes no part, so
// the answer is the same wherever in the cell the press falls.
bool TdxTreeListColumn::IsCellEvent(TMouseButton button, TShiftState shift, POINT cellPoint) {
    TdxCellDisplaySettings settings;
    GetDisplaySettings(settings);
    return settings.Glyph == cgCheck && button == mbLeft && !shift.Contains(ssShift) && !shift.Contains(ssCtrl);
}

void TdxTreeListColumn::Changed() {
    if (FTreeList) FTreeList->ColumnsChanged();
}

std::u16string TdxTreeListColumn::CellValue(TdxTreeListNode* node) const {
    return node ? node->Values(DataIndex()) : std::u16string();
}

// ---- Check column ----

TdxTreeListCheckColumn::TdxTreeListCheckColumn(TComponent* owner) : TdxTreeListColumn(owner) {}

void TdxTreeListCheckColumn::SetValueChecked(const std::string& value) {
    FValueChecked = value;
    Changed();
}

void TdxTreeListCheckColumn::SetValueUnchecked(const std::string& value) {
    FValueUnchecked = value;
    Changed();
}

// The comparison is exact, on UTF-8 text. With "1" for checked and "0" for unchecked, a cell
// holding "2" is grayed; if both values are the same text, checked wins because it is tested
// first.
TdxTreeListCheckColumn::TCheckState TdxTreeListCheckColumn::CheckState(TdxTreeListNode* node) const {
    const std::string text = velmora::rtl::Utf16ToUtf8(CellValue(node));
    if (text == FValueChecked) return csChecked;
    if (text == FValueUnchecked) return csUnchecked;
    return csGrayed;
}

void TdxTreeListCheckColumn::GetDisplaySettings(TdxCellDisplaySettings& settings) {
    TdxTreeListColumn::GetDisplaySettings(settings);
    settings.Painter = nullptr;  // the box alone
    settings.ValueChecked = FValueChecked;
    settings.ValueUnchecked = FValueUnchecked;
}

void TdxTreeListCheckColumn::FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) {
    TdxTreeListColumn::FillCellSettings(node, settings);
    settings.CheckState = CheckState(node);
}

// ---- Image column ----

TdxTreeListImageColumn::TdxTreeListImageColumn(TComponent* owner)
    : TdxTreeListColumn(owner), FValues(new TStringList), FImageIndexes(new TStringList), FDescriptions(new TStringList) {
    // One handler serves all three lists, because a cell's picture and text are looked up through
    // them by position; editing any of them can change what the cells show.
    auto changed = [this](TStrings*) { Changed(); };
    FValues->OnChange = changed;
    FImageIndexes->OnChange = changed;
    FDescriptions->OnChange = changed;
}

TdxTreeListImageColumn::~TdxTreeListImageColumn() = default;

void TdxTreeListImageColumn::SetImages(TCustomImageList* value) {
    if (FImages == value) return;
    // The registrations move with the pointer: the old list must stop reporting to this column,
    // and the new one must report its destruction to Notification.
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = value;
    if (FImages) FImages->FreeNotification(this);
    Changed();
}

void TdxTreeListImageColumn::Notification(TComponent* component, TOperation operation) {
    TdxTreeListColumn::Notification(component, operation);
    // Drops the pointer before it dangles; GetDisplaySettings then falls back on the tree's
    // images.
    if (operation == opRemove && component == FImages) FImages = nullptr;
}

void TdxTreeListImageColumn::SetShowDescription(bool value) {
    if (FShowDescription == value) return;
    FShowDescription = value;
    Changed();
}

// The position found here also indexes FImageIndexes and FDescriptions, so the three lists must be
// kept in step. Of duplicate values the first counts; -1 means not listed.
int TdxTreeListImageColumn::ValuePosition(const std::u16string& text) const {
    const std::string value = velmora::rtl::Utf16ToUtf8(text);
    for (int i = 0; i < FValues->Count(); ++i)
        if (FValues->Strings(i) == value) return i;
    return -1;
}

// With values A, B and image indexes 4, 7, a cell holding B is at position 1 and shows image 7. A
// listed value whose image entry is absent or not a number gives -1. Only when the value list is
// empty is the cell's text itself taken as the image number.
int TdxTreeListImageColumn::CellImage(TdxTreeListNode* node) const {
    const std::u16string text = CellValue(node);
    const int position = ValuePosition(text);
    if (position >= 0)
        return position < FImageIndexes->Count() ? StrToIntDef(FImageIndexes->Strings(position), -1) : -1;
    int32_t index = -1;
    if (FValues->Count() == 0 && TryStrToInt(velmora::rtl::Utf16ToUtf8(text), index)) return index;
    return -1;
}

// A listed value shows its description or nothing, never the raw value. Text that is not listed is
// shown as it stands, apart from the number case below.
std::u16string TdxTreeListImageColumn::DisplayText(TdxTreeListNode* node) const {
    const std::u16string text = CellValue(node);
    const int position = ValuePosition(text);
    if (position >= 0)
        return FShowDescription && position < FDescriptions->Count() ? velmora::rtl::Utf8ToUtf16(FDescriptions->Strings(position))
                                                                     : std::u16string();
    int32_t index = -1;
    // The same condition as in CellImage: a number already used as the image index is not written
    // out as well.
    if (FValues->Count() == 0 && TryStrToInt(velmora::rtl::Utf16ToUtf8(text), index)) return std::u16string();
    return text;
}

void TdxTreeListImageColumn::GetDisplaySettings(TdxCellDisplaySettings& settings) {
    TdxTreeListColumn::GetDisplaySettings(settings);
    settings.Painter = &TdxInplaceTreeListImageEdit::DrawCell;
    // The column's own images come first, then the tree's; without either the pointer is nil.
    settings.Images = FImages ? FImages : (TreeList() ? TreeList()->Images() : nullptr);
}

void TdxTreeListImageColumn::FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) {
    TdxTreeListColumn::FillCellSettings(node, settings);
    settings.ImageIndex = CellImage(node);
}

// ---- Spin, pick, date ----

TdxTreeListSpinColumn::TdxTreeListSpinColumn(TComponent* owner) : TdxTreeListColumn(owner) { SetAlignment(taRightJustify); }

TdxTreeListPickColumn::TdxTreeListPickColumn(TComponent* owner) : TdxTreeListColumn(owner), FItems(new TStringList) {}

TdxTreeListPickColumn::~TdxTreeListPickColumn() = default;

void TdxTreeListPickColumn::SetItemsSorted(bool value) {
    FItemsSorted = value;
    // The flag is passed on to the item list, which does the sorting; the tree is not notified.
    FItems->SetSorted(value);
}

void TdxTreeListPickColumn::SetCaseSensitive(bool value) {
    FCaseSensitive = value;
    FItems->SetCaseSensitive(value);
}

TdxTreeListDateColumn::TdxTreeListDateColumn(TComponent* owner) : TdxTreeListColumn(owner) {}

// ---- Bands ----

TdxTreeListBand::TdxTreeListBand(TCollection* collection) : TCollectionItem(collection) {}

void TdxTreeListBand::SetCaption(const std::string& value) {
    FCaption = value;
    Changed(false);
}

void TdxTreeListBand::SetVisible(bool value) {
    if (FVisible == value) return;
    FVisible = value;
    Changed(false);
}

void TdxTreeListBand::SetWidth(int value) {
    // Negative widths are stored as 0.
    FWidth = std::max(value, 0);
    Changed(false);
}

void TdxTreeListBand::SetAlignment(TAlignment value) {
    FAlignment = value;
    Changed(false);
}

// Columns name their band by index: moving a band takes its columns along.
void TdxTreeListBand::SetIndex(int value) {
    const int old = Index();
    auto* bands = static_cast<TdxTreeListBands*>(Collection());
    // The band itself is counted, so with a collection the upper bound is at least 0, as
    // std::clamp needs.
    value = std::clamp(value, 0, bands ? bands->Count() - 1 : 0);
    if (value == old) return;
    TCollectionItem::SetIndex(value);
    if (!bands || !bands->TreeList()) return;
    // Example with bands 0 to 3: moving band 1 to 3 turns column indexes 1 into 3, 2 into 1 and 3
    // into 2, while 0 stays. Moving 3 to 1 turns 3 into 1, 1 into 2 and 2 into 3.
    for (TdxTreeListColumn* c : bands->TreeList()->FColumns) {
        int b = c->FBandIndex;
        if (b == old)
            b = value;
        else if (old < value && b > old && b <= value)
            --b;
        else if (old > value && b >= value && b < old)
            ++b;
        // Written directly, since SetBandIndex would notify the tree for single columns while
        // others still carry old indexes.
        c->FBandIndex = b;
    }
    // The base class moved the band before the columns were renumbered, so the tree has to be told
    // once more now that both agree.
    bands->TreeList()->ColumnsChanged();
}

TdxTreeListBands::TdxTreeListBands(TdxTreeList* tree) : TOwnedCollection(tree, TdxTreeListBand::Class), FTree(tree) {}

TdxTreeListBand* TdxTreeListBands::Items(int index) const {
    // The cast holds because the constructor names TdxTreeListBand as the collection's item class.
    return index >= 0 && index < Count() ? static_cast<TdxTreeListBand*>(TCollection::Items(index)) : nullptr;
}

// Whichever band changed, the tree is told the same thing, because one band's width or visibility
// can shift the others.
void TdxTreeListBands::Update(TCollectionItem* item) {
    TOwnedCollection::Update(item);
    if (FTree) FTree->ColumnsChanged();
}
