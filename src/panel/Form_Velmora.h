#pragma once
// The docked panel "Velmora": the one form through which the user works with the system inside
// the host. It holds the workspace selector, the top tool bars (workspaces, refresh, imports,
// currency, production quantity, supplier options, sign-in, account), and five tabs, each with
// its manager frame. It is the hub of the frames: only the active tab's frame hears of a change
// of workspace, currency, quantity, contacts or prices, and a batch of changes made inside a
// workspace update reaches it once, at the end of the outermost one.
//
// It is the model's panel hook while it exists, owns the automatic refresh (a host callback of
// five minutes that refreshes the selected workspace unless something suspended it), and keeps
// its settings in the host's options, section "DesignLibraryForm" of the server "Velmora".
//
// The refresh bookkeeping: every universe refresh the lifecycle manager broadcasts completes
// twice ("Cache results", then the portal's answer), for whoever asked. The panel suspends the
// automatic refresh only for a refresh it sent, counts those, and resumes once per portal answer
// while the count is above 0; the suspension count never goes below 0.
#include "platform/vcl/ComCtrls_CoolBar.h"
#include "platform/vcl/ComCtrls_ToolBar.h"
#include "platform/vcl/Dialogs.h"
#include "rtl/Rt_PortalCallerForms.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "src/panel/Frame_Abstract.h"
#include "src/panel/LiveQuotes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TXPCheckBox;
class TXPComboBox;
class TXPExtPanel;
class TXPImageComboBox;
class TXPImageList;
class TXPPageControl;
class TXPSmoothLabel;
class TXPSpinEdit;
class TXPTabSheet;
class TDesignLibraryForm;
class TPanelDropDown;

// The five tabs, in the order the panel makes their frames.
enum class TPanelTab { DItems, Documents, Sourcing, Inventory, Admin };
inline constexpr int PanelTabCount = 5;

// Makes the frame of a tab with the form as its owner.
using TTabFrameFactory = std::function<TAbstractManagerFrame*(TDesignLibraryForm& Form, TPanelTab Tab)>;
// The tabs' own frames (the one place that names their classes).
TAbstractManagerFrame* CreateTabFrame(TDesignLibraryForm& Form, TPanelTab Tab);

// The refresh of RefreshSelectedWorkspace.
enum class TRefreshMode { Refresh = 0, FullRefresh = 1, AfterImport = 2 };

class TDesignLibraryForm : public TPortalServerPanelForm,
                           public TManagerFrameOwner,
                           public velmora::TDesignLibraryPanel {
public:
    // The options group and the section of the panel's settings.
    static constexpr const char* OptionsServer = "Velmora";
    static constexpr const char* OptionsSection = "DesignLibraryForm";
    static constexpr int32_t RefreshInterval = 300000;
    static constexpr int MaxQuantity = 99999999;

    // Registers its caller with the lifecycle manager; Frames makes the tabs' frames.
    explicit TDesignLibraryForm(TComponent* AOwner, TTabFrameFactory Frames = CreateTabFrame);
    ~TDesignLibraryForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // ---- selection and values
    std::string GetSelectedWorkspaceGUID();
    ComPtr<IULB_Workspace> GetSelectedWorkspace();
    std::string GetCurrency();
    int GetProductionQuantity();
    int GetQuoteLifetime();
    TAbstractManagerFrame* ActiveFrame();
    TAbstractManagerFrame* FrameOfTab(TWinControl* TabSheet) override;
    TAbstractManagerFrame* Frame(TPanelTab Tab) const { return FFrames[size_t(Tab)]; }
    TXPTabSheet* TabSheet(TPanelTab Tab) const { return FTabSheets[size_t(Tab)]; }

    // ---- the workspace selector and updates
    void FillWorkspaceCombo(const std::string& GUID);
    void BeginWorkspaceUpdate();
    // Ends the bracket; the outermost end hands the active frame a changed workspace or refreshes
    // it, unless the caller is about to load the frame itself (Reload None).
    enum class TFrameReload { Refresh, None };
    void EndWorkspaceUpdate(TFrameReload Reload = TFrameReload::Refresh);
    void ShowTab(TXPTabSheet* Sheet);
    void SelectWorkspace(IULB_Workspace* Workspace);

    // ---- refresh
    void RefreshSelectedWorkspace(TRefreshMode Mode);
    void UpdateRefreshButton();
    int SuspendCount() const { return FSuspendCount; }
    int PendingRefreshes() const { return FPendingRefreshes; }
    // The panel's refresh callback while registered; 0 otherwise.
    DWORD RefreshCookie() const { return FRefreshCookie; }
    // The host's call of the refresh callback.
    HRESULT RefreshTick(DWORD Cookie);

    // ---- the model's hook
    void SuspendAutoRefresh() override;
    void ResumeAutoRefresh() override;
    void PortalSignedIn() override;
    void PortalSignedOut() override;
    void CacheAvailable(IUnknown* Notification) override;
    // The repository browsers: the user chooses a D-Item revision or a category in a modal dialog.
    bool BrowseForDItemRevision(IULB_Workspace* Workspace, WideString& WorkspaceName, WideString& FullRevisionId,
                                WideString& SymbolName, WideString& SymbolFile, WideString& RevisionState,
                                int Mode) override;
    bool BrowseForCategory(const WideString& Caption, WideString& GUID, const WideString& WorkspaceGUID,
                           bool LockWorkspace) override;

    // ---- completions
    void HandleNotification(IPortalNotification* Notification) override;

    // ---- what the frames ask (the links and live quotes come with the panel's commands)
    const THyperLink* FindHyperLink(TdxTreeList* Tree, TdxTreeListColumn* Column) override;
    void FollowHyperLink(TWinControl* TabSheet, const std::string& GUID, uint8_t LinkKind) override;
    void RequestSupplierLiveQuotes(const std::string& SupplierItemGUID) override;
    std::string PreferredCurrency() override { return GetCurrency(); }
    int ProductionQuantity() override { return GetProductionQuantity(); }
    std::string SelectedWorkspaceGUID() override;

    // ---- the panel's commands (Form_Velmora_Commands.cpp)
    void WorkspacesButtonClick();
    void SignInButtonClick();
    void AccountButtonClick();
    // Shows the supplier options under their button, or closes them when they show.
    void SuppliersButtonClick();
    // The supplier options' drop-down window; nil until first shown.
    TPanelDropDown* SupplierDropDown() const { return FSupplierDropDown; }
    // The host's import of its focused project into the selected workspace (kind 1 its source
    // documents, 2 its bill of materials); the active frame reloads when the import changed it.
    void ImportFromFocusedProject(int32_t Kind);
    void CreateHyperLinks();
    const std::vector<std::unique_ptr<THyperLink>>& HyperLinks() const { return FHyperLinks; }

    // ---- Folder library import (Form_Velmora_FolderImport.cpp)
    // "Import Design Library..." (mode 0) and "Import Device Sheets..." (mode 1): the host's file
    // dialog chooses the ".DesignLib" file, which is imported into the selected workspace.
    void ImportFolderLibrary(int Mode);

    velmora::TLiveQuotes& LiveQuotes();
    void LiveQuoteAdded(IPortalNotification_AddULB_Quotes* Notification);
    // The supplier's replies (WM_APP+400 and WM_APP+402) go to the live quotes.
    void Dispatch(TMessage& Message) override;

    // ---- Quillmark import and the design updater (Form_Velmora_QmarkImport.cpp)
    // The import wizard; the workspace it imported into is activated, selected and refreshed.
    void ImportQmarksMenuItemClick();
    // The design updater's dialog over the focused project.
    void UpdateFocusedProjectClick();
    // ChooseDir picks a file whose folder's sheets are updated into the selected workspace;
    // nothing without a selected workspace.
    void UpdateDeviceSheetsClick();

    // ---- the host's drag and drop, for the active frame
    void HostDragOver(IUnknown* Feedback);
    void HostDrop(IUnknown* Data);
    void HostDragEnter(int32_t Value);
    void HostDragLeave(int32_t Value);

    // The components the handlers and tests reach.
    TCoolBar* TopLevelCoolBar = nullptr;
    TXPExtPanel* WorkspacePanel = nullptr;
    TXPSmoothLabel* WorkspaceLabel = nullptr;
    TXPComboBox* WorkspaceCombo = nullptr;
    TToolBar* TopLevelToolBar = nullptr;
    TToolButton* WorkspacesButton = nullptr;
    TToolButton* RefreshButton = nullptr;
    TToolButton* ImportWizardsButton = nullptr;
    TXPImageComboBox* CurrencyCombo = nullptr;
    TXPSpinEdit* ProductionQuantityEdit = nullptr;
    TToolBar* PreferencesToolBar = nullptr;
    TToolButton* SuppliersButton = nullptr;
    TToolButton* SignInButton = nullptr;
    TToolButton* AccountButton = nullptr;
    TXPPageControl* TopLevelTabs = nullptr;
    TXPExtPanel* SupplierOptionsPanel = nullptr;
    TXPCheckBox* SupplierQuotesCheckBox = nullptr;
    TXPSpinEdit* SupplierQuoteLifetimeEdit = nullptr;
    TPopupMenu* RefreshMenu = nullptr;
    TPopupMenu* ImportWizardsMenu = nullptr;
    TXPImageList* TopLevelImages = nullptr;
    TOpenDialog* ChooseDir = nullptr;

private:
    // The panel's own refresh callback, beside the focus callback of the form's base: it only
    // receives the refresh ticks. Its life is the form's.
    class TRefreshCallback final : public IServerPanelCallback {
    public:
        explicit TRefreshCallback(TDesignLibraryForm& Form) : FForm(Form) {}
        HRESULT QueryInterface(const GUID& iid, void** obj) override {
            if (!obj) return E_POINTER;
            *obj = nullptr;
            if (iid != IUnknown::IID && iid != IServerPanelCallback::IID) return E_NOINTERFACE;
            *obj = static_cast<IServerPanelCallback*>(this);
            return S_OK;
        }
        ULONG AddRef() override { return 0; }
        ULONG Release() override { return 0; }
        HRESULT Callback(DWORD Cookie) override { return FForm.RefreshTick(Cookie); }

    private:
        TDesignLibraryForm& FForm;
    };

    void PublishCommands();
    void PublishQmarkCommands();
    void PublishQmarkWizardCommand();
    void CloseSupplierDropDown();
    void FindComponents();
    void LoadTopLevelImages();
    void ReadSettings();
    void WriteSettings();
    void CreateFrames();
    void ResetView();

    void FormShow();
    void FormHide();
    void InitializeCurrencies();
    void InitializeContacts();
    void InitializeWorkspaces();
    void UpdateSignInState();
    void StartRefreshTimer();
    void StopRefreshTimer();
    void SetRefreshState(int32_t State);

    void WorkspaceComboChange();
    void CurrencyComboChange();
    void ProductionQuantityEditChange();

    TTabFrameFactory FFrameFactory;
    std::unique_ptr<TRefreshCallback> FRefreshCallback;
    TAbstractManagerFrame* FFrames[PanelTabCount] = {};
    TXPTabSheet* FTabSheets[PanelTabCount] = {};
    std::vector<std::unique_ptr<THyperLink>> FHyperLinks;
    std::unique_ptr<velmora::TLiveQuotes> FLiveQuotes;
    TPanelDropDown* FSupplierDropDown = nullptr;
    int FUpdateCount = 0;
    int FSuspendCount = 0;
    // Universe refreshes this panel sent whose portal answer has not come yet.
    int FPendingRefreshes = 0;
    DWORD FRefreshCookie = 0;
    bool FCurrenciesReady = false;
    bool FContactsReady = false;
    bool FWorkspacesReady = false;
    std::string FSavedWorkspaceGUID;
};

// The reader of the panel's options group; nil when the host keeps none.
ComPtr<IOptionsReader> PanelOptionsReader();

// The one panel form while it exists; nil otherwise.
extern TDesignLibraryForm* DesignLibraryForm;
