#pragma once
// How the host stand-in behaves: which exports it leaves out, its preferences, which of its
// methods fail, and its state that scripts change (notifications suppressed, shutting down).
#include "platform/com/HResult.h"

#include <map>
#include <utility>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct THostSettings {
    // Names the executable does not export, and prefixes ("ClientAPI_") of names it leaves out.
    std::set<std::string> OmittedExports;
    std::vector<std::string> OmittedExportPrefixes;
    // The answers of the preference exports, by the name after "ClientAPI_Get" ("PrefUseLuna").
    std::map<std::string, bool> Preferences = {
        {"PrefUseLuna", false},
        {"PrefHideFloatingPanels", false},
        {"AutoShowComponentSymbols", true},
        {"UseExternalWebBrowser", true},
        {"VudirezovoHelpSystem", false},
        {"UseSystemLocaleLanguage", false},
        {"UseLocalizedDialogs", false},
    };
    // The workspace manager's module "Halvane.DLL" is loaded.
    bool WorkspaceModuleLoaded = true;
    // The other siblings that are loaded, by name ("Quillmark.dll", "Ostrel.dll", "SCH", "PCB").
    std::map<std::string, bool> SiblingsLoaded = {
        {"Quillmark.dll", true}, {"Ostrel.dll", false}, {"SCH", false}, {"PCB", false}};
    // The host shows a document view that is current: its own sheet, or the first view of the
    // script's document of that file name when one is named.
    bool CurrentView = false;
    std::string CurrentViewDocument;
    int NotificationsSuppressed = 0;
    bool ShuttingDown = false;
    // IClient methods that answer a failure, with the code they answer.
    std::map<std::string, HRESULT> FailingMethods;
    // When the module calls this IClient method, the host begins to shut down.
    std::string ShutDownDuring;
    // The folder the workspace manager reports as its own (empty: the host's current folder).
    std::string WorkspaceFolder;
    // Where the host keeps its options files, one per server name.
    std::string OptionsFolder;
    // What "Client:RunCommonDialog" writes back into its buffer.
    std::string CommonDialogResult;
    // The portal-cache library beside the host is loaded at start.
    bool PortalCacheLoaded = true;
    // The portal's store file (empty: the library's default store).
    std::string PortalStore;
    // Why the portal's store could not be opened (empty: it could, or was not asked for); the
    // host then ends with exit code 1.
    std::string PortalStoreError;
    // The user the portal account service signs in (e-mail address or contact name).
    std::string PortalUser = "local.user@velmora.invalid";
    // The host's default font (GetDefaultFont): whether it wants it used, its name and size. By
    // default the system's own user-interface font (its message font), which the forms were laid
    // out for.
    bool DefaultFontUsed = true;
    std::string DefaultFontName = "Tahoma";
    int DefaultFontSize = 8;
    // The help file the host names for a help topic (GetHelpFileForTopic); none for others.
    std::map<std::string, std::string> HelpFiles;
    // What ClientAPI_GetHelpFileAndTopic answers for a key: the help file and the topic.
    std::map<std::string, std::pair<std::string, std::string>> HelpTopics;
    // What the user-interface service answers when asked to handle a shortcut.
    int ShortcutAnswer = 0;

    bool IsExportOmitted(const std::string& name) const;
    std::optional<HRESULT> FailureOf(const std::string& method) const;
};

THostSettings& HostSettings();
