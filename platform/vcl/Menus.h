#pragma once
// Menus: items in a tree (caption, check marks, radio groups, shortcuts, images, owner drawing)
// and popup menus that the toolkit draws itself and runs in their own loop until an item is
// chosen or the menu is dismissed. A submenu opens as soon as the pointer is on its item; once
// open it stays while the pointer crosses margins or other items on its way there, and gives way
// to another item only when the pointer rests on that one for the menu delay.
#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

class TCustomImageList;
class TMenu;

using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;
TShortCut ShortCut(WORD key, TShiftState shift);
// "Ctrl+Shift+F5", "Del", "A"; empty for scNone.
std::string ShortCutToText(TShortCut shortCut);
// The reverse; scNone for a text it does not know.
TShortCut TextToShortCut(const std::string& text);
// The accelerator of a caption ("&File" has 'F'); 0 when it has none.
char16_t GetHotkey(const std::string& caption);
std::string StripHotkey(const std::string& caption);

enum TOwnerDrawStateItem { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive, odNoAccel };
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
using TMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas& ACanvas, RECT ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent = std::function<void(TObject* Sender, TCanvas& ACanvas, RECT ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = std::function<void(TObject* Sender, TCanvas& ACanvas, int& Width, int& Height)>;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool value) { FDefault = value; }
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool value) { FRadioItem = value; }
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value) { FGroupIndex = value; }
    bool AutoCheck() const { return FAutoCheck; }
    void SetAutoCheck(bool value) { FAutoCheck = value; }
    TShortCut ShortCutKey() const { return FShortCut; }
    void SetShortCut(TShortCut value) { FShortCut = value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value) { FImageIndex = value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool IsLine() const { return FCaption == "-"; }

    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int index) const { return FItems[size_t(index)]; }
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    void SetMenuIndex(int value);
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    void Delete(int index);
    void Clear();
    int IndexOf(const TMenuItem* item) const;
    // The child whose caption without accelerator markers matches (ASCII case folded).
    TMenuItem* Find(const std::string& caption) const;
    TMenu* GetParentMenu() const;

    virtual void Click();
    void InitiateAction() {}

    TNotifyEvent OnClick;
    TMenuDrawItemEvent OnDrawItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;

    TComponent* GetParentComponent() const;
    void SetParentComponent(TComponent* value) override;

private:
    friend class TMenu;
    std::string FCaption;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FDefault = false;
    bool FRadioItem = false;
    bool FAutoCheck = false;
    int FGroupIndex = 0;
    TShortCut FShortCut = scNone;
    int FImageIndex = -1;
    std::string FHint;
    std::vector<TMenuItem*> FItems;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    TMenuItem* Items() const { return FItems; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool value) { FOwnerDraw = value; }
    // Runs the item whose shortcut a key message is; true when one did.
    bool IsShortCut(TMessage& message);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TMenuItem* FItems;
    TCustomImageList* FImages = nullptr;
    bool FOwnerDraw = false;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool value) { FAutoPopup = value; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment value) { FAlignment = value; }
    // The component the menu shows for: the control that dropped it, or the one right-clicked.
    // Forgotten when it is freed.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* value);
    // Shows the menu at a screen point and runs it until it closes; the chosen item's click
    // runs after it closed, as the last thing Popup does: it may free the menu and whatever
    // dropped it. In between, a control as the popup component gets WM_EXITMENULOOP (wParam
    // TRUE), also when the menu has no item to show or does not open because another menu runs:
    // whatever showed pressed for the menu shows released before the click, which may hold the
    // screen a while (a form it opens).
    virtual void Popup(int x, int y);
    TNotifyEvent OnPopup;

protected:
    virtual void DoPopup();
    void Notification(TComponent* component, TOperation operation) override;

private:
    // Tells the popup component, a control, that the menu has closed or will not open.
    void ExitMenuLoop();
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
    TComponent* FPopupComponent = nullptr;
};

namespace velmora::vcl {
// The popup menu running now (nil when none), its open levels (the first is the menu's own
// items) and the item under the selection of the deepest level; for presenters and tests.
TPopupMenu* ActivePopupMenu();
std::vector<TMenuItem*> OpenMenuLevels();
// Chooses an item of the running menu by caption (without accelerator markers, ASCII case
// folded), opening submenus along a path "File/Recent/One"; false when there is no such
// enabled item. The menu closes and the item's click runs once the menu loop ends.
bool ChooseMenuItem(const std::string& path);
// Closes the running menu without a choice.
void DismissActiveMenu();
}  // namespace velmora::vcl
