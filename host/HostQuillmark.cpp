/*
 * Stands in for the Quillmark.dll module by registering three exported functions under that name
 * inside the process. Two of them hand out shared manager objects defined here: one describes
 * model types and document kinds from fixed tables, the other answers library queries. Those
 * queries are looked up by operation number in a map that SetQuillmarkAnswer fills and
 * ClearQuillmarkAnswer empties, so an answer has to be set before the module asks. Library
 * extraction is the exception, as it does real work through ExtractQmarkLibrary. The third export
 * is passed through to the supplier manager.
 */
#include "host/HostQuillmark.h"

#include "host/HostLog.h"
#include "host/HostModelEditors.h"
#include "host/HostQuillmarkLibraries.h"
#include "host/HostSupplierManager.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Modules.h"
#include "rtl/RT_HostServers.h"
#include "src/import/RT_SupplierManager.h"

#include <iterator>
#include <map>

namespace {

std::string Text(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

// The value is only borrowed: the ComPtr adds a reference and Detach passes that one to the
// caller. A temporary object can therefore be given as value, since it lives until the call ends
// and the caller's reference keeps it afterwards. A null value is stored as null and still returns
// S_OK.
template <class T>
HRESULT Out(T** out, T* value) {
    if (!out) return E_POINTER;
    *out = ComPtr<T>(value).Detach();
    return S_OK;
}

// The caller receives a newly made BSTR and has to free it.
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

// The position in this table is the index GetModelType takes, so reordering the rows changes what
// callers see. The objects handed out keep a reference to their row, which works because the table
// lives as long as the program.
const TModelTypeInfo ModelTypes[] = {
    {"FPLIB", "PCB footprint library", "PCB", true},
    {"SIM", "Simulation model", "SIM", false},
    {"PCB3DLib", "PCB 3D model library", "PCB3D", false},
};

struct TDocumentKindInfo {
    const char* Name;
    const char* ModelType;
};

// Several kinds may share a model type: MDL and CKT both lead to SIM. The second column has to
// name a row of ModelTypes, otherwise the kind's GetModelType hands out null.
const TDocumentKindInfo DocumentKinds[] = {
    {"PCBLIB", "FPLIB"},
    {"FPLIB", "FPLIB"},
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
    // The editor is looked up by type name at each call, and Out adds the caller's reference
    // before the temporary pointer releases its own.
    HRESULT GetEditor(IUnknown** Editor) override { return Out<IUnknown>(Editor, HostModelEditor(FInfo.Name).Get()); }
    HRESULT GetPreviewable(bool* Previewable) override {
        if (!Previewable) return E_POINTER;
        *Previewable = FInfo.Previewable;
        return S_OK;
    }

private:
    const TModelTypeInfo& FInfo;
};

// Case is ignored, so "fplib" finds FPLIB. Each call makes a new object, so two lookups of one
// type give different pointers and callers should compare names instead. An unknown name gives an
// empty pointer.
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
        // The valid indexes are 0 to 2 with the present three rows. Any other index is answered
        // with null and S_OK, not with an error code, so callers have to test the pointer.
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
    // Searches document kinds, not model types. FPLIB is a name in both tables, while "pcblib" is
    // found only here and leads to the model type FPLIB.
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

// Keyed by operation number and shared by the whole process; entries stay until
// ClearQuillmarkAnswer removes them, even when the module is unregistered.
std::map<int, std::string>& Answers() {
    static std::map<int, std::string> answers;
    return answers;
}

// The answer a script set for the operation; nothing found otherwise.
bool Answer(int Operation, std::string& Text) {
    // Presence of the key decides, not its text: an answer set to an empty string still counts as
    // found. Text is left untouched when there is no entry, so callers start with an empty string.
    auto it = Answers().find(Operation);
    if (it == Answers().end()) return false;
    Text = it->second;
    return true;
}

// Every hand-over is logged and finds nothing unless a script set its answer.
class THostLibraryManager : public TImplements<TInterfacedObject, IQuillmarkLibraryManager> {
public:
    // Extracts a ".QMARK" container (HostQuillmarkLibraries.h).
    HRESULT ExtractLibrary(BSTR LibraryPath, BSTR TargetFolder, BSTR* ComponentParameters, BSTR* ErrorText) override {
        std::string components, error;
        const bool extracted = ExtractQmarkLibrary(Text(LibraryPath), Text(TargetFolder), components, error);
        HostLog().Write("quillmark ExtractLibrary " + Quoted(Text(LibraryPath)) + " " + Quoted(Text(TargetFolder)) +
                        " -> " + (extracted ? "extracted" : error));
        // A failed extraction still returns S_OK when ErrorText can be written. The failure shows
        // only in the texts: ErrorText holds the reason and the component parameters are empty,
        // while success reverses the two.
        OutText(ComponentParameters, extracted ? components : std::string());
        return OutText(ErrorText, extracted ? std::string() : error);
    }
    HRESULT GetItemPlacementParameters(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Parameters) override {
        return OneText(49, "GetItemPlacementParameters", Flag, LibraryName, ItemId, Parameters);
    }
    HRESULT GetItemCategoryPath2(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) override {
        return OneText(50, "GetItemCategoryPath2", Flag, LibraryName, ItemId, Path);
    }
    HRESULT GetItemCategoryPath(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) override {
        return OneText(51, "GetItemCategoryPath", Flag, LibraryName, ItemId, Path);
    }
    HRESULT FindSymbolFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* SymbolFile, BSTR* SymbolName,
                           uint8_t* Found) override {
        // The script's answer supplies only the file; the symbol name is empty even when Found is
        // 1.
        OutText(SymbolName, "");
        return WithFound(52, "FindSymbolFile", Flag, LibraryName, ItemId, SymbolFile, Found);
    }
    HRESULT FindModelFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR ModelName, BSTR ModelType,
                          BSTR* FileName) override {
        // Logged directly instead of through OneText because the model name and type belong in the
        // line. There is no found flag here, so an empty file name is all that tells the caller
        // nothing was found.
        Log(53, "FindModelFile", Flag, LibraryName, ItemId, " " + Quoted(Text(ModelName)) + " " + Quoted(Text(ModelType)));
        std::string answer;
        Answer(53, answer);
        return OutText(FileName, answer);
    }
    HRESULT GetItemWorkspaceName(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* WorkspaceName, BSTR* Extra,
                                 uint8_t* Found) override {
        OutText(Extra, "");
        return WithFound(56, "GetItemWorkspaceName", Flag, LibraryName, ItemId, WorkspaceName, Found);
    }
    HRESULT BrowseForItemRevision(uint8_t Flag, BSTR* LibraryName, BSTR* ItemId, BSTR* SymbolName, BSTR* SymbolFile,
                                  uint8_t* Selected) override {
        OutText(SymbolName, "");
        // The library and item are passed by pointer but only read, for the log; the caller's
        // strings stay as they were. A null pointer is passed on as a null string instead of being
        // dereferenced.
        return WithFound(58, "BrowseForItemRevision", Flag, LibraryName ? *LibraryName : nullptr,
                         ItemId ? *ItemId : nullptr, SymbolFile, Selected);
    }
    HRESULT BrowseForRevisionOfItem(uint8_t Flag, BSTR LibraryName, BSTR* ItemId, BSTR* SymbolName, BSTR* SymbolFile,
                                    BSTR* RevisionState, uint8_t* Selected) override {
        OutText(SymbolName, "");
        OutText(RevisionState, "");
        return WithFound(64, "BrowseForRevisionOfItem", Flag, LibraryName, ItemId ? *ItemId : nullptr, SymbolFile,
                         Selected);
    }
    HRESULT FindDeviceSheetFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* FileName, uint8_t* Found) override {
        return WithFound(66, "FindDeviceSheetFile", Flag, LibraryName, ItemId, FileName, Found);
    }

private:
    static void Log(int operation, const char* name, uint8_t flag, BSTR library, BSTR item,
                    const std::string& more = {}) {
        HostLog().Write("quillmark " + std::to_string(operation) + " " + name + " " + std::to_string(flag) + " " +
                        Quoted(Text(library)) + " " + Quoted(Text(item)) + more);
    }
    // An operation without an answer and one answered with an empty text look the same to the
    // caller: both give an empty string and S_OK.
    static HRESULT OneText(int operation, const char* name, uint8_t flag, BSTR library, BSTR item, BSTR* out) {
        Log(operation, name, flag, library, item);
        std::string answer;
        Answer(operation, answer);
        return OutText(out, answer);
    }
    // The call is logged before the pointer check, so even a call rejected for a null found leaves
    // a trace. Finding nothing is no error: found is 0, the text is empty and the result is S_OK.
    // With an answer "a.lib" set, found is 1 and out receives that text.
    static HRESULT WithFound(int operation, const char* name, uint8_t flag, BSTR library, BSTR item, BSTR* out,
                             uint8_t* found) {
        Log(operation, name, flag, library, item);
        if (!found) return E_POINTER;
        std::string answer;
        *found = Answer(operation, answer) ? 1 : 0;
        return OutText(out, answer);
    }
};

// One manager serves all callers. The static pointer keeps a reference of its own, so the object
// survives when a caller releases the one added here; a null Manager is ignored.
void GetModelTypeManagerExport(IModelTypeManager** Manager) {
    static ComPtr<THostModelTypeManager> manager = MakeInterfaced<THostModelTypeManager>();
    if (Manager) *Manager = ComPtr<IModelTypeManager>(manager.Get()).Detach();
}

void GetLibraryManagerExport(IQuillmarkLibraryManager** Manager) {
    static ComPtr<THostLibraryManager> manager = MakeInterfaced<THostLibraryManager>();
    if (Manager) *Manager = ComPtr<IQuillmarkLibraryManager>(manager.Get()).Detach();
}

// Null while the module is not registered; both functions below test it, which makes repeated
// calls harmless.
HMODULE QuillmarkModule = nullptr;

}  // namespace

void RegisterQuillmarkModule() {
    if (QuillmarkModule) return;
    // Each static_cast checks the function against the export's declared type at compile time,
    // before reinterpret_cast removes that type. Without it, a changed signature would go
    // unnoticed until the call.
    QuillmarkModule = velmora::win::RegisterInProcessModule(
        "Quillmark.dll",
        {{"LibApi_GetModelTypeManager",
          reinterpret_cast<void*>(static_cast<TLibApi_GetModelTypeManager>(&GetModelTypeManagerExport))},
         {"LibApi_GetLibraryManager",
          reinterpret_cast<void*>(static_cast<TLibApi_GetLibraryManager>(&GetLibraryManagerExport))},
         {"LibApi_GetSupplierManager", reinterpret_cast<void*>(static_cast<TLibApi_GetSupplierManager>(&HostGetSupplierManager))}});
    HostLog().Write("host loads \"Quillmark.dll\"");
}

void UnregisterQuillmarkModule() {
    if (!QuillmarkModule) return;
    velmora::win::UnregisterInProcessModule(QuillmarkModule);
    // Clearing the handle is what lets a later RegisterQuillmarkModule register the module again.
    QuillmarkModule = nullptr;
    HostLog().Write("host unloads \"Quillmark.dll\"");
}

// These are the numbers THostLibraryManager passes to Log, OneText and WithFound, so a new
// operation there has to be added here as well. ExtractLibrary has no number because it takes no
// scripted answer.
bool IsQuillmarkHandOver(int Operation) {
    for (int operation : {49, 50, 51, 52, 53, 56, 58, 64, 66})
        if (operation == Operation) return true;
    return false;
}

// Replaces an earlier answer. The number is not checked here: 54, for example, would be stored but
// no operation would read it, so IsQuillmarkHandOver has to be asked first.
void SetQuillmarkAnswer(int Operation, const std::string& Text) { Answers()[Operation] = Text; }

// Returns the operation to finding nothing, which setting an empty text would not do for those
// with a found flag.
void ClearQuillmarkAnswer(int Operation) { Answers().erase(Operation); }
