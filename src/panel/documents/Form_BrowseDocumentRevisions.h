#pragma once
// "Select Document Revision": a folder tree of one workspace on the left, the documents of the
// focused folder on the right, each as a row of its latest revision with its older revisions as
// child rows.
#include <string>

namespace velmora {

// RevisionGUID is emptied first; for an empty WorkspaceGUID nothing is shown. On OK it becomes
// the focused row's revision GUID. PreselectRevisionGUID, when found, is focused (and its folder).
void RunBrowseDocumentRevisionsDialog(const std::string& WorkspaceGUID, const std::string& PreselectRevisionGUID,
                                      std::string& RevisionGUID);

}  // namespace velmora
