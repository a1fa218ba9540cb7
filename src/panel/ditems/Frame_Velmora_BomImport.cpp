// "Import CSV..." on the Bill of Material page: BOM lines from a comma-separated file the user
// chooses go under the revision the page shows, written straight to the ULB cache in batches of
// 100, each waited for, with the window answering between them; the lines that cannot be used
// are logged beside the file.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/Forms.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/ditems/DItemsBomImport.h"
#include "src/panel/ditems/Form_EditBOMItem.h"

#include <exception>
#include <new>

namespace velmora {

using records::GUIDOf;

namespace {

// What the batch completion leaves for the import: the records the store added.
struct TBatchOutcome {
    size_t Added = 0;
};

void BatchCompleted(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList*) {
    auto* outcome = static_cast<TBatchOutcome*>(Owner);
    outcome->Added = 0;
    int32_t count = 0;
    if (!Result || FAILED(Result->GetCount(&count))) return;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IResult_AddUpdate> record;
        if (SUCCEEDED(Result->GetRecord(i, record.Put())) && record && !records::Text(record.Get(), &IResult_AddUpdate::GetGUID).empty()) ++outcome->Added;
    }
}

}  // namespace

void TVelmoraFrame::Label_ImportCSVClick(TObject*) {
    // The window answers between batches: a click meanwhile neither asks for a file nor starts
    // a second import.
    if (FImportingBom) return;
    const std::string parent = GetFocusedRevisionGUID();
    if (parent.empty()) return;
    {
        ComPtr<IULB_DItemRevision> revision;
        LifeCycleManagerInstance()->GetDItemRevision(WideString(parent), revision);
        // As adding a BOM item by hand: only where "Add Item..." is offered.
        if (!revision || !CommandManagerInstance()->IsCommandAvailable(0, revision.Get())) return;
    }
    TStringList types;
    types.Add(BomImportFileType);
    std::string path, selectedType, documentType;
    if (!RunHostFileDialog(BomImportPrompt, false, path, selectedType, documentType, &types, nullptr) || path.empty())
        return;
    ImportBomFile(path, parent);
}

void TVelmoraFrame::ImportBomFile(const std::string& FileName, const std::string& ParentRevisionGUID) {
    if (FImportingBom) return;
    struct TImporting {
        bool& Flag;
        explicit TImporting(bool& F) : Flag(F) { Flag = true; }
        ~TImporting() { Flag = false; }
    } importing(FImportingBom);
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_DItemRevision> parent;
    if (!ParentRevisionGUID.empty()) manager->GetDItemRevision(WideString(ParentRevisionGUID), parent);
    const std::string workspace = WorkspaceGUID;

    TBomImportSource source;
    source.FindChild = [manager, &workspace](const std::string& ItemId) {
        TBomImportSource::TChild child;
        const TLifeCycleIndexPtr index = manager->Index();
        ComPtr<IULB_DItem> item;
        FindDItemByID(index.get(), WideString(ItemId), WideString(workspace), item);
        if (!item) return child;
        child.Found = true;
        ComPtr<IULB_DItemRevision> working, effective;
        GetItemRevisionHistory(index.get(), item.Get(), nullptr, working, effective);
        child.RevisionGUID = GUIDOf(effective.Get());
        return child;
    };
    source.SendBatch = [manager, &workspace, &ParentRevisionGUID](const std::vector<TBomImportItem>& Batch) -> size_t {
        ComPtr<IManualCache_ULB> cache;
        if (FAILED(GetULBCache(cache.Put())) || !cache) return 0;
        ComPtr<IInterfaceList> records = NewInterfaceList();
        for (const TBomImportItem& line : Batch) {
            ComPtr<IULB_BomItem> item;
            manager->NewBomItem(item);
            if (!item) return 0;
            records::SetText(item.Get(), &IULB_BomItem::SetOwnerWorkspaceGUID, workspace);
            records::SetText(item.Get(), &IULB_BomItem::SetChildItemGUID, line.ChildRevisionGUID);
            records::SetText(item.Get(), &IULB_BomItem::SetParentItemGUID, ParentRevisionGUID);
            records::SetText(item.Get(), &IULB_BomItem::SetDesignator, line.Designator);
            records->Add(item.Get());
        }
        // Wait 1: the cache runs the completion before the call returns.
        TBatchOutcome outcome;
        if (FAILED(cache->AddBomItems(1, records.Get(), nullptr, &BatchCompleted, &outcome))) return 0;
        return outcome.Added;
    };

    source.ParentRevisionGUID = ParentRevisionGUID;
    source.ChildrenOf = [manager](const std::string& RevisionGUID) {
        const TLifeCycleIndexPtr index = manager->Index();
        return BomChildrenOf(index.get(), RevisionGUID);
    };
    source.BatchSent = [] { Application()->ProcessMessages(); };
    // Signed out meanwhile (here or elsewhere), every further batch would fail.
    source.SignedIn = [manager] { return manager->IsSignedIn() != 0; };

    TBomImportResult result;
    std::exception_ptr readError, logError;
    if (!parent) {
        result = ImportBomLines(TStringList(), false, source);
    } else {
        TStringList lines;
        try {
            LoadBomImportLines(FileName, lines);
        } catch (const std::bad_alloc&) {
            // The size cap keeps this away; should it come, the user reads why, not the allocator.
            lines.Clear();
            readError = std::make_exception_ptr(
                Exception("There is not enough memory to read \"" + FileName + "\"; nothing was imported."));
        } catch (...) {
            readError = std::current_exception();
        }
        if (!readError) result = ImportBomLines(lines, true, source);
    }
    // The log is written whatever happened, also when the file could not be read (then empty),
    // and replaces the last one; a link planted at its path is replaced, not followed.
    try {
        SaveFileAtomically(BomImportLogPath(FileName), BomImportLogText(result.Log), TFileAccess::Shared,
                           TLinkAtPath::Replace);
    } catch (...) {
        logError = std::current_exception();
    }
    if (parent)
        ShowInformationMessage(BomImportClosingText(result,
                                                    records::Text(parent.Get(), &IULB_DItemRevision::GetFullItemId),
                                                    records::Text(parent.Get(), &IULB_DItemRevision::GetDescription)));
    else
        ShowErrorMessage("BOM Item Import Failed");
    // A file that could not be read reaches the error handling after the closing box, which
    // counts what was added: nothing.
    if (readError) std::rethrow_exception(readError);
    if (logError) std::rethrow_exception(logError);
}

}  // namespace velmora
