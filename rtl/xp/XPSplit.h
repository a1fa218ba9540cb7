#pragma once
// The sections panel: panes ("sections") stacked from top to bottom between draggable splitters.
// Each section keeps its share of the height as a weight, so resizing the panel shares the new
// height out by the weights; dragging a splitter gives the neighbours new weights. The
// collapsible panel adds a button per section that hides it and, in the gap it leaves, one that
// brings it (or a run of hidden neighbours, through a menu) back.
#include "platform/rtl/IniFiles.h"
#include "platform/vcl/Menus.h"
#include "rtl/xp/XPControls.h"
#include "rtl/xp/XPExtCtrls.h"

#include <functional>
#include <vector>

class TXPCustomSection;
class TXPCustomSectionsPanel;

enum TXPResizeMode { xrmStandard, xrmAdjacent, xrmProportional };
using TCoefList = std::vector<double>;
using TSizeList = std::vector<int>;
using TSplitterCanResizeEvent = std::function<void(TObject* Sender, int& NewPos, bool& Accept)>;

// The bar below a section: owned by the section, a child of the panel, dragged up and down.
class TXPSectionSplitter : public TGraphicControl {
public:
    explicit TXPSectionSplitter(TComponent* owner);
    ~TXPSectionSplitter() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    int MinSize() const { return FMinSize; }
    void SetMinSize(int value) { FMinSize = value; }
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle value) { FResizeStyle = value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool Sizing() const { return FSizing; }
    int SplitPos() const { return FSplitPos; }
    // The extended preview places every splitter's line.
    void SetSplitPos(int value) { FSplitPos = value; }
    bool LineVisible() const { return FLineVisible; }
    int OldTop() const { return FOldTop; }

    TSplitterCanResizeEvent OnCanResize;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;

    using TGraphicControl::CanResize;
    virtual bool CanResize(int& newPos);
    virtual void StopSizing(bool notifyMoved);

    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;

protected:
    void Paint() override;

private:
    void UpdateSize();
    // Ends a drag without letting go of the mouse: the lines, the DC and the key hook.
    bool EndDrag();
    void HookKeys();
    void UnhookKeys();
    bool DrawsLines() const { return FResizeStyle == rsLine || FResizeStyle == rsPattern; }
    // Inverts this splitter's rectangle moved to its SplitPos on the drag's DC.
    void DrawLine(HDC dc);
    // The dragged line, or with ExtendedResize every shown splitter's; drawing twice erases.
    void DrawLines();
    void PreviewLayout();
    void ReleaseLineDC();

    bool FSizing = false;
    POINT FDownPos{0, 0};
    int FSplitPos = 0;
    int FLastPos = -1;
    int FOldTop = 0;
    int FMinSize = 50;
    TResizeStyle FResizeStyle = rsPattern;
    bool FTransparent = true;
    TWinControl* FActiveControl = nullptr;
    TKeyEvent FOldKeyDown;
    HDC FLineDC = nullptr;
    bool FLineVisible = false;
    HBRUSH FBrush = nullptr;
    HGDIOBJ FPrevBrush = nullptr;
};

class TXPCustomSection : public TXPNonFlickingControl {
public:
    explicit TXPCustomSection(TComponent* owner);
    ~TXPCustomSection() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPSectionSplitter& Splitter() { return *FSplitter; }
    int MinSize() const { return FMinSize; }
    void SetMinSize(int value) { FMinSize = value; }
    bool Resizeable() const { return FResizeable; }
    void SetResizeable(bool value) { FResizeable = value; }
    bool ShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor value);
    double SizeCoef() const { return FSizeCoef; }
    void SetSizeCoef(double value) { FSizeCoef = value; }
    int SavedHeight() const { return FSavedHeight; }
    void SetSavedHeight(int value) { FSavedHeight = value; }
    // The panel this section lies in; nil outside one.
    TXPCustomSectionsPanel* Panel() const;

    virtual void VisibleChanged();

    void SetParent(TWinControl* parent) override;
    void SetBounds(int left, int top, int width, int height) override;
    void AdjustClientRect(RECT& rect) override;
    void Dispatch(TMessage& message) override;
    void Resize() override;

protected:
    void SplitterCanResize(TObject* sender, int& newPos, bool& accept);
    void SplitterMoved(TObject* sender);

    TXPSectionSplitter* FSplitter = nullptr;
    int FMinSize = 50;
    bool FResizeable = true;
    bool FShowBorder = false;
    TColor FBorderColor = clBtnShadow;
    double FSizeCoef = 0;
    int FSavedHeight = 0;
};

class TXPSection : public TXPCustomSection {
public:
    using TXPCustomSection::TXPCustomSection;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TXPCustomSectionsPanel : public TXPNonFlickingControl {
public:
    explicit TXPCustomSectionsPanel(TComponent* owner);
    ~TXPCustomSectionsPanel() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    int Margin() const { return FMargin; }
    void SetMargin(int value);
    TResizeStyle ResizeStyle() const { return FResizeStyle; }
    void SetResizeStyle(TResizeStyle value);
    TXPResizeMode ResizeMode() const { return FResizeMode; }
    void SetResizeMode(TXPResizeMode value);
    bool ExtendedResize() const { return FExtendedResize; }
    void SetExtendedResize(bool value) { FExtendedResize = value; }
    std::string RegistryKey() const { return FRegistryKey; }
    void SetRegistryKey(const std::string& value) { FRegistryKey = value; }
    bool SaveInRegistry() const { return FSaveInRegistry; }
    void SetSaveInRegistry(bool value) { FSaveInRegistry = value; }
    int SplitterWidth() const { return FSplitterWidth; }
    void SetSplitterWidth(int value);
    TXPCustomSection* SizingSection() const { return FSizingSection; }
    bool Arranging() const { return FArranging; }
    int UpdateCount() const { return FUpdateCount; }
    // Whether the sections were ever given sizes from their coefficients: until the panel's window
    // exists (a page never shown) they keep the heights they were made with.
    bool LaidOut() const { return FLaidOut; }

    virtual const TClassInfo& GetSectionClass();
    virtual bool IsSectionShown(TXPCustomSection* section);
    virtual int GetLeftMargin();
    virtual int GetTopMargin();
    virtual int GetRightMargin();
    virtual int GetBottomMargin();
    virtual void UpdateLayout();
    // The per-section part of the layout kept in the registry.
    virtual void LoadSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index);
    virtual void SaveSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index);

    // Where the layout lives: RegistryKey, below the layout root when one is set (then an empty
    // key stands for the owner's class name). Empty: nowhere.
    void GetRegistryPath(std::string& path);
    // False when the layout has no place (or in design state); the sections keep their heights.
    bool LoadSectionsLayout();
    void SaveSectionsLayout();

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // The sections taking part in the layout, in child order.
    std::vector<TXPCustomSection*> ShownSections();
    // The height shared out between the shown sections.
    int AvailableHeight(int shownCount);
    void InitCoefficients();
    void NormalizeCoefficients(TCoefList& weights);
    void RenormalizeAndArrange();
    void CalcSectionSizes(TSizeList& sizes, const std::vector<TXPCustomSection*>& shown);
    void ApplySectionSizes(const TSizeList& sizes, const std::vector<TXPCustomSection*>& shown);
    void RecalcCoefficients(TXPSectionSplitter* splitter);
    // Where every shown splitter would go if the drag ended now (SplitPos of each), moving nothing.
    void PreviewLayout(TXPSectionSplitter* splitter);

    void ValidateInsert(TComponent* component) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void Loaded() override;
    void Resize() override;
    void Dispatch(TMessage& message) override;

protected:
    friend class TXPCustomSection;
    // Saves once, from the most derived destructor, while the sections are still there.
    void SaveLayoutBeforeDestruction();
    // xrmStandard and xrmProportional turn a drag into weights here; xrmAdjacent in RecalcCoefficients.
    void RecalcStandard(const std::vector<TXPCustomSection*>& shown, int i, TXPSectionSplitter* splitter,
                        TCoefList& weights);
    void RecalcProportional(const std::vector<TXPCustomSection*>& shown, int i, TXPSectionSplitter* splitter,
                            TCoefList& weights);
    bool FLayoutSaved = false;
    bool FPreviewing = false;
    // The owner's class name as last seen whole: a destroying owner answers its base's name.
    std::string FOwnerClassName;
    int FMargin = 8;
    TResizeStyle FResizeStyle = rsPattern;
    TXPResizeMode FResizeMode = xrmAdjacent;
    bool FExtendedResize = false;
    std::string FRegistryKey;
    bool FSaveInRegistry = false;
    int FUpdateCount = 0;
    bool FArranging = false;
    bool FLaidOut = false;
    TXPCustomSection* FSizingSection = nullptr;
    int FSplitterWidth = 5;
};

class TXPSectionsPanel : public TXPCustomSectionsPanel {
public:
    using TXPCustomSectionsPanel::TXPCustomSectionsPanel;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

// The number of direct children of a control that are sections, shown or not, and the index-th
// of them (nil when there are fewer).
int GetSectionCount(TWinControl* control);
TXPCustomSection* GetSectionByIndex(TWinControl* control, int index);

// ---- Collapsible sections ----

enum TXPAnimationKind { xakNone, xakFocusRects, xakFading, xakSliding };
using TXPGetButtonHint =
    std::function<void(TObject* Sender, const std::vector<TXPCustomSection*>& SectionsList, bool Collapsed,
                       std::string& HintStr)>;

class TXPCollapseProperties : public TPersistent {
public:
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void Assign(const TPersistent* source) override;
    TXPAnimationKind AnimationKind() const { return FAnimationKind; }
    void SetAnimationKind(TXPAnimationKind value) { FAnimationKind = value; }
    int Steps() const { return FSteps; }
    void SetSteps(int value) { FSteps = value; }
    int Interval() const { return FInterval; }
    void SetInterval(int value) { FInterval = value; }

private:
    TXPAnimationKind FAnimationKind = xakNone;
    int FSteps = 16;
    int FInterval = 4;
};

class TXPCustomCollapseSection;

class TXPArrowButton : public TXPTransButton {
public:
    TXPArrowButton(TXPCustomCollapseSection* section, const std::string& resourceName);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    virtual void GetSections(std::vector<TXPCustomSection*>& list) = 0;
    virtual bool IsExpandButton() = 0;
    // The hint the button shows (the panel's OnGetButtonHint may change it).
    std::string BuildHint();
    void Dispatch(TMessage& message) override;

protected:
    void LoadGlyph(const std::string& resourceName);
    TXPCustomCollapseSection* FSection;
};

class TXPCollapseButton : public TXPArrowButton {
public:
    explicit TXPCollapseButton(TXPCustomCollapseSection* section);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void GetSections(std::vector<TXPCustomSection*>& list) override;
    bool IsExpandButton() override { return false; }
};

class TXPExpandButton : public TXPArrowButton {
public:
    explicit TXPExpandButton(TXPCustomCollapseSection* section);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void GetSections(std::vector<TXPCustomSection*>& list) override { list = Sections; }
    bool IsExpandButton() override { return true; }
    bool Multiple() const { return FMultiple; }
    void SetMultiple(bool value);
    std::vector<TXPCustomSection*> Sections;

private:
    bool FMultiple = false;
};

class TXPExpandPopupMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TXPCustomCollapseSectionsPanel;

class TXPCustomCollapseSection : public TXPCustomSection {
public:
    explicit TXPCustomCollapseSection(TComponent* owner);
    ~TXPCustomCollapseSection() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPCollapseButton* CollapseButton() const { return FCollapseButton; }
    TXPExpandButton* ExpandButton() const { return FExpandButton; }
    bool Collapsible() const { return FCollapsible; }
    void SetCollapsible(bool value);
    bool Collapsed() const { return FCollapsed; }
    void SetCollapsed(bool value);
    void ToggleByUser(bool value);

    TNotifyEvent OnCollapsing;
    TNotifyEvent OnCollapse;
    TNotifyEvent OnExpanding;
    TNotifyEvent OnExpand;

    virtual void UpdateButtonPosition();
    void VisibleChanged() override;
    void SetParent(TWinControl* parent) override;
    void Dispatch(TMessage& message) override;
    void Loaded() override;
    void CreateWnd() override;

protected:
    friend class TXPCustomCollapseSectionsPanel;
    virtual void DoCollapse();
    virtual void DoExpand();
    virtual void DoCollapsing();
    virtual void DoExpanding();
    void SetCollapsedState(bool value);
    // The panel's animation of a change asked for by the user.
    void Animate(bool collapsing);
    void CollapseButtonClick(TObject* sender);
    void ExpandButtonClick(TObject* sender);
    void Notification(TComponent* component, TOperation operation) override;
    TXPCustomCollapseSectionsPanel* CollapsePanel() const;

    TXPCollapseButton* FCollapseButton = nullptr;
    TXPExpandButton* FExpandButton = nullptr;
    bool FCollapsible = true;
    bool FCollapsed = false;
    bool FUserToggle = false;
    bool FPositioningButton = false;
};

class TXPCollapseSection : public TXPCustomCollapseSection {
public:
    using TXPCustomCollapseSection::TXPCustomCollapseSection;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};

class TXPCustomCollapseSectionsPanel : public TXPCustomSectionsPanel {
public:
    explicit TXPCustomCollapseSectionsPanel(TComponent* owner);
    ~TXPCustomCollapseSectionsPanel() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TXPExpandPopupMenu& ExpandMenu() { return *FExpandMenu; }
    bool CanCloseAll() const { return FCanCloseAll; }
    void SetCanCloseAll(bool value);
    TXPCollapseProperties& CollapseProperties() { return *FCollapseProperties; }
    void SetCollapseProperties(const TXPCollapseProperties* value) { FCollapseProperties->Assign(value); }
    TXPGetButtonHint OnGetButtonHint;

    bool CanCollapseMore();
    void UpdateCollapseButtons();

    const TClassInfo& GetSectionClass() override;
    bool IsSectionShown(TXPCustomSection* section) override;
    int GetTopMargin() override;
    int GetRightMargin() override;
    int GetBottomMargin() override;
    void UpdateLayout() override;
    void LoadSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index) override;
    void SaveSection(TXPCustomSection* section, TCustomIniFile& iniFile, int index) override;
    void ValidateInsert(TComponent* component) override;

private:
    void PlaceExpandButton(TXPExpandButton* button, int index);
    bool AnyCollapsible();
    TXPExpandPopupMenu* FExpandMenu = nullptr;
    bool FCanCloseAll = false;
    std::unique_ptr<TXPCollapseProperties> FCollapseProperties;
    bool FUpdatingButtons = false;
};

class TXPCollapseSectionsPanel : public TXPCustomCollapseSectionsPanel {
public:
    using TXPCustomCollapseSectionsPanel::TXPCustomCollapseSectionsPanel;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
