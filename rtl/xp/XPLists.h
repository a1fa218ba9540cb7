#pragma once
// The library's self-drawn list box: TCustomXPListBox paints its own rows (text, optional two-
// or three-state check boxes, several columns or owner-drawn rows) and frame, embeds two
// TCustomXPScrollBar, selects singly or in extended ranges by mouse, drag and keyboard, scrolls
// while a drag selection leaves the rows and searches incrementally as the user types.
// TXPListBoxStrings are its Items, each string's object slot holding a TXPListItem (check state,
// selection flag and the caller's object). TXPListBox publishes it for form files.
//
// The styles other than lbStandard all draw their rows through OnDrawItem at ItemHeight.
#include "platform/rtl/StringList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/xp/XPControls.h"
#include "rtl/xp/XPScrolls.h"

#include <functional>
#include <string>

class TTimer;
class TCustomXPListBox;
class TXPListBoxStrings;

enum TXPListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };
// When the list shows its bars: never, always (one or both), or when the items need them.
enum TXPScrollStyle { pssNone, pssHorizontal, pssVertical, pssBoth, pssAuto, pssAutoHorizontal, pssAutoVertical };

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, RECT Rect, TOwnerDrawState State)>;

// The per-string data of a list box item.
class TXPListItem : public TPersistent {
public:
    TXPListItem(TXPListBoxStrings* strings, void* stdObject, bool selected);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPListBoxStrings* Strings() const { return FStrings; }
    // The caller's object; the list never frees it.
    void* StdObject() const { return FStdObject; }
    void SetStdObject(void* value) { FStdObject = value; }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState value) { FState = value; }
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool value) { FState = value ? cbChecked : cbUnchecked; }
    bool Selected() const { return FSelected; }
    // A change notifies the owning list (OnSelectionChanged).
    void SetSelected(bool value);

    // The measured text width, -1 until measured (kept for the content width).
    int TextWidth = -1;

private:
    TXPListBoxStrings* FStrings;
    void* FStdObject;
    TCheckBoxState FState = cbUnchecked;
    bool FSelected;
};

class TXPListBoxStrings : public TStringList {
public:
    explicit TXPListBoxStrings(TCustomXPListBox* listBox);
    ~TXPListBoxStrings() override;

    TCustomXPListBox* ListBox() const { return FListBox; }
    bool Updating() const { return FUpdating; }
    // The item of a string; nil outside the list.
    TXPListItem* Item(int index) const;

    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    int AddObject(const std::string& s, void* object) override;
    void Put(int index, const std::string& s) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    // Tells the list box that a selection flag or a string changed.
    void NotifyChanged() { Changed(); }
    // Moves on whenever a text is added, replaced or removed (measurements of the texts keep
    // while it stays).
    uint64_t TextsVersion() const { return FTextsVersion; }

protected:
    void InsertItem(int index, const std::string& s, void* object) override;
    void SetUpdateState(bool updating) override;
    int CompareStrings(const std::string& s1, const std::string& s2) const override;

private:
    void FreeItem(int index);
    TCustomXPListBox* FListBox;
    bool FUpdating = false;
    uint64_t FTextsVersion = 0;
};

class TCustomXPListBox : public TXPCustomControl {
public:
    explicit TCustomXPListBox(TComponent* owner);
    ~TCustomXPListBox() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPListBoxStrings& Items() { return *FItems; }
    TXPListBoxStrings* ItemsPtr() { return FItems; }
    void SetItems(const TStrings& value);
    int Count() const { return FItems->Count(); }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);
    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int index);
    int VisibleCount() const { return FVisibleCount; }
    int RowsPerColumn() const { return FRowsPerColumn; }
    int RowHeight() const { return FRowHeight; }
    int GetRowHeight() const { return FRowHeight; }
    int HotIndex() const { return FHotIndex; }
    int DragIndex() const { return FDragIndex; }
    int PressedCheckIndex() const { return FPressedCheckIndex; }
    int ItemsWidth() const { return FItemsWidth; }
    int ItemsHeight() const { return FItemsHeight; }
    int HorzOffset() const { return FHorzOffset; }
    void SetHorzOffset(int value);
    int ContentWidth() const { return FContentWidth; }
    TCustomXPScrollBar* VertBar() const { return FVertBar; }
    TCustomXPScrollBar* HorzBar() const { return FHorzBar; }
    TXPCustomControl* BottomPanel() const { return FBottomPanel; }
    TCustomControl* Corner() const { return FCorner; }

    TXPScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TXPScrollStyle value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    bool AlphaNumericSorting() const { return FAlphaNumericSorting; }
    void SetAlphaNumericSorting(bool value);
    bool UseCheckBoxes() const { return FUseCheckBoxes; }
    void SetUseCheckBoxes(bool value);
    TXPListBoxStyle Style() const { return FStyle; }
    void SetStyle(TXPListBoxStyle value);
    unsigned Columns() const { return FColumns; }
    void SetColumns(unsigned value);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    unsigned AutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(unsigned value) { FAutoCompleteDelay = value; }
    const std::u16string& SearchText() const { return FSearchText; }
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool ExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool value) { FExtendedSelect = value; }
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool Sorted() const { return FItems->Sorted(); }
    void SetSorted(bool value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value);

    void Clear();
    // The item at a point of the item area (see the input file); may lie outside the list.
    int ItemAtPos(POINT p, bool allowOutside);
    // The first item from After + 1 on (wrapping) that starts with the text, ignoring ASCII case;
    // with Shorten the text loses its last character until something matches. -1 when nothing does.
    int FindItem(const std::u16string& text, bool shorten, int after);
    void UpdateRowHeight();
    void UpdateScrollBars();

    bool IsSelected(int index) const;
    void SetSelected(int index, bool value);
    bool IsChecked(int index) const;
    void SetChecked(int index, bool value);
    TCheckBoxState GetState(int index) const;
    void SetState(int index, TCheckBoxState value);
    void ClearSelection();
    void SelectOnlyCurrent();

    // Geometry of an item, relative to the client area.
    POINT GetItemPos(int index);
    int GetItemWidth();
    int GetColumnCount();
    RECT GetItemRect(int index);
    RECT GetCheckRect(int index);
    void InvalidateItem(int index);
    void InvalidateCheck(int index);
    void InvalidateFrom(int index);
    // The rows' area, without the bars.
    void InvalidateItems();

    TNotifyEvent OnClickCheck;
    TDrawItemEvent OnDrawItem;
    TNotifyEvent OnSelectionChanged;

    void Dispatch(TMessage& message) override;
    void WndProc(TMessage& message) override;
    // What a click on the item does: it becomes current and the only selected item, then OnClick.
    void ChooseItem(int index);

    // Overridable operations, in this order of slots.
    virtual void ClickCheck();
    virtual const TClassInfo& GetScrollBarClass();
    virtual int GetCheckWidth();
    virtual void AdjustNCRect(TMessage& message);
    virtual bool PaintBorder();
    virtual void UpdateContentWidth();
    virtual void AdjustRowHeight(int& height);
    virtual void DrawBackground();
    virtual void DrawCheck(int index);
    virtual void DrawItem(int index);
    virtual void DrawOwnerItem(int index);
    virtual RECT GetItemsRect();
    virtual void GetCheckSize(const RECT& rect, int themedState, SIZE& size);
    virtual int MeasureItemText(int index);
    virtual int GetFontHeight();

    virtual void SelectionChanged();

protected:
    friend class TXPListBoxStrings;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Paint() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;

    // Called by the strings when they change outside an update.
    void ItemInserted(int index);
    // An item added outside an update: a list without a current item takes the first.
    virtual void ItemAdded();
    // The current item without a click.
    void SetItemIndexQuietly(int index);
    // The next SetItemIndex comes from the mouse: no click.
    void SetMouseFlag() { FMouseFlag = true; }
    void ItemChanged(int index);
    void ItemDeleted(int index, int width);
    void ItemsCleared();
    void UpdateEnded();
    void ItemMeasured(TXPListItem& item, int index);

private:
    bool ColumnsMode() const { return FColumns > 0; }
    bool ScrollBarsReady();
    void UpdateItemsWidth();
    void UpdateItemsHeight();
    void UpdateVisibleCount();
    void UpdateVertBar();
    void UpdateHorzBar();
    void UpdateVertBarParams();
    void UpdateHorzBarParams();
    void SyncBarPositions();
    void VertBarChanged(TObject* sender);
    void HorzBarChanged(TObject* sender);
    void ClampTopIndex();
    void ClampItemIndexQuietly();
    void MeasureAll();
    void PaintItem(int index);
    void FillRectColour(HDC dc, const RECT& r, TColor colour);
    bool InScrollBars(POINT p);
    bool InCheckColumn(POINT p);
    void SetHotIndex(int index);

    // Input (XPLists_Input.cpp).
    void WMLButtonDown(TMessage& message);
    void WMMouseMove(TMessage& message);
    void WMLButtonUp(TMessage& message);
    void WMMouseWheel(TMessage& message);
    void DragSelectTo(int index);
    void AutoScrollTick(TObject* sender);
    void SelectRange(int from, int to, bool value);
    void InvertRange(int from, int to);
    void WMGetTextLength(TMessage& message);
    void WMGetText(TMessage& message);
    void WMSetText(TMessage& message);

    TXPListBoxStrings* FItems;
    int FItemIndex = -1;
    int FTopIndex = 0;
    int FVisibleCount = 0;
    int FRowsPerColumn = 1;
    TCustomXPScrollBar* FVertBar = nullptr;
    TCustomXPScrollBar* FHorzBar = nullptr;
    TXPCustomControl* FBottomPanel = nullptr;
    TCustomControl* FCorner = nullptr;
    TXPScrollStyle FScrollBars = pssAuto;
    int FItemHeight = 16;
    int FRowHeight = 16;
    int FHotIndex = -1;
    int FDragIndex = -1;
    int FPressedCheckIndex = -1;
    bool FAlphaNumericSorting = true;
    TTimer* FAutoScrollTimer = nullptr;
    bool FUseCheckBoxes = false;
    TXPListBoxStyle FStyle = lbStandard;
    unsigned FColumns = 0;
    bool FAutoComplete = true;
    unsigned FAutoCompleteDelay = 500;
    std::u16string FSearchText;
    DWORD FLastKeyTick = 0;
    bool FAllowGrayed = false;
    TBorderStyle FBorderStyle = bsSingle;
    std::u16string FTextCache;
    int FHorzOffset = 0;
    int FContentWidth = 0;
    int FWidestText = 0;
    bool FExtendedSelect = true;
    bool FMultiSelect = false;
    int FAnchor = 0;
    int FLastIndex = 0;
    bool FSelectValue = false;
    int FNoClickCount = 0;
    bool FMouseFlag = false;
    bool FButtonDown = false;
    int FItemsWidth = 0;
    int FItemsHeight = 0;
    TColor FBorderColor = TColor(0xB99D7F);
    int FLayoutDepth = 0;
    bool FSelectionUpdate = false;
    HDC FMeasureDC = nullptr;
};

class TXPListBox : public TCustomXPListBox {
public:
    using TCustomXPListBox::TCustomXPListBox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
