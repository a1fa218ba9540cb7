#include "host/HostQuillmark.h"

#include "host/HostLog.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Modules.h"
#include "rtl/RT_HostServers.h"

#include <iterator>

namespace {

std::string Text(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

template <class T>
HRESULT Out(T** out, T* value) {
    if (!out) return E_POINTER;
    *out = ComPtr<T>(value).Detach();
    return S_OK;
}

HRESULT OutText(BSTR* out, const std::string& value) {
    if (!out) return E_POINTER;
    *out = WideString(value).Detach();
    return S_OK;
}

struct TModelTypeInfo {
    const char* Name;
    const char* Description;
    const char* ServerName;
    bool Previewable;
};

const TModelTypeInfo ModelTypes[] = {
    {"FPLIB", "PCB footprint library", "PCB", true},
    {"SIM", "Simulation model", "SIM", false},
    {"PCB3DLib", "PCB 3D model library", "PCB3D", false},
};

struct TDocumentKindInfo {
    const char* Name;
    const char* ModelType;
};

const TDocumentKindInfo DocumentKinds[] = {
    {"PCBLIB", "FPLIB"},
    {"MDL", "SIM"},
    {"CKT", "SIM"},
    {"PCB3DLIB", "PCB3DLib"},
};

class THostModelType : public TImplements<TInterfacedObject, IModelType> {
public:
    explicit THostModelType(const TModelTypeInfo& Info) : FInfo(Info) {}
    HRESULT GetName(BSTR* Name) override { return OutText(Name, FInfo.Name); }
    HRESULT GetDescription(BSTR* Description) override { return OutText(Description, FInfo.Description); }
    HRESULT GetServerName(BSTR* ServerName) override { return OutText(ServerName, FInfo.ServerName); }
    // The stand-in has no model editors.
    HRESULT GetEditor(IUnknown** Editor) override { return Out<IUnknown>(Editor, nullptr); }
    HRESULT GetPreviewable(bool* Previewable) override {
        if (!Previewable) return E_POINTER;
        *Previewable = FInfo.Previewable;
        return S_OK;
    }

private:
    const TModelTypeInfo& FInfo;
};

ComPtr<IModelType> ModelTypeNamed(const std::string& name) {
    for (const auto& info : ModelTypes)
        if (SameText(name, info.Name)) return MakeInterfaced<THostModelType>(info);
    return {};
}

class THostDocumentKind : public TImplements<TInterfacedObject, IDocumentKind> {
public:
    explicit THostDocumentKind(const TDocumentKindInfo& Info) : FInfo(Info) {}
    HRESULT GetName(BSTR* Name) override { return OutText(Name, FInfo.Name); }
    HRESULT GetModelType(IModelType** ModelType) override {
        return Out<IModelType>(ModelType, ModelTypeNamed(FInfo.ModelType).Get());
    }

private:
    const TDocumentKindInfo& FInfo;
};

class THostModelTypeManager : public TImplements<TInterfacedObject, IModelTypeManager> {
public:
    HRESULT GetModelTypeCount(int32_t* Count) override { return OutCount(Count, std::size(ModelTypes)); }
    HRESULT GetModelType(int32_t Index, IModelType** ModelType) override {
        const bool valid = Index >= 0 && Index < int32_t(std::size(ModelTypes));
        return Out<IModelType>(ModelType, valid ? MakeInterfaced<THostModelType>(ModelTypes[Index]).Get() : nullptr);
    }
    HRESULT GetModelTypeByName(BSTR Name, IModelType** ModelType) override {
        return Out<IModelType>(ModelType, ModelTypeNamed(Text(Name)).Get());
    }
    HRESULT GetDocumentKindCount(int32_t* Count) override { return OutCount(Count, std::size(DocumentKinds)); }
    HRESULT GetDocumentKind(int32_t Index, IDocumentKind** Kind) override {
        const bool valid = Index >= 0 && Index < int32_t(std::size(DocumentKinds));
        return Out<IDocumentKind>(Kind, valid ? MakeInterfaced<THostDocumentKind>(DocumentKinds[Index]).Get() : nullptr);
    }
    HRESULT GetDocumentKindByName(BSTR Name, IDocumentKind** Kind) override {
        for (const auto& info : DocumentKinds)
            if (SameText(Text(Name), info.Name)) return Out<IDocumentKind>(Kind, MakeInterfaced<THostDocumentKind>(info).Get());
        return Out<IDocumentKind>(Kind, nullptr);
    }

private:
    static HRESULT OutCount(int32_t* Count, size_t value) {
        if (!Count) return E_POINTER;
        *Count = int32_t(value);
        return S_OK;
    }
};

// Every hand-over is logged and finds nothing: the stand-in has no libraries of its own.
class THostLibraryManager : public TImplements<TInterfacedObject, IQuillmarkLibraryManager> {
public:
    HRESULT ExtractLibrary(BSTR LibraryPath, BSTR, BSTR* ComponentParameters, BSTR* ErrorText) override {
        Log("ExtractLibrary", LibraryPath);
        OutText(ComponentParameters, "");
        return OutText(ErrorText, "The host cannot extract the library \"" + Text(LibraryPath) + "\"");
    }
    HRESULT GetItemPlacementParameters(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR* Parameters) override {
        return NoText("GetItemPlacementParameters", LibraryName, ItemId, Parameters);
    }
    HRESULT GetItemCategoryPath2(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR* Path) override {
        return NoText("GetItemCategoryPath2", LibraryName, ItemId, Path);
    }
    HRESULT GetItemCategoryPath(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR* Path) override {
        return NoText("GetItemCategoryPath", LibraryName, ItemId, Path);
    }
    HRESULT FindSymbolFile(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR* SymbolFile, BSTR* SymbolName,
                           uint8_t* Found) override {
        Log("FindSymbolFile", LibraryName, ItemId);
        OutText(SymbolFile, "");
        OutText(SymbolName, "");
        return NotFound(Found);
    }
    HRESULT FindModelFile(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR, BSTR, BSTR* FileName) override {
        return NoText("FindModelFile", LibraryName, ItemId, FileName);
    }
    HRESULT GetItemWorkspaceName(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR* WorkspaceName, BSTR* Extra,
                                 uint8_t* Found) override {
        Log("GetItemWorkspaceName", LibraryName, ItemId);
        OutText(WorkspaceName, "");
        OutText(Extra, "");
        return NotFound(Found);
    }
    HRESULT BrowseForItemRevision(uint8_t, BSTR* LibraryName, BSTR* ItemId, BSTR* SymbolName, BSTR* SymbolFile,
                                  uint8_t* Selected) override {
        Log("BrowseForItemRevision", LibraryName ? *LibraryName : nullptr, ItemId ? *ItemId : nullptr);
        OutText(SymbolName, "");
        OutText(SymbolFile, "");
        return NotFound(Selected);
    }
    HRESULT BrowseForRevisionOfItem(uint8_t, BSTR LibraryName, BSTR* ItemId, BSTR* SymbolName, BSTR* SymbolFile,
                                    BSTR* RevisionState, uint8_t* Selected) override {
        Log("BrowseForRevisionOfItem", LibraryName, ItemId ? *ItemId : nullptr);
        OutText(SymbolName, "");
        OutText(SymbolFile, "");
        OutText(RevisionState, "");
        return NotFound(Selected);
    }
    HRESULT FindDeviceSheetFile(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR* FileName, uint8_t* Found) override {
        Log("FindDeviceSheetFile", LibraryName, ItemId);
        OutText(FileName, "");
        return NotFound(Found);
    }

private:
    static void Log(const char* operation, BSTR first, BSTR second = nullptr) {
        std::string line = std::string("quillmark ") + operation + " " + Quoted(Text(first));
        if (second) line += " " + Quoted(Text(second));
        HostLog().Write(line);
    }
    static HRESULT NoText(const char* operation, BSTR LibraryName, BSTR ItemId, BSTR* Text) {
        Log(operation, LibraryName, ItemId);
        return OutText(Text, "");
    }
    static HRESULT NotFound(uint8_t* flag) {
        if (!flag) return E_POINTER;
        *flag = 0;
        return S_OK;
    }
};

void GetModelTypeManagerExport(IModelTypeManager** Manager) {
    static ComPtr<THostModelTypeManager> manager = MakeInterfaced<THostModelTypeManager>();
    if (Manager) *Manager = ComPtr<IModelTypeManager>(manager.Get()).Detach();
}

void GetLibraryManagerExport(IQuillmarkLibraryManager** Manager) {
    static ComPtr<THostLibraryManager> manager = MakeInterfaced<THostLibraryManager>();
    if (Manager) *Manager = ComPtr<IQuillmarkLibraryManager>(manager.Get()).Detach();
}

HMODULE QuillmarkModule = nullptr;

}  // namespace

void RegisterQuillmarkModule() {
    if (QuillmarkModule) return;
    QuillmarkModule = velmora::win::RegisterInProcessModule(
        "Quillmark.dll",
        {{"LibApi_GetModelTypeManager",
          reinterpret_cast<void*>(static_cast<TLibApi_GetModelTypeManager>(&GetModelTypeManagerExport))},
         {"LibApi_GetLibraryManager",
          reinterpret_cast<void*>(static_cast<TLibApi_GetLibraryManager>(&GetLibraryManagerExport))}});
    HostLog().Write("host loads \"Quillmark.dll\"");
}

void UnregisterQuillmarkModule() {
    if (!QuillmarkModule) return;
    velmora::win::UnregisterInProcessModule(QuillmarkModule);
    QuillmarkModule = nullptr;
    HostLog().Write("host unloads \"Quillmark.dll\"");
}
