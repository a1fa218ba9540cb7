/*
 * Keeps one slot for each of the host's two library servers and makes the server object when the
 * host loads it, dropping it again on unload. Both servers share a template that reads a component
 * out of an INI file into an object of its own, which the caller may rename, save and give back.
 * The schematic and PCB servers add documents and preview forms to this, and hand out a document
 * only for a file the host has open. Most lookups that find nothing still succeed with a nil
 * result, so callers must test the pointer as well as the HRESULT.
 */
#include "host/HostLibraryServers.h"

#include "host/HostLoadedDocuments.h"
#include "host/HostLog.h"
#include "host/HostPreviewForms.h"
#include "host/HostQuillmarkLibraries.h"
#include "host/HostServerDocuments.h"
#include "host/HostSheets.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_HostLibraryDocuments.h"
#include "rtl/RT_HostServers.h"

#include <exception>
#include <utility>
#include <vector>

namespace {

std::string Text(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

using TProperties = std::vector<std::pair<std::string, std::string>>;

// The component of that name in a library file: false when the file or the component is missing
// or the file cannot be read (Why says which).
bool FindComponent(const std::string& fileName, const std::string& name, TProperties& properties, std::string& why) {
    if (!FileExists(fileName)) {
        why = "no such file";
        return false;
    }
    TMemIniFile file(fileName);
    // Asked before the section is read, so that the log can tell an unreadable file from one that
    // merely lacks the component.
    if (!file.LoadError().empty()) {
        why = "unreadable: " + file.LoadError();
        return false;
    }
    TStringList lines;
    file.ReadSectionValues(name, lines);
    // Each line is split at its "=": "Description=Resistor" becomes the pair Description and
    // Resistor. Pairs are appended, so the caller passes an empty list; a missing section and one
    // without keys both leave it empty and count as not found.
    for (int i = 0; i < lines.Count(); ++i) properties.emplace_back(lines.Names(i), lines.ValueFromIndex(i));
    if (properties.empty()) why = "none";
    return !properties.empty();
}

// A component in memory, holding its own copy of the properties. It keeps no link to the file it
// came from, so nothing reaches a file until SaveToLibraryFile is called.
template <class TComponentInterface>
class THostLibComponent : public TImplements<TInterfacedObject, TComponentInterface> {
public:
    THostLibComponent(std::string Server, std::string Name, TProperties Properties)
        : FServer(std::move(Server)), FName(std::move(Name)), FProperties(std::move(Properties)) {}

    // Renames only this object. A component read as "R1", renamed "R2" and saved into the same
    // file is written as section "R2", while section "R1" stays there.
    HRESULT SetName(BSTR Name) override {
        FName = Text(Name);
        HostLog().Write("server " + FServer + " SetName " + Quoted(FName));
        return S_OK;
    }

    // Replaces the component of this name in the file (made when missing); the file's other
    // components stay as they are.
    HRESULT SaveToLibraryFile(BSTR FileName) override {
        const std::string fileName = Text(FileName);
        try {
            TMemIniFile file(fileName);
            // Erased first, because writing alone would leave behind those keys of the old section
            // that this component does not have.
            file.EraseSection(FName);
            for (const auto& [key, value] : FProperties) file.WriteString(FName, key, value);
            // The edits above are made in memory; this call writes them to the file.
            file.UpdateFile();
        } catch (const std::exception& e) {
            // The failure ends here as a log line and E_FAIL, so that no such exception leaves
            // through the interface call.
            HostLog().Write("server " + FServer + " SaveToLibraryFile " + Quoted(FName) + " " + Quoted(fileName) +
                            " fails: " + e.what());
            return E_FAIL;
        }
        HostLog().Write("server " + FServer + " SaveToLibraryFile " + Quoted(FName) + " " + Quoted(fileName));
        return S_OK;
    }

    const std::string& Name() const { return FName; }

private:
    std::string FServer;
    std::string FName;
    TProperties FProperties;
};

template <class TServerInterface, class TComponentInterface>
class THostLibraryServer : public TImplements<TInterfacedObject, IServerModule, TServerInterface> {
public:
    explicit THostLibraryServer(std::string Name) : FName(std::move(Name)) {}

    // A component that is not found is no error: the result is S_OK with nil in Component, and the
    // reason goes only to the log.
    HRESULT GetLibComponent(BSTR ComponentName, BSTR LibraryFileName, TComponentInterface** Component) override {
        if (!Component) return E_POINTER;
        *Component = nullptr;
        const std::string name = Text(ComponentName), fileName = Text(LibraryFileName);
        TProperties properties;
        std::string why;
        const bool found = FindComponent(fileName, name, properties, why);
        HostLog().Write("server " + FName + " GetLibComponent " + Quoted(name) + " " + Quoted(fileName) + " -> " +
                        (found ? "found" : why));
        // Detach passes the reference to the caller, who gives it back through
        // ReleaseLibComponent.
        if (found)
            *Component = static_cast<TComponentInterface*>(
                MakeInterfaced<THostLibComponent<TComponentInterface>>(FName, name, std::move(properties)).Detach());
        return S_OK;
    }

    HRESULT ReleaseLibComponent(TComponentInterface** Component) override {
        if (!Component) return E_POINTER;
        // A nil component is accepted and does nothing. Any other must come from GetLibComponent
        // of this kind of server, since the cast below does not check its class. The name is
        // logged before Release, which may destroy the object.
        if (*Component) {
            HostLog().Write("server " + FName + " ReleaseLibComponent " +
                            Quoted(static_cast<THostLibComponent<TComponentInterface>*>(*Component)->Name()));
            (*Component)->Release();
            *Component = nullptr;
        }
        return S_OK;
    }

    // IServerModule: a server of the host, of which the module asks only its name.
    HRESULT GetModuleName(BSTR* Name) override {
        if (!Name) return E_POINTER;
        *Name = WideString(FName).Detach();
        return S_OK;
    }
    HRESULT Idle() override { return S_OK; }
    HRESULT ReceiveNotification(IUnknown*) override { return S_OK; }
    // The methods that answer E_NOTIMPL leave their out parameters untouched, so a caller must go
    // by the result and not by the pointer.
    HRESULT OpenDocument(BSTR, BSTR, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT DestroyDocument(IServerDocument*) override { return E_NOTIMPL; }
    HRESULT GetClient(IClient**) override { return E_NOTIMPL; }
    HRESULT GetCommandLauncher(ICommandLauncher**) override { return E_NOTIMPL; }
    // The documents a script opened in this server.
    HRESULT GetDocumentCount(int32_t* Count) override {
        if (!Count) return E_POINTER;
        *Count = HostServerDocumentCount(FName);
        return S_OK;
    }
    HRESULT GetDocument(int32_t Index, IServerDocument** Document) override {
        if (!Document) return E_POINTER;
        *Document = HostServerDocumentAt(FName, Index).Detach();
        // An index without a document shows itself as nil, which is reported as a bad argument.
        return *Document ? S_OK : E_INVALIDARG;
    }
    HRESULT GetModuleHandle(HINSTANCE*) override { return E_NOTIMPL; }
    HRESULT GetProcessControl(IProcessControl**) override { return E_NOTIMPL; }
    // Succeeds with zero instead of E_NOTIMPL, so a caller that loops over the views simply finds
    // none.
    HRESULT GetViewCount(int32_t* Count) override { return Zero(Count); }
    HRESULT GetView(int32_t, IServerView**) override { return E_NOTIMPL; }
    HRESULT CreateDocumentOptionsView(BSTR, IDocumentOptionsView**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateA(int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateB(int32_t, int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT RemoveView(IServerView*) override { return E_NOTIMPL; }
    HRESULT AddView(IServerView*) override { return E_NOTIMPL; }
    HRESULT CreateDocument(BSTR, BSTR, bool, IServerDocument**) override { return E_NOTIMPL; }

private:
    static HRESULT Zero(int32_t* Count) {
        if (!Count) return E_POINTER;
        *Count = 0;
        return S_OK;
    }
    std::string FName;
};

// The shared path of the preview methods: the form is made only once there is a place to put it,
// and its reference goes to the caller.
HRESULT HandOutPreview(const std::string& server, const char* operation, ComPtr<IExternalForm> (*make)(),
                       IExternalForm** Form) {
    if (!Form) return E_POINTER;
    *Form = make().Detach();
    HostLog().Write("server " + server + " " + operation);
    return S_OK;
}

// The schematic server also hands out the sheet documents of files (see HostSheets.h) and its
// preview forms (HostPreviewForms.h).
class TSchServer : public THostLibraryServer<ISch_ServerInterface, ISch_LibComponent> {
public:
    using THostLibraryServer::THostLibraryServer;
    // Only a file the host has open (loaded by the module, or in an editor) has a document: a
    // schematic library (ISymLibDocument) for ".SymLib" files, a sheet for the others.
    HRESULT GetSchematicDocumentByPath(BSTR Path, IUnknown** Document) override {
        if (!Document) return E_POINTER;
        *Document = nullptr;
        const std::string path = Text(Path);
        // Either sign is enough: a load by the module or a view in an editor. A file that merely
        // exists on disk is answered with nil before anything is read.
        if (HostDocumentLoads(path) == 0 && !HostServerDocumentView(path)) {
            HostLog().Write("server SCH GetSchematicDocumentByPath " + Quoted(path) + " -> not open");
            return S_OK;
        }
        // The extension is compared without regard to case, so "Parts.symlib" is a library too.
        if (SameText(ExtractFileExt(path), ".SymLib")) {
            ComPtr<ISymLibDocument> library = ReadHostSymLib(path);
            HostLog().Write("server SCH GetSchematicDocumentByPath " + Quoted(path) + " -> " +
                            (library ? "schematic library" : "no library"));
            if (library) *Document = static_cast<IUnknown*>(library.Detach());
            return S_OK;
        }
        if (ComPtr<ISch_Document> sheet = ReadHostSheet(path)) *Document = sheet.Detach();
        return S_OK;
    }
    HRESULT CreateComponentPreviewForm(IExternalForm** Form) override {
        return HandOutPreview("SCH", "CreateComponentPreviewForm", CreateHostComponentPreview, Form);
    }
    HRESULT CreateSheetPreviewForm(IExternalForm** Form) override {
        return HandOutPreview("SCH", "CreateSheetPreviewForm", CreateHostSheetPreview, Form);
    }
};

class TPcbServer : public THostLibraryServer<IPCB_ServerInterface, IPCB_LibComponent> {
public:
    using THostLibraryServer::THostLibraryServer;
    // The library of a file the host has open; nil when it is not open or holds no footprint.
    HRESULT GetFpLibrary(BSTR Path, IPCB_Library** Library) override {
        if (!Library) return E_POINTER;
        *Library = nullptr;
        const std::string path = Text(Path);
        if (HostDocumentLoads(path) == 0 && !HostServerDocumentView(path)) {
            HostLog().Write("server PCB GetFpLibrary " + Quoted(path) + " -> not open");
            return S_OK;
        }
        ComPtr<IPCB_Library> library = ReadHostFpLib(path);
        HostLog().Write("server PCB GetFpLibrary " + Quoted(path) + " -> " + (library ? "library" : "no library"));
        *Library = library.Detach();
        return S_OK;
    }
    HRESULT CreateFootprintPreviewForm(IExternalForm** Form) override {
        return HandOutPreview("PCB", "CreateFootprintPreviewForm", CreateHostFootprintPreview, Form);
    }
};

// An empty Loaded means that the server is not loaded; Make is called anew for each load.
struct TServerSlot {
    const char* Name;
    ComPtr<IServerModule> (*Make)();
    ComPtr<IServerModule> Loaded;
};

// The order here is the order in which HostLibraryServerAt counts. In each Make the ComPtr takes
// its own reference from Get before the temporary that MakeInterfaced returned is gone.
TServerSlot Servers[] = {
    {"SCH", [] { return ComPtr<IServerModule>(static_cast<IServerModule*>(MakeInterfaced<TSchServer>("SCH").Get())); }, {}},
    {"PCB", [] { return ComPtr<IServerModule>(static_cast<IServerModule*>(MakeInterfaced<TPcbServer>("PCB").Get())); }, {}},
};

TServerSlot* FindServer(const std::string& name) {
    for (auto& slot : Servers)
        if (SameText(name, slot.Name)) return &slot;
    return nullptr;
}

}  // namespace

// Nil stands both for an unknown name and for a server that is not loaded; IsHostLibraryServerName
// tells them apart.
ComPtr<IServerModule> HostLibraryServer(const std::string& Name) {
    TServerSlot* slot = FindServer(Name);
    return slot ? slot->Loaded : ComPtr<IServerModule>();
}

bool IsHostLibraryServerName(const std::string& Name) { return FindServer(Name) != nullptr; }

// Asking for the state a server is already in changes nothing and logs nothing, yet answers true.
bool SetHostLibraryServerLoaded(const std::string& Name, bool Loaded) {
    TServerSlot* slot = FindServer(Name);
    if (!slot) return false;
    if (Loaded && !slot->Loaded) {
        slot->Loaded = slot->Make();
        HostLog().Write(std::string("host loads the server ") + slot->Name);
    } else if (!Loaded && slot->Loaded) {
        // Drops only the host's reference: an object the module still holds lives on, and the next
        // load makes a different one.
        slot->Loaded = nullptr;
        HostLog().Write(std::string("host unloads the server ") + slot->Name);
    }
    return true;
}

int HostLibraryServerCount() {
    int count = 0;
    for (const auto& slot : Servers) count += slot.Loaded ? 1 : 0;
    return count;
}

// Index counts loaded servers only, since && leaves it alone for an empty slot. With just "PCB"
// loaded, index 0 is "PCB". A negative or too large index gives nil.
ComPtr<IServerModule> HostLibraryServerAt(int Index) {
    for (const auto& slot : Servers)
        if (slot.Loaded && Index-- == 0) return slot.Loaded;
    return {};
}
