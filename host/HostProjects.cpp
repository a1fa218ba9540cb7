/*
 * Keeps the host's open projects in one shared record and answers queries about them from it.
 * Script commands enter through ExecuteProjectCommand, which hands the words to the routine the
 * table pairs with the command; those routines change the record or the focused project, and the
 * interface methods read the result later. A project owns its document objects, and its second
 * list holds further references to the same objects. A project therefore has to be focused before
 * its second list can be set, and opening it again empties that list.
 */
#include "host/HostProjects.h"

#include "host/HostCommandTable.h"
#include "host/HostLoadedDocuments.h"
#include "host/HostLog.h"
#include "host/HostServerDocuments.h"
#include "platform/com/WideString.h"

namespace {

// Open keeps the order of opening, and Focused is a second reference to one of its entries, so
// both must be dropped to let a project go. ImportChanges belongs to no single project: it applies
// to all of them and survives CloseHostProjects.
struct TProjects {
    std::vector<ComPtr<THostProject>> Open;
    ComPtr<THostProject> Focused;
    bool ImportChanges = false;
};

TProjects& Projects() {
    static TProjects projects;
    return projects;
}

bool OpenProject(const THostCommand::TWords& a, std::string&) {
    const std::vector<std::string> paths(a.begin() + 1, a.end());
    OpenHostProject(a[0], paths);
    HostLog().Write("host project " + a[0] + " focused with " + std::to_string(paths.size()) + " documents");
    return true;
}

bool SetImportAnswer(const THostCommand::TWords& a, std::string& error) {
    if (a[0] != "changed" && a[0] != "unchanged") {
        error = "changed or unchanged expected: " + a[0];
        return false;
    }
    SetProjectImportAnswer(a[0] == "changed");
    return true;
}

bool SetSecondList(const THostCommand::TWords& a, std::string& error) {
    THostProject* project = FocusedHostProject();
    if (!project) {
        error = "no project is focused";
        return false;
    }
    return project->SetSecondDocuments(a, error);
}

// The caller gets a reference of its own, added here, and has to release it. The out pointer is
// cleared before the index is checked, so index 2 in a list of two documents leaves null and
// returns E_INVALIDARG.
HRESULT HandOut(const std::vector<ComPtr<THostProjectDocument>>& documents, int32_t Index,
                IWorkspaceDocument** Document) {
    if (!Document) return E_POINTER;
    *Document = nullptr;
    if (Index < 0 || size_t(Index) >= documents.size()) return E_INVALIDARG;
    *Document = documents[size_t(Index)].Get();
    (*Document)->AddRef();
    return S_OK;
}

HRESULT CountOf(const std::vector<ComPtr<THostProjectDocument>>& documents, int32_t* Count) {
    if (!Count) return E_POINTER;
    *Count = int32_t(documents.size());
    return S_OK;
}

// The two numbers bound the words that follow the command. OpenProject and SetImportAnswer read
// a[0] without checking, so their minimum has to stay 1; the second list accepts 0 words, which
// empties it.
const THostCommand ProjectCommands[] = {
    {"project", "NAME [FILE]...",
     "opens the workspace manager's project NAME with FILE... as its logical documents (replacing those of an open "
     "project of that name) and focuses it; a document is open while the host has a document of that file open",
     1, 256, false, OpenProject},
    {"project-import", "changed|unchanged",
     "what a project's import into the panel's workspace (ImportIntoWorkspace) answers from now on; unchanged by "
     "default",
     1, 1, false, SetImportAnswer},
    {"project-second-list", "[FILE]...",
     "the focused project's second document list from now on: its documents of these paths (none: empty)", 0, 256,
     false, SetSecondList},
};

}  // namespace

HRESULT THostProjectDocument::GetFullPath(BSTR* Path) {
    if (!Path) return E_POINTER;
    *Path = WideString(FFullPath).Detach();
    return S_OK;
}

HRESULT THostProjectDocument::GetInProject(int32_t* Result) {
    if (!Result) return E_POINTER;
    *Result = -1;
    return S_OK;
}

// Worked out afresh at each call from the host's server documents and its load count, so the
// answer follows documents opened or closed elsewhere. True is -1 and false is 0.
HRESULT THostProjectDocument::GetIsOpen(int32_t* Result) {
    if (!Result) return E_POINTER;
    *Result = HostServerDocumentView(FFullPath) || HostDocumentLoads(FFullPath) > 0 ? -1 : 0;
    return S_OK;
}

HRESULT THostProjectDocument::Open() {
    HostLog().Write("project document Open " + Quoted(FFullPath));
    // A document that already counts as open is not loaded again, so repeated calls succeed
    // without raising its load count.
    if (HostServerDocumentView(FFullPath) || HostDocumentLoads(FFullPath) > 0) return S_OK;
    return LoadHostDocument(FFullPath, "SCH") ? S_OK : E_FAIL;
}

HRESULT THostProject::GetProjectName(BSTR* Name) {
    if (!Name) return E_POINTER;
    *Name = WideString(FName).Detach();
    return S_OK;
}

HRESULT THostProject::GetLogicalDocumentCount(int32_t* Count) {
    if (!Count) return E_POINTER;
    *Count = int32_t(FDocuments.size());
    return S_OK;
}

// Serves the same list as GetDocument, but leaves no line in the log.
HRESULT THostProject::GetLogicalDocument(int32_t Index, IWorkspaceDocument** Document) {
    return HandOut(FDocuments, Index, Document);
}

HRESULT THostProject::GetDocumentCount(int32_t* Count) {
    HostLog().Write("project " + FName + " GetDocumentCount");
    return CountOf(FDocuments, Count);
}

HRESULT THostProject::GetDocument(int32_t Index, IWorkspaceDocument** Document) {
    HostLog().Write("project " + FName + " GetDocument " + std::to_string(Index));
    return HandOut(FDocuments, Index, Document);
}

HRESULT THostProject::GetSecondDocumentCount(int32_t* Count) {
    HostLog().Write("project " + FName + " GetSecondDocumentCount");
    return CountOf(FSecondDocuments, Count);
}

HRESULT THostProject::GetSecondDocument(int32_t Index, IWorkspaceDocument** Document) {
    HostLog().Write("project " + FName + " GetSecondDocument " + std::to_string(Index));
    return HandOut(FSecondDocuments, Index, Document);
}

// Nothing is compiled: the call is logged and -1 is answered whatever the documents are.
HRESULT THostProject::CompileProject(int32_t* Result) {
    if (!Result) return E_POINTER;
    *Result = -1;
    HostLog().Write("project " + FName + " CompileProject");
    return S_OK;
}

bool THostProject::SetSecondDocuments(const std::vector<std::string>& Paths, std::string& Error) {
    // Gathered in a local list and moved into place only after every path was found, so one
    // unknown path leaves the previous second list whole.
    std::vector<ComPtr<THostProjectDocument>> second;
    for (const std::string& path : Paths) {
        ComPtr<THostProjectDocument> found;
        // Paths must match exactly, including case. If the project holds the same path twice, the
        // later document is taken.
        for (const auto& document : FDocuments)
            if (document->FullPath() == path) found = document;
        if (!found) {
            Error = "not a document of the project " + FName + ": " + path;
            return false;
        }
        second.push_back(found);
    }
    FSecondDocuments = std::move(second);
    return true;
}

HRESULT THostProject::ImportIntoWorkspace(int32_t Kind, int32_t* Changed) {
    if (!Changed) return E_POINTER;
    *Changed = Projects().ImportChanges ? -1 : 0;
    HostLog().Write("project " + FName + " ImportIntoWorkspace " + std::to_string(Kind) + " -> " +
                    (*Changed ? "changed" : "unchanged"));
    return S_OK;
}

void THostProject::SetDocuments(const std::vector<std::string>& Paths) {
    FDocuments.clear();
    // The second list must go too, since its entries are objects of the list just replaced and
    // would no longer belong to the project.
    FSecondDocuments.clear();
    for (const std::string& path : Paths) FDocuments.push_back(MakeInterfaced<THostProjectDocument>(path));
}

const std::vector<ComPtr<THostProject>>& HostProjects() { return Projects().Open; }

THostProject* FocusedHostProject() { return Projects().Focused.Get(); }

THostProject& OpenHostProject(const std::string& Name, const std::vector<std::string>& Paths) {
    TProjects& projects = Projects();
    ComPtr<THostProject> project;
    // Names are compared exactly, so "Amp" and "amp" are two projects. A match keeps its object
    // and its place in the order; only its documents and the focus change.
    for (const ComPtr<THostProject>& open : projects.Open)
        if (open->Name() == Name) project = open;
    if (!project) {
        project = MakeInterfaced<THostProject>(Name);
        projects.Open.push_back(project);
    }
    project->SetDocuments(Paths);
    projects.Focused = project;
    return *project;
}

// Drops only the references held here; a project or document that a caller still holds lives until
// that caller releases it.
void CloseHostProjects() {
    Projects().Focused = nullptr;
    Projects().Open.clear();
}

void SetProjectImportAnswer(bool Changed) { Projects().ImportChanges = Changed; }

bool ExecuteProjectCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error) {
    return RunHostCommand(ProjectCommands, Script, Words, Error);
}

std::string ProjectCommandHelp() { return HostCommandHelp(ProjectCommands); }
