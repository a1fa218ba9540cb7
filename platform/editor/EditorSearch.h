#pragma once
// The text editor's search support, as much of it as the module takes part in: the editor's
// search settings (one object shared by the editor's search routines and its find and replace
// dialogs, created on first request, loaded when created and saved when freed), the class slots
// through which a module supplies the settings class and the two dialog classes, and the
// messages and command codes between the editor and those dialogs.
//
// The editor itself is not here: nothing in this process edits text. The settings store of the
// editor's own class is empty (its loading and saving do nothing); a module's class stores them.
#include "platform/vcl/Forms.h"

#include <functional>
#include <string>

enum TSearchDirection { srForward, srBackward };
enum TSearchScope { scGlobal, scSelectedText };
enum TSearchOrigin { sgFromCursor, sgEntireScope };
// Where "find in files" searches.
enum TSearchTarget { stProjectDocs, stOpenedDocs, stDirectories };

// The editor asks a find or replace dialog to prepare itself (the command code in the low byte of
// LParam), and after it closed for the command to run (LParam points to a byte receiving it).
constexpr UINT EM_PREPARESEARCHDIALOG = 0x0857;
constexpr UINT EM_SEARCHDIALOGRESULT = 0x0859;

// The editor's search commands.
constexpr uint8_t ecSearchFind = 26;
constexpr uint8_t ecSearchReplace = 27;
constexpr uint8_t ecSearchFindInFiles = 68;
constexpr uint8_t ecSearchReplaceInFiles = 69;
constexpr uint8_t ecSearchReplaceAll = 70;
constexpr uint8_t ecSearchReplaceAllInFiles = 71;

class TEditorSearchSettings {
public:
    TEditorSearchSettings() = default;
    virtual ~TEditorSearchSettings() = default;
    TEditorSearchSettings(const TEditorSearchSettings&) = default;
    TEditorSearchSettings& operator=(const TEditorSearchSettings&) = default;

    // The settings' store; the editor's own keeps nothing.
    virtual void Load() {}
    virtual void Save() {}
    // Copies every setting (not the store).
    void Assign(const TEditorSearchSettings& source) { *this = source; }

    std::string TextToFind;
    std::string ReplaceWith;
    bool PromptOnReplace = true;
    bool CaseSensitive = false;
    bool WholeWordsOnly = false;
    bool RegularExpr = false;
    TSearchDirection Direction = srForward;
    TSearchScope Scope = scGlobal;
    TSearchOrigin Origin = sgEntireScope;
    bool ShowNotFound = true;
    bool ReplaceAll = false;
    bool InReplace = false;
    bool FirstSearch = false;
    int GotoLineNumber = 0;
    TSearchTarget Target = stDirectories;
    std::string FileMask;
    bool IncludeSubDirs = false;
    bool SearchHiddenText = false;
    bool OpenInEditor = false;
    bool WrapSearch = false;
};

// Makes a settings object of the class in the slot (loaded by the caller), a find or a replace
// dialog.
using TSearchSettingsFactory = std::function<TEditorSearchSettings*()>;
using TSearchDialogFactory = std::function<TCustomForm*(TComponent* Owner)>;

// The class slots; an empty slot means the editor's own settings class, or no dialog.
void SetSearchSettingsClass(TSearchSettingsFactory factory);
void SetFindDialogClass(TSearchDialogFactory factory);
void SetReplaceDialogClass(TSearchDialogFactory factory);
const TSearchDialogFactory& FindDialogClass();
const TSearchDialogFactory& ReplaceDialogClass();

// A new settings object of the slot's class, loaded (the caller owns it; FreeSearchSettingsObject
// saves and frees it).
TEditorSearchSettings* NewSearchSettings();
// The shared settings, created and loaded on first request.
TEditorSearchSettings& SearchSettings();
bool SearchSettingsExist();
// Saves and frees the shared settings (the editor's shut-down); the next request makes new ones.
void FreeSearchSettings();
