#pragma once
// Documents the host loads without showing them (IClient::OpenDocument) and how many hold each.
// Loading a file that is loaded already hands out the same document and counts one more load;
// IClient::CloseDocument takes one load back and drops the document after its last one. A
// document's use count (IServerDocument::GetUseCount) is how many besides its caller hold it: its
// other loads, an editor of the host that has the file open ("document" in a script, or
// IClient::ShowDocument), and the users a script adds ("document-users").
#include "platform/com/ComPtr.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>
#include <vector>

class THostScript;

// The loaded document of Path, loaded once more; nil when the file does not exist or Kind is empty.
ComPtr<IServerDocument> LoadHostDocument(const std::string& Path, const std::string& Kind);
// Takes one load of a document back; false (nothing changes) for one the host did not load.
bool CloseHostDocument(IServerDocument* Document);
// The loads of a file (0 when it is not loaded).
int HostDocumentLoads(const std::string& FileName);
// Holders of a file besides the asking one: loads, editors and scripted users less one, never below 0.
int HostDocumentUseCount(const std::string& FileName);
// The host showed a document in an editor: it holds it from now on.
void NoteHostDocumentShown(const std::string& FileName);
void CloseHostLoadedDocuments();

bool ExecuteLoadedDocumentCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error);
std::string LoadedDocumentCommandHelp();
