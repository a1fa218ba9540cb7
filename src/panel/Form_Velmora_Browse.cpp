// The panel's answers to the model's browse operations (the panel hook): the repository browsers.
#include "src/panel/Form_Velmora.h"

#include "src/panel/browse/Form_BrowseForCategoryOrDItemRevision.h"
#include "src/panel/browse/Form_BrowseForDItemRevision.h"

// Mode 1 puts the design item's ID into the mask (a revision of that item is wanted).
bool TDesignLibraryForm::BrowseForDItemRevision(IULB_Workspace* Workspace, WideString& WorkspaceName,
                                                WideString& FullRevisionId, WideString& SymbolName,
                                                WideString& SymbolFile, WideString& RevisionState, int Mode) {
    return velmora::BrowseForDItemRevision(Workspace, WorkspaceName, FullRevisionId, SymbolName, SymbolFile,
                                           RevisionState, Mode == 1);
}

bool TDesignLibraryForm::BrowseForCategory(const WideString& Caption, WideString& GUID,
                                           const WideString& WorkspaceGUID, bool LockWorkspace) {
    std::string guid = GUID.ToUtf8();
    if (!velmora::BrowseForCategory(Caption.ToUtf8(), guid, WorkspaceGUID.ToUtf8(), LockWorkspace)) return false;
    GUID = WideString(guid);
    return true;
}
