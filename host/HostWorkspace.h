#pragma once
// The stand-in of the host's workspace-manager module "Halvane.DLL": registered with the
// platform's module table under that name with its export "GetWorkspace", while the settings
// say the module is loaded.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_WorkspaceProjects.h"

#include <optional>
#include <string>

class THostWorkspace
    : public TImplements<TInterfacedObject, IHostWorkspace, IHostWorkspaceRefresh, IHostWorkspaceFolder> {
public:
    // A folder of HostSettings().WorkspaceFolder, else of the host's current folder.
    HRESULT GetWorkspaceFolder(IWorkspaceFolder** Folder) override;
    // Logged.
    HRESULT RefreshHostWorkspace() override;
    HRESULT GetFocusedProject(IWorkspaceProject** Project) override;
    HRESULT GetProjectCount(int32_t* Count) override;
    HRESULT GetProject(int32_t Index, IWorkspaceProject** Project) override;
    HRESULT WorkspaceReserved06() override;
    HRESULT WorkspaceReserved07() override;
    HRESULT WorkspaceReserved08() override;
    HRESULT WorkspaceReserved09() override;
    HRESULT WorkspaceReserved10() override;
    HRESULT WorkspaceReserved11() override;
    HRESULT WorkspaceReserved12() override;
    HRESULT WorkspaceReserved13() override;
    HRESULT WorkspaceReserved14() override;
    HRESULT WorkspaceReserved15() override;
    HRESULT WorkspaceReserved16() override;
    HRESULT WorkspaceReserved17() override;
    HRESULT WorkspaceReserved18() override;
    HRESULT WorkspaceReserved19() override;
    HRESULT WorkspaceReserved20() override;
    HRESULT WorkspaceReserved21() override;
    HRESULT WorkspaceReserved22() override;
    HRESULT WorkspaceReserved23() override;
    HRESULT WorkspaceReserved24() override;
    HRESULT WorkspaceReserved25() override;
    HRESULT WorkspaceReserved26() override;
    HRESULT WorkspaceReserved27() override;
    HRESULT WorkspaceReserved28() override;
    HRESULT WorkspaceReserved29() override;
    HRESULT WorkspaceReserved30() override;
    HRESULT WorkspaceReserved31() override;
    HRESULT WorkspaceReserved32() override;
    HRESULT WorkspaceReserved33() override;
    HRESULT WorkspaceReserved34() override;
    HRESULT WorkspaceReserved35() override;
    HRESULT WorkspaceReserved36() override;
    HRESULT WorkspaceReserved37() override;
    HRESULT WorkspaceReserved38() override;
    HRESULT WorkspaceReserved39() override;
    HRESULT WorkspaceReserved40() override;
    HRESULT WorkspaceReserved41() override;
    HRESULT WorkspaceReserved42() override;
    HRESULT WorkspaceReserved43() override;
    HRESULT WorkspaceReserved44() override;
    HRESULT WorkspaceReserved45() override;
    HRESULT WorkspaceReserved46() override;
    HRESULT WorkspaceReserved47() override;
    HRESULT WorkspaceReserved48() override;
    HRESULT DocumentChanged(BSTR FileName, IUnknown** Result) override;
    // Answered by the script's "choose-file" answers in order; without one it is cancelled and
    // counted as an unanswered dialog.
    HRESULT ChooseFile(BSTR Caption, BSTR* FileName, int32_t Flag1, int32_t Flag2, int32_t Flag3,
                       int32_t* Chosen) override;
    HRESULT WorkspaceReserved51() override;
    HRESULT WorkspaceReserved52() override;
    HRESULT WorkspaceReserved53() override;
    HRESULT GetHandlerAddress(BSTR Name, BSTR* Address) override;
    HRESULT WorkspaceReserved55() override;
    HRESULT WorkspaceReserved56() override;
    HRESULT WorkspaceReserved57() override;
    HRESULT WorkspaceReserved58() override;
    HRESULT WorkspaceReserved59() override;
    HRESULT WorkspaceReserved60() override;
};

// The answers of the next file choosers, in order: a file, or nothing for a cancel.
void QueueFileChoice(std::optional<std::string> Path);
void ClearFileChoices();

// The workspace manager the export answers.
THostWorkspace& HostWorkspace();

void RegisterWorkspaceModule();
void UnregisterWorkspaceModule();
