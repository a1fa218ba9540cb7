#pragma once
// The library's combo box: a button edit whose button drops down a self-drawn list,
// TXPPopupListBox, that floats above the form under the edit. The list never takes activation or
// the focus: while it shows, the combo box's keys go to it, a thread mouse hook closes it on a
// click elsewhere, and deactivating the application closes it too. The free-text style
// (csDropDown) completes typed text from the items; the list styles search the items
// incrementally. A second, hidden-by-default button at the far right raises OnButton2Click.
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPLists.h"

#include <string>
#include <vector>

class TXPCustomComboBox;

enum TXPComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed };

class TXPPopupListBox : public TCustomXPListBox {
public:
    explicit TXPPopupListBox(TComponent* owner);
    ~TXPPopupListBox() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPCustomComboBox* Combo() const;
    // Shows the list with its top-left corner at the screen point, hooked to its combo box.
    void ShowAt(int x, int y);
    // Unhooks and hides the list; on Accept the chosen item goes into the edit.
    void CloseUp(bool accept);
    bool Hooked() const { return FHooked; }
    // The text of the current item (empty without one).
    std::u16string CurrentText();
    using TCustomXPListBox::SetItemIndexQuietly;

    void Dispatch(TMessage& message) override;
    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void ItemAdded() override;
    // Whether the combo box's hints are off while the list shows.
    bool FSilencesHints = true;

private:
    void Hook();
    void Unhook();
    LRESULT MouseHook(int code, WPARAM wParam, LPARAM lParam);
    // The combo box's window procedure while the list shows.
    void ComboWindowProc(TMessage& message);
    LRESULT ActivationHook(int code, WPARAM wParam, LPARAM lParam);

    TControl::TWndMethod FPreviousWndProc;
    bool FHooked = false;
    HHOOK FMouseHook = nullptr;
    // Watches the application's deactivation (WM_ACTIVATEAPP) while the list shows.
    HHOOK FActivationHook = nullptr;
    bool FSavedShowHint = false;
    bool FSavedParentShowHint = false;
};

class TXPCustomComboBox : public TCustomXPButtonEdit {
public:
    explicit TXPCustomComboBox(TComponent* owner) : TXPCustomComboBox(owner, TXPPopupListBox::Class) {}
    ~TXPCustomComboBox() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // ---- New virtual operations, in their slot order ----
    virtual void Button2Click() {}
    // The width the item's text needs in the canvas font (0 outside the items, without a window
    // or for an empty item).
    virtual int GetItemWidth(int index);
    virtual const TClassInfo& GetPopupListClass();
    // Raise OnDropDown, OnCloseUp and OnSelect.
    virtual void DropDown();
    virtual void CloseUp();
    virtual void Select();

    TXPPopupListBox* ListBox() const { return FListBox; }
    TXPEditButton* Button2() const { return FButton2; }
    TXPListBoxStrings& GetItems() { return FListBox->Items(); }
    void SetItems(const TStrings& value);
    int GetItemIndex() const { return FListBox->ItemIndex(); }
    // The list's current item (clamped by it), then its text into the edit.
    void SetItemIndex(int value);
    bool Sorted() const { return FListBox->Sorted(); }
    void SetSorted(bool value);
    bool AlphaNumericSorting() const { return FListBox->AlphaNumericSorting(); }
    void SetAlphaNumericSorting(bool value);
    int ItemHeight() const { return FListBox->ItemHeight(); }
    void SetItemHeight(int value);
    TDrawItemEvent& OnDrawItem() { return FListBox->OnDrawItem; }
    void SetOnDrawItem(TDrawItemEvent value);

    TXPComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TXPComboBoxStyle value);
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value) { FDropDownCount = std::max(value, 1); }
    bool DroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool show);
    bool AutoDropWidth() const { return FAutoDropWidth; }
    void SetAutoDropWidth(bool value) { FAutoDropWidth = value; }
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    unsigned AutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(unsigned value) { FAutoCompleteDelay = value; }
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool value) { FAutoDropDown = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    bool ShowButton2() const { return FShowButton2; }
    void SetShowButton2(bool value);
    const std::u16string& SearchText() const { return FSearchText; }
    // The list's width for the items: the widest item (measured once until the items or the
    // font change), the scroll bar when needed and the frames.
    virtual int DropWidth();
    // The screen point of the list's top-left corner.
    virtual POINT DropDownCorner();
    // The list's current item after a text was searched for (see the characters); false when no
    // item starts with it.
    bool AutoCompleteFind(const std::u16string& s);

    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnSelect;
    TNotifyEvent OnButton2Click;

    // ---- Overrides of the edit and the button edit ----
    void SetText(const std::string& value) override;
    void SetCaretPos(int p) override;
    void CreateEditCaret() override;
    void DestroyEditCaret() override;
    void SetHotLook(bool hot) override;
    void Clear() override;
    void PasteFromClipboard(TObject* sender) override;
    void SelectAll() override;
    void UpdateCursor() override;
    RECT GetEditRect() override;
    RECT GetButtonRect() override;
    int GetAutoWidth() override;
    TBitmap* GetButtonGlyph(TXPEditButton* button) override;
    void ButtonClick() override;
    void ClickButton() override;
    void UpdateButton() override;
    void DrawTextPart(const RECT& r, TColor background, TColor frameColour, TColor selTextColour,
                      TColor selBackground, TColor textColour) override;
    void Click() override;
    void Invalidate() override;
    void Dispatch(TMessage& message) override;
    void CreateWnd() override;

    // Chooses an item as a click in the list does (scripts' "select"); an open list closes.
    void ChooseItem(int index);
    // What the list's click does: the item into the edit, then OnChange and OnSelect.
    void ListClicked();
    // The list's selection on the item that matches the text, without a click.
    void SyncListToText();
    // The item width cache goes (the items or the font changed).
    void ForgetItemWidths() { FWidestItem = -1; }
    bool& ClosedByClick() { return FClosedByClick; }
    bool& SuppressDropDown() { return FSuppressDropDown; }

protected:
    // Descendants name the class of their list, which the constructor makes.
    TXPCustomComboBox(TComponent* owner, const TClassInfo& listClass);
    void KeyDown(WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void DoContextPopup(POINT mousePos, bool& handled) override;
    bool ListStyle() const { return FStyle != csDropDown; }

    TXPPopupListBox* FListBox = nullptr;
    TXPEditButton* FButton2 = nullptr;
    TXPComboBoxStyle FStyle = csDropDown;
    int FDropDownCount = 8;
    bool FDroppedDown = false;
    bool FAutoDropWidth = true;
    bool FAutoComplete = true;
    unsigned FAutoCompleteDelay = 500;
    bool FAutoDropDown = false;
    bool FCaseSensitive = true;
    bool FShowButton2 = false;
    std::u16string FSearchText;
    DWORD FLastKeyTime = 0;
    bool FClosedByClick = false;
    bool FSuppressDropDown = false;
    int FTextSyncLock = 0;
    int FWidestItem = -1;
    uint64_t FWidthsVersion = 0;
    const TClassInfo* FListClass;

private:
    void MoveItem(int delta);
    // The focus, when the combo box and its form can take it.
    void TakeFocus();
    void WMMouseWheel(TMessage& message);
    void WMSetText(TMessage& message);
    void Backspace();
};

class TXPComboBox : public TXPCustomComboBox {
public:
    using TXPCustomComboBox::TXPCustomComboBox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// The list showing now (nil when none): only one shows at a time.
TXPPopupListBox* CurrentDropDownList();
