#pragma once
// What the host offers the module's navigation: its address parser, its task handler "PickATask"
// (which runs "ZQDProcess://Server:Process?Parameters" addresses as the host's named processes),
// the PDF reader of the registry's classes (the desktop's opener when none is registered) and
// the reader's DDE service "acroview", topic "control", which logs what it is told.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>

// The address the workspace manager names for the task handler, and the handler behind it.
inline constexpr const char* TaskHandlerAddress = "Host://PickATask";
ComPtr<IUnknown> HostObjectByPath(const std::string& Path);
ComPtr<IAddressParser> HostAddressParser();

// Registers the desktop's opener as the PDF reader when the registry's classes name none, and the
// reader's DDE service. Run once when the host starts.
void RegisterHostPdfReader();
void UnregisterHostPdfReader();
// The desktop's opener of files and addresses, as the host stands in for it: it logs
// `host shell open "TARGET"` and starts nothing.
void InstallHostShellOpener();

// The picture name of a document kind ("PCB", "SCH", ...) or of a file name's kind; for kinds the
// host has no picture of, "UNKNOWN" and the extension, so that the shell's icon is used.
std::string HostDocumentKindImageName(const std::string& KindOrFileName);
// Puts the host's bitmaps of document kinds and buttons into "System/DocumentImages" and
// "System/Buttons" beside the executable when they are missing.
void InstallHostBitmaps();
