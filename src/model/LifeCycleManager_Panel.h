#pragma once
// What the model calls of the management panel. The panel registers itself here while it
// exists; the host may run the module without it, so every call site first asks whether there
// is one.
#include "platform/com/WideString.h"
#include "platform/rtl/DateTime.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>

namespace velmora {

class TDesignLibraryPanel {
public:
    virtual ~TDesignLibraryPanel() = default;

    // Nested: the first suspension stops the host refresh timer and the Refresh button, the
    // last resumption starts them again.
    virtual void SuspendAutoRefresh() = 0;
    virtual void ResumeAutoRefresh() = 0;
    // After a sign-in (once the lifecycle definitions were asked for) and after a sign-out.
    virtual void PortalSignedIn() = 0;
    virtual void PortalSignedOut() = 0;
    // A portal cache became available; Notification is the host's event object.
    virtual void CacheAvailable(IUnknown* Notification) = 0;
    // The modal revision browser on Workspace with FullRevisionId preselected (Mode 1: only that
    // item's revisions). True on OK, with the outputs set; false on Cancel, nothing changed.
    virtual bool BrowseForDItemRevision(IULB_Workspace* Workspace, WideString& WorkspaceName,
                                        WideString& FullRevisionId, WideString& SymbolName, WideString& SymbolFile,
                                        WideString& RevisionState, int Mode) = 0;
    // The modal category browser. True on OK with GUID the focused node's.
    virtual bool BrowseForCategory(const WideString& Caption, WideString& GUID, const WideString& WorkspaceGUID,
                                   bool LockWorkspace) = 0;
};

// The panel while it exists, nil otherwise. The panel sets itself and clears itself (only
// itself: a panel going away after another took its place leaves the newer one).
TDesignLibraryPanel* DesignLibraryPanel();
void SetDesignLibraryPanel(TDesignLibraryPanel* Panel);
void ClearDesignLibraryPanel(TDesignLibraryPanel* Panel);

// "yyyy-mm-dd hh:nn:ss", as grid cells show dates.
std::string DateTimeToDisplayText(TDateTime DateTime);

}  // namespace velmora
