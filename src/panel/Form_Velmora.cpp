/*
 * Builds the docked panel from the form text below, restores its settings and carries the user's
 * choices to the frame of the active tab. The constructor publishes event handlers by name;
 * AfterConstruction then lets the base read the form text, binds the components, makes the frames
 * and hands the panel to the model. After that a handler looks up the active frame and passes on
 * the new workspace, currency or quantity. Workspace changes go through a counted bracket,
 * FUpdateCount with FSavedWorkspaceGUID, so nested changes end in one frame call. The destructor
 * unhooks the panel and stores the settings while the controls still exist.
 */
#include "src/panel/Form_Velmora.h"

#include "platform/gdi/Resources.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/TypInfo.h"
#include "platform/win/Modules.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtCombo.h"
#include "rtl/xp/XPImages.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPTabs.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Rt_PanelUtils.h"

#include <algorithm>

const TClassInfo TDesignLibraryForm::Class =
    ClassInfoOf<TDesignLibraryForm>("TDesignLibraryForm", &TPortalServerPanelForm::Class);

TDesignLibraryForm* DesignLibraryForm = nullptr;

namespace {

// The names in this text are bound at run time, not by the compiler. A component name must match
// its string in FindComponents, and a handler name such as FormShow must match a PublishMethod
// call, so rename both sides together. The bounds 1 and 99999999 of the spin edits repeat the
// limits ReadSettings passes to ReadClamped.
const TFormFileRegistrar PanelForm("Form_Velmora.dfm", R"(object DesignLibraryForm: TDesignLibraryForm
  Left = 0
  Top = 0
  Caption = 'Velmora'
  ClientHeight = 600
  ClientWidth = 400
  Color = 14347504
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  ShowHint = True
  OnShow = FormShow
  OnHide = FormHide
  object TopLevelCoolBar: TCoolBar
    Left = 0
    Top = 0
    Width = 400
    Height = 38
    Align = alTop
    AutoSize = True
    BandMaximize = bmNone
    Bands = <
      item
        Control = WorkspacePanel
        MinHeight = 35
        MinWidth = 200
        Width = 392
      end
      item
        Break = False
        Control = TopLevelToolBar
        MinHeight = 22
        MinWidth = 82
        Width = 110
      end
      item
        Break = False
        Control = CurrencyCombo
        MinHeight = 21
        MinWidth = 80
        Width = 94
      end
      item
        Break = False
        Control = ProductionQuantityEdit
        MinHeight = 21
        MinWidth = 60
        Width = 100
      end
      item
        Break = False
        Control = PreferencesToolBar
        MinHeight = 22
        MinWidth = 60
        Width = 690
      end>
    object WorkspacePanel: TXPExtPanel
      Left = 10
      Top = 1
      Width = 380
      Height = 35
      Kind = epkSimple
      BeginColor = 3947580
      EndColor = 3947580
      object WorkspaceLabel: TXPSmoothLabel
        Left = 6
        Top = 10
        Width = 82
        Height = 16
        Caption = 'Workspace'
        Font.Charset = DEFAULT_CHARSET
        Font.Color = cl3DDkShadow
        Font.Height = -13
        Font.Name = 'Arial'
        Font.Style = [fsBold]
        ParentFont = False
        Transparent = True
      end
      object WorkspaceCombo: TXPComboBox
        Left = 92
        Top = 7
        Width = 282
        Height = 21
        Anchors = [akLeft, akTop, akRight]
        Style = csDropDownList
        Sorted = True
        DropDownCount = 20
        HotTrack = True
        TabOrder = 0
        OnChange = WorkspaceComboChange
      end
    end
    object TopLevelToolBar: TToolBar
      Left = 412
      Top = 8
      Width = 98
      Height = 22
      ButtonHeight = 22
      Images = TopLevelImages
      List = True
      Transparent = True
      object WorkspacesButton: TToolButton
        Caption = 'Available Workspaces'
        Hint = 'Available Workspaces'
        ImageIndex = 0
        OnClick = WorkspacesButtonClick
      end
      object RefreshButton: TToolButton
        Caption = 'Refresh'
        Hint = 'Refresh'
        DropdownMenu = RefreshMenu
        ImageIndex = 1
        Style = tbsDropDown
        OnClick = RefreshButtonClick
      end
      object ImportWizardsButton: TToolButton
        Caption = 'Import Wizards'
        Hint = 'Import Wizards'
        DropdownMenu = ImportWizardsMenu
        ImageIndex = 3
        Style = tbsDropDown
        OnClick = ImportQmarksMenuItemClick
      end
    end
    object CurrencyCombo: TXPImageComboBox
      Left = 522
      Top = 8
      Width = 82
      Height = 21
      Hint = 'Preferred Currency'
      Sorted = True
      DropDownCount = 20
      Options = [icbDrawImageInEditor, icbDrawImageFirst]
      TabOrder = 1
      OnChange = CurrencyComboChange
    end
    object ProductionQuantityEdit: TXPSpinEdit
      Left = 616
      Top = 8
      Width = 88
      Height = 21
      Hint = 'Production Quantity'
      MaxValue = 99999999
      MinValue = 1
      Value = 1000
      TabOrder = 2
      OnChange = ProductionQuantityEditChange
    end
    object PreferencesToolBar: TToolBar
      Left = 716
      Top = 8
      Width = 300
      Height = 22
      ButtonHeight = 22
      Images = TopLevelImages
      List = True
      ShowCaptions = True
      Transparent = True
      object SuppliersButton: TToolButton
        Caption = 'Supplier Preferences'
        Hint = 'Supplier Preferences'
        ImageIndex = 2
        OnClick = SuppliersButtonClick
      end
      object Separator1: TToolButton
        Width = 8
        Style = tbsSeparator
      end
      object SignInButton: TToolButton
        Caption = 'Sign in'
        Hint = 'Sign In'
        ImageIndex = 4
        OnClick = SignInButtonClick
      end
      object AccountButton: TToolButton
        Caption = 'Account Preferences'
        Hint = 'Account Preferences'
        ImageIndex = 5
        OnClick = AccountButtonClick
      end
    end
  end
  object TopLevelTabs: TXPPageControl
    Left = 0
    Top = 38
    Width = 400
    Height = 562
    ActivePage = DItemsTabSheet
    Align = alClient
    BorderStyle = bsNone
    Colors.Color = 3947580
    Colors.FrameColor = 3947580
    Colors.TabFrameColor = 3947580
    Colors.ActiveTabColor = clBlack
    Colors.InactiveTabColor = 3947580
    Colors.ActiveTextColor = 7126271
    Colors.InactiveTextColor = clGray
    Font.Charset = DEFAULT_CHARSET
    Font.Color = cl3DDkShadow
    Font.Height = -12
    Font.Name = 'Verdana'
    Font.Style = [fsBold]
    ParentFont = False
    SmoothDraw = True
    Transparent = True
    object DItemsTabSheet: TXPTabSheet
      Caption = 'D-Items'
      Color = 6579300
      Transparent = True
    end
    object DocumentsTabSheet: TXPTabSheet
      Caption = 'Documents'
      Color = 6579300
      Transparent = True
    end
    object SourcingTabSheet: TXPTabSheet
      Caption = 'Sourcing'
      Color = 6579300
      Transparent = True
    end
    object InventoryTabSheet: TXPTabSheet
      Caption = 'Inventory'
      Color = 6579300
      Transparent = True
    end
    object AdminTabSheet: TXPTabSheet
      Caption = 'Admin'
      Transparent = True
    end
  end
  object SupplierOptionsPanel: TXPExtPanel
    Left = 8
    Top = 300
    Width = 260
    Height = 92
    AutoSize = True
    BorderWidth = 8
    Visible = False
    object SupplierOptionsGroupBox: TXPGroupBox
      Left = 8
      Top = 8
      Width = 244
      Height = 76
      Caption = 'Supplier Options'
      object SupplierQuotesCheckBox: TXPCheckBox
        Left = 10
        Top = 20
        Width = 226
        Height = 17
        Caption = 'Get live price quotes from Suppliers.'
        Checked = True
        State = cbChecked
      end
      object RefreshAfterLabel: TXPLabel
        Left = 10
        Top = 48
        Width = 110
        Height = 13
        Caption = 'Refresh live quotes after'
      end
      object SupplierQuoteLifetimeEdit: TXPSpinEdit
        Left = 132
        Top = 44
        Width = 60
        Height = 21
        MaxValue = 99999999
        MinValue = 1
        Value = 7
      end
      object DaysLabel: TXPLabel
        Left = 198
        Top = 48
        Width = 28
        Height = 13
        Caption = 'days.'
      end
    end
  end
  object ImportWizardsMenu: TPopupMenu
    object ImportSourceMenuItem: TMenuItem
      Caption = 'Import Source Documents from Focused Project...'
      OnClick = ImportSourceMenuItemClick
    end
    object ImportBOMMenuItem: TMenuItem
      Caption = 'Import BOM from Focused Project...'
      OnClick = ImportBOMMenuItemClick
    end
    object ImportSeparator1: TMenuItem
      Caption = '-'
    end
    object ImportQmarksMenuItem: TMenuItem
      Caption = 'Import Quillmark Libraries...'
      OnClick = ImportQmarksMenuItemClick
    end
    object ImportDesignLibraryMenuItem: TMenuItem
      Caption = 'Import Design Library...'
      OnClick = ImportDesignLibraryMenuItemClick
    end
    object ImportDeviceSheetsMenuItem: TMenuItem
      Caption = 'Import Device Sheets...'
      OnClick = ImportDeviceSheetsMenuItemClick
    end
    object ImportSeparator2: TMenuItem
      Caption = '-'
    end
    object UpdateFocusedProjectMenuItem: TMenuItem
      Caption = 'Update D-Items in Focused Project...'
      OnClick = UpdateFocusedProjectClick
    end
    object UpdateDeviceSheetsMenuItem: TMenuItem
      Caption = 'Update D-Items in Device Sheets...'
      OnClick = UpdateDeviceSheetsClick
    end
    object CleanUpS3DocumentsMenuItem: TMenuItem
      Caption = 'Clean Up S3 Documents'
      OnClick = CleanUpS3DocumentsClick
    end
  end
  object RefreshMenu: TPopupMenu
    object RefreshMenuItem: TMenuItem
      Caption = 'Refresh'
      OnClick = RefreshButtonClick
    end
    object FullRefreshMenuItem: TMenuItem
      Caption = 'Full Refresh...'
      OnClick = FullRefreshMenuItemClick
    end
  end
  object TopLevelImages: TXPImageList
  end
  object ChooseDir: TOpenDialog
  end
end
)");

// Classes this form file names that no other unit makes known.
const TClassRegistration FormVelmoraRegistration({&TXPImageList::Class, &TOpenDialog::Class});
// The panel's form files (its own and its frames') build the property tables of many of the
// module's classes; they all go with the module.
const TForgetPropertiesOnUnload ForgetTables;

// The result goes to the base class constructor, so this runs before any member of the form exists
// and must not depend on one. The local makes the conversion to the interface go by way of
// TPortalCallManager.
IPortalCallManager* LifeCycleCallManager() {
    TPortalCallManager* manager = velmora::LifeCycleManagerInstance();
    return manager;
}

// A host that keeps no options for the module leaves the panel with its defaults.
ComPtr<IOptionsManager> OptionsManager() {
    ComPtr<IOptionsManager> manager;
    // No client and a failing call both end in a null pointer, so callers have one case to test.
    // The failure code is dropped here on purpose of that rule, whereas later calls on a manager
    // that was obtained raise through OleCheck.
    if (ComPtr<IClient> client = GetClient(); client && FAILED(client->GetOptionsManager(manager.Put()))) return nullptr;
    return manager;
}

}  // namespace

ComPtr<IOptionsReader> PanelOptionsReader() {
    ComPtr<IOptionsReader> reader;
    // Null passes straight through to the callers, which then use their defaults; only a manager
    // that refuses its reader raises. The temporary WideString lives until the call returns, so
    // its c_bstr() must not be kept in a variable beyond this statement.
    if (ComPtr<IOptionsManager> manager = OptionsManager())
        OleCheck(manager->GetOptionsReader(WideString(TDesignLibraryForm::OptionsServer).c_bstr(), nullptr, reader.Put()));
    return reader;
}

namespace {

// An integer setting kept inside Minimum..Maximum, whatever the storage holds.
int ReadClamped(IOptionsReader* Reader, const char* Key, int Default, int Minimum, int Maximum) {
    // Starting from Default means a null Reader gives the default without a separate branch.
    int32_t value = Default;
    if (Reader)
        OleCheck(Reader->ReadOptionInteger(WideString(TDesignLibraryForm::OptionsSection).c_bstr(),
                                           WideString(Key).c_bstr(), Default, &value));
    // The default is clamped as well. With the bounds 1 and 99999999 a stored 0 becomes 1, a
    // stored 150000000 becomes 99999999, and 1000 stays as it is. Minimum must not exceed Maximum,
    // or std::clamp has undefined behaviour.
    return std::clamp<int>(value, Minimum, Maximum);
}

}  // namespace

// No component exists yet at this point, so the body only publishes handlers and touches no
// control. The names have to be known before the base reads the form text in AfterConstruction.
// Each handler captures the form itself and is good only for the form's lifetime.
TDesignLibraryForm::TDesignLibraryForm(TComponent* AOwner, TTabFrameFactory Frames)
    : TPortalServerPanelForm(AOwner, LifeCycleCallManager()), FFrameFactory(std::move(Frames)) {
    PublishCommands();
    PublishQmarkCommands();
    PublishMethod("FormShow", TNotifyEvent([this](TObject*) { FormShow(); }));
    PublishMethod("FormHide", TNotifyEvent([this](TObject*) { FormHide(); }));
    PublishMethod("WorkspaceComboChange", TNotifyEvent([this](TObject*) { WorkspaceComboChange(); }));
    PublishMethod("CurrencyComboChange", TNotifyEvent([this](TObject*) { CurrencyComboChange(); }));
    PublishMethod("ProductionQuantityEditChange", TNotifyEvent([this](TObject*) { ProductionQuantityEditChange(); }));
    // The form text gives this name to both the tool button and the "Refresh" item of its
    // drop-down menu, so the two act alike. The full refresh differs only in the mode it passes.
    PublishMethod("RefreshButtonClick", TNotifyEvent([this](TObject*) { RefreshSelectedWorkspace(TRefreshMode::Refresh); }));
    PublishMethod("FullRefreshMenuItemClick",
                  TNotifyEvent([this](TObject*) { RefreshSelectedWorkspace(TRefreshMode::FullRefresh); }));
}

// The form file is read by the base; the rest of the construction follows it, in this order.
void TDesignLibraryForm::AfterConstruction() {
    TPortalServerPanelForm::AfterConstruction();
    // The components exist only after the base has read the form text, and each step below uses
    // the pointers set here.
    FindComponents();
    LoadTopLevelImages();
    // Comes before CreateFrames, while the entries of FFrames are still null. A change event
    // raised by setting a value then finds no active frame and does nothing.
    ReadSettings();
    CreateFrames();
    CreateHyperLinks();
    // A change of tab is a change of workspace for the frame that becomes active.
    TopLevelTabs->OnChange = [this](TObject*) { WorkspaceComboChange(); };
    ResetView();
    // Comes last so that the model gets a panel whose components, settings and frames are already
    // in place.
    velmora::SetDesignLibraryPanel(this);
}

// The order matters: first the model lets go of the panel, then events and the timer stop, then
// the settings are read out of the controls. The base destructor runs after this body, so the
// form's controls can still be read here.
TDesignLibraryForm::~TDesignLibraryForm() {
    velmora::ClearDesignLibraryPanel(this);
    // The global is reset only when it names this form, so destroying another instance leaves it
    // alone.
    if (DesignLibraryForm == this) DesignLibraryForm = nullptr;
    CloseSupplierDropDown();
    // The frames hear nothing more of a panel that goes.
    if (WorkspaceCombo) WorkspaceCombo->OnChange = nullptr;
    if (TopLevelTabs) TopLevelTabs->OnChange = nullptr;
    // TRefreshCallback ignores AddRef and Release, so a reference held by the host would not keep
    // it alive. The registration has to end while the form still exists.
    StopRefreshTimer();
    FHyperLinks.clear();
    // The settings go out even when the host cannot take them; nothing may escape a destructor.
    try {
        // A failure part way leaves the keys already written in place and skips the later ones,
        // the frame layouts included, because those are written last.
        WriteSettings();
    } catch (const std::exception&) {
    }
    // Must follow WriteSettings, which reads the GUID of the selected workspace out of this combo.
    ClearGuidCombo(WorkspaceCombo);
}

// Each string repeats a component name from the form text. A new control needs its entry there, a
// member in the class and a line here.
void TDesignLibraryForm::FindComponents() {
    TopLevelCoolBar = Find<TCoolBar>("TopLevelCoolBar");
    WorkspacePanel = Find<TXPExtPanel>("WorkspacePanel");
    WorkspaceLabel = Find<TXPSmoothLabel>("WorkspaceLabel");
    WorkspaceCombo = Find<TXPComboBox>("WorkspaceCombo");
    TopLevelToolBar = Find<TToolBar>("TopLevelToolBar");
    WorkspacesButton = Find<TToolButton>("WorkspacesButton");
    RefreshButton = Find<TToolButton>("RefreshButton");
    ImportWizardsButton = Find<TToolButton>("ImportWizardsButton");
    CurrencyCombo = Find<TXPImageComboBox>("CurrencyCombo");
    ProductionQuantityEdit = Find<TXPSpinEdit>("ProductionQuantityEdit");
    PreferencesToolBar = Find<TToolBar>("PreferencesToolBar");
    SuppliersButton = Find<TToolButton>("SuppliersButton");
    SignInButton = Find<TToolButton>("SignInButton");
    AccountButton = Find<TToolButton>("AccountButton");
    TopLevelTabs = Find<TXPPageControl>("TopLevelTabs");
    SupplierOptionsPanel = Find<TXPExtPanel>("SupplierOptionsPanel");
    SupplierQuotesCheckBox = Find<TXPCheckBox>("SupplierQuotesCheckBox");
    SupplierQuoteLifetimeEdit = Find<TXPSpinEdit>("SupplierQuoteLifetimeEdit");
    RefreshMenu = Find<TPopupMenu>("RefreshMenu");
    ImportWizardsMenu = Find<TPopupMenu>("ImportWizardsMenu");
    TopLevelImages = Find<TXPImageList>("TopLevelImages");
    ChooseDir = Find<TOpenDialog>("ChooseDir");
    // The order must be that of TPanelTab, since one index serves both FTabSheets and FFrames. For
    // example TPanelTab::Sourcing is 2, so "SourcingTabSheet" stands at index 2. Swapping two
    // names would put frames on the wrong tabs.
    const char* const sheets[PanelTabCount] = {"DItemsTabSheet", "DocumentsTabSheet", "SourcingTabSheet",
                                               "InventoryTabSheet", "AdminTabSheet"};
    for (int i = 0; i < PanelTabCount; ++i) FTabSheets[i] = Find<TXPTabSheet>(sheets[i]);
}

// The tool-button pictures are the module's resource "TOPLEVELIMAGES".
void TDesignLibraryForm::LoadTopLevelImages() {
    // The resource is looked up in the panel's own module. A null module handle would mean the
    // executable of the host process instead.
    const HMODULE module = velmora::win::ThisModule();
    HRSRC resource = FindResourceA(module, "TOPLEVELIMAGES", RT_RCDATA);
    // A missing resource ends the construction with an exception here, before settings, frames and
    // the model's hook are set up.
    if (!resource) throw EResNotFound("Resource TOPLEVELIMAGES not found");
    TStringStream data(std::string(static_cast<const char*>(LockResource(resource)), SizeofResource(module, resource)));
    TopLevelImages->ReadData(data);
}

void TDesignLibraryForm::ReadSettings() {
    // A null reader is allowed: the quantity becomes 1000, the quotes box is checked and the
    // lifetime is 7 days, the same values the form text gives. The stored currency and workspace
    // are not read here, as the form text leaves both combos without items.
    ComPtr<IOptionsReader> reader = PanelOptionsReader();
    ProductionQuantityEdit->SetValue(ReadClamped(reader.Get(), "ProductionQuantity", 1000, 1, MaxQuantity));
    // -1 is the automation value for true, so without a reader the box ends up checked. When read
    // back, any value other than 0 counts as true.
    int32_t quotes = -1;
    if (reader)
        OleCheck(reader->ReadOptionBoolean(WideString(OptionsSection).c_bstr(), WideString("SupplierQuotes").c_bstr(), -1,
                                           &quotes));
    SupplierQuotesCheckBox->SetChecked(quotes != 0);
    SupplierQuoteLifetimeEdit->SetValue(ReadClamped(reader.Get(), "SupplierQuoteLifetime", 7, 1, MaxQuantity));
}

// In this order: one width per band, the three values of the controls, the currency, the
// selected workspace; then each frame's layout.
void TDesignLibraryForm::WriteSettings() {
    ComPtr<IOptionsWriter> writer;
    if (ComPtr<IOptionsManager> manager = OptionsManager())
        OleCheck(manager->GetOptionsWriter(WideString(OptionsServer).c_bstr(), writer.Put()));
    // No manager means there is nowhere to store, and the method ends quietly rather than raising.
    if (!writer) return;
    // Both lambdas below capture this string and the writer by reference, so they must not outlive
    // this method.
    const WideString section(OptionsSection);
    auto integer = [&](const std::string& key, int value) {
        OleCheck(writer->WriteOptionInteger(section.c_bstr(), WideString(key).c_bstr(), value));
    };
    // Like the integer helper it raises on the first failure, so the writes after it do not
    // happen.
    auto text = [&](const std::string& key, const std::string& value) {
        OleCheck(writer->WriteOptionString(section.c_bstr(), WideString(key).c_bstr(), WideString(value).c_bstr()));
    };
    TCoolBands* bands = TopLevelCoolBar->Bands();
    for (int i = 0; i < bands->Count(); ++i) {
        TCoolBand* band = bands->Items(i);
        // The key is built from the name of the band's control: the band of WorkspacePanel with a
        // width of 392 is stored as "TopLevelCoolBar.WorkspacePanel" = 392. Renaming a control
        // therefore orphans its stored width. Bands without a control would all share the key
        // "TopLevelCoolBar.".
        integer("TopLevelCoolBar." + (band->Control() ? band->Control()->Name() : std::string()), band->Width());
    }
    integer("ProductionQuantity", GetProductionQuantity());
    // Written as -1 or 0, the pair ReadSettings expects.
    OleCheck(writer->WriteOptionBoolean(section.c_bstr(), WideString("SupplierQuotes").c_bstr(),
                                        SupplierQuotesCheckBox->Checked() ? -1 : 0));
    // As the edit holds it: reading it back brings it into the edit's bounds.
    integer("SupplierQuoteLifetime", SupplierQuoteLifetimeEdit->GetValue());
    // A panel closed before its currencies or workspaces came keeps what was stored for them.
    if (FCurrenciesReady) text("PreferredCurrency", GetCurrency());
    // Taken from the combo, not from the workspace record, so the choice is stored even when the
    // workspace is no longer in the index.
    if (FWorkspacesReady) text("FocusedWorkspaceGUID", GetSelectedWorkspaceGUID());
    for (TAbstractManagerFrame* frame : FFrames)
        if (frame) frame->SaveLayout(writer.Get());
}

void TDesignLibraryForm::CreateFrames() {
    // One reader serves all the frames. It is null when the host keeps no options, and LoadLayout
    // is then called with null.
    ComPtr<IOptionsReader> reader = PanelOptionsReader();
    for (int i = 0; i < PanelTabCount; ++i) {
        // An empty factory or a null result leaves the tab without a frame. That is a valid state,
        // which is why users of FFrames and ActiveFrame test for null. The form owns the frames as
        // their component owner, so the array holds plain pointers and deletes nothing.
        TAbstractManagerFrame* frame = FFrameFactory ? FFrameFactory(*this, TPanelTab(i)) : nullptr;
        FFrames[i] = frame;
        if (!frame) continue;
        // The frame is placed in its sheet before it is aligned, so alClient makes it fill that
        // sheet.
        frame->SetParent(FTabSheets[i]);
        frame->SetAlign(alClient);
        frame->LoadLayout(reader.Get());
    }
}

// No workspace and no timer until the panel is shown with the ULB cache ready.
void TDesignLibraryForm::ResetView() {
    ClearGuidCombo(WorkspaceCombo);
    WorkspaceCombo->Invalidate();
    UpdateRefreshButton();
    // Goes to the frames of all tabs, while later workspace changes reach only the active one.
    for (TAbstractManagerFrame* frame : FFrames)
        if (frame) frame->SetWorkspace(nullptr);
}

// ---- Selection and values ----

std::string TDesignLibraryForm::GetSelectedWorkspaceGUID() {
    // The result of GetSelectedGuid is not looked at; an empty string is what GetSelectedWorkspace
    // treats as no selection.
    std::string guid;
    GetSelectedGuid(WorkspaceCombo, guid);
    return guid;
}

// Looks the GUID up in the lifecycle manager at each call, so two calls can give different records
// for the same selection. The result can be null, and callers must allow for that.
ComPtr<IULB_Workspace> TDesignLibraryForm::GetSelectedWorkspace() {
    const std::string guid = GetSelectedWorkspaceGUID();
    if (guid.empty()) return nullptr;
    return velmora::LifeCycleManagerInstance()->GetWorkspace(guid);
}

// The record's own GUID: empty also when the selected workspace has left the snapshot.
std::string TDesignLibraryForm::SelectedWorkspaceGUID() { return velmora::records::GUIDOf(GetSelectedWorkspace().Get()); }

// The currency is known by the combo's text, which goes to the frames and into the settings.
// Changing how the items are worded would change the stored value too.
std::string TDesignLibraryForm::GetCurrency() { return CurrencyCombo->GetText(); }

// Gives the value as the edit holds it, without the bounding GetQuoteLifetime applies. ReadClamped
// brings a stored value back into range at the next start.
int TDesignLibraryForm::GetProductionQuantity() { return ProductionQuantityEdit->GetValue(); }

// Brought into the edit's bounds also while a person is still typing: a live quote stored with a
// lifetime of 0 days or less has expired when it is written, so every later showing of its item
// would ask the supplier, and store a quote, again.
int TDesignLibraryForm::GetQuoteLifetime() { return SupplierQuoteLifetimeEdit->BoundedValue(); }

TAbstractManagerFrame* TDesignLibraryForm::ActiveFrame() { return FrameOfTab(TopLevelTabs->ActivePage()); }

TAbstractManagerFrame* TDesignLibraryForm::FrameOfTab(TWinControl* TabSheet) {
    // A null page must not reach the loop, where it would equal any sheet slot that is still null.
    if (!TabSheet) return nullptr;
    for (int i = 0; i < PanelTabCount; ++i)
        if (FTabSheets[i] == TabSheet) return FFrames[i];
    return nullptr;
}

// ---- The workspace selector ----

void TDesignLibraryForm::FillWorkspaceCombo(const std::string& GUID) {
    // Must come before the combo is cleared, because it remembers the GUID selected until now.
    // Change events raised during the rebuild are ignored, and the active frame gets one call at
    // the end.
    BeginWorkspaceUpdate();
    try {
        ClearGuidCombo(WorkspaceCombo);
        TLifeCycleManager* manager = velmora::LifeCycleManagerInstance();
        TActivatedWorkspaces* activated = manager->ActivatedWorkspaces();
        // The index pointer is held for the whole loop, which keeps the plain workspace pointers
        // taken from it usable. Without an index or a list of activated workspaces the combo
        // simply stays empty.
        if (velmora::TLifeCycleIndexPtr index = manager->Index(); index && activated) {
            // The combo sorts the names; a batch keeps it from sorting at each one.
            WorkspaceCombo->GetItems().BeginUpdate();
            for (int32_t i = 0, n = index->Count<IULB_Workspace>(); i < n; ++i) {
                IULB_Workspace* workspace = index->Item<IULB_Workspace>(i);
                if (!workspace) continue;
                // Only activated workspaces are listed: with three in the index and two of them
                // activated, the combo gets two items.
                const std::string guid = velmora::records::GUIDOf(workspace);
                if (activated->Contains(guid))
                    AddGuidItem(WorkspaceCombo, velmora::records::Text(workspace, &IULB_Workspace::GetWorkspaceName), guid);
            }
            WorkspaceCombo->GetItems().EndUpdate();
        }
        // When GUID is not listed, for instance because that workspace is no longer activated, the
        // first item is taken. The combo is sorted, so that is the first by name. An empty combo
        // keeps no selection.
        if (!SelectGuid(WorkspaceCombo, GUID) && WorkspaceCombo->GetItems().Count() > 0)
            WorkspaceCombo->SetItemIndex(0);
    } catch (...) {
        // The bracket must close on failure too. A count left above 0 would make
        // WorkspaceComboChange ignore every later choice.
        EndWorkspaceUpdate();
        UpdateRefreshButton();
        throw;
    }
    EndWorkspaceUpdate();
    UpdateRefreshButton();
}

// Serves the workspace combo and, through the OnChange set in AfterConstruction, the tab control.
// Inside a bracket it does nothing, since the outermost end makes the call. The temporary ComPtr
// holds its reference only until SetWorkspace returns, so a frame that keeps the pointer needs a
// reference of its own.
void TDesignLibraryForm::WorkspaceComboChange() {
    if (FUpdateCount >= 1) return;
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->SetWorkspace(GetSelectedWorkspace().Get());
}

void TDesignLibraryForm::BeginWorkspaceUpdate() {
    // Saved only at the outermost level. When FillWorkspaceCombo runs inside another bracket the
    // count goes 1, 2, 1, 0, and the comparison at 0 is with the GUID from before the outer one
    // began.
    if (FUpdateCount == 0) FSavedWorkspaceGUID = GetSelectedWorkspaceGUID();
    // Raised last, so if reading the GUID throws the count is unchanged. Callers rely on this by
    // calling Begin outside their try block.
    ++FUpdateCount;
}

void TDesignLibraryForm::EndWorkspaceUpdate(TFrameReload Reload) {
    // An end without a begin is ignored, which keeps the count from going below 0.
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount != 0) return;
    // Looked up only now, so it is the frame of the tab active at the end of the bracket, not at
    // its start.
    TAbstractManagerFrame* frame = ActiveFrame();
    // Only the Reload of the outermost end counts. An inner end with None returns earlier, and an
    // outer end with Refresh still calls the frame.
    if (!frame || Reload == TFrameReload::None) return;
    // GUIDs are compared, not records: going from A to B and back to A inside one bracket counts
    // as unchanged and gives RefreshView. No selection before and after also counts as unchanged.
    if (GetSelectedWorkspaceGUID() == FSavedWorkspaceGUID) frame->RefreshView();
    else frame->SetWorkspace(GetSelectedWorkspace().Get());
}

void TDesignLibraryForm::ShowTab(TXPTabSheet* Sheet) {
    // Switching the page may raise the tab control's OnChange, which leads to
    // WorkspaceComboChange. The bracket silences it, and the frame of the new tab gets a single
    // call from the end.
    BeginWorkspaceUpdate();
    try {
        TopLevelTabs->SetActivePage(Sheet);
    } catch (...) {
        EndWorkspaceUpdate();
        throw;
    }
    EndWorkspaceUpdate();
}

void TDesignLibraryForm::SelectWorkspace(IULB_Workspace* Workspace) {
    // Null returns before the bracket opens, so the active frame is not refreshed either.
    if (!Workspace) return;
    BeginWorkspaceUpdate();
    try {
        // Choosing the workspace that is already selected still closes the bracket, so the active
        // frame gets a RefreshView.
        SelectGuid(WorkspaceCombo, velmora::records::GUIDOf(Workspace));
    } catch (...) {
        EndWorkspaceUpdate();
        throw;
    }
    EndWorkspaceUpdate();
}

// Does not look at FUpdateCount, so a new currency reaches the active frame at once, even inside a
// bracket. Frames of other tabs are not told, but can ask through PreferredCurrency.
void TDesignLibraryForm::CurrencyComboChange() {
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->SetCurrency(GetCurrency());
}

void TDesignLibraryForm::ProductionQuantityEditChange() {
    // Passed on at once like the currency; other frames can ask through ProductionQuantity.
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->SetProductionQuantity(GetProductionQuantity());
}

// ---- What the frames ask ----

const THyperLink* TDesignLibraryForm::FindHyperLink(TdxTreeList* Tree, TdxTreeListColumn* Column) {
    // Both the tree and the column must match, and the first match wins if two links name the same
    // pair. The result belongs to FHyperLinks and is valid only while its entry stays there, so
    // callers must not delete it.
    for (const auto& link : FHyperLinks)
        if (link->Tree == Tree && link->DisplayColumn == Column) return link.get();
    return nullptr;
}

// ---- The host's drag and drop ----

void TDesignLibraryForm::HostDragOver(IUnknown* Feedback) {
    // The active frame is looked up anew at each drag call. If the tab changes during a drag, the
    // following calls go to the new frame, which may not have had the enter call.
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->HostDragOver(Feedback);
}

void TDesignLibraryForm::HostDrop(IUnknown* Data) {
    // With no active frame the data is ignored, and the host gets no result since the method
    // returns nothing.
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->HostDrop(Data);
}

void TDesignLibraryForm::HostDragEnter(int32_t Value) {
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->HostDragEnter(Value);
}

void TDesignLibraryForm::HostDragLeave(int32_t Value) {
    if (TAbstractManagerFrame* frame = ActiveFrame()) frame->HostDragLeave(Value);
}

