/*
 * Hands out the host's workspace manager by calling an export of a module that is already loaded.
 * The export's address is looked up once and kept in file-level state, and SafeCallBoundary wraps
 * the whole call so that its outcome reaches the caller as a result code.
 */
#include "rtl/RT_WorkspaceAccess.h"

#include "platform/com/SafeCall.h"
#include "platform/win/Modules.h"

namespace {
// Kept once found: the host does not unload its workspace manager while the module lives.
TGetWorkspaceProc GetWorkspaceExport = nullptr;
bool WorkspaceModuleFound = false;
}  // namespace

HRESULT GetWorkspaceIntf(IHostWorkspace** Workspace) {
    return SafeCallBoundary(
        [&] {
            if (!WorkspaceModuleFound) {
                HMODULE module = GetModuleHandle("Halvane.DLL");
                if (!module) return;
                // Set before the export is looked up, so a module without the export is not
                // searched again. While the module itself is missing the flag stays false, and the
                // next call looks for it anew.
                WorkspaceModuleFound = true;
                GetWorkspaceExport = reinterpret_cast<TGetWorkspaceProc>(GetProcAddress(module, "GetWorkspace"));
            }
            if (!GetWorkspaceExport) return;
            ComPtr<IHostWorkspace> workspace;
            CheckHostResult(GetWorkspaceExport(workspace.Put()));
            *Workspace = workspace.Detach();
        },
        Workspace);
}
