#include "src/model/ULB_Transactions_Engine.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/TextHash.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_StringsAdapter.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPProgress.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "src/model/ULB_Transactions.h"
#include "src/model/ULB_Transactions_Kinds.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace velmora {

// What a batch asks of the portal.
enum class TEngineOp : uint8_t { Add, Update, Delete };

namespace {

uint32_t& TimeoutSetting() {
    static uint32_t milliseconds = 120000;
    return milliseconds;
}

constexpr int BatchSize = 20;
constexpr int MaxWritesInFlight = 100;
constexpr DWORD CycleSleepMs = 100;
constexpr const char* MissingResult = "Missing result from portal";
constexpr const char* UnspecifiedError = "Unspecified portal error";

template <class INotification, class IResult>
ComPtr<IResult> PayloadOf(IPortalNotification* Notification) {
    ComPtr<INotification> typed;
    if (FAILED(Notification->QueryInterface(INotification::IID, typed.PutVoid())) || !typed) return {};
    ComPtr<IResult> result;
    OleCheck(typed->GetResult(result.Put()));
    return result;
}

using TWriteRequest = bool (*)(TLifeCycleManager*, IInterfaceList*, IPortalCaller*, IInterfaceList*);
using TDeleteRequest = bool (*)(TLifeCycleManager*, const WideString&, IPortalCaller*, IInterfaceList*);

// A record kind the engine writes: its requests and the notifications of their completions.
struct TServedKind {
    GUID KindIID;
    TWriteRequest Add;
    TWriteRequest Update;
    TDeleteRequest Delete;
    GUID AddIID, UpdateIID, DeleteIID;
    ComPtr<IResult_AddUpdateList> (*AddResult)(IPortalNotification*);
    ComPtr<IResult_AddUpdateList> (*UpdateResult)(IPortalNotification*);
    ComPtr<IResult_DeleteRecords> (*DeleteResult)(IPortalNotification*);
};

#define VELMORA_SERVED_KIND(Kinds, Kind)                                                                      \
    TServedKind {                                                                                             \
        IULB_##Kind::IID,                                                                                     \
            [](TLifeCycleManager* M, IInterfaceList* R, IPortalCaller* C, IInterfaceList* D) {                \
                return M->Add##Kinds(false, R, C, D);                                                         \
            },                                                                                                \
            [](TLifeCycleManager* M, IInterfaceList* R, IPortalCaller* C, IInterfaceList* D) {                \
                return M->Update##Kinds(false, R, C, D);                                                      \
            },                                                                                                \
            [](TLifeCycleManager* M, const WideString& G, IPortalCaller* C, IInterfaceList* D) {              \
                return M->Delete##Kinds(false, G, C, D);                                                      \
            },                                                                                                \
            IPortalNotification_AddULB_##Kinds::IID, IPortalNotification_UpdateULB_##Kinds::IID,              \
            IPortalNotification_DeleteULB_##Kinds::IID,                                                       \
            &PayloadOf<IPortalNotification_AddULB_##Kinds, IResult_AddUpdateList>,                            \
            &PayloadOf<IPortalNotification_UpdateULB_##Kinds, IResult_AddUpdateList>,                         \
            &PayloadOf<IPortalNotification_DeleteULB_##Kinds, IResult_DeleteRecords>                          \
    }

// The 25 kinds in the order a batch's kind is looked for.
const TServedKind ServedKinds[] = {
    VELMORA_SERVED_KIND(BomItems, BomItem),
    VELMORA_SERVED_KIND(Categories, Category),
    VELMORA_SERVED_KIND(CategoryParameters, CategoryParameter),
    VELMORA_SERVED_KIND(DItems, DItem),
    VELMORA_SERVED_KIND(DItemDocuments, DItemDocument),
    VELMORA_SERVED_KIND(DItemParameters, DItemParameter),
    VELMORA_SERVED_KIND(DItemRevisions, DItemRevision),
    VELMORA_SERVED_KIND(Documents, Document),
    VELMORA_SERVED_KIND(DocumentEditRecords, DocumentEditRecord),
    VELMORA_SERVED_KIND(DocumentFolders, DocumentFolder),
    VELMORA_SERVED_KIND(DocumentRevisions, DocumentRevision),
    VELMORA_SERVED_KIND(InventoryItems, InventoryItem),
    VELMORA_SERVED_KIND(Locations, Location),
    VELMORA_SERVED_KIND(ParameterKinds, ParameterKind),
    VELMORA_SERVED_KIND(PhaseChanges, PhaseChange),
    VELMORA_SERVED_KIND(PurchaseOrders, PurchaseOrder),
    VELMORA_SERVED_KIND(PurchaseOrderItems, PurchaseOrderItem),
    VELMORA_SERVED_KIND(Quotes, Quote),
    VELMORA_SERVED_KIND(QuoteItems, QuoteItem),
    VELMORA_SERVED_KIND(SourceItems, SourceItem),
    VELMORA_SERVED_KIND(SourceRelationships, SourceRelationship),
    VELMORA_SERVED_KIND(Suppliers, Supplier),
    VELMORA_SERVED_KIND(SupplierItems, SupplierItem),
    VELMORA_SERVED_KIND(SupplierItemDocuments, SupplierItemDocument),
    VELMORA_SERVED_KIND(Workspaces, Workspace),
};
#undef VELMORA_SERVED_KIND
constexpr int ServedKindCount = int(sizeof ServedKinds / sizeof ServedKinds[0]);
static_assert(ServedKindCount == 25);

bool Answers(IUnknown* Object, const GUID& IID) {
    ComPtr<IUnknown> probe;
    return Object && SUCCEEDED(Object->QueryInterface(IID, probe.PutVoid())) && probe;
}

int ServedKindOf(IUnknown* Record) {
    for (int i = 0; i < ServedKindCount; ++i)
        if (Answers(Record, ServedKinds[i].KindIID)) return i;
    return -1;
}

template <class I>
ComPtr<I> As(IUnknown* Object) {
    ComPtr<I> typed;
    if (Object) Object->QueryInterface(I::IID, typed.PutVoid());
    return typed;
}

// A list of texts in a request's call data, owned by the adapter.
class TOwnedStrings : public TImplements<TInterfacedObject, IStringsAdapter> {
public:
    explicit TOwnedStrings(const std::vector<WideString>& Items) : FItems(Items) {}
    HRESULT GetCount(int32_t* Count) override {
        return SafeCallBoundary([&] { *Count = int32_t(FItems.size()); }, Count);
    }
    HRESULT GetItem(int32_t Index, BSTR* Item) override {
        return SafeCallBoundary(
            [&] {
                if (Index < 0 || size_t(Index) >= FItems.size()) throw EListError("List index out of bounds");
                *Item = WideString(FItems[size_t(Index)]).Detach();
            },
            Item);
    }
    HRESULT IndexOf(BSTR Item, int32_t* Index) override {
        return SafeCallBoundary(
            [&] {
                const WideString wanted = WideString::FromBSTR(Item);
                *Index = -1;
                for (size_t i = 0; i < FItems.size(); ++i)
                    if (FItems[i] == wanted) {
                        *Index = int32_t(i);
                        break;
                    }
            },
            Index);
    }

private:
    std::vector<WideString> FItems;
};

// The name part of a file name: what follows the last "/" or "\".
std::string NamePart(const std::string& FileName) {
    const size_t slash = FileName.find_last_of("/\\");
    return slash == std::string::npos ? FileName : FileName.substr(slash + 1);
}

// LocalFolder + FileName with the name's separators made native; empty when the name would lead
// outside a given folder (an absolute name or a ".." step).
std::string LocalPathOf(const std::string& LocalFolder, const std::string& FileName) {
    std::string name = FileName;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (LocalFolder.empty()) return name;
    if (name.empty() || name.front() == '/') return {};
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return LocalFolder + name;
}

template <class IList>
int32_t CountOf(IList* Result) {
    int32_t count = 0;
    if (!Result || FAILED(Result->GetCount(&count)) || count < 0) return 0;
    return count;
}

template <class IList>
auto RecordAt(IList* Result, int32_t Index) {
    ComPtr<typename IList::TRecordInterface> record;
    if (!Result || Index < 0 || Index >= CountOf(Result) || FAILED(Result->GetRecord(Index, record.Put())))
        record = nullptr;
    return record;
}

std::string MessageText(IPRT_Result* Result) {
    WideString text;
    if (!Result || FAILED(Result->GetMessage(text.Put()))) return {};
    return text.ToUtf8();
}

// The GUID a result record names; empty for a nil record.
template <class IRecord>
WideString ResultGUID(IRecord* Record) {
    WideString guid;
    if (!Record || FAILED(Record->GetGUID(guid.Put()))) return {};
    return guid;
}

// The detail of a failed record: its own message, the result's, or one of the fixed texts.
template <class IList>
std::string FailureDetail(IList* Result, int32_t Index, const std::string& Other = {}) {
    auto record = RecordAt(Result, Index);
    if (record) {
        std::string message = MessageText(record.Get());
        if (!message.empty()) return message;
    }
    std::string message = MessageText(Result);
    if (!message.empty()) return message;
    if (!Other.empty()) return Other;
    return Result && ReportsSuccess(Result) ? MissingResult : UnspecifiedError;
}

[[noreturn]] void RaiseAssertion(int Line) {
    throw EAssertionFailed("Assertion failure (ULB_Transactions, line " + std::to_string(Line) + ")");
}

}  // namespace

uint32_t PortalRequestTimeoutMs() { return TimeoutSetting(); }
void SetPortalRequestTimeoutMs(uint32_t Milliseconds) { TimeoutSetting() = Milliseconds; }

// The records still to write while the engine runs, in the caller's (sorted) order, the last
// going out first. Those no longer waiting for a temporary ID are kept apart, so a send takes
// them without walking past the waiting ones, and a record leaves without moving the rest.
// What is left goes back to the caller's list in its order when the run ends.
class TWriteQueue {
public:
    // Positions only grow: a record added later stands behind every other.
    using TPosition = size_t;
    static constexpr TPosition End = SIZE_MAX;

    void Append(IUnknown* Record, bool Ready) {
        const TPosition at = FRecords.size();
        FRecords.emplace_back(Record);
        ++FCount;
        if (Ready)
            FReady.insert(FReady.end(), at);
        else
            FWaiting.emplace(Record, at);
    }
    int Count() const { return int(FCount); }
    // The record at the front of the list; nil when none is left.
    IUnknown* First() {
        while (FFront < FRecords.size() && !FRecords[FFront]) ++FFront;
        return FFront < FRecords.size() ? FRecords[FFront].Get() : nullptr;
    }
    // The position of the last ready record before Before; End when there is none.
    TPosition ReadyBefore(TPosition Before) const {
        auto it = FReady.lower_bound(Before);
        return it == FReady.begin() ? End : *--it;
    }
    ComPtr<IUnknown> At(TPosition Position) const { return FRecords[Position]; }
    void Take(TPosition Position) {
        if (Position >= FRecords.size() || !FRecords[Position]) return;
        if (FReady.erase(Position) == 0) {
            auto [first, last] = FWaiting.equal_range(FRecords[Position].Get());
            for (auto it = first; it != last; ++it)
                if (it->second == Position) {
                    FWaiting.erase(it);
                    break;
                }
        }
        FRecords[Position] = nullptr;
        --FCount;
    }
    // Takes the first entry of Record out; false when it holds none.
    bool Remove(IUnknown* Record) {
        for (TPosition at = FFront; at < FRecords.size(); ++at)
            if (FRecords[at].Get() == Record) {
                Take(at);
                return true;
            }
        return false;
    }
    // Record's last temporary reference became real.
    void MarkReady(IUnknown* Record) {
        auto [first, last] = FWaiting.equal_range(Record);
        for (auto it = first; it != last; ++it) FReady.insert(it->second);
        FWaiting.erase(first, last);
    }
    // Appends what is left to List in order, leaving the queue empty.
    void MoveTo(IInterfaceList* List) {
        for (const ComPtr<IUnknown>& record : FRecords)
            if (record) List->Add(record.Get());
        FRecords.clear();
        FReady.clear();
        FWaiting.clear();
        FCount = FFront = 0;
    }

private:
    // By position; nil where a record was taken.
    std::vector<ComPtr<IUnknown>> FRecords;
    size_t FCount = 0;
    size_t FFront = 0;  // no record before it
    std::set<TPosition> FReady;
    // The positions of the records still waiting for a temporary ID.
    std::unordered_multimap<IUnknown*, TPosition> FWaiting;
};

// One request the engine sent: what it holds and when it is given up.
struct TBatch {
    TEngineOp Op = TEngineOp::Add;
    int Kind = 0;
    // A delete of the rollback: a failed record goes back to CreatedList.
    bool Rollback = false;
    // The caller's records in batch order, with their GUIDs (temporary IDs for an add) and, for
    // document revisions, their file names as the caller gave them.
    std::vector<ComPtr<IUnknown>> Records;
    std::vector<WideString> GUIDs;
    std::vector<std::string> FileNames;
    std::vector<bool> Handled;
    uint64_t Deadline = 0;
    bool TimedOut = false;
    uint64_t Sequence = 0;
    ComPtr<IInterfaceList> CallData;
};

// The records sent and not answered yet. Which of them are, not in what order: an answer takes
// its record out in one step, however many thousand deletes went out together.
class TPendingRecords {
public:
    void Add(IUnknown* Record) {
        TEntry& entry = FEntries[Record];
        if (entry.Count++ == 0) entry.Held = Record;
        ++FCount;
    }
    // False when the record is not among them.
    bool Take(IUnknown* Record) {
        const auto found = FEntries.find(Record);
        if (found == FEntries.end()) return false;
        if (--found->second.Count == 0) FEntries.erase(found);
        --FCount;
        return true;
    }
    int GetCount() const { return FCount; }

private:
    struct TEntry {
        ComPtr<IUnknown> Held;
        int Count = 0;
    };
    std::unordered_map<IUnknown*, TEntry> FEntries;
    int FCount = 0;
};

struct TTransactionEngine::TState {
    TPendingRecords PendingDeletes;
    TPendingRecords PendingWrites;
    ComPtr<IInterfaceList> CreatedList = NewInterfaceList();
    ComPtr<IInterfaceList> DeletedList = NewInterfaceList();
    ComPtr<IInterfaceList> ModifiedList = NewInterfaceList();
    ComPtr<IInterfaceList> DeleteList;
    ComPtr<IInterfaceList> WriteList;
    // While the run goes on, the caller's WriteList is held here; WritesQueued tells.
    TWriteQueue Writes;
    bool WritesQueued = false;
    // The requests sent, by their call data.
    std::unordered_map<IInterfaceList*, TBatch> Batches;
    // Temporary IDs by the records and reference-table entries holding them, and how many
    // temporary references each waiting record still has: a record goes out once it has none.
    struct THolder {
        ComPtr<IUnknown> Record;
        int Entry;
    };
    std::unordered_map<std::u16string, std::vector<THolder>, rtl::TTextHash, std::equal_to<>> TempHolders;
    std::unordered_map<IUnknown*, int> TempReferences;
    // Created records whose rollback delete failed or went unanswered: not sent again.
    std::unordered_set<IUnknown*> GivenUp;
    // Records whose request timed out, counted in the warnings of their change.
    int UnansweredAdds = 0, UnansweredUpdates = 0, UnansweredDeletes = 0;
    uint64_t Sent = 0;
    bool Running = false;
    bool Done = false;
    bool PanelSuspended = false;
    // Messages are being pumped (the cycle's, or an error box's): a completion delivered now runs
    // at a safe point and may show its boxes when it ends.
    bool Pumping = false;
};

TTransactionEngine::TTransactionEngine(IInterfaceList* WriteList, const std::string& LocalFolder,
                                       IInterfaceList* DeleteList, const TTransactionControls& Controls)
    : TImplements(NewCallerName("TTransactionEngine"), LifeCycleManagerInstance()), F(std::make_unique<TState>()) {
    FControls = Controls;
    if (TXPBitBtn* button = FControls.CancelButton) {
        FSavedCancelClick = button->OnClick;
        button->OnClick = [this](TObject* Sender) { CancelClick(Sender); };
    }
    FLocalFolder = LocalFolder;
    if (!FLocalFolder.empty() && FLocalFolder.back() != '/' && FLocalFolder.back() != '\\') FLocalFolder += '/';
    F->WriteList = WriteList ? ComPtr<IInterfaceList>(WriteList) : NewInterfaceList();
    F->DeleteList = DeleteList ? ComPtr<IInterfaceList>(DeleteList) : NewInterfaceList();
    SortTransactionObjects(F->WriteList.Get());
    SortTransactionObjects(F->DeleteList.Get());
    if (TNotifyEvent* wizard = FControls.WizardCancelClick) {
        FSavedWizardCancelClick = *wizard;
        *wizard = [this](TObject* Sender) { CancelClick(Sender); };
    }
    if (TDesignLibraryPanel* panel = DesignLibraryPanel()) {
        panel->SuspendAutoRefresh();
        F->PanelSuspended = true;
    }
    // Index the temporary IDs the waiting records name.
    F->TempHolders.reserve(size_t(F->WriteList->GetCount()));
    F->TempReferences.reserve(size_t(F->WriteList->GetCount()));
    for (int i = 0; i < F->WriteList->GetCount(); ++i) {
        ComPtr<IUnknown> record = F->WriteList->Get(i);
        // A record is of one kind: only that kind's own fields can name another record.
        for (int e : ReferenceEntriesOfKind(ObjectKindOf(record.Get()))) {
            const TObjectReference& reference = ObjectReferenceTable[e];
            WideString value = reference.GetReference(record.Get());
            if (!IsTemporaryID(value)) continue;
            F->TempHolders[std::u16string(value.View())].push_back({record, e});
            ++F->TempReferences[record.Get()];
        }
    }
}

TTransactionEngine::~TTransactionEngine() {
    if (F->PanelSuspended)
        if (TDesignLibraryPanel* panel = DesignLibraryPanel()) panel->ResumeAutoRefresh();
    if (FControls.CancelButton) FControls.CancelButton->OnClick = FSavedCancelClick;
    if (FControls.WizardCancelClick) *FControls.WizardCancelClick = FSavedWizardCancelClick;
}

std::vector<ComPtr<IInterfaceList>> TTransactionEngine::InFlightCallData() const {
    std::vector<std::pair<uint64_t, ComPtr<IInterfaceList>>> sent;
    for (const auto& [data, batch] : F->Batches)
        if (!batch.TimedOut) sent.emplace_back(batch.Sequence, batch.CallData);
    std::sort(sent.begin(), sent.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ComPtr<IInterfaceList>> lists;
    for (auto& [sequence, data] : sent) lists.push_back(data);
    return lists;
}

int TTransactionEngine::CreatedCount() const { return F->CreatedList->GetCount() + F->UnansweredAdds; }
int TTransactionEngine::DeletedCount() const { return F->DeletedList->GetCount() + F->UnansweredDeletes; }
int TTransactionEngine::ModifiedCount() const { return F->ModifiedList->GetCount() + F->UnansweredUpdates; }

// ---- reports

namespace {

void ShowText(TControl* Control, const std::string& Text) {
    if (!Control) return;
    Control->SetCaption(Text);
    Control->Repaint();
}

}  // namespace

class TEngineSteps {
public:
    explicit TEngineSteps(TTransactionEngine& Engine, TTransactionEngine::TState& State)
        : E(Engine), S(State) {}

    void SetStatus(const std::string& Text) {
        E.FStatusText = Text;
        ShowText(E.FControls.StatusLabel, Text);
    }

    void ReportError(const std::string& Message, IUnknown* Record, const std::string& Detail) {
        E.FFailed = true;
        std::string line = Message.empty() ? std::string() : Message + " ";
        if (Record) line += GetObjectTitle(Record).ToUtf8();
        if (!Detail.empty()) line += " : " + Detail;
        E.FErrorLines.push_back(line);
        if (TLabel* label = E.FControls.ErrorLabel) {
            label->SetCaption(label->Caption() + line + "\r\n");
            label->Repaint();
        } else {
            E.FQueuedBoxes.push_back(line);
        }
    }

    void ShowQueuedBoxes() {
        while (!E.FQueuedBoxes.empty()) {
            const std::string line = E.FQueuedBoxes.front();
            E.FQueuedBoxes.erase(E.FQueuedBoxes.begin());
            Pumped([&] { ShowErrorMessage(line, "Error"); });
        }
    }

    // A completion's boxes are shown as it ends when it came through pumping; one that came
    // inside a send leaves them to the end of the cycle.
    void CompletionEnded() {
        if (S.Pumping) ShowQueuedBoxes();
    }

    template <class TBody>
    void Pumped(TBody&& Body) {
        const bool was = S.Pumping;
        S.Pumping = true;
        try {
            Body();
        } catch (...) {
            S.Pumping = was;
            throw;
        }
        S.Pumping = was;
    }

    void AppendWarning(int Count, const std::string& Text) {
        if (Count <= 0) return;
        SetStatus(E.FStatusText + "\r\nWarning: " + std::to_string(Count) + Text);
    }

    void ReportAbort() {
        SetStatus(E.FUserAbort ? "Operation aborted at user request." : "Operation aborted due to errors.");
        AppendWarning(E.CreatedCount(), " objects created.");
        AppendWarning(E.DeletedCount(), " objects deleted.");
        AppendWarning(E.ModifiedCount(), " objects modified.");
        if (TXPBitBtn* button = E.FControls.CancelButton) {
            button->SetCaption("Close");
            button->SetModalResult(mrCancel);
        }
        ShowQueuedBoxes();
        Pumped([] { win::ProcessMessages(); });
    }

    void UpdateProgress() {
        if (TXPProgressBar* bar = E.FControls.ProgressBar)
            bar->SetPosition(S.CreatedList->GetCount() + S.DeletedList->GetCount() + S.ModifiedList->GetCount());
        ShowQueuedBoxes();
        Pumped([] { win::ProcessMessages(); });
    }

    // One cycle's end: messages (completions run here), then requests past their time, then
    // the boxes of this cycle's errors, then the sleep.
    void Cycle() {
        UpdateProgress();
        CheckTimeouts();
        ShowQueuedBoxes();
        ::Sleep(CycleSleepMs);
    }

    // ---- up-front checks

    // Records the engine cannot write, temporary IDs given twice, and records in both lists are
    // refused before anything is sent.
    void CheckInput() {
        // The GUIDs stay here while the sets below look at them.
        const int writes = S.WriteList->GetCount();
        std::vector<WideString> guids;
        guids.reserve(size_t(writes));
        std::unordered_set<std::u16string_view> temporary, writing;
        temporary.reserve(size_t(writes));
        for (int i = 0; i < writes; ++i) {
            ComPtr<IUnknown> record = S.WriteList->Get(i);
            guids.push_back(RecordGUID(record.Get()));
            const WideString& guid = guids.back();
            const bool isNew = IsTemporaryID(guid);
            if (ServedKindOf(record.Get()) < 0) {
                ReportError(isNew ? "Error creating" : "Error updating", record.Get(),
                            "transactions do not write records of this kind");
            } else if (guid.IsEmpty()) {
                ReportError("Internal error updating", record.Get(), "no GUID");
            } else if (isNew && !temporary.insert(guid.View()).second) {
                ReportError("Internal error creating", record.Get(), "temporary ID given twice");
            }
        }
        // Only a record also to delete is looked for among those to write.
        if (S.DeleteList->GetCount() > 0) {
            writing.reserve(guids.size());
            for (const WideString& guid : guids)
                if (!guid.IsEmpty()) writing.insert(guid.View());
        }
        for (int i = 0; i < S.DeleteList->GetCount(); ++i) {
            ComPtr<IUnknown> record = S.DeleteList->Get(i);
            const WideString guid = RecordGUID(record.Get());
            if (ServedKindOf(record.Get()) < 0)
                ReportError("Error deleting", record.Get(), "transactions do not delete records of this kind");
            else if (guid.IsEmpty() || IsTemporaryID(guid))
                ReportError("Internal error deleting", record.Get(), "no GUID");
            else if (writing.count(guid.View()))
                ReportError("Internal error deleting", record.Get(), "also in the list of records to write");
        }
    }

    // ---- sending

    bool RefersToTemporary(IUnknown* Record) const {
        auto it = S.TempReferences.find(Record);
        return it != S.TempReferences.end() && it->second > 0;
    }

    // ---- the records to write

    // The caller's list goes into the queue for the run and comes back with what is left.
    void QueueWrites() {
        for (int i = 0; i < S.WriteList->GetCount(); ++i) {
            ComPtr<IUnknown> record = S.WriteList->Get(i);
            S.Writes.Append(record.Get(), !RefersToTemporary(record.Get()));
        }
        S.WriteList->Clear();
        S.WritesQueued = true;
    }
    void UnqueueWrites() {
        if (!S.WritesQueued) return;
        S.WritesQueued = false;
        S.Writes.MoveTo(S.WriteList.Get());
    }
    int WritesLeft() const { return S.WritesQueued ? S.Writes.Count() : S.WriteList->GetCount(); }
    // A record back to the end of the records to write.
    void ReturnWrite(IUnknown* Record) {
        if (S.WritesQueued)
            S.Writes.Append(Record, !RefersToTemporary(Record));
        else
            S.WriteList->Add(Record);
    }
    // Takes Record's first entry out of the records to write; false when it holds none.
    bool TakeWrite(IUnknown* Record) {
        if (S.WritesQueued) return S.Writes.Remove(Record);
        const int at = S.WriteList->IndexOf(Record);
        if (at < 0) return false;
        S.WriteList->Delete(at);
        return true;
    }

    // Ready records from the end of the list, in batches of one kind and ID state.
    void SendNextWrites() {
        ComPtr<IInterfaceList> batch = NewInterfaceList();
        std::vector<ComPtr<IUnknown>> originals;
        // The place in the order of the batch's first record: the rest must share it.
        TTransactionOrderKey batchKey{};
        auto flush = [&] {
            if (originals.empty()) return;
            SendBatch(batch.Get(), originals);
            batch = NewInterfaceList();
            originals.clear();
        };
        // A completion inside a send may make records ready: those before the current one are
        // still taken in this pass.
        for (TWriteQueue::TPosition at = S.Writes.ReadyBefore(TWriteQueue::End); at != TWriteQueue::End;
             at = S.Writes.ReadyBefore(at)) {
            ComPtr<IUnknown> record = S.Writes.At(at);
            const TTransactionOrderKey key = TransactionOrderKeyOf(record.Get());
            if (int(originals.size()) == BatchSize ||
                (!originals.empty() && CompareTransactionOrderKeys(key, batchKey) != 0))
                flush();
            if (originals.empty() && S.PendingWrites.GetCount() + BatchSize > MaxWritesInFlight) break;
            if (originals.empty()) batchKey = key;
            S.Writes.Take(at);
            S.PendingWrites.Add(record.Get());
            originals.push_back(record);
            ComPtr<IPortalObject> object = As<IPortalObject>(record.Get());
            ComPtr<IPortalObject> clone;
            if (object) OleCheck(object->Clone(clone.Put()));
            batch->Add(clone ? static_cast<IUnknown*>(clone.Get()) : record.Get());
        }
        flush();
    }

    void SendBatch(IInterfaceList* Batch, const std::vector<ComPtr<IUnknown>>& Originals) {
        TBatch sent;
        sent.Op = IsTemporaryID(RecordGUID(Originals.front().Get())) ? TEngineOp::Add : TEngineOp::Update;
        sent.Kind = ServedKindOf(Originals.front().Get());
        sent.Records = Originals;
        for (const auto& record : Originals) sent.GUIDs.push_back(RecordGUID(record.Get()));
        const bool documentRevisions = Answers(Batch->Get(0).Get(), IID_IULB_DocumentRevision);
        ComPtr<IInterfaceList> callData = NewInterfaceList();
        if (sent.Op == TEngineOp::Add) {
            for (int i = 0; i < Batch->GetCount(); ++i)
                if (auto record = As<IPRT_Object>(Batch->Get(i).Get())) OleCheck(record->SetGUID(WideString().c_bstr()));
            callData->Add(static_cast<IStringsAdapter*>(NewInterfaced<TOwnedStrings>(sent.GUIDs)));
            if (auto revision = As<IULB_DItemRevision>(Batch->Get(0).Get()))
                OleCheck(revision->SetCreatedDate(LocalTimeToUTC(Now())));
            else if (auto document = As<IULB_DocumentRevision>(Batch->Get(0).Get()))
                OleCheck(document->SetCreatedDate(LocalTimeToUTC(Now())));
        }
        if (documentRevisions) {
            std::vector<WideString> names;
            for (int i = 0; i < Batch->GetCount(); ++i) {
                auto document = As<IULB_DocumentRevision>(Batch->Get(i).Get());
                WideString name;
                if (document) OleCheck(document->GetFilename(name.Put()));
                names.push_back(name);
                sent.FileNames.push_back(name.ToUtf8());
                if (document) OleCheck(document->SetFilename(WideString(NamePart(name.ToUtf8())).c_bstr()));
            }
            callData->Add(static_cast<IStringsAdapter*>(NewInterfaced<TOwnedStrings>(names)));
        }
        SetStatus((sent.Op == TEngineOp::Add ? "Creating " : "Updating ") + DescribeObjects(Batch).ToUtf8());
        const TServedKind& kind = ServedKinds[sent.Kind];
        TLifeCycleManager* manager = LifeCycleManagerInstance();
        bool wentOut = false;
        std::string failure = "The request could not be sent";
        try {
            wentOut = (sent.Op == TEngineOp::Add ? kind.Add : kind.Update)(manager, Batch, &E, callData.Get());
        } catch (const Exception& e) {
            failure = e.Message();
        }
        Track(std::move(sent), callData, wentOut, failure);
    }

    void SendNextDeletes(IInterfaceList* Source) {
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        std::vector<ComPtr<IUnknown>> batch;
        // Where the batch's records stand in Source, highest first. They leave it together just
        // before the batch goes (nothing else reads Source until then): the records a pass
        // skips close up once a batch, not once a record.
        std::vector<int> positions;
        // The place in the order of the batch's first record: the rest must share it.
        TTransactionOrderKey batchKey{};
        auto flush = [&] {
            if (batch.empty()) return;
            DeletePositions(Source, positions);
            positions.clear();
            SendDeleteBatch(batch);
            batch.clear();
        };
        for (int i = Source->GetCount() - 1; i >= 0; --i) {
            ComPtr<IUnknown> record = Source->Get(i);
            if (E.FRollingBack && S.GivenUp.count(record.Get())) continue;
            if (index && !index->HasNoDependents(record.Get())) continue;
            const TTransactionOrderKey key = TransactionOrderKeyOf(record.Get());
            if (!batch.empty() && CompareTransactionOrderKeys(key, batchKey) != 0) flush();
            if (batch.empty()) batchKey = key;
            positions.push_back(i);
            S.PendingDeletes.Add(record.Get());
            batch.push_back(record);
        }
        flush();
    }

    // Takes the entries at Positions (strictly falling) out of List in one sweep.
    static void DeletePositions(IInterfaceList* List, const std::vector<int>& Positions) {
        if (Positions.empty()) return;
        const int count = List->GetCount();
        size_t skip = Positions.size();  // Positions[skip - 1]: the next one to leave out
        int kept = Positions.back();
        for (int at = kept; at < count; ++at) {
            if (skip > 0 && at == Positions[skip - 1]) {
                --skip;
                continue;
            }
            List->Put(kept++, List->Get(at).Get());
        }
        List->SetCount(kept);
    }

    void SendDeleteBatch(const std::vector<ComPtr<IUnknown>>& Records) {
        TBatch sent;
        sent.Op = TEngineOp::Delete;
        sent.Kind = ServedKindOf(Records.front().Get());
        sent.Rollback = E.FRollingBack;
        sent.Records = Records;
        std::u16string joined;
        for (const auto& record : Records) {
            sent.GUIDs.push_back(RecordGUID(record.Get()));
            if (!joined.empty()) joined += u',';
            joined += sent.GUIDs.back().View();
        }
        ComPtr<IInterfaceList> callData = NewInterfaceList();
        callData->Add(static_cast<IStringsAdapter*>(NewInterfaced<TOwnedStrings>(sent.GUIDs)));
        bool wentOut = false;
        std::string failure = "The request could not be sent";
        try {
            wentOut = ServedKinds[sent.Kind].Delete(LifeCycleManagerInstance(), WideString(joined), &E, callData.Get());
        } catch (const Exception& e) {
            failure = e.Message();
        }
        Track(std::move(sent), callData, wentOut, failure);
    }

    // Keeps a request that went out until it completes or times out; the records of one that
    // did not go back to their lists at once.
    void Track(TBatch&& Sent, const ComPtr<IInterfaceList>& CallData, bool WentOut, const std::string& Failure) {
        Sent.Handled.assign(Sent.Records.size(), false);
        Sent.CallData = CallData;
        Sent.Deadline = ::GetTickCount64() + PortalRequestTimeoutMs();
        Sent.Sequence = ++S.Sent;
        if (!WentOut) {
            ReturnUnhandled(Sent, Failure, /*CountUnanswered=*/false);
            return;
        }
        S.Batches.emplace(CallData.Get(), std::move(Sent));
    }

    // ---- records that leave their request unanswered

    TPendingRecords& PendingOf(const TBatch& Batch) {
        return Batch.Op == TEngineOp::Delete ? S.PendingDeletes : S.PendingWrites;
    }
    // Where a record of Batch goes back to when its request fails.
    void ReturnRecord(const TBatch& Batch, IUnknown* Record) {
        if (Batch.Op != TEngineOp::Delete)
            ReturnWrite(Record);
        else
            (Batch.Rollback ? S.CreatedList : S.DeleteList)->Add(Record);
    }
    // Takes Record back from where ReturnRecord put it; false when it is no longer there.
    bool TakeReturned(const TBatch& Batch, IUnknown* Record) {
        if (Batch.Op != TEngineOp::Delete) return TakeWrite(Record);
        IInterfaceList* from = Batch.Rollback ? S.CreatedList.Get() : S.DeleteList.Get();
        const int at = from->IndexOf(Record);
        if (at < 0) return false;
        from->Delete(at);
        return true;
    }
    static const char* ErrorMessageOf(TEngineOp Op) {
        return Op == TEngineOp::Add ? "Error creating" : Op == TEngineOp::Update ? "Error updating" : "Error deleting";
    }

    // Every record of Batch not handled yet goes from its pending list back to where it came
    // from, with an error line.
    void ReturnUnhandled(TBatch& Batch, const std::string& Detail, bool CountUnanswered) {
        TPendingRecords& pending = PendingOf(Batch);
        for (size_t i = 0; i < Batch.Records.size(); ++i) {
            if (Batch.Handled[i]) continue;
            IUnknown* record = Batch.Records[i].Get();
            if (!pending.Take(record)) continue;
            ReturnRecord(Batch, record);
            if (Batch.Rollback) S.GivenUp.insert(record);
            if (CountUnanswered) {
                // The portal may still make the change: it counts in the warnings.
                if (Batch.Op == TEngineOp::Add)
                    ++S.UnansweredAdds;
                else if (Batch.Op == TEngineOp::Update)
                    ++S.UnansweredUpdates;
                else if (!Batch.Rollback)
                    ++S.UnansweredDeletes;
            } else {
                Batch.Handled[i] = true;
            }
            ReportError(ErrorMessageOf(Batch.Op), record, Detail);
        }
    }

    void CheckTimeouts() {
        const uint64_t now = ::GetTickCount64();
        for (auto& [data, batch] : S.Batches) {
            if (batch.TimedOut || batch.Deadline > now) continue;
            batch.TimedOut = true;
            ReturnUnhandled(batch, MissingResult, /*CountUnanswered=*/true);
        }
    }

    // A late answer while the engine still runs: the records it left go back in flight and the
    // answer is taken as usual.
    void TakeBackLate(TBatch& Batch) {
        TPendingRecords& pending = PendingOf(Batch);
        for (size_t i = 0; i < Batch.Records.size(); ++i) {
            if (Batch.Handled[i]) continue;
            IUnknown* record = Batch.Records[i].Get();
            if (!TakeReturned(Batch, record)) {
                Batch.Handled[i] = true;
                continue;
            }
            pending.Add(record);
            if (Batch.Rollback) S.GivenUp.erase(record);
            if (Batch.Op == TEngineOp::Add)
                --S.UnansweredAdds;
            else if (Batch.Op == TEngineOp::Update)
                --S.UnansweredUpdates;
            else if (!Batch.Rollback)
                --S.UnansweredDeletes;
        }
        Batch.TimedOut = false;
    }

    // ---- completions

    void Completed(IPortalNotification* Notification) {
        for (int k = 0; k < ServedKindCount; ++k) {
            const TServedKind& kind = ServedKinds[k];
            if (Answers(Notification, kind.AddIID))
                return Dispatch(Notification, TEngineOp::Add, k);
        }
        for (int k = 0; k < ServedKindCount; ++k)
            if (Answers(Notification, ServedKinds[k].DeleteIID)) return Dispatch(Notification, TEngineOp::Delete, k);
        for (int k = 0; k < ServedKindCount; ++k)
            if (Answers(Notification, ServedKinds[k].UpdateIID)) return Dispatch(Notification, TEngineOp::Update, k);
    }

    void Dispatch(IPortalNotification* Notification, TEngineOp Op, int Kind) {
        ComPtr<IInterfaceList> data;
        OleCheck(Notification->GetData(data.Put()));
        const int line = Op == TEngineOp::Add ? 331 : Op == TEngineOp::Update ? 431 : 378;
        auto found = data ? S.Batches.find(data.Get()) : S.Batches.end();
        // Nothing the engine sent: nothing of its own is touched.
        if (found == S.Batches.end() || found->second.Op != Op || found->second.Kind != Kind) RaiseAssertion(line);
        TBatch batch = std::move(found->second);
        S.Batches.erase(found);
        if (batch.TimedOut) {
            if (!S.Running) return;
            TakeBackLate(batch);
        }
        const TServedKind& kind = ServedKinds[Kind];
        bool consistent = true;
        if (Op == TEngineOp::Add)
            consistent = CreateCompleted(kind.AddResult(Notification).Get(), batch);
        else if (Op == TEngineOp::Update)
            consistent = UpdateCompleted(kind.UpdateResult(Notification).Get(), batch);
        else
            consistent = DeleteCompleted(kind.DeleteResult(Notification).Get(), batch);
        if (!consistent) {
            ReturnUnhandled(batch, MissingResult, false);
            E.FFailed = true;
            RaiseAssertion(line);
        }
        UpdateProgress();
    }

    // The record of Batch with GUID still in flight, taken out of its pending list; nil when none.
    ComPtr<IUnknown> TakePending(TBatch& Batch, const WideString& GUID, size_t& Position, size_t Hint = 0) {
        TPendingRecords& pending = PendingOf(Batch);
        // Answers come in batch order: the record at Hint is the one asked for first.
        for (size_t n = 0; n < Batch.Records.size(); ++n) {
            const size_t i = (Hint + n) % Batch.Records.size();
            if (Batch.Handled[i] || Batch.GUIDs[i] != GUID) continue;
            if (!pending.Take(Batch.Records[i].Get())) continue;
            Batch.Handled[i] = true;
            Position = i;
            return Batch.Records[i];
        }
        return {};
    }

    bool CreateCompleted(IResult_AddUpdateList* Result, TBatch& Batch) {
        const GUID& kindIID = ServedKinds[Batch.Kind].KindIID;
        const bool documents = IsEqualGUID(kindIID, IID_IULB_DocumentRevision);
        for (size_t i = 0; i < Batch.GUIDs.size(); ++i) {
            size_t position = 0;
            ComPtr<IUnknown> record = TakePending(Batch, Batch.GUIDs[i], position, i);
            if (!record) {
                // Already answered (a temporary ID given twice) or gone back meanwhile.
                if (Batch.Handled[i]) continue;
                return false;
            }
            auto answer = RecordAt(Result, int32_t(i));
            if (answer && ReportsSuccess(answer.Get()) && !ResultGUID(answer.Get()).IsEmpty()) {
                const WideString guid = ResultGUID(answer.Get());
                if (auto object = As<IPRT_Object>(record.Get())) OleCheck(object->SetGUID(guid.c_bstr()));
                S.CreatedList->Add(record.Get());
                ReplaceTemporaryID(Batch.GUIDs[i], guid, kindIID);
                if (!E.FFailed && documents && Answers(record.Get(), IID_IULB_DocumentRevision)) {
                    SetStatus("Uploading " + GetObjectTitle(record.Get()).ToUtf8());
                    std::string error;
                    const std::string name = position < Batch.FileNames.size() ? Batch.FileNames[position] : "";
                    if (!UploadDocumentFile(name, record.Get(), guid.ToUtf8(), error))
                        ReportError("Error uploading", record.Get(), error);
                }
            } else {
                ReturnWrite(record.Get());
                ReportError("Error creating", record.Get(), FailureDetail(Result, int32_t(i)));
            }
        }
        return true;
    }

    bool UpdateCompleted(IResult_AddUpdateList* Result, TBatch& Batch) {
        const bool documents = IsEqualGUID(ServedKinds[Batch.Kind].KindIID, IID_IULB_DocumentRevision);
        for (int32_t i = 0, n = CountOf(Result); i < n; ++i) {
            auto answer = RecordAt(Result, i);
            size_t position = 0;
            ComPtr<IUnknown> record = TakePending(Batch, ResultGUID(answer.Get()), position, size_t(i));
            if (!record) return false;
            if (answer && ReportsSuccess(answer.Get())) {
                const WideString guid = ResultGUID(answer.Get());
                if (auto object = As<IPRT_Object>(record.Get())) OleCheck(object->SetGUID(guid.c_bstr()));
                S.ModifiedList->Add(record.Get());
                if (!E.FFailed && documents && Answers(record.Get(), IID_IULB_DocumentRevision)) {
                    SetStatus("Uploading " + GetObjectTitle(record.Get()).ToUtf8());
                    std::string error;
                    const std::string name = position < Batch.FileNames.size() ? Batch.FileNames[position] : "";
                    if (!UploadDocumentFile(name, record.Get(), guid.ToUtf8(), error))
                        ReportError("Error uploading", record.Get(), error);
                }
            } else {
                ReturnWrite(record.Get());
                ReportError("Error updating", record.Get(), FailureDetail(Result, i));
            }
        }
        // Records the answer leaves out go back with the result's message or the fixed texts.
        for (size_t i = 0; i < Batch.Records.size(); ++i) {
            if (Batch.Handled[i]) continue;
            size_t position = 0;
            ComPtr<IUnknown> record = TakePending(Batch, Batch.GUIDs[i], position);
            if (!record) continue;
            ReturnWrite(record.Get());
            ReportError("Error updating", record.Get(), FailureDetail(Result, -1));
        }
        return true;
    }

    bool DeleteCompleted(IResult_DeleteRecords* Result, TBatch& Batch) {
        const bool documents = IsEqualGUID(ServedKinds[Batch.Kind].KindIID, IID_IULB_DocumentRevision);
        for (size_t i = 0; i < Batch.GUIDs.size(); ++i) {
            size_t position = 0;
            ComPtr<IUnknown> record = TakePending(Batch, Batch.GUIDs[i], position, i);
            if (!record) {
                if (Batch.Handled[i]) continue;
                return false;
            }
            SetStatus("Deleting " + GetObjectTitle(record.Get()).ToUtf8());
            auto answer = RecordAt(Result, int32_t(i));
            const bool renamed = answer && !ResultGUID(answer.Get()).IsEmpty() &&
                                 ResultGUID(answer.Get()) != Batch.GUIDs[i];
            if (answer && SucceededOrDeleted(answer.Get())) {
                if (E.FRollingBack || Batch.Rollback)
                    ReturnWrite(record.Get());
                else
                    S.DeletedList->Add(record.Get());
                if (documents && Answers(record.Get(), IID_IULB_DocumentRevision)) {
                    std::string error;
                    if (!DeleteDocumentFile(record.Get(), Batch.GUIDs[i].ToUtf8(), error))
                        ReportError("Error deleting", record.Get(), error);
                }
            } else {
                if (Batch.Rollback) {
                    S.CreatedList->Add(record.Get());
                    S.GivenUp.insert(record.Get());
                } else {
                    S.DeleteList->Add(record.Get());
                }
                std::string other;
                if (renamed)
                    other = "Portal reports '" + ResultGUID(answer.Get()).ToUtf8() + "' after deleting '" +
                            Batch.GUIDs[i].ToUtf8() + "'";
                ReportError("Error deleting", record.Get(), FailureDetail(Result, int32_t(i), other));
            }
            UpdateProgress();
        }
        return true;
    }

    void ReplaceTemporaryID(const WideString& TemporaryID, const WideString& NewGUID, const GUID& Kind) {
        auto found = S.TempHolders.find(TemporaryID.View());
        if (found == S.TempHolders.end()) return;
        std::vector<TTransactionEngine::TState::THolder> kept;
        for (auto& holder : found->second) {
            const TObjectReference& reference = ObjectReferenceTable[holder.Entry];
            if (!IsEqualGUID(reference.ReferencedKind, Kind) ||
                reference.GetReference(holder.Record.Get()) != TemporaryID) {
                kept.push_back(holder);
                continue;
            }
            reference.SetReference(holder.Record.Get(), NewGUID);
            if (--S.TempReferences[holder.Record.Get()] == 0 && S.WritesQueued) S.Writes.MarkReady(holder.Record.Get());
        }
        if (kept.empty())
            S.TempHolders.erase(found);
        else
            found->second = std::move(kept);
    }

    // ---- files of document revisions

    bool UploadDocumentFile(const std::string& FileName, IUnknown* Record, const std::string& RevisionGUID,
                            std::string& Error) {
        const std::string path = LocalPathOf(E.FLocalFolder, FileName);
        if (path.empty()) {
            Error = "The file name \"" + FileName + "\" leads outside the folder of the local files";
            return false;
        }
        auto revision = As<IULB_DocumentRevision>(Record);
        WideString workspaceGUID;
        if (revision) OleCheck(revision->GetOwnerWorkspaceGUID(workspaceGUID.Put()));
        ComPtr<IULB_Workspace> workspace = LifeCycleManagerInstance()->GetWorkspace(workspaceGUID.ToUtf8());
        bool stored = false;
        try {
            stored = GetDocumentManager()->UploadRevisionFile(workspace.Get(), RevisionGUID, path, Error);
        } catch (const std::exception& e) {
            Error = e.what();
        }
        if (!stored && Error.empty()) Error = "The file \"" + path + "\" could not be stored";
        return stored;
    }

    bool DeleteDocumentFile(IUnknown* Record, const std::string& RevisionGUID, std::string& Error) {
        auto revision = As<IULB_DocumentRevision>(Record);
        WideString workspaceGUID;
        if (revision) OleCheck(revision->GetOwnerWorkspaceGUID(workspaceGUID.Put()));
        ComPtr<IULB_Workspace> workspace = LifeCycleManagerInstance()->GetWorkspace(workspaceGUID.ToUtf8());
        bool deleted = false;
        try {
            deleted = GetDocumentManager()->DeleteRevisionFile(workspace.Get(), RevisionGUID, Error);
        } catch (const std::exception& e) {
            Error = e.what();
        }
        if (!deleted && Error.empty()) Error = "The stored file could not be deleted";
        return deleted;
    }

    // ---- the transaction

    bool Execute() {
        S.Running = true;
        if (TXPProgressBar* bar = E.FControls.ProgressBar) {
            bar->SetMin(0);
            bar->SetMax(S.WriteList->GetCount() + S.DeleteList->GetCount());
        }
        CheckInput();
        // The records to write stay queued until the run ends, however it ends.
        QueueWrites();
        struct TUnqueue {
            TEngineSteps& Steps;
            ~TUnqueue() { Steps.UnqueueWrites(); }
        } unqueue{*this};
        while (S.DeleteList->GetCount() + S.PendingDeletes.GetCount() > 0 && !E.FFailed) {
            SendNextDeletes(S.DeleteList.Get());
            if (S.DeleteList->GetCount() > 0 && S.PendingDeletes.GetCount() == 0)
                ReportError("Internal error deleting", S.DeleteList->Get(0).Get(), "no childless objects!");
            Cycle();
        }
        while (WritesLeft() + S.PendingWrites.GetCount() > 0 && !E.FFailed) {
            SendNextWrites();
            if (WritesLeft() > 0 && S.PendingWrites.GetCount() == 0)
                ReportError("Internal error creating", S.Writes.First(), "no parent object!");
            Cycle();
        }
        if (E.FFailed) {
            while (S.PendingWrites.GetCount() + S.PendingDeletes.GetCount() > 0) Cycle();
            E.FRollingBack = true;
            // Each created record is sent once; what cannot be deleted (an outside record still
            // names it, or the portal refuses) is given up when a pass sends nothing and nothing
            // is in flight, and stays counted as created.
            while (S.CreatedList->GetCount() + S.PendingDeletes.GetCount() > 0) {
                const int before = S.PendingDeletes.GetCount();
                SendNextDeletes(S.CreatedList.Get());
                if (S.PendingDeletes.GetCount() == before && before == 0) break;
                Cycle();
            }
            ReportAbort();
        }
        S.Running = false;
        S.Done = true;
        // Disconnected during the run: what is still in flight can no longer be answered.
        if (!E.IsRegistered()) S.Batches.clear();
        return !E.FFailed;
    }

private:
    TTransactionEngine& E;
    TTransactionEngine::TState& S;
};

HRESULT TTransactionEngine::Execute(bool* Success) {
    // The files the run uploads go into the file cache, whose lists are then written once.
    TFileCacheSaveHold cacheSaves;
    return SafeCallBoundary([&] { *Success = TEngineSteps(*this, *F).Execute(); }, Success);
}

HRESULT TTransactionEngine::Disconnect() {
    const HRESULT result = TImplements::Disconnect();
    // While a run goes on, its cycles still wait for these requests to time out.
    if (!F->Running) F->Batches.clear();
    return result;
}

void TTransactionEngine::CancelClick(TObject*) {
    // Every click says so again. It only marks the run failed: the run stops sending at its next
    // check, and a rollback under way goes on as it was.
    FUserAbort = true;
    TEngineSteps steps(*this, *F);
    steps.ReportError("Aborting ...", nullptr, {});
    // A click is handled where messages are pumped, and outside a run nothing is half done:
    // either way its box comes at once.
    if (F->Running)
        steps.CompletionEnded();
    else
        steps.ShowQueuedBoxes();
}

void TTransactionEngine::DoHandleNotification(IPortalNotification* Notification) {
    // Held: a completion may run while the owner lets go of the engine.
    ComPtr<ITransactionEngine> self(this);
    TEngineSteps steps(*this, *F);
    steps.Completed(Notification);
    steps.CompletionEnded();
}

}  // namespace velmora
