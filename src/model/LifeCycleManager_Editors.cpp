// The host editors' services of ILifeCycleManager (operations 20 to 32, 40, 45, 46, 49 and 71)
// and the rules behind them. Results are cleared first; a request the model finds nothing for
// goes to the library manager of "Quillmark.dll" with the same arguments, when there is one.
#include "src/model/LifeCycleManager_Editors.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_Param.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

namespace velmora {

namespace {

using records::Text;

// These operations answer a host editor's questions about a library item: its model files,
// placement text, category path, revisions and suppliers. Most turn a library name into a
// workspace, find the item revision in it through the model's index, and follow the revision's
// links to documents, whose files are then brought into the local cache. The shared rules return
// an empty result for "nothing found", and the operations read that as the sign to ask the library
// manager or to return the cleared results. The model's index and the file cache are the state
// they share, and some answers depend on whether the manager reports its cache ready.
constexpr const char* KorvexProductionName = "Korvex Production";
// All bits set, the true value for the int32_t results here; the uint8_t flags use 1 instead.
constexpr int32_t True32 = -1;

// The pointer may be empty, so code that calls the index directly tests it first. Keep it in a
// local for as long as raw pointers from Find are in use.
TLifeCycleIndexPtr ModelIndex() { return LifeCycleManagerInstance()->Index(); }

std::string Utf8(BSTR Text) { return WideString::FromBSTR(Text).ToUtf8(); }
// Empty text becomes a null BSTR, which COM treats as an empty string, so an empty answer looks
// the same as a cleared result. Otherwise the string is detached and the receiver owns it.
BSTR NewBSTR(const std::string& Text) { return Text.empty() ? nullptr : WideString(Text).Detach(); }

// Letter case is ignored. The length test comes first, so a text shorter than the prefix is simply
// no match.
bool StartsWithText(const std::string& Text, const std::string& Prefix) {
    return Text.size() >= Prefix.size() && AnsiSameText(Text.substr(0, Prefix.size()), Prefix);
}
bool EndsWithText(const std::string& Text, const std::string& Suffix) {
    // The length test must come first: the sizes are unsigned, so subtracting a longer suffix
    // would wrap to a huge offset and substr would throw.
    return Text.size() >= Suffix.size() && AnsiSameText(Text.substr(Text.size() - Suffix.size()), Suffix);
}

// The document revisions the revision links, in link order.
std::vector<ComPtr<IULB_DocumentRevision>> LinkedDocuments(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision) {
    ::TPortalList list;
    // A missing revision and a failed lookup both give an empty list, so callers can loop over the
    // result without testing the revision themselves.
    if (!Revision || !GetRevisionDocuments(Index, WideString(records::GUIDOf(Revision)), &list)) return {};
    return records::ItemsOf<IULB_DocumentRevision>(list);
}

// Judges by the file name in the document record, so a document can be sorted out before its file
// is fetched. Callers pass the extension with its dot.
bool HasExtension(IULB_DocumentRevision* Document, std::u16string_view Extension) {
    WideString name(Text(Document, &IULB_DocumentRevision::GetFilename));
    return HasFileExtension(name.View(), Extension);
}

// The revision's file brought into the local cache; empty when it cannot be had.
std::string LocalFileOf(IULB_DocumentRevision* Document) {
    std::string path;
    // Only the path tells whether the fetch worked. Callers that need the file on disk also test
    // FileExists.
    if (Document) GetDocumentManager()->GetLocalRevisionFile(records::GUIDOf(Document), false, path);
    return path;
}

// Takes a full revision id, not a bare item id, and looks in this one workspace only. Without a
// workspace the answer is null and no search is made.
ComPtr<IULB_DItemRevision> RevisionInWorkspace(const TLifeCycleIndex* Index, IULB_Workspace* Workspace,
                                               const std::string& FullItemId) {
    ComPtr<IULB_DItemRevision> revision;
    if (Workspace) FindDItemRevisionByFullID(Index, WideString(FullItemId), WideString(records::GUIDOf(Workspace)), revision);
    return revision;
}

// Appends one checked pair.
void AppendPair(std::string& Text, const std::string& Name, const std::string& Value) {
    // The check comes before the text is touched, and no result of it is read, so only an
    // exception can keep a pair out. Adding B and 2 to "A=1" gives "A=1|B=2"; an empty text gets
    // no leading bar.
    CheckParameterPair(Name, Value);
    if (!Text.empty()) Text += "|";
    Text += Name + "=" + Value;
}

// The library manager's answer to a request the model had nothing for; nothing without one.
template <class TCall>
HRESULT HandOver(TCall&& Call) {
    // The call's own HRESULT is passed on unchanged. With no library manager the request still
    // succeeds, and the host sees the results as they were cleared.
    ComPtr<IQuillmarkLibraryManager> libraries = GetQuillmarkManager();
    return libraries ? Call(*libraries) : S_OK;
}

// Searching a category tree for the category's node; Running keeps the path to the node.
bool SearchCategory(const TCategory* Node, const std::string& CategoryGUID, std::string& Running, int Depth) {
    if (Depth > 10000) return false;  // the tree is built without cycles; this only bounds the stack
    Running += "\\" + Text(Node->Category.Get(), &IULB_Category::GetCategoryName);
    if (WideStringsEqual(Node->NodeGUID(), CategoryGUID)) return true;
    for (int i = 0; i < Node->Children.Count(); ++i) {
        // Each child starts from the same prefix. With Running at "Main\Parts", a failed search
        // below "Caps" is undone before "Res" is tried, which gives "Main\Parts\Res" and not
        // "Main\Parts\Caps\Res".
        const std::string before = Running;
        if (SearchCategory(Node->Children.GetNode(i), CategoryGUID, Running, Depth + 1)) return true;
        Running = before;
    }
    return false;
}

}  // namespace

// ---- the shared rules

ComPtr<IULB_Workspace> FindWorkspaceForLibrary(const std::string& LibraryName) {
    std::string name = LibraryName;
    // No name, a design library file or a name with the fixed prefix all stand for the production
    // workspace; other names are taken as workspace names as they are. "Parts.designlib" is
    // replaced, since case is ignored, while "Main" is kept.
    if (name.empty() || EndsWithText(name, ".DesignLib") || StartsWithText(name, "KorvexDesignLibrary"))
        name = KorvexProductionName;
    ComPtr<IULB_Workspace> workspace;
    LifeCycleManagerInstance()->GetWorkspaceByName(WideString(name), workspace);
    return workspace;
}

// Tries three readings of the id in turn: a full revision id in the library's workspace, an item
// id in the fixed workspace, and an item id whose working revision is looked up by its full id.
// The last two do not depend on the library name, so the revision may belong to another workspace
// than the one named.
ComPtr<IULB_DItemRevision> FindItemRevisionForLibrary(const std::string& ItemId, const std::string& LibraryName) {
    TLifeCycleIndexPtr index = ModelIndex();
    ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(LibraryName);
    ComPtr<IULB_DItemRevision> revision = RevisionInWorkspace(index.get(), workspace.Get(), ItemId);
    if (revision) return revision;
    const WideString fixed(FixedWorkspaceGUID);
    ComPtr<IULB_DItem> item;
    FindDItemByID(index.get(), WideString(ItemId), fixed, item);
    if (item) {
        ComPtr<IULB_DItemRevision> working, effective;
        // The null argument leaves out the history list, as only the working revision is wanted.
        // Once the item is found its answer is final: if it has no working revision, null is
        // returned and the last lookup is not tried.
        GetItemRevisionHistory(index.get(), item.Get(), nullptr, working, effective);
        return working;
    }
    // The suffix turns an item id into the full id of its working revision: "CMP-001" is looked up
    // as "CMP-001-W".
    FindDItemRevisionByFullID(index.get(), WideString(ItemId + "-W"), fixed, revision);
    return revision;
}

// Writes one parameter as two numbered pairs, so the parameter's own name travels as a value.
// Index 2 with Value and 10k gives "ParameterName2=Value|ParameterValue2=10k". Callers must give
// each parameter its own index.
void AppendParameterPair(int Index, const std::string& Name, const std::string& Value, std::string& Text) {
    const std::string index = std::to_string(Index);
    // Both pairs are checked before either is added, so a failed check cannot leave a name without
    // its value.
    CheckParameterPair("ParameterName" + index, Name);
    CheckParameterPair("ParameterValue" + index, Value);
    if (!Text.empty()) Text += "|";
    Text += "ParameterName" + index + "=" + Name + "|ParameterValue" + index + "=" + Value;
}

void AppendSupplierPair(int Index, const std::string& ItemKey, const std::string& SupplierKey, std::string& Text,
                        IULB_Supplier* Supplier, IULB_SupplierItem* SupplierItem) {
    // A part number without its supplier, or the reverse, is of no use to the reader of the text,
    // so both records are needed or nothing is added.
    if (!Supplier || !SupplierItem) return;
    const std::string index = std::to_string(Index);
    // The parameter called Text hides the function of that name, so the call has to be qualified
    // here.
    const std::string part = records::Text(SupplierItem, &IULB_SupplierItem::GetSupplierPartNo);
    const std::string name = records::Text(Supplier, &IULB_Supplier::GetSupplierName);
    CheckParameterPair(ItemKey + index, part);
    CheckParameterPair(SupplierKey + index, name);
    if (!Text.empty()) Text += "|";
    Text += ItemKey + index + "=" + part + "|" + SupplierKey + index + "=" + name;
}

// Cuts the folder first, so a dot in a folder name is not taken for the extension. Only the last
// dot counts: "lib.v2/R.0402.SYMLIB" gives "R.0402", and a name without a dot is returned whole.
std::string FileBaseName(const std::string& FileName) {
    const size_t slash = FileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// ---- placement

void GetPlacementParameters(IULB_Workspace* Workspace, IULB_DItemRevision* Revision, std::string& Parameters) {
    // Clearing comes before the early returns, because the operation reads an empty text as "no
    // answer" and turns to the library manager.
    Parameters.clear();
    if (!Workspace || !Revision) return;
    TLifeCycleIndexPtr index = ModelIndex();
    std::string symbolFile, footprintFile;
    for (const auto& document : LinkedDocuments(index.get(), Revision)) {
        const bool symbol = HasExtension(document.Get(), u".SYMLIB");
        const bool footprint = HasExtension(document.Get(), u".FPLIB");
        // Other linked documents are skipped before LocalFileOf, so they are not fetched for a
        // placement.
        if (!symbol && !footprint) continue;
        const std::string path = LocalFileOf(document.Get());
        // A path counts only when the file is on disk. If several documents of one kind pass, the
        // later link replaces the earlier one.
        if (path.empty() || !FileExists(path)) continue;
        (symbol ? symbolFile : footprintFile) = path;
    }

    std::string extra;
    // The revision's own parameters are gathered apart from the fixed pairs, so that they can be
    // put at the end of the text.
    TParameterList parameters;
    parameters.LoadFromString(Text(Revision, &IULB_DItemRevision::GetParameters));
    for (int i = 0; i < parameters.Count(); ++i)
        AppendParameterPair(i, parameters.Items(i).Name(), parameters.Items(i).Value(), extra);
    if (index) {
        // The category is added as one more parameter, with the next free number: after three
        // parameters numbered 0 to 2 it becomes ParameterName3. A category the index does not hold
        // adds nothing.
        if (IULB_Category* category =
                index->Find<IULB_Category>(WideString(Text(Revision, &IULB_DItemRevision::GetCategoryGUID))))
            AppendParameterPair(parameters.Count(), "Category", Text(category, &IULB_Category::GetCategoryName),
                                extra);
    }
    // The symbol is required and the footprint is not: without a symbol file the result stays
    // empty, even if a footprint was found.
    if (symbolFile.empty()) return;

    // The text is built in a local and handed over at the end, so an exception from a check leaves
    // Parameters empty and not half filled.
    std::string text;
    AppendPair(text, "PlacingFromDesignLibrary", "TRUE");
    AppendPair(text, "DesignItemId", Text(Revision, &IULB_DItemRevision::GetFullItemId));
    AppendPair(text, "LibReference", FileBaseName(symbolFile));
    AppendPair(text, "Library", symbolFile);
    AppendPair(text, "SourceLibraryName", Text(Workspace, &IULB_Workspace::GetWorkspaceName));
    AppendPair(text, "Description", Text(Revision, &IULB_DItemRevision::GetDescription));
    AppendPair(text, "ModelType0", "FPLIB");
    // The model's type is written either way; without a footprint file its name is an empty value.
    AppendPair(text, "ModelName0", footprintFile.empty() ? std::string() : FileBaseName(footprintFile));
    // The numbered pairs already have bars between them, so one bar joins the two parts.
    if (!extra.empty()) text += "|" + extra;
    Parameters = text;
}

void GetDeviceSheetPlacementParameters(IULB_Workspace* Workspace, IULB_DItemRevision* Revision,
                                       std::string& Parameters) {
    Parameters.clear();
    if (!Workspace || !Revision) return;
    TLifeCycleIndexPtr index = ModelIndex();
    // The sheet's path is not part of the text. The loop only makes sure that at least one linked
    // sheet is in the cache and on disk before placement is offered.
    bool found = false;
    for (const auto& document : LinkedDocuments(index.get(), Revision)) {
        if (!HasExtension(document.Get(), u".SCHSHEET")) continue;
        const std::string path = LocalFileOf(document.Get());
        if (!path.empty() && FileExists(path)) found = true;
    }
    if (!found) return;
    // The fixed pairs are already joined with bars, and as the text is not empty AppendPair
    // continues it correctly.
    std::string text = "SymbolType=Design Item|InteractiveCreate=True|InteractivePlace=True";
    AppendPair(text, "DesignItemId", Text(Revision, &IULB_DItemRevision::GetFullItemId));
    AppendPair(text, "SourceLibraryName", Text(Workspace, &IULB_Workspace::GetWorkspaceName));
    Parameters = text;
}

void CategoryPathOfRevision(const std::string& ItemId, const std::string& LibraryName, std::string& Path) {
    Path.clear();
    TLifeCycleIndexPtr index = ModelIndex();
    ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(LibraryName);
    // Looks only in the workspace of the library, without the fallbacks of
    // FindItemRevisionForLibrary, so ItemId has to be a full revision id.
    ComPtr<IULB_DItemRevision> revision = RevisionInWorkspace(index.get(), workspace.Get(), ItemId);
    if (!revision || !index) return;
    const std::string categoryGUID = Text(revision.Get(), &IULB_DItemRevision::GetCategoryGUID);
    // Checking the index first avoids building the whole category tree for a category that it does
    // not hold.
    if (!index->Find<IULB_Category>(WideString(categoryGUID))) return;
    std::unique_ptr<TCategoryList> tree = GetCategoryTree(index.get());
    for (int i = 0; tree && i < tree->Count(); ++i) {
        const TCategory* top = tree->GetNode(i);
        // Each top-level node starts afresh, so a path never carries a name of a failed search.
        std::string running;
        // The owning workspace's name is the first part, as in "Main\Parts\Res". If the index has
        // no such workspace, the path starts with the backslash of the top category.
        if (IULB_Workspace* owner = index->Find<IULB_Workspace>(WideString(top->WorkspaceGUID())))
            running = Text(owner, &IULB_Workspace::GetWorkspaceName);
        if (SearchCategory(top, categoryGUID, running, 0)) {
            Path = running;
            return;
        }
    }
}

// Works in two ways. With a ready cache the sheet is found through the item's linked documents and
// FileName is not used; otherwise the item id is not used, and the path is made from the library
// and file names.
void GetDeviceSheetFilePath(const std::string& ItemId, const std::string& LibraryName, const std::string& FileName,
                            std::string& Result) {
    Result.clear();
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    if (manager->IsCacheReady()) {
        TLifeCycleIndexPtr index = ModelIndex();
        ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(LibraryName);
        ComPtr<IULB_DItemRevision> revision = RevisionInWorkspace(index.get(), workspace.Get(), ItemId);
        for (const auto& document : LinkedDocuments(index.get(), revision.Get())) {
            if (HasExtension(document.Get(), u".SCHSHEET"))
                Result = LocalFileOf(document.Get());
            else if (HasExtension(document.Get(), u".HARNESS"))
                LocalFileOf(document.Get());  // lies beside the sheet in the cache, not returned
        }
        // A ready model's answer is final: an empty result does not lead to the search in the
        // cache folder below.
        return;
    }
    // Names from the host become one safe component each, and the path stays in the cache folder.
    const std::string root = IncludeTrailingPathDelimiter(GetFileCacheManager()->CacheFolder());
    // The expected place is one folder per library below the cache root, so library "Main" and
    // file "Amp.SCHSHEET" give "Main/Amp.SCHSHEET" there, if SafeLocalName leaves the names as
    // they are.
    const std::string path = root + SafeLocalName(WideString(LibraryName).View()).ToUtf8() + "/" +
                             SafeLocalName(WideString(FileName).View()).ToUtf8();
    // This way fetches nothing, so a sheet is reported only if it already lies in the folder.
    if (path.compare(0, root.size(), root) == 0 && FileExists(path)) Result = path;
}

}  // namespace velmora

using namespace velmora;

// ---- the operations

HRESULT TLifeCycleManager::FindModelFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR ModelName, BSTR ModelType,
                                         BSTR* FileName) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            TLifeCycleIndexPtr index = Index();
            ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(Utf8(LibraryName));
            ComPtr<IULB_DItemRevision> revision = RevisionInWorkspace(index.get(), workspace.Get(), Utf8(ItemId));
            std::string found;
            // The model answers only for footprint libraries; for another model type found stays
            // empty and the request is handed over.
            if (SameText(Utf8(ModelType), "FPLIB")) {
                for (const auto& document : LinkedDocuments(index.get(), revision.Get())) {
                    if (!HasExtension(document.Get(), u".FPLIB")) continue;
                    WideString local;
                    DocumentRevisionLocalFileName(document.Get(), local);
                    // The name is compared before the file is fetched, so only the wanted
                    // footprint is brought into the cache. ModelName comes without an extension:
                    // "SOIC8" matches "soic8.fplib", as case is ignored.
                    if (SameText(local.ToUtf8(), Utf8(ModelName) + ".FPLIB")) found = LocalFileOf(document.Get());
                }
            }
            if (!found.empty()) {
                *FileName = NewBSTR(found);
                return S_OK;
            }
            // The host's own BSTRs are passed on, not the converted texts, and the library manager
            // writes straight into the host's result.
            return HandOver([&](IQuillmarkLibraryManager& m) {
                return m.FindModelFile(Flag, LibraryName, ItemId, ModelName, ModelType, FileName);
            });
        },
        FileName);
}

HRESULT TLifeCycleManager::GetItemCategoryPath(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            std::string path;
            CategoryPathOfRevision(Utf8(ItemId), Utf8(LibraryName), path);
            if (!path.empty()) {
                *Path = NewBSTR(path);
                return S_OK;
            }
            return HandOver(
                [&](IQuillmarkLibraryManager& m) { return m.GetItemCategoryPath(Flag, LibraryName, ItemId, Path); });
        },
        Path);
}

// Gives the same answer from the model as GetItemCategoryPath; the two differ only in the library
// manager's operation that they fall back to. Keep them in step.
HRESULT TLifeCycleManager::GetItemCategoryPath2(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            std::string path;
            CategoryPathOfRevision(Utf8(ItemId), Utf8(LibraryName), path);
            if (!path.empty()) {
                *Path = NewBSTR(path);
                return S_OK;
            }
            return HandOver(
                [&](IQuillmarkLibraryManager& m) { return m.GetItemCategoryPath2(Flag, LibraryName, ItemId, Path); });
        },
        Path);
}

HRESULT TLifeCycleManager::GetItemWorkspaceName(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* WorkspaceName,
                                                BSTR* Extra, uint8_t* Found) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            // Because of the fallbacks in this lookup, the workspace is read from the revision
            // that was found and not taken from LibraryName, which may name another one.
            ComPtr<IULB_DItemRevision> revision = FindItemRevisionForLibrary(Utf8(ItemId), Utf8(LibraryName));
            ComPtr<IULB_Workspace> workspace;
            TLifeCycleIndexPtr index = Index();
            if (revision) GetRevisionWorkspace(index.get(), revision.Get(), workspace);
            const std::string name = Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName);
            // The name alone decides. Extra is not filled from the model and stays cleared; only
            // the library manager may set it.
            if (!name.empty()) {
                *WorkspaceName = NewBSTR(name);
                *Found = 1;
                return S_OK;
            }
            return HandOver([&](IQuillmarkLibraryManager& m) {
                return m.GetItemWorkspaceName(Flag, LibraryName, ItemId, WorkspaceName, Extra, Found);
            });
        },
        WorkspaceName, Extra, Found);
}

HRESULT TLifeCycleManager::FindSymbolFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* SymbolFile,
                                          BSTR* SymbolName, uint8_t* Found) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            ComPtr<IULB_DItemRevision> revision = FindItemRevisionForLibrary(Utf8(ItemId), Utf8(LibraryName));
            TLifeCycleIndexPtr index = Index();
            std::string file;
            bool found = false;
            // A null revision gives no documents, so the loop does not run and the request is
            // handed over.
            for (const auto& document : LinkedDocuments(index.get(), revision.Get())) {
                if (!HasExtension(document.Get(), u".SYMLIB")) continue;
                file = LocalFileOf(document.Get());
                // Set together with file for each symbol library, so the two describe the same
                // document; with several libraries the last link decides.
                found = !file.empty() && FileExists(file);
            }
            if (found) {
                *SymbolFile = NewBSTR(file);
                *SymbolName = NewBSTR(FileBaseName(file));
                *Found = 1;
                return S_OK;
            }
            return HandOver([&](IQuillmarkLibraryManager& m) {
                return m.FindSymbolFile(Flag, LibraryName, ItemId, SymbolFile, SymbolName, Found);
            });
        },
        SymbolFile, SymbolName, Found);
}

HRESULT TLifeCycleManager::FindDeviceSheetFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* FileName,
                                               uint8_t* Found) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            std::string file;
            // The rule takes the item id first and the library second, the reverse of this
            // operation's arguments. Both are strings, so the compiler would not notice a swap.
            GetDeviceSheetFilePath(Utf8(ItemId), Utf8(LibraryName), std::string(), file);
            if (!file.empty()) {
                *FileName = NewBSTR(file);
                *Found = 1;
                return S_OK;
            }
            return HandOver([&](IQuillmarkLibraryManager& m) {
                return m.FindDeviceSheetFile(Flag, LibraryName, ItemId, FileName, Found);
            });
        },
        FileName, Found);
}

HRESULT TLifeCycleManager::GetItemPlacementParameters(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Parameters) {
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(Utf8(LibraryName));
            TLifeCycleIndexPtr index = Index();
            // The revision must lie in the workspace itself, since the text names that workspace
            // as the item's source. If either is null, the parameters stay empty.
            ComPtr<IULB_DItemRevision> revision = RevisionInWorkspace(index.get(), workspace.Get(), Utf8(ItemId));
            std::string parameters;
            GetPlacementParameters(workspace.Get(), revision.Get(), parameters);
            if (!parameters.empty()) {
                *Parameters = NewBSTR(parameters);
                return S_OK;
            }
            return HandOver([&](IQuillmarkLibraryManager& m) {
                return m.GetItemPlacementParameters(Flag, LibraryName, ItemId, Parameters);
            });
        },
        Parameters);
}

// The id is looked up without a library, and there is no fallback to the library manager: an
// unknown revision leaves the result cleared.
HRESULT TLifeCycleManager::GetItemSupplierParameters(BSTR FullItemId, BSTR* Parameters) {
    return SafeCallBoundary(
        [&] {
            ComPtr<IULB_DItemRevision> revision;
            TAutoManager_ULB::GetDItemRevisionByFullItemId(WideString::FromBSTR(FullItemId), revision);
            TLifeCycleIndexPtr index = Index();
            ::TPortalList relationships;
            if (!revision || !index ||
                !GetRevisionSourceRelationships(index.get(), WideString(records::GUIDOf(revision.Get())),
                                                &relationships))
                return;
            std::string text;
            int i = 0;
            for (const auto& relationship : records::ItemsOf<IULB_SourceRelationship>(relationships)) {
                // One lambda serves both sides of a relationship: it gets the getter to read and
                // the two key names to write. A missing item also means no supplier, and
                // AppendSupplierPair then adds nothing.
                auto pair = [&](HRESULT (IULB_SourceRelationship::*Item)(BSTR*), const char* ItemKey,
                                const char* SupplierKey) {
                    IULB_SupplierItem* item =
                        index->Find<IULB_SupplierItem>(WideString(Text(relationship.Get(), Item)));
                    IULB_Supplier* supplier =
                        item ? index->Find<IULB_Supplier>(WideString(Text(item, &IULB_SupplierItem::GetSupplierGUID)))
                             : nullptr;
                    AppendSupplierPair(i, ItemKey, SupplierKey, text, supplier, item);
                };
                pair(&IULB_SourceRelationship::GetMItemGUID, "MItem", "Mfr");
                pair(&IULB_SourceRelationship::GetVItemGUID, "VItem", "Vdr");
                // The number counts relationships, not written pairs, so both sides of one share
                // it and gaps can occur. If the first has only its VItem side and the second has
                // both, the keys run VItem0, Vdr0, MItem1, Mfr1, VItem1, Vdr1.
                ++i;
            }
            *Parameters = NewBSTR(text);
        },
        Parameters);
}

HRESULT TLifeCycleManager::GetDeviceSheetFile(BSTR ItemId, BSTR LibraryName, BSTR FileName, BSTR* Result) {
    return SafeCallBoundary(
        [&] {
            std::string file;
            // Unlike FindDeviceSheetFile, this operation passes the host's file name on, which the
            // rule needs when the cache is not ready. An empty answer is returned as it is.
            GetDeviceSheetFilePath(Utf8(ItemId), Utf8(LibraryName), Utf8(FileName), file);
            *Result = NewBSTR(file);
        },
        Result);
}

HRESULT TLifeCycleManager::GetItemRevisionList(uint8_t, BSTR LibraryName, BSTR ItemId, BSTR* RevisionIds,
                                               uint8_t* Found) {
    return SafeCallBoundary(
        [&] {
            TLifeCycleIndexPtr index = Index();
            ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(Utf8(LibraryName));
            const std::string workspaceGUID = records::GUIDOf(workspace.Get());
            ComPtr<IULB_DItem> item;
            // ItemId is first read as an item id; only if that fails is it tried as a full
            // revision id, from which the owning item is then found. Either form lists all of the
            // item's history.
            if (workspace) FindDItemByID(index.get(), WideString::FromBSTR(ItemId), WideString(workspaceGUID), item);
            if (!item) {
                ComPtr<IULB_DItemRevision> revision = RevisionInWorkspace(index.get(), workspace.Get(), Utf8(ItemId));
                if (!revision) return;
                GetRevisionDItem(index.get(), revision.Get(), item);
                // A revision whose item cannot be found still exists, so the list is just the id
                // that was asked for.
                if (!item) {
                    *RevisionIds = NewBSTR(Utf8(ItemId));
                    *Found = 1;
                    return;
                }
            }
            ::TPortalList history;
            ComPtr<IULB_DItemRevision> working, effective;
            // Here the history list is what counts; the working and effective revisions are filled
            // because the call requires them. The ids are joined in history order, as in
            // "X-1,X-2".
            GetItemRevisionHistory(index.get(), item.Get(), &history, working, effective);
            std::string ids;
            for (const auto& revision : records::ItemsOf<IULB_DItemRevision>(history))
                ids += (ids.empty() ? "" : ",") + Text(revision.Get(), &IULB_DItemRevision::GetFullItemId);
            *RevisionIds = NewBSTR(ids);
            *Found = 1;
        },
        RevisionIds, Found);
}

HRESULT TLifeCycleManager::BrowseForItemRevision(uint8_t Flag, BSTR* LibraryName, BSTR* ItemId, BSTR* SymbolName,
                                                 BSTR* SymbolFile, uint8_t* Selected) {
    // Both are read as well as written, so they are tested before use. They are also left out of
    // the results given to the boundary below, which would lose the host's input by clearing them.
    if (!LibraryName || !ItemId) return E_POINTER;
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(Utf8(*LibraryName));
            if (!workspace)
                return HandOver([&](IQuillmarkLibraryManager& m) {
                    return m.BrowseForItemRevision(Flag, LibraryName, ItemId, SymbolName, SymbolFile, Selected);
                });
            TDesignLibraryPanel* panel = DesignLibraryPanel();
            // The incoming id is handed to the panel in revision, and the same variable brings
            // back the choice.
            WideString name, revision = WideString::FromBSTR(*ItemId), symbolName, symbolFile, state;
            // Without a panel or a choice the call still succeeds: Selected stays cleared, and the
            // host's library name and item id are unchanged.
            if (!panel || !panel->BrowseForDItemRevision(workspace.Get(), name, revision, symbolName, symbolFile, state, 0))
                return S_OK;
            // The host's strings are replaced only after a choice was made, and each is taken over
            // before its new text is stored, so that the old string does not lose its owner.
            WideString::Adopt(*LibraryName);  // the caller's text is ours to replace
            *LibraryName = name.Detach();
            WideString::Adopt(*ItemId);
            *ItemId = revision.Detach();
            *SymbolName = symbolName.Detach();
            *SymbolFile = symbolFile.Detach();
            *Selected = 1;
            return S_OK;
        },
        SymbolName, SymbolFile, Selected);
}

HRESULT TLifeCycleManager::BrowseForRevisionOfItem(uint8_t Flag, BSTR LibraryName, BSTR* ItemId, BSTR* SymbolName,
                                                   BSTR* SymbolFile, BSTR* RevisionState, uint8_t* Selected) {
    // Only the item id goes both ways here. LibraryName is plain input, so the name the panel
    // gives back is dropped, while the revision state is returned.
    if (!ItemId) return E_POINTER;
    return SafeCallBoundaryResult(
        [&]() -> HRESULT {
            ComPtr<IULB_Workspace> workspace = FindWorkspaceForLibrary(Utf8(LibraryName));
            if (!workspace)
                return HandOver([&](IQuillmarkLibraryManager& m) {
                    return m.BrowseForRevisionOfItem(Flag, LibraryName, ItemId, SymbolName, SymbolFile, RevisionState,
                                                     Selected);
                });
            TDesignLibraryPanel* panel = DesignLibraryPanel();
            WideString name, revision = WideString::FromBSTR(*ItemId), symbolName, symbolFile, state;
            // The last argument is 1 here and 0 in BrowseForItemRevision; otherwise both use the
            // same panel call and the same rule for no choice.
            if (!panel || !panel->BrowseForDItemRevision(workspace.Get(), name, revision, symbolName, symbolFile, state, 1))
                return S_OK;
            WideString::Adopt(*ItemId);
            *ItemId = revision.Detach();
            *SymbolName = symbolName.Detach();
            *SymbolFile = symbolFile.Detach();
            *RevisionState = state.Detach();
            *Selected = 1;
            return S_OK;
        },
        SymbolName, SymbolFile, RevisionState, Selected);
}

HRESULT TLifeCycleManager::BrowseForCategory(BSTR Caption, BSTR* CategoryGUID, BSTR WorkspaceGUID,
                                             uint8_t LockWorkspace, int32_t* Selected) {
    // The category is input and result in one, so it must be present and is not among the results
    // cleared by the boundary.
    if (!CategoryGUID) return E_POINTER;
    return SafeCallBoundary(
        [&] {
            TDesignLibraryPanel* panel = DesignLibraryPanel();
            WideString guid = WideString::FromBSTR(*CategoryGUID);
            // Any non-zero LockWorkspace counts as true. If nothing is chosen, the host keeps its
            // category and Selected stays 0.
            if (!panel || !panel->BrowseForCategory(WideString::FromBSTR(Caption), guid,
                                                    WideString::FromBSTR(WorkspaceGUID), LockWorkspace != 0))
                return;
            WideString::Adopt(*CategoryGUID);
            *CategoryGUID = guid.Detach();
            *Selected = True32;
        },
        Selected);
}

HRESULT TLifeCycleManager::FindItemByFileComment(BSTR FileName, IULB_DItem** DItem) {
    return SafeCallBoundary(
        [&] {
            TLifeCycleIndexPtr index = Index();
            // The search uses the file name without its folder, so the same file is found wherever
            // the host keeps it.
            std::unique_ptr<::TPortalList> found =
                FindRevisionsByComment(index.get(), WideString(ExtractFileName(Utf8(FileName))), WideString());
            if (!found || found->Count() == 0) return;
            // Only the first match is used. As gives null for an object that is not an item
            // revision, and the result then stays null.
            ComPtr<IPortalObject> first;
            found->GetItem(0, first);
            ComPtr<IULB_DItemRevision> revision = first.As<IULB_DItemRevision>();
            if (!revision) return;
            ComPtr<IULB_DItem> item;
            // The item is returned and not the revision that matched. Detach passes the reference
            // to the host, which has to release it.
            GetRevisionDItem(index.get(), revision.Get(), item);
            *DItem = item.Detach();
        },
        DItem);
}

HRESULT TLifeCycleManager::GetActivatedWorkspaceNames(BSTR* Names) {
    return SafeCallBoundary(
        [&] {
            TActivatedWorkspaces* activated = ActivatedWorkspaces();
            TLifeCycleIndexPtr index = Index();
            if (!activated || !index) return;
            TStringList names;
            for (int i = 0; i < activated->Count(); ++i)
                if (IULB_Workspace* workspace = index->Find<IULB_Workspace>(WideString(activated->GetGUID(i))))
                    names.Add(Text(workspace, &IULB_Workspace::GetWorkspaceName));
            *Names = NewBSTR(names.CommaText());
        },
        Names);
}

HRESULT TLifeCycleManager::GetNextItemId(IULB_Category* Category, BSTR* ItemId) {
    return SafeCallBoundary([&] { *ItemId = NewBSTR(GetNextItemIdFor(Category)); }, ItemId);
}

HRESULT TLifeCycleManager::IsFileCachePath(BSTR Path, int32_t* Result) {
    return SafeCallBoundary(
        [&] {
            // Exactly as the file cache writes its paths: a path in other letters is another file.
            const std::string folder = IncludeTrailingPathDelimiter(GetFileCacheManager()->CacheFolder());
            const std::string path = Utf8(Path);
            *Result = path.compare(0, folder.size(), folder) == 0 ? True32 : 0;
        },
        Result);
}

HRESULT TLifeCycleManager::FindSheetWorkingRevision(BSTR FileName, BSTR* FullItemId, BSTR* WorkspaceName,
                                                    BSTR* DocumentFileName, uint8_t* Found) {
    return SafeCallBoundary(
        [&] {
            const WideString file = WideString::FromBSTR(FileName);
            // Other file types are turned away before any search, with Found left at 0.
            if (!HasFileExtension(file.View(), u".SCHSHEET")) return;
            TLifeCycleIndexPtr index = Index();
            ComPtr<IULB_DocumentRevision> document;
            // Sheets are looked for in the fixed workspace only, by the name just as the host gave
            // it. The qualified name picks the free function of the namespace.
            velmora::FindDocumentRevisionByFileName(index.get(), file, WideString(FixedWorkspaceGUID), document);
            ::TPortalList users;
            if (!document ||
                !GetDocumentRevisionUsers(index.get(), WideString(records::GUIDOf(document.Get())), &users))
                return;
            std::string full, name;
            for (const auto& revision : records::ItemsOf<IULB_DItemRevision>(users)) {
                // A sheet can be linked by many revisions; released ones are passed over, and so
                // is a working one without a workspace, as the host needs both names. If several
                // remain, the last one is reported.
                if (!IsWorkingRevisionId(Text(revision.Get(), &IULB_DItemRevision::GetRevisionId))) continue;
                ComPtr<IULB_Workspace> workspace;
                GetRevisionWorkspace(index.get(), revision.Get(), workspace);
                if (!workspace) continue;
                full = Text(revision.Get(), &IULB_DItemRevision::GetFullItemId);
                name = Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName);
                *Found = 1;
            }
            // Reads the host's own flag, which works only because the boundary cleared it before
            // this code ran. The three texts are written only when a user was found, so they are
            // set together or not at all.
            if (!*Found) return;
            *FullItemId = NewBSTR(full);
            *WorkspaceName = NewBSTR(name);
            *DocumentFileName = NewBSTR(Text(document.Get(), &IULB_DocumentRevision::GetFilename));
        },
        FullItemId, WorkspaceName, DocumentFileName, Found);
}
