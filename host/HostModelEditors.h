#pragma once
// The model editors of the Quillmark module's model types (IModelEditor and IModelEditorSelection
// of RT_HostModelEditors.h), one per model type. The "FPLIB" editor's preview form is the PCB
// server's footprint preview, which the editor fills through the PCB editor's export; the other
// editors show the model's name and library in a plain form. Selecting a model only marks it
// (the log says which); the script command "model-click NAME" plays the user picking a model in
// the newest preview form, and "pin-click NAME" a pin in the newest component preview. Every call
// is logged as "editor TYPE METHOD ...".
#include "host/HostScript.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"

#include <string>
#include <vector>

// The editor of that model type ("FPLIB", "SIM", "PCB3DLib"), made once; nil for other names.
ComPtr<IUnknown> HostModelEditor(const std::string& ModelTypeName);

bool ExecuteModelEditorCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error);
std::string ModelEditorCommandHelp();
