#pragma once
// The projects of the host's workspace manager ("Halvane.DLL"): the focused project, every open
// project, and each project's logical documents with their full paths and two tests, whether the
// document is one of the project's own documents and whether the host has it open.
#include "rtl/RT_ClientServerInterface.h"

struct IWorkspaceDocument : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6E0B5D1A-2F3C-4E8B-9A71-5C2D8E4F1B06}");
    virtual HRESULT GetFullPath(BSTR* Path) = 0;             // 3
    // Non-zero when the document belongs to the project's own documents.
    virtual HRESULT GetInProject(int32_t* Result) = 0;       // 4
    // Non-zero when the host has the document open.
    virtual HRESULT GetIsOpen(int32_t* Result) = 0;          // 5
    // Opens the document in its editor (nothing when it is open).
    virtual HRESULT Open() { return E_NOTIMPL; }             // 6
};

// A folder the workspace manager reports.
struct IWorkspaceFolder : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{9C41E7A2-5B3D-4F08-8E6A-2D7F1B9C4A53}");
    virtual HRESULT GetFolderPath(BSTR* Path) = 0;  // 3
};

struct IWorkspaceProject : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{3B8F6C2E-7D41-4A95-B0E3-1F6A2C9D8E57}");
    virtual HRESULT GetProjectName(BSTR* Name) = 0;                                    // 3
    virtual HRESULT GetLogicalDocumentCount(int32_t* Count) = 0;                       // 4
    virtual HRESULT GetLogicalDocument(int32_t Index, IWorkspaceDocument** Document) = 0;  // 5
};

// The focused project's own interface. The host's import of a project into the panel's selected
// workspace: Kind 1 its source documents, 2 its bill of materials; Changed non-zero when the
// import changed the workspace. Its documents (GetDocument, the same objects as its logical
// documents), a second list of documents the host keeps apart (the same object stands in both
// lists when a document is in both), and the compile of the project.
struct IHostProject : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{C74B44FD-9002-4A67-9032-D0EAD2997707}");
    virtual HRESULT ImportIntoWorkspace(int32_t Kind, int32_t* Changed) = 0;  // 3
    virtual HRESULT GetDocumentCount(int32_t* Count) { return E_NOTIMPL; }                                 // 4
    virtual HRESULT GetDocument(int32_t Index, IWorkspaceDocument** Document) { return E_NOTIMPL; }        // 5
    virtual HRESULT GetSecondDocumentCount(int32_t* Count) { return E_NOTIMPL; }                           // 6
    virtual HRESULT GetSecondDocument(int32_t Index, IWorkspaceDocument** Document) { return E_NOTIMPL; }  // 7
    // Result is the host's; nobody uses it.
    virtual HRESULT CompileProject(int32_t* Result) { return E_NOTIMPL; }                                  // 8
};
// The host workspace manager's refresh of its view of the projects and documents from the files
// on disk, answered by the workspace manager (IHostWorkspace) beside its own interface.
struct IHostWorkspaceRefresh : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{8A3D51C2-6E07-4B9F-A214-3C95E7D0B168}");
    virtual HRESULT RefreshHostWorkspace() = 0;  // 3
};

// The workspace manager's own folder, where the user keeps the libraries it imports, answered by
// the workspace manager (IHostWorkspace) beside its own interface; Folder is nil when it has none.
struct IHostWorkspaceFolder : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{5E2A9C71-0B4D-4C86-A3F2-7D18E6B05C94}");
    virtual HRESULT GetWorkspaceFolder(IWorkspaceFolder** Folder) = 0;  // 3
};

// The panel's commands know the interface by its first use.
using IProjectImport = IHostProject;
