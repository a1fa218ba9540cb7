/*
 * Tests fill the server's map of sheets and give the client to the code under test. That code asks
 * the client for module "SCH", the server for a sheet by path, the sheet for an iterator, and the
 * iterator for item references one at a time. Objects are copied at each step, so a change to the
 * map shows only in sheets fetched afterwards. One log, owned by the server, is passed down by
 * reference, so the server must outlive the sheets and iterators that came from it.
 */
#pragma once
// The host's schematic server as the module's source-tree code meets it, in memory: sheets by
// path, each a list of objects (an object kind, a reference kind and two reference texts), read
// through the iterator the server hands out. The client opens a document only for a file that
// exists and records every open, close and iterator step.
#include "rtl/RT_HostServers.h"
#include "rtl/RT_HostSheets.h"
#include "tests/support/TestClient.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

// Kind is what an iterator's filter compares; the other fields are only handed back through the
// item reference.
struct TSheetObject {
    int32_t Kind;
    int32_t ReferenceKind;
    std::string Reference1, Reference2;
};

// Holds its own copy of the object, so it stays usable after the iterator that produced it is
// gone.
class TFakeItemReference : public TImplements<TInterfacedObject, ISch_ItemReference> {
public:
    explicit TFakeItemReference(TSheetObject Object) : FObject(std::move(Object)) {}
    HRESULT GetReferenceKind(int32_t* Kind) override {
        *Kind = FObject.ReferenceKind;
        return S_OK;
    }
    HRESULT GetReference1(BSTR* Text) override {
        *Text = WideString(FObject.Reference1).Detach();
        return S_OK;
    }
    HRESULT GetReference2(BSTR* Text) override {
        *Text = WideString(FObject.Reference2).Detach();
        return S_OK;
    }

private:
    TSheetObject FObject;
};

// Walks a private copy of the sheet's objects in list order. The end is told by a null object,
// since the result is S_OK either way.
class TFakeSheetIterator : public TImplements<TInterfacedObject, ISch_Iterator> {
public:
    TFakeSheetIterator(std::vector<TSheetObject> Objects, std::vector<std::string>& Log)
        : FObjects(std::move(Objects)), FLog(Log) {}
    // Only logged: the objects form a flat list, so the depth changes nothing in what is returned.
    HRESULT SetState_IterationDepth(int32_t Depth) override {
        FLog.push_back("depth " + std::to_string(Depth));
        return S_OK;
    }
    // Kinds add up over calls and are not cleared by a restart: a call with 3 and then one with 7
    // lets both through. Each call logs one line, "filter 3 7" for both kinds at once.
    HRESULT AddFilter_ObjectSet(int32_t Count, const int32_t* Kinds) override {
        std::string text = "filter";
        for (int32_t i = 0; i < Count; ++i) {
            FKinds.push_back(Kinds[i]);
            text += " " + std::to_string(Kinds[i]);
        }
        FLog.push_back(text);
        return S_OK;
    }
    // Rewinds but keeps the filter, so this yields the first matching object, not necessarily the
    // first in the list.
    HRESULT FirstSchObject(IUnknown** Object) override {
        FNext = 0;
        return NextSchObject(Object);
    }
    HRESULT NextSchObject(IUnknown** Object) override {
        *Object = nullptr;
        while (FNext < FObjects.size()) {
            const TSheetObject& object = FObjects[FNext++];
            // An empty filter passes everything. With kinds 1, 2, 1 and a filter of 2, the first
            // call skips index 0 and returns index 1; the next skips index 2 and leaves the object
            // null.
            if (!FKinds.empty() && std::find(FKinds.begin(), FKinds.end(), object.Kind) == FKinds.end()) continue;
            *Object = static_cast<ISch_ItemReference*>(MakeInterfaced<TFakeItemReference>(object).Detach());
            return S_OK;
        }
        return S_OK;
    }

private:
    std::vector<TSheetObject> FObjects;
    std::vector<int32_t> FKinds;
    // Index of the next object to examine, already past the one last returned.
    size_t FNext = 0;
    std::vector<std::string>& FLog;
};

class TFakeSheet : public TImplements<TInterfacedObject, ISch_Document> {
public:
    TFakeSheet(std::vector<TSheetObject> Objects, std::vector<std::string>& Log)
        : FObjects(std::move(Objects)), FLog(Log) {}
    // Each iterator starts with its own position and no filter, so several on one sheet do not
    // disturb each other.
    HRESULT SchIterator_Create(ISch_Iterator** Iterator) override {
        FLog.push_back("iterator");
        *Iterator = MakeInterfaced<TFakeSheetIterator>(FObjects, FLog).Detach();
        return S_OK;
    }
    // Gives up the caller's reference and nulls its pointer, so the caller must not release it
    // again. A null iterator is still logged.
    HRESULT SchIterator_Destroy(ISch_Iterator** Iterator) override {
        FLog.push_back("iterator destroyed");
        if (*Iterator) (*Iterator)->Release();
        *Iterator = nullptr;
        return S_OK;
    }

private:
    std::vector<TSheetObject> FObjects;
    std::vector<std::string>& FLog;
};

class TFakeSchServer : public TImplements<TInterfacedObject, IServerModule, ISch_ServerInterface> {
public:
    std::map<std::string, std::vector<TSheetObject>> Sheets;
    std::vector<std::string> Log;

    HRESULT GetSchematicDocumentByPath(BSTR Path, IUnknown** Document) override {
        *Document = nullptr;
        // The path must equal the map key exactly; neither case nor separators are adjusted.
        auto found = Sheets.find(WideString::FromBSTR(Path).ToUtf8());
        Log.push_back("sheet " + WideString::FromBSTR(Path).ToUtf8() + (found == Sheets.end() ? " none" : ""));
        // An unknown path also answers S_OK, with a null document, and its log line ends in "
        // none".
        if (found != Sheets.end())
            *Document = static_cast<ISch_Document*>(MakeInterfaced<TFakeSheet>(found->second, Log).Detach());
        return S_OK;
    }
    HRESULT GetLibComponent(BSTR, BSTR, ISch_LibComponent** Component) override {
        *Component = nullptr;
        return E_NOTIMPL;
    }
    HRESULT ReleaseLibComponent(ISch_LibComponent**) override { return E_NOTIMPL; }

    HRESULT GetModuleName(BSTR* Name) override {
        *Name = WideString("SCH").Detach();
        return S_OK;
    }
    HRESULT Idle() override { return S_OK; }
    HRESULT ReceiveNotification(IUnknown*) override { return S_OK; }
    HRESULT OpenDocument(BSTR, BSTR, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT DestroyDocument(IServerDocument*) override { return E_NOTIMPL; }
    HRESULT GetClient(IClient**) override { return E_NOTIMPL; }
    HRESULT GetCommandLauncher(ICommandLauncher**) override { return E_NOTIMPL; }
    HRESULT GetDocumentCount(int32_t* Count) override {
        *Count = 0;
        return S_OK;
    }
    HRESULT GetDocument(int32_t, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT GetModuleHandle(HINSTANCE*) override { return E_NOTIMPL; }
    HRESULT GetProcessControl(IProcessControl**) override { return E_NOTIMPL; }
    HRESULT GetViewCount(int32_t* Count) override {
        *Count = 0;
        return S_OK;
    }
    HRESULT GetView(int32_t, IServerView**) override { return E_NOTIMPL; }
    HRESULT CreateDocumentOptionsView(BSTR, IDocumentOptionsView**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateA(int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateB(int32_t, int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT RemoveView(IServerView*) override { return E_NOTIMPL; }
    HRESULT AddView(IServerView*) override { return E_NOTIMPL; }
    HRESULT CreateDocument(BSTR, BSTR, bool, IServerDocument**) override { return E_NOTIMPL; }
};

// A client whose server "SCH" is the fake above.
class TSheetClient : public TTestClient {
public:
    // Held by its concrete type so that tests can reach Sheets and Log directly.
    ComPtr<TFakeSchServer> Sch = MakeInterfaced<TFakeSchServer>();
    std::vector<std::string> Opened, Closed;

    // Existence is checked on disk, not in the server's Sheets, so a test that needs both must
    // create the file and add the entry. The attempt is recorded as kind, space, path even when no
    // document results.
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override {
        *Document = nullptr;
        const std::string path = WideString::FromBSTR(Path).ToUtf8();
        Opened.push_back(WideString::FromBSTR(Kind).ToUtf8() + " " + path);
        if (std::filesystem::exists(path)) *Document = MakeInterfaced<TTestDocument>(path).Detach();
        return S_OK;
    }
    // The cast is unchecked, so Document must be a TTestDocument, as those from OpenDocument are.
    // Only the file name is recorded; no reference is released here.
    HRESULT CloseDocument(IServerDocument* Document) override {
        Closed.push_back(static_cast<TTestDocument*>(Document)->FileName);
        return S_OK;
    }
    // Any name but exactly "SCH" gives a null module, still with S_OK.
    HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) override {
        *Module = nullptr;
        if (WideString::FromBSTR(Name).ToUtf8() == "SCH") *Module = ComPtr<IServerModule>(Sch.Get()).Detach();
        return S_OK;
    }
};

}  // namespace velmora::test
