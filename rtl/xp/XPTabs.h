/*
 * Keeps two parallel views of the same sheets: a vector of pages in page order, and a string list
 * with entries for the sheets that currently have a tab. Sheets and control reach into each other
 * as friends, so a sheet's changes to visibility or position can be carried into the control's
 * lists through its protected page and tab methods. Layout results are cached in members that the
 * getters hand back. Calls that alter several tabs belong between BeginUpdate and EndUpdate, which
 * share a counter.
 */
#pragma once
// TXPPageControl: one row of trapezoid tabs, at the top or the bottom, over a page area with an
// optional one-pixel frame; one TXPTabSheet shows at a time. A row wider than the control
// scrolls with a small arrow pair. The tabs are switched by the mouse, Ctrl+Tab, the arrow keys,
// the captions' accelerators and code; a switch by the keyboard raises OnChange once.
#include "platform/rtl/StringList.h"
#include "platform/vcl/ImgList.h"
#include "rtl/xp/XPControls.h"

#include <functional>
#include <memory>
#include <vector>

// Forward declarations suffice because the classes ahead of the control hold or pass only pointers
// to it. Inline code that needs its members must come after its full definition.
class TXPCustomPageControl;
class TXPTabSheet;
class TXPUpDown;

enum TXPTabPosition { xtpTop, xtpBottom };

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TXPPageCtrlColors : public TPersistent {
public:
    explicit TXPPageCtrlColors(TXPCustomPageControl* control) : FControl(control) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TColor value);
    TColor TabFrameColor() const { return FTabFrameColor; }
    void SetTabFrameColor(TColor value);
    TColor ActiveTabColor() const { return FActiveTabColor; }
    void SetActiveTabColor(TColor value);
    TColor InactiveTabColor() const { return FInactiveTabColor; }
    void SetInactiveTabColor(TColor value);
    TColor ActiveTextColor() const { return FActiveTextColor; }
    void SetActiveTextColor(TColor value);
    TColor InactiveTextColor() const { return FInactiveTextColor; }
    void SetInactiveTextColor(TColor value);

private:
    // Takes the member by reference, so the caller picks which colour is written; frame is an
    // extra flag from the caller about the kind of colour.
    void Set(TColor& field, TColor value, bool frame);
    // Plain back pointer, not owned. The control holds this object in a unique_ptr, so the control
    // outlives it.
    TXPCustomPageControl* FControl;
    // The defaults are system colour identifiers, not RGB values, and follow the user's Windows
    // scheme. They have to be resolved before any arithmetic on their red, green and blue parts.
    TColor FColor = clWindow;
    TColor FFrameColor = clBtnShadow;
    TColor FTabFrameColor = clWindowFrame;
    // Starts equal to FColor, so the two match until one of them is changed.
    TColor FActiveTabColor = clWindow;
    TColor FInactiveTabColor = clBtnFace;
    TColor FActiveTextColor = clWindowText;
    TColor FInactiveTextColor = clWindowText;
};

// One entry per shown tab: the caption and the sheet. Changes run inside the control's update
// bracket, so the scroller is settled once.
class TXPTabStrings : public TStringList {
public:
    explicit TXPTabStrings(TXPCustomPageControl* control) : FControl(control) {}
    int Add(const std::string& s) override;
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, void* object) override;
    void Move(int curIndex, int newIndex) override;
    void Put(int index, const std::string& s) override;
    void PutObject(int index, void* object) override;
    // The cast from void* is unchecked: the stored object must have been a TXPTabSheet* when it
    // was converted to void*. Storing a pointer to a base class or to another type makes the
    // result invalid.
    TXPTabSheet* Sheet(int index) const { return static_cast<TXPTabSheet*>(GetObject(index)); }

private:
    TXPCustomPageControl* FControl;
};

class TXPTabSheet : public TXPCustomTransparentControl {
public:
    explicit TXPTabSheet(TComponent* owner);
    ~TXPTabSheet() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPCustomPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TXPCustomPageControl* control);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    // What was asked for, as opposed to TabShowing, which reports whether the sheet counts as
    // having a tab now. The two are separate fields and may differ, so choose deliberately which
    // one to test.
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool value);
    bool TabShowing() const { return FTabShowing; }
    int TabWidth() const { return FTabWidth; }
    int TabHeight() const { return FTabHeight; }
    // The position in the control's pages (-1 without one); writing moves the sheet.
    int PageIndex() const;
    void SetPageIndex(int value);
    // The number of sheets before this one that have a tab; -1 without a tab.
    int TabIndex() const;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

    void SetParent(TWinControl* parent) override;
    void SetParentComponent(TComponent* value) override;
    void CreateParams(TCreateParams& params) override;
    void Dispatch(TMessage& message) override;

private:
    // Lets the control write the sheet's private state directly, such as its page control pointer
    // and tab size, without going through the public setters.
    friend class TXPCustomPageControl;
    void UpdateTabShowing();
    TXPCustomPageControl* FPageControl = nullptr;
    int FImageIndex = -1;
    bool FTabVisible = true;
    bool FTabShowing = false;
    int FTabWidth = 0;
    int FTabHeight = 0;
    bool FWasShowing = false;
};

class TXPCustomPageControl : public TXPCustomTransparentControl {
public:
    explicit TXPCustomPageControl(TComponent* owner);
    ~TXPCustomPageControl() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The index is not checked and must lie in 0..GetPageCount()-1. Passing -1, the "no page"
    // value, turns into a huge size_t and reads outside the vector.
    TXPTabSheet* GetPage(int index) const { return FPages[size_t(index)]; }
    int GetPageCount() const { return int(FPages.size()); }
    TXPTabSheet* ActivePage() const { return FActivePage; }
    void SetActivePage(TXPTabSheet* sheet);
    // The active page's position in the pages (-1 without one); writing clamps to -1..count-1.
    int ActivePageIndex() const;
    void SetActivePageIndex(int value);
    // Indexes here count tabs, not pages. With pages A, B and C where B has no tab, C is page 2
    // but tab 1, so an index from one list must not be used in the other.
    TXPTabStrings& Tabs() { return *FTabs; }
    int TabIndex() const { return FTabIndex; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    TXPPageCtrlColors& Colors() { return *FColors; }
    // Copies into the existing colour object instead of replacing it, so references obtained from
    // Colors() stay valid.
    void SetColors(const TXPPageCtrlColors* value) { FColors->Assign(value); }
    bool TabsVisible() const { return FTabsVisible; }
    void SetTabsVisible(bool value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TXPTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TXPTabPosition value);
    RECT PageRect() const { return FPageRect; }
    SIZE TabStripSize() const { return FTabStripSize; }
    int FirstVisibleTab() const { return FFirstVisibleTab; }
    int HotTab() const { return FHotTab; }
    // Dereferences the pointer without a test; it starts null, so the scroller must exist before
    // this is called.
    TXPUpDown& Scroller() { return *FScroller; }

    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

    virtual bool CanShowTab(int index);
    virtual void UpdateActivePage();
    virtual void DrawTab(int index, TXPTabSheet* sheet, RECT rect);
    virtual void DrawTabContent(int index, TXPTabSheet* sheet, RECT rect);
    virtual bool CanChange();
    virtual void Change();

    void ChangeTabIndex(int index);
    void CalcLayout();
    RECT TabRect(int index);
    int TabAtPos(int x, int y);
    int HitTestTab(int x, int y);
    TXPTabSheet* FindNextPage(TXPTabSheet* page, bool forward, bool onlyVisibleTabs);
    void SelectNextPage(bool forward);
    void ScrollTo(int first);
    // The step is signed and relative to the current first tab: with first tab 3, a step of -1
    // calls ScrollTo(2). No limit is applied here, so ScrollTo can receive a negative or too large
    // value.
    void ScrollBy(int step) { ScrollTo(FFirstVisibleTab + step); }
    void ScrollToActive();
    // A counter rather than a flag, so brackets can nest: two calls take it from 0 to 2, and each
    // needs its own EndUpdate, on early exits too.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void UpdateScroller();
    // Repaints the tab row (the whole row is painted by Paint).
    void DrawTabs();
    void RedrawTabContent(int index);

    void AdjustClientRect(RECT& rect) override;
    void SetBounds(int left, int top, int width, int height) override;
    void ValidateInsert(TComponent* component) override;
    void Dispatch(TMessage& message) override;
    // The key is passed by reference; in the VCL, setting it to 0 marks the key as handled.
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Loaded() override;

protected:
    friend class TXPTabSheet;
    friend class TXPPageCtrlColors;
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    void InsertPage(TXPTabSheet* sheet);
    void RemovePage(TXPTabSheet* sheet);
    void InsertTab(TXPTabSheet* sheet);
    void DeleteTab(TXPTabSheet* sheet);
    void UpdateTab(TXPTabSheet* sheet);
    void ChangeActivePage(TXPTabSheet* sheet);
    void ImageListChange();
    void SetHotTab(int index);
    void PaintTabs(TCanvas& canvas);
    void PaintTab(int index);
    RECT StripRect();
    int LastTabRight(int first);

private:
    // Non-owning pointers: destroying the vector frees no sheet, and a sheet must be taken out
    // before it dies or the entry dangles.
    std::vector<TXPTabSheet*> FPages;
    TXPTabSheet* FActivePage = nullptr;
    std::unique_ptr<TXPTabStrings> FTabs;
    int FTabIndex = -1;
    // Not owned, and null when no images are assigned; test it before use.
    TCustomImageList* FImages = nullptr;
    RECT FPageRect{};
    SIZE FTabStripSize{0, 0};
    TXPUpDown* FScroller = nullptr;
    int FUpdateCount = 0;
    int FFirstVisibleTab = 0;
    bool FKeepActiveVisible = false;
    int FHotTab = -1;
    std::unique_ptr<TXPPageCtrlColors> FColors;
    bool FTabsVisible = true;
    TBorderStyle FBorderStyle = bsSingle;
    TXPTabPosition FTabPosition = xtpTop;
    // Borrowed, and null to begin with. DrawTab and DrawTabContent receive no canvas argument, so
    // drawing code that relies on this pointer needs it set first.
    TCanvas* FPaintCanvas = nullptr;
};

// Inherits the constructors and adds only its own class info; without the ClassType override,
// instances would report themselves as TXPCustomPageControl.
class TXPPageControl : public TXPCustomPageControl {
public:
    using TXPCustomPageControl::TXPCustomPageControl;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
