#pragma once
// Documents a script opens in the host's servers ("SCH", "PCB"), which the module's navigation
// finds among the servers' documents: each with its views (names and parameters), and as the
// script says a name for addresses (INamedView), a navigation of its own (INavigationTarget)
// and views that take the focus (IFocusableView). Every call the module makes on them is logged.
// The script commands: "document" opens one, "follow-link" clicks a hyperlink label of the
// module's control library, which hands its address to the module's navigation.
#include "platform/com/ComPtr.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>
#include <vector>

class THostScript;
class THostDocument;

// The documents open in a server, in the order they were opened.
int HostServerDocumentCount(const std::string& Server);
ComPtr<IServerDocument> HostServerDocumentAt(const std::string& Server, int Index);
// The first view of the first open document with that file name (exactly), or nil.
ComPtr<IServerDocumentView> HostServerDocumentView(const std::string& FileName);
// The file name of a document the host handed out ("" when it is none of the host's).
std::string HostDocumentFileName(IServerDocument* Document);
void CloseHostServerDocuments();

// True when words name one of these commands and it ran; false with error set when it failed,
// false with error empty when the command is not one of these.
bool ExecuteDocumentCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error);
std::string DocumentCommandHelp();
