#pragma once
// The host executable's "ClientAPI_" functions. They are bound by name when the module loads
// and called only through the wrappers below, each of which answers a fixed default when the
// host does not export its function: a missing export is never an error.
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "rtl/RT_ClientServerInterface.h"

#include <cstdint>

// Every export in binding order. Wrapped exports are called through a wrapper of this unit;
// the others are bound and never called.
#define VELMORA_CLIENTAPI_EXPORTS(X) \
    X(ClientAPI_GetClientInterface, Wrapped) \
    X(ClientAPI_GetPrefAnimatedPanels, Unwrapped) \
    X(ClientAPI_GetPrefSaveToolsLayout, Unwrapped) \
    X(ClientAPI_GetPrefAutoTransparency, Unwrapped) \
    X(ClientAPI_GetPrefDynamicAutoTransparency, Unwrapped) \
    X(ClientAPI_GetPrefSuppressStartupScreen, Unwrapped) \
    X(ClientAPI_GetPrefTransparencyHighest, Unwrapped) \
    X(ClientAPI_GetPrefTransparencyLowest, Unwrapped) \
    X(ClientAPI_GetPrefTransparencyForce, Unwrapped) \
    X(ClientAPI_GetPrefPathInTitleBar, Unwrapped) \
    X(ClientAPI_GetPrefUseShadow, Unwrapped) \
    X(ClientAPI_GetPrefUseLuna, Wrapped) \
    X(ClientAPI_GetPrefHideFloatingPanels, Wrapped) \
    X(ClientAPI_SetPrefAnimatedPanels, Unwrapped) \
    X(ClientAPI_SetPrefSaveToolsLayout, Unwrapped) \
    X(ClientAPI_SetPrefAutoTransparency, Unwrapped) \
    X(ClientAPI_SetPrefDynamicAutoTransparency, Unwrapped) \
    X(ClientAPI_SetPrefSuppressStartupScreen, Unwrapped) \
    X(ClientAPI_SetPrefTransparencyHighest, Unwrapped) \
    X(ClientAPI_SetPrefTransparencyLowest, Unwrapped) \
    X(ClientAPI_SetPrefTransparencyForce, Unwrapped) \
    X(ClientAPI_GetPrefPopupDelay, Unwrapped) \
    X(ClientAPI_SetPrefPopupDelay, Unwrapped) \
    X(ClientAPI_GetPrefHideDelay, Unwrapped) \
    X(ClientAPI_SetPrefHideDelay, Unwrapped) \
    X(ClientAPI_SetPrefPathInTitleBar, Unwrapped) \
    X(ClientAPI_SetPrefUseShadow, Unwrapped) \
    X(ClientAPI_SetPrefUseLuna, Unwrapped) \
    X(ClientAPI_SetPrefHideFloatingPanels, Wrapped) \
    X(ClientAPI_GetPrefAnimationSpeed, Unwrapped) \
    X(ClientAPI_SetPrefAnimationSpeed, Unwrapped) \
    X(ClientAPI_GetPrefRestoreOpenDocuments, Unwrapped) \
    X(ClientAPI_SetPrefRestoreOpenDocuments, Unwrapped) \
    X(ClientAPI_GetPrefNoRestoreKindCount, Unwrapped) \
    X(ClientAPI_GetPrefNoRestoreKind, Unwrapped) \
    X(ClientAPI_SetPrefNoRestoreKindClear, Unwrapped) \
    X(ClientAPI_SetPrefNoRestoreKindAdd, Unwrapped) \
    X(ClientAPI_GetPrefOpenTasksIfNothingOpen, Unwrapped) \
    X(ClientAPI_SetPrefOpenTasksIfNothingOpen, Unwrapped) \
    X(ClientAPI_GetPrefHideBinderViewTabs, Unwrapped) \
    X(ClientAPI_SetPrefHideBinderViewTabs, Unwrapped) \
    X(ClientAPI_GetPrefRememberFormForDocKind, Unwrapped) \
    X(ClientAPI_SetPrefRememberFormForDocKind, Unwrapped) \
    X(ClientAPI_GetPrefEnableDocumentInsight, Unwrapped) \
    X(ClientAPI_GetPrefEnableProjectInsight, Unwrapped) \
    X(ClientAPI_GetPrefEnableConnectivityInsight, Unwrapped) \
    X(ClientAPI_GetPrefConnectivityInsightHoverDelay, Unwrapped) \
    X(ClientAPI_GetPrefConnectivityInsightHoverTree, Unwrapped) \
    X(ClientAPI_GetPrefConnectivityInsightHoverPreview, Unwrapped) \
    X(ClientAPI_GetPrefConnectivityInsightHoverTextHint, Unwrapped) \
    X(ClientAPI_GetPrefConnectivityInsightClickTree, Unwrapped) \
    X(ClientAPI_GetPrefConnectivityInsightClickPreview, Unwrapped) \
    X(ClientAPI_GetPrefConnectivityInsightClickTextHint, Unwrapped) \
    X(ClientAPI_SetPrefEnableDocumentInsight, Unwrapped) \
    X(ClientAPI_SetPrefEnableProjectInsight, Unwrapped) \
    X(ClientAPI_SetPrefEnableConnectivityInsight, Unwrapped) \
    X(ClientAPI_SetPrefConnectivityInsightHoverDelay, Unwrapped) \
    X(ClientAPI_SetPrefConnectivityInsightHoverTree, Unwrapped) \
    X(ClientAPI_SetPrefConnectivityInsightHoverPreview, Unwrapped) \
    X(ClientAPI_SetPrefConnectivityInsightHoverTextHint, Unwrapped) \
    X(ClientAPI_SetPrefConnectivityInsightClickTree, Unwrapped) \
    X(ClientAPI_SetPrefConnectivityInsightClickPreview, Unwrapped) \
    X(ClientAPI_SetPrefConnectivityInsightClickTextHint, Unwrapped) \
    X(ClientAPI_SetAutoShowComponentSymbols, Unwrapped) \
    X(ClientAPI_GetAutoShowComponentSymbols, Wrapped) \
    X(ClientAPI_GetUseExternalWebBrowser, Wrapped) \
    X(ClientAPI_SetUseExternalWebBrowser, Unwrapped) \
    X(ClientAPI_GetBuiltInNavigationBar, Unwrapped) \
    X(ClientAPI_SetBuiltInNavigationBar, Unwrapped) \
    X(ClientAPI_GetAlwaysShowNavBarInTasks, Unwrapped) \
    X(ClientAPI_SetAlwaysShowNavBarInTasks, Unwrapped) \
    X(ClientAPI_GetFavoritesThumbnailSize, Unwrapped) \
    X(ClientAPI_SetFavoritesThumbnailSize, Unwrapped) \
    X(ClientAPI_GetGroupingInDocumentsBar, Unwrapped) \
    X(ClientAPI_SetGroupingInDocumentsBar, Unwrapped) \
    X(ClientAPI_GetEqualButtonsInDocumentsBar, Unwrapped) \
    X(ClientAPI_SetEqualButtonsInDocumentsBar, Unwrapped) \
    X(ClientAPI_GetAutoHideDocumentsBar, Unwrapped) \
    X(ClientAPI_SetAutoHideDocumentsBar, Unwrapped) \
    X(ClientAPI_GetMultilineDocumentsBar, Unwrapped) \
    X(ClientAPI_SetMultilineDocumentsBar, Unwrapped) \
    X(ClientAPI_GetMiddleClickClosesDocumentTab, Unwrapped) \
    X(ClientAPI_SetMiddleClickClosesDocumentTab, Unwrapped) \
    X(ClientAPI_GetVudirezovoHelpSystem, Wrapped) \
    X(ClientAPI_SetVudirezovoHelpSystem, Unwrapped) \
    X(ClientAPI_GetUseSystemLocaleLanguage, Wrapped) \
    X(ClientAPI_SetUseSystemLocaleLanguage, Unwrapped) \
    X(ClientAPI_GetUseLocalizedDialogs, Wrapped) \
    X(ClientAPI_SetUseLocalizedDialogs, Unwrapped) \
    X(ClientAPI_GetUseLocalizedResources, Unwrapped) \
    X(ClientAPI_SetUseLocalizedResources, Unwrapped) \
    X(ClientAPI_GetVSStyleCtrlTab, Unwrapped) \
    X(ClientAPI_SetVSStyleCtrlTab, Unwrapped) \
    X(ClientAPI_GetActivateLastActiveOnClose, Unwrapped) \
    X(ClientAPI_SetActivateLastActiveOnClose, Unwrapped) \
    X(ClientAPI_GetReloadDocumentsModifiedOutside, Unwrapped) \
    X(ClientAPI_SetReloadDocumentsModifiedOutside, Unwrapped) \
    X(ClientAPI_GetCurrentOutputGenerator, Unwrapped) \
    X(ClientAPI_SetCurrentOutputGenerator, Unwrapped) \
    X(ClientAPI_ShowProductStartup, Unwrapped) \
    X(ClientAPI_HideProductStartup, Unwrapped) \
    X(ClientAPI_AddStartupMessage, Unwrapped) \
    X(ClientAPI_AddShutdownMessage, Unwrapped) \
    X(ClientAPI_Synchronize, Unwrapped) \
    X(ClientAPI_CheckSynchronize, Unwrapped) \
    X(ClientAPI_RemoveSynchronize, Wrapped) \
    X(ClientAPI_ConvertFileNameToWildCard, Unwrapped) \
    X(ClientAPI_EraseFile, Unwrapped) \
    X(ClientAPI_ExistSpecific, Unwrapped) \
    X(ClientAPI_ExtractFileDirFromPath, Unwrapped) \
    X(ClientAPI_ExtractFileExtFromPath, Unwrapped) \
    X(ClientAPI_ExtractFileNameFromPath, Unwrapped) \
    X(ClientAPI_ExtractWholeFileNameFromPath, Unwrapped) \
    X(ClientAPI_FilePathInShort, Unwrapped) \
    X(ClientAPI_GetPCharFromFile, Unwrapped) \
    X(ClientAPI_ForceFileNameExtension, Unwrapped) \
    X(ClientAPI_GetFileSize, Unwrapped) \
    X(ClientAPI_IsFileReadOnly, Unwrapped) \
    X(ClientAPI_MakeNewBackUp, Unwrapped) \
    X(ClientAPI_RemoveModuleFromMemory, Unwrapped) \
    X(ClientAPI_SameFileName, Unwrapped) \
    X(ClientAPI_SetFileFromPChar, Unwrapped) \
    X(ClientAPI_ConvertFileNameToExeFileName, Unwrapped) \
    X(ClientAPI_SpecialFolder_KorvexLocalApplicationData, Unwrapped) \
    X(ClientAPI_SpecialFolder_KorvexAllUserApplicationData, Unwrapped) \
    X(ClientAPI_SpecialFolder_KorvexApplicationData, Unwrapped) \
    X(ClientAPI_GetHelpFileAndTopic, Wrapped) \
    X(ClientAPI_GetTranslationManager, Wrapped) \
    X(ClientAPI_GetOptionsManager, Unwrapped) \
    X(ClientAPI_UpdateFont, Wrapped) \
    X(ClientAPI_SetErrorInfo, Wrapped) \
    X(ClientAPI_ClearErrorInfo, Wrapped) \
    X(ClientAPI_HandleException, Wrapped) \
    X(ClientAPI_QueryUpdatesInfo, Unwrapped) \
    X(ClientAPI_SetUpdatesInfo, Unwrapped)

// The shapes of the wrapped exports; a host defines its functions with exactly these types.
using TClientAPI_GetClientInterface = void (*)(IClient** Client);
using TClientAPI_GetPrefUseLuna = bool (*)();
using TClientAPI_GetPrefHideFloatingPanels = bool (*)();
using TClientAPI_SetPrefHideFloatingPanels = void (*)(bool Value);
using TClientAPI_GetAutoShowComponentSymbols = bool (*)();
using TClientAPI_GetUseExternalWebBrowser = bool (*)();
using TClientAPI_RemoveSynchronize = void (*)(IUnknown* Object);
using TClientAPI_GetVudirezovoHelpSystem = bool (*)();
using TClientAPI_GetUseSystemLocaleLanguage = bool (*)();
using TClientAPI_GetUseLocalizedDialogs = bool (*)();
using TClientAPI_GetTranslationManager = void (*)(IUnknown** Manager);
// LogFont: a 60-byte font description in the narrow logical-font layout; non-zero when changed.
using TClientAPI_UpdateFont = int32_t (*)(void* LogFont);
using TClientAPI_SetErrorInfo = void (*)(BSTR Message, BSTR Report, void* Address);
using TClientAPI_ClearErrorInfo = void (*)();
using TClientAPI_HandleException = void (*)(int32_t Value);
using TClientAPI_GetHelpFileAndTopic = bool (*)(BSTR Key, BSTR* HelpFile, BSTR* Topic);

// An interface of objects that registered for synchronised calls with the host.
struct ISynchronizable : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{AB8ABE6D-3AFB-43AA-803D-1A9B1838D78D}");
};
inline constexpr GUID IID_ISynchronizable = ISynchronizable::IID;

// Where the host's functions are looked up: by name in the process's executable, unless a test
// puts another look-up in place. Answers the previous look-up.
using THostSymbolLookup = void* (*)(const char* Name);
THostSymbolLookup SetHostSymbolLookup(THostSymbolLookup Lookup);
// The address of a host export, nil when the host does not export it.
void* FindHostExport(const char* Name);

// Binds the cells once; later calls do nothing until the binding is reset.
void BindClientAPI();
// Forgets the binding so that the next BindClientAPI looks the names up again (a new host look-up).
void ResetClientAPIBinding();
// Number of "ClientAPI_" exports the host provides (for the host's log).
int BoundClientAPICount();

// The wrappers.
ComPtr<IClient> GetClientInterface();
bool GetPrefUseLuna();
bool GetPrefHideFloatingPanels();
void SetPrefHideFloatingPanels(bool Value);
bool GetAutoShowComponentSymbols();
bool GetUseExternalWebBrowser();
void RemoveSynchronize(IUnknown* Object);
bool GetVudirezovoHelpSystem();
bool GetUseSystemLocaleLanguage();
bool GetUseLocalizedDialogs();
ComPtr<IUnknown> GetTranslationManager();
int32_t UpdateFont(void* LogFont);
// The host's error information: the exception's message, the crash report and the address.
void SetErrorInfo(const WideString& Message, const WideString& Report, void* Address);
void ClearErrorInfo();
void HandleException(int32_t Value);
bool GetHelpFileAndTopic(const WideString& Key, WideString& HelpFile, WideString& Topic);
