#pragma once
// The skinned tab strip: TWinXPCustomTabControl (one row of tabs over a pane, scrolled by a small
// arrow pair when the tabs do not fit), TWinXPPageControl (the strip bound to TWinXPTabSheet pages,
// one visible at a time) and the shared tab skins. In the emulated XP look the tabs and the pane
// are the TAB skins; in the classic look raised edges. The strip is composed off screen and copied
// in one step; the pane is painted by WM_ERASEBKGND outside the strip only.
#include "platform/rtl/StringList.h"
#include "platform/vcl/ImgList.h"
#include "rtl/xp/XPControls.h"

#include <functional>
#include <memory>
#include <vector>

class TAlphaImage;
class TWinXPCustomTabControl;
class TWinXPPageControl;
class TWinXPTabSheet;
class TXPUpDown;

enum TWinXPTabPosition { tpTop, tpBottom };

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

// The five skin images of the emulated look; each tab image is five equal cells stacked: normal,
// hot, selected, disabled, focused.
class TThemePageControlData {
public:
    TThemePageControlData();
    ~TThemePageControlData();
    std::unique_ptr<TAlphaImage> PaneEdge;   // "TABPANEEDGE"
    std::unique_ptr<TAlphaImage> Item;       // "TABITEMTOP": a tab between others
    std::unique_ptr<TAlphaImage> ItemLeft;   // "TABITEMTOPLEFT": the first tab
    std::unique_ptr<TAlphaImage> ItemRight;  // "TABITEMTOPRIGHT": the last tab
    std::unique_ptr<TAlphaImage> ItemBoth;   // "TABITEMTOPBOTH": the only tab
};
// The shared instance, made on first use and freed when the library finishes.
TThemePageControlData& GetThemePageControlData();
void FreeThemePageControlData();

// Cells of a tab image.
enum TTabSkinCell { tscNormal, tscHot, tscSelected, tscDisabled, tscFocused };

// The plain control's tabs: a stored list that tells its control of every change.
class TTabControlStrings : public TStringList {
public:
    explicit TTabControlStrings(TWinXPCustomTabControl* control) : FControl(control) {}

protected:
    void Changed() override;

private:
    TWinXPCustomTabControl* FControl;
};

// The page control's tabs mapped onto its pages: a string is a sheet's caption, its object the
// sheet's TabData. Every change runs inside the control's update bracket.
class TPageControlStrings : public TStrings {
public:
    explicit TPageControlStrings(TWinXPPageControl* control) : FControl(control) {}
    int GetCount() const override;
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    void Insert(int index, const std::string& s) override { InsertObject(index, s, nullptr); }
    void InsertObject(int index, const std::string& s, void* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;

private:
    TWinXPPageControl* FControl;
};

class TWinXPCustomTabControl : public TXPCustomControl {
public:
    explicit TWinXPCustomTabControl(TComponent* owner);
    ~TWinXPCustomTabControl() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TStrings& Tabs();
    void SetTabs(const TStrings& value) { Tabs().Assign(value); }
    int ActiveTab() const { return FActiveTab; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    TWinXPTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TWinXPTabPosition value);
    bool PassFocusOnChange() const { return FPassFocusOnChange; }
    void SetPassFocusOnChange(bool value) { FPassFocusOnChange = value; }
    // The shown-tab index; writing converts it to the index among all tabs.
    int TabIndex() { return GetTabIndex(); }
    void SetTabIndex(int value);
    RECT DisplayRect() const { return FDisplayRect; }
    RECT TabsRect() const { return FTabsRect; }
    int FirstVisibleTab() const { return FFirstVisibleTab; }
    int HotTab() const { return FHotTab; }
    TXPUpDown* Scroller() const { return FScroller; }

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

    // Virtual operations, in slot order.
    virtual bool CanSelectTab(int index);
    virtual TStrings* CreateTabs();
    virtual void DrawTab(int index, RECT rect, bool selected);
    virtual int GetTabIndex();
    virtual bool TabShown(int index);
    virtual bool TabWithoutImage(int index);
    virtual void SelectTab(int index);
    virtual void ReselectTab();
    virtual void FocusAfterClick();
    // Dynamic operations.
    virtual bool CanChange();
    virtual bool CanChangeIndex(int index);
    virtual void Change();

    // Metrics and layout.
    int TextHeight();
    int TabHeight(int index);
    int TabTop(int index);
    int TabWidth(int index);
    int TabLeft(int index);
    void CalcLayout();
    RECT TabRect(int index);
    int TabAtPos(int x, int y);
    int HitTestTab(int x, int y);
    // The image drawn on a tab (-1: none); the plain control draws the tab's own index.
    virtual int TabImageIndex(int index);

    // Selection and scrolling.
    void ChangeTabIndex(int index);
    void TabsChanged();
    int FindNextTab(int start, bool goForward, bool checkShown);
    void SelectNextTab(bool goForward);
    void UpdateScroller();
    void ScrollTo(int first);
    void ScrollToActive();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Repaints the strip (the strip's bitmap is composed by Paint).
    void RedrawTabs();
    void DrawPane(HDC dc, const RECT& rect, const RECT& clip);

    void ValidateInsert(TComponent* component) override;
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Loaded() override;
    void AdjustClientRect(RECT& rect) override;
    void Resize() override;

protected:
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    void ImagesChanged();
    void SetHotTab(int index);
    void DrawTabs(HDC dc);
    bool Loading() const { return FComponentState.Contains(csLoading); }
    bool Designing() const { return FComponentState.Contains(csDesigning); }

    std::unique_ptr<TStrings> FTabs;
    int FActiveTab = -1;
    TCustomImageList* FImages = nullptr;
    TWinXPTabPosition FTabPosition = tpTop;
    bool FPassFocusOnChange = false;
    RECT FDisplayRect{};
    RECT FTabsRect{};
    int FControlWidth = 0;
    int FControlHeight = 0;
    int FFirstVisibleTab = 0;
    int FHotTab = -1;
    TXPUpDown* FScroller = nullptr;
    int FLoadedTabIndex = -2;
    bool FKeepActiveVisible = false;
    bool FChanging = false;
    int FUpdateCount = 0;
    TChangeLink FImageChangeLink;

private:
    int PaneOverlapTop();
    int PaneOverlapBottom();
    void DrawTabTo(HDC dc, int index, RECT rect, bool selected);
    HDC FPaintDC = nullptr;
};

class TWinXPTabSheet : public TXPCustomControl {
public:
    explicit TWinXPTabSheet(TComponent* owner);
    ~TWinXPTabSheet() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TWinXPPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TWinXPPageControl* control);
    intptr_t TabData() const { return FTabData; }
    void SetTabData(intptr_t value) { FTabData = value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);
    bool TabShowing() const { return FTabShowing; }
    // The position in the control's pages (-1 without one); writing moves the sheet and selects it.
    int PageIndex() const;
    void SetPageIndex(int value);

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    virtual void DoShow();
    virtual void DoHide();

    void SetParent(TWinControl* parent) override;
    void SetParentComponent(TComponent* value) override;
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    friend class TWinXPPageControl;
    void UpdateTabShowing();
    TWinXPPageControl* FPageControl = nullptr;
    intptr_t FTabData = 0;
    int FImageIndex = -1;
    bool FTabVisible = true;
    bool FTabShowing = false;
    bool FWasShowing = false;
};

class TWinXPPageControl : public TWinXPCustomTabControl {
public:
    explicit TWinXPPageControl(TComponent* owner);
    ~TWinXPPageControl() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TWinXPTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TWinXPTabSheet* sheet);
    int GetActivePageIndex() const;
    TWinXPTabSheet* GetPage(int index) const { return FPages[size_t(index)]; }
    int GetPageCount() const { return int(FPages.size()); }

    bool CanSelectTab(int index) override;
    TStrings* CreateTabs() override;
    bool TabShown(int index) override;
    bool TabWithoutImage(int index) override;
    void SelectTab(int index) override;
    void FocusAfterClick() override;
    int TabImageIndex(int index) override;

    void ValidateInsert(TComponent* component) override;

protected:
    friend class TWinXPTabSheet;
    friend class TPageControlStrings;
    void InsertPage(TWinXPTabSheet* sheet);
    void RemovePage(TWinXPTabSheet* sheet);
    void ChangeActivePage(TWinXPTabSheet* sheet);
    void UpdateTabShowing(TWinXPTabSheet* sheet);
    std::vector<TWinXPTabSheet*> FPages;
    TWinXPTabSheet* FActivePage = nullptr;
};
