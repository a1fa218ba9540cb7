/*
 * Replaces the host application with recording fakes. TBrowserHost owns the log, the client and
 * the model-type manager; its constructor plugs them into the client scope, the module registry
 * and the symbol lookup, and its destructor takes them out again. Document kinds lead to model
 * types, these to editors, and the editors and the schematic server hand out preview forms that
 * write each request to the shared log. The fakes keep references to that log and to the manager's
 * type table instead of copies, so they must not be used after the host object is gone.
 */
#pragma once
// The host as the browser's adapters and previews meet it, in memory: a client that knows the
// document kinds of a few extensions, starts servers on request and answers only started ones; a
// schematic server whose component and sheet previews record what they are asked; and a
// "Quillmark.dll" with a model-type manager ("FPLIB" with the document kind "FPLIB", "SIM" with
// "MDL", "PCB3DLib" with "PCB3DLIB") whose editors record their calls. Everything goes to one log.
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Modules.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_HostModelEditors.h"
#include "rtl/RT_HostPreviews.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_ServerImplementation_Views.h"
#include "tests/support/SheetTesting.h"
#include "tests/support/TestOptions.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmora::test::browser {

using TLog = std::vector<std::string>;

inline std::string Utf8(BSTR Text) { return WideString::FromBSTR(Text).ToUtf8(); }

// A preview form of the host: it records what the module shows and selects in it.
class TRecordingPreview : public TImplements<TExternalForm, ISymLibraryPreview, ISchSheetPreview, ISchComponentPinSelection> {
public:
    // The log is kept by reference and Kind becomes the prefix of each line, which tells the forms
    // apart in the shared log.
    TRecordingPreview(TLog& Log, std::string Kind) : TImplements(nullptr, true), FLog(Log), FKind(std::move(Kind)) {}
    HRESULT ShowComponent(BSTR Name, BSTR Library, int32_t Mode, IUnknown*) override {
        // For the kind "component preview", name R, library a.SymLib and mode 0 the line reads:
        // component preview shows 'R' of 'a.SymLib' 0.
        FLog.push_back(FKind + " shows '" + Utf8(Name) + "' of '" + Utf8(Library) + "' " + std::to_string(Mode));
        return S_OK;
    }
    HRESULT SetSheet(IUnknown* Sheet) override {
        // Only whether a sheet was passed is recorded; the sheet itself is not kept.
        FLog.push_back(FKind + (Sheet ? " sheet set" : " sheet cleared"));
        return S_OK;
    }
    HRESULT SheetSet() override {
        FLog.push_back(FKind + " refreshed");
        return S_OK;
    }
    HRESULT SelectPin(BSTR Name) override {
        FLog.push_back(FKind + " selects pin '" + Utf8(Name) + "'");
        return S_OK;
    }
    HRESULT SetPinSelectionListener(IComponentPinSelectionListener* Listener) override {
        PinListener = Listener;
        return S_OK;
    }
    // Public so that a test can call the listener itself and play a pin selection made in the
    // form. A later registration replaces the earlier one.
    ComPtr<IComponentPinSelectionListener> PinListener;

private:
    TLog& FLog;
    std::string FKind;
};

class TRecordingSchServer : public TFakeSchServer {
public:
    explicit TRecordingSchServer(TLog& Log) : FLog(Log) {}
    HRESULT CreateComponentPreviewForm(IExternalForm** Form) override {
        FLog.push_back("SCH makes a component preview");
        ComPtr<TRecordingPreview> form = MakeInterfaced<TRecordingPreview>(FLog, "component preview");
        // The list takes its own reference before Detach gives the local one to the caller. After
        // Detach the local pointer is empty, so the order matters.
        Components.push_back(form);
        *Form = static_cast<IExternalForm*>(form.Detach());
        return S_OK;
    }
    // Unlike component previews, these forms are not kept by the server; a test sees them through
    // the log only.
    HRESULT CreateSheetPreviewForm(IExternalForm** Form) override {
        FLog.push_back("SCH makes a sheet preview");
        *Form = static_cast<IExternalForm*>(MakeInterfaced<TRecordingPreview>(FLog, "sheet preview").Detach());
        return S_OK;
    }
    std::vector<ComPtr<TRecordingPreview>> Components;

private:
    TLog& FLog;
};

// A model editor: its preview forms, the models shown and selected, the listener per form.
class TRecordingEditor : public TImplements<TInterfacedObject, IModelEditor, IModelEditorSelection> {
public:
    TRecordingEditor(TLog& Log, std::string Type) : FLog(Log), FType(std::move(Type)) {}
    HRESULT CreatePreviewForm(IExternalForm** Form) override {
        FLog.push_back(FType + " editor makes a form");
        *Form = static_cast<IExternalForm*>(MakeInterfaced<TRecordingPreview>(FLog, FType + " form").Detach());
        return S_OK;
    }
    // The form argument is ignored, so the log tells which editor showed the model but not in
    // which form.
    HRESULT ShowModel(IExternalForm*, BSTR Name, BSTR Library) override {
        FLog.push_back(FType + " editor shows '" + Utf8(Name) + "' of '" + Utf8(Library) + "'");
        return S_OK;
    }
    HRESULT SelectModel(IExternalForm*, BSTR Name) override {
        FLog.push_back(FType + " editor selects '" + Utf8(Name) + "'");
        return S_OK;
    }
    HRESULT SetSelectionListener(IExternalForm*, IModelEditorSelectionListener* Listener) override {
        // The parameter hides the member of the same name, hence this->. There is one slot for the
        // whole editor, so the latest registration wins whichever form it names.
        this->Listener = Listener;
        return S_OK;
    }
    ComPtr<IModelEditorSelectionListener> Listener;

private:
    TLog& FLog;
    std::string FType;
};

// One row of the manager's type table. Editor stays null for a type that has none.
struct TTypeInfo {
    std::string Name, Description, Server;
    bool Previewable;
    ComPtr<TRecordingEditor> Editor;
};

class TFakeModelType : public TImplements<TInterfacedObject, IModelType> {
public:
    // Keeps a reference to the row, so the table must outlive this object and must not be
    // reallocated while it is in use.
    explicit TFakeModelType(const TTypeInfo& Info) : FInfo(Info) {}
    HRESULT GetName(BSTR* Name) override { return Out(Name, FInfo.Name); }
    HRESULT GetDescription(BSTR* Text) override { return Out(Text, FInfo.Description); }
    HRESULT GetServerName(BSTR* Name) override { return Out(Name, FInfo.Server); }
    // The copied ComPtr takes a reference that Detach passes to the caller. The cast picks one of
    // the editor's two interfaces, because the way to IUnknown would otherwise be ambiguous. A
    // type without an editor answers null and still S_OK.
    HRESULT GetEditor(IUnknown** Editor) override {
        *Editor = FInfo.Editor ? static_cast<IModelEditor*>(ComPtr<TRecordingEditor>(FInfo.Editor).Detach()) : nullptr;
        return S_OK;
    }
    HRESULT GetPreviewable(bool* Previewable) override {
        *Previewable = FInfo.Previewable;
        return S_OK;
    }

private:
    // Detach hands the new string to the caller, who has to free it, as is usual for a BSTR
    // output.
    static HRESULT Out(BSTR* Text, const std::string& Value) {
        *Text = WideString(Value).Detach();
        return S_OK;
    }
    const TTypeInfo& FInfo;
};

class TFakeDocumentKind : public TImplements<TInterfacedObject, IDocumentKind> {
public:
    TFakeDocumentKind(std::string Name, const TTypeInfo& Type) : FName(std::move(Name)), FType(Type) {}
    HRESULT GetName(BSTR* Name) override {
        *Name = WideString(FName).Detach();
        return S_OK;
    }
    // Each call makes a new wrapper around the same row, so two answers for one type are different
    // objects; compare them by name, not by pointer.
    HRESULT GetModelType(IModelType** Type) override {
        *Type = MakeInterfaced<TFakeModelType>(FType).Detach();
        return S_OK;
    }

private:
    std::string FName;
    const TTypeInfo& FType;
};

class TFakeModelTypeManager : public TImplements<TInterfacedObject, IModelTypeManager> {
public:
    explicit TFakeModelTypeManager(TLog& Log) {
        // The order of these rows counts, because Kinds refers to them by position.
        Types.push_back({"FPLIB", "PCB footprint library", "PCB", true, MakeInterfaced<TRecordingEditor>(Log, "FPLIB")});
        Types.push_back({"SIM", "Simulation model", "SIM", true, MakeInterfaced<TRecordingEditor>(Log, "SIM")});
        Types.push_back({"PCB3DLib", "PCB 3D model library", "PCB3D", false, nullptr});
        // Pairs a document kind with the index of its type: "MDL" has 1 and so leads to the row
        // "SIM". Kind and type names can differ, which is why they are looked up separately.
        Kinds = {{"FPLIB", 0}, {"MDL", 1}, {"PCB3DLIB", 2}};
    }
    HRESULT GetModelTypeCount(int32_t* Count) override {
        *Count = int32_t(Types.size());
        return S_OK;
    }
    // An index outside 0 to 2 answers null with S_OK, so callers have to check the pointer and not
    // just the result code.
    HRESULT GetModelType(int32_t Index, IModelType** Type) override {
        *Type = Index >= 0 && Index < int32_t(Types.size()) ? MakeInterfaced<TFakeModelType>(Types[size_t(Index)]).Detach()
                                                            : nullptr;
        return S_OK;
    }
    // Names compare without regard to case; an unknown one leaves the null set at the start.
    HRESULT GetModelTypeByName(BSTR Name, IModelType** Type) override {
        *Type = nullptr;
        for (const TTypeInfo& info : Types)
            if (SameText(info.Name, Utf8(Name))) *Type = MakeInterfaced<TFakeModelType>(info).Detach();
        return S_OK;
    }
    HRESULT GetDocumentKindCount(int32_t* Count) override {
        *Count = int32_t(Kinds.size());
        return S_OK;
    }
    HRESULT GetDocumentKind(int32_t Index, IDocumentKind** Kind) override {
        *Kind = nullptr;
        if (Index >= 0 && Index < int32_t(Kinds.size()))
            *Kind = MakeInterfaced<TFakeDocumentKind>(Kinds[size_t(Index)].first, Types[Kinds[size_t(Index)].second])
                        .Detach();
        return S_OK;
    }
    HRESULT GetDocumentKindByName(BSTR Name, IDocumentKind** Kind) override {
        *Kind = nullptr;
        for (size_t i = 0; i < Kinds.size(); ++i)
            if (SameText(Kinds[i].first, Utf8(Name))) return GetDocumentKind(int32_t(i), Kind);
        return S_OK;
    }
    // Here the name has to match exactly, and the type must have an editor: "FPLIB" and "SIM" do,
    // while "PCB3DLib" holds a null pointer that must not be dereferenced. An unknown name throws.
    TRecordingEditor& Editor(const std::string& Type) {
        for (TTypeInfo& info : Types)
            if (info.Name == Type) return *info.Editor;
        throw std::out_of_range(Type);
    }

    // Filled in the constructor and left alone afterwards, because the type and kind objects hold
    // references to its elements.
    std::vector<TTypeInfo> Types;
    std::vector<std::pair<std::string, size_t>> Kinds;
};

// The client: document kinds by extension, servers loaded on StartServer.
class TBrowserClient : public TTestClientWithOptions {
public:
    explicit TBrowserClient(TLog& Log) : FLog(Log), SchServer(MakeInterfaced<TRecordingSchServer>(Log)) {}
    // Answers null even though the start is recorded, so the caller has to fetch the server
    // through GetServerModuleByName. Names are stored in upper case, which makes "Sch" and "SCH"
    // the same server.
    HRESULT StartServer(BSTR Name, IUnknown** Result) override {
        *Result = nullptr;
        FLog.push_back("start server " + Utf8(Name));
        Loaded.insert(UpperCase(Utf8(Name)));
        return S_OK;
    }
    HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) override {
        *Module = nullptr;
        // Before StartServer was called for this name the answer is null. Other started servers
        // are remembered in Loaded but have no module to hand out.
        if (UpperCase(Utf8(Name)) == "SCH" && Loaded.count("SCH"))
            *Module = ComPtr<IServerModule>(static_cast<IServerModule*>(SchServer.Get())).Detach();
        return S_OK;
    }
    HRESULT GetDocumentKindFromPath(BSTR Path, BSTR* Kind) override {
        static const std::map<std::string, std::string> kinds = {
            {".FPLIB", "FPLIB"}, {".MDL", "MDL"}, {".PCB3DLIB", "PCB3DLIB"}, {".SYMLIB", "SYMLIB"}, {".SCHSHEET", "SCH"}};
        // The extension is put in upper case before the lookup: "a.FpLib" gives ".FPLIB" and thus
        // the kind "FPLIB". An extension not in the table answers a null string with S_OK.
        auto found = kinds.find(UpperCase(ExtractFileExt(Utf8(Path))));
        *Kind = found == kinds.end() ? nullptr : WideString(found->second).Detach();
        return S_OK;
    }
    // Only the request is recorded; no document is opened, and the caller gets null.
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override {
        FLog.push_back("open " + Utf8(Kind) + " '" + Utf8(Path) + "'");
        *Document = nullptr;
        return S_OK;
    }

    std::set<std::string> Loaded;

private:
    TLog& FLog;

public:
    // Exists from construction on, whether started or not, so a test can reach its Components
    // directly.
    ComPtr<TRecordingSchServer> SchServer;
};

// The host preference that lets previews load servers, as the host's export answers it.
struct TAutoShowPreference {
    // Static and therefore shared by all tests in the process; the TBrowserHost constructor
    // switches it off again for each test.
    static inline bool On = false;
    static bool Get() { return On; }
    static void* Lookup(const char* Name) {
        return std::string(Name) == "ClientAPI_GetAutoShowComponentSymbols" ? reinterpret_cast<void*>(&Get) : nullptr;
    }
};

// The whole stand-in, installed for one test.
class TBrowserHost {
public:
    // Both fakes are given a reference to Log, which is declared before them and so is built first
    // and destroyed last.
    TBrowserHost() : Client(MakeInterfaced<TBrowserClient>(Log)), Manager(MakeInterfaced<TFakeModelTypeManager>(Log)) {
        // The module's export is a plain function without a context argument, so it reaches the
        // manager through this static pointer. That is set before the module is registered.
        CurrentManager() = Manager.Get();
        FScope = std::make_unique<TClientScope>(Client.Get());
        FQuillmark = win::RegisterInProcessModule(
            "Quillmark.dll", {{"LibApi_GetModelTypeManager", reinterpret_cast<void*>(&GetManagerExport)}});
        TAutoShowPreference::On = false;
        SetHostSymbolLookup(&TAutoShowPreference::Lookup);
        ResetClientAPIBinding();
        BindClientAPI();
    }
    ~TBrowserHost() {
        SetHostSymbolLookup(nullptr);
        ResetClientAPIBinding();
        win::UnregisterInProcessModule(FQuillmark);
        FScope.reset();
        // From here on a call to the export answers null instead of a pointer to a destroyed
        // manager.
        CurrentManager() = nullptr;
    }
    // A copy would unregister the same module a second time, and its client would still write to
    // the first object's log.
    TBrowserHost(const TBrowserHost&) = delete;
    TBrowserHost& operator=(const TBrowserHost&) = delete;

    // The log's lines that contain Text, in order.
    std::vector<std::string> Lines(const std::string& Text) const {
        std::vector<std::string> lines;
        for (const std::string& line : Log)
            if (line.find(Text) != std::string::npos) lines.push_back(line);
        return lines;
    }

    TLog Log;
    ComPtr<TBrowserClient> Client;
    ComPtr<TFakeModelTypeManager> Manager;

private:
    static TFakeModelTypeManager*& CurrentManager() {
        static TFakeModelTypeManager* manager = nullptr;
        return manager;
    }
    // The caller receives a reference of its own, taken by the ComPtr and passed on by Detach.
    static void GetManagerExport(IModelTypeManager** Result) {
        *Result = CurrentManager() ? ComPtr<IModelTypeManager>(CurrentManager()).Detach() : nullptr;
    }
    std::unique_ptr<TClientScope> FScope;
    HMODULE FQuillmark = nullptr;
};

}  // namespace velmora::test::browser
