#pragma once
// The workspace manager's projects in the host stand-in. A script opens a project with its
// logical documents (`project NAME [FILE]...`), which also focuses it; opening a project of a
// name already open replaces its documents. Each logical document is one of the project's own;
// it counts as open while a host server document of the same file name is open (the `document`
// command) or since it was opened through the project (IWorkspaceDocument::Open, which loads it
// as the host's "SCH" document). The project's own interface (IHostProject) hands out the same
// documents, a second list (`project-second-list FILE...`: the project's documents of those
// paths, the same objects) and the compile; each call is logged.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_WorkspaceProjects.h"

#include <string>
#include <vector>

class THostScript;

class THostProjectDocument : public TImplements<TInterfacedObject, IWorkspaceDocument> {
public:
    explicit THostProjectDocument(std::string FullPath) : FFullPath(std::move(FullPath)) {}
    HRESULT GetFullPath(BSTR* Path) override;
    HRESULT GetInProject(int32_t* Result) override;
    HRESULT GetIsOpen(int32_t* Result) override;
    HRESULT Open() override;
    const std::string& FullPath() const { return FFullPath; }

private:
    std::string FFullPath;
};

class THostProject : public TImplements<TInterfacedObject, IWorkspaceProject, IHostProject> {
public:
    explicit THostProject(std::string Name) : FName(std::move(Name)) {}
    HRESULT GetProjectName(BSTR* Name) override;
    HRESULT GetLogicalDocumentCount(int32_t* Count) override;
    HRESULT GetLogicalDocument(int32_t Index, IWorkspaceDocument** Document) override;
    // Logs the kind and answers what the script told (`project-import changed|unchanged`).
    HRESULT ImportIntoWorkspace(int32_t Kind, int32_t* Changed) override;
    HRESULT GetDocumentCount(int32_t* Count) override;
    HRESULT GetDocument(int32_t Index, IWorkspaceDocument** Document) override;
    HRESULT GetSecondDocumentCount(int32_t* Count) override;
    HRESULT GetSecondDocument(int32_t Index, IWorkspaceDocument** Document) override;
    HRESULT CompileProject(int32_t* Result) override;

    const std::string& Name() const { return FName; }
    void SetDocuments(const std::vector<std::string>& Paths);
    // The second list: the project's documents of these paths; false (nothing changes) when one
    // is not the project's.
    bool SetSecondDocuments(const std::vector<std::string>& Paths, std::string& Error);

private:
    std::string FName;
    std::vector<ComPtr<THostProjectDocument>> FDocuments;
    std::vector<ComPtr<THostProjectDocument>> FSecondDocuments;
};

// The open projects in the order they were opened, and the focused one (nil: none).
const std::vector<ComPtr<THostProject>>& HostProjects();
THostProject* FocusedHostProject();
// Opens (or refreshes) and focuses a project.
THostProject& OpenHostProject(const std::string& Name, const std::vector<std::string>& Paths);
void CloseHostProjects();
// What ImportIntoWorkspace answers (unchanged until a script says otherwise).
void SetProjectImportAnswer(bool Changed);

bool ExecuteProjectCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error);
std::string ProjectCommandHelp();
