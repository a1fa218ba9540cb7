#pragma once
// The host's workspace manager, reached through the sibling module "Halvane.DLL" that the host
// has loaded. Nothing is ever loaded here: without the module there is no workspace manager.
#include "rtl/RT_ClientServerInterface.h"

// Workspace is nil unless the workspace manager answers; an exception becomes the result code.
HRESULT GetWorkspaceIntf(IHostWorkspace** Workspace);
