/*
 * Turns the records or GUID list of a request into a batch of plain row values, then checks that
 * batch and carries it out on the store, building result objects for the caller. Bad input found
 * while capturing is kept as text in the batch and reported only when the batch is performed.
 * Checks on the whole request come first and stop it before the transaction; a refusal of a single
 * record skips that row while the others are still written. Once the transaction has returned, the
 * library's snapshot is brought into line with the store, and after that the answers are cut short
 * if a test hook asks for it.
 */
#include "portalcache/PortalWrites.h"

#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "platform/rtl/Unicode.h"
#include "portalcache/PortalLibrary.h"
#include "portalcache/PortalLocks.h"
#include "rtl/KorvexPortalService_Generic.h"

#include <optional>
#include <unordered_set>

namespace velmora::portalcache {

namespace {

// "record 2" or "record 2 (Resistors)", for messages about the records of a request.
std::string RecordName(const TRecordKind& kind, const TStoreRow& row, size_t index) {
    // The index counts from zero and the message from one, so index 1 reads "record 2". The row
    // must carry its values: rows from CaptureGUIDs have none, and at() would throw on them for a
    // kind with a second key.
    std::string name = "record " + std::to_string(index + 1);
    // A negative SecondKey means the kind has no such field; an empty value is dropped so that the
    // message shows no empty brackets.
    if (kind.SecondKey >= 0) {
        std::string key = TextOf(row.Values.at(size_t(kind.SecondKey)));
        if (!key.empty()) name += " (" + key + ")";
    }
    return name;
}

// TResult is the class to create and IResult the interface it is filled through and handed out as,
// so one template serves both whole-request results and the records inside them.
template <class TResult, class IResult>
ComPtr<IResult> NewResult(bool success, std::string_view message) {
    ComPtr<TResult> result = NewPortalObject<TResult>();
    IResult* intf = result.Get();
    OleCheck(intf->SetSuccess(success ? 1 : 0));
    WideString text(std::string{message});
    OleCheck(intf->SetMessage(text.c_bstr()));
    return ComPtr<IResult>(intf);
}

// Records are appended, so the caller's order of calls is the order of the answer; both perform
// functions walk their rows by rising index to keep it.
template <class TRecord, class IRecord, class IResult>
void AddRecord(IResult* result, std::string_view guid, bool success, std::string_view message) {
    ComPtr<IRecord> record = NewResult<TRecord, IRecord>(success, message);
    WideString text(std::string{guid});
    OleCheck(record->SetGUID(text.c_bstr()));
    OleCheck(result->Add(record.Get()));
}

// A request that fails as a whole answers with this message and an empty record list.
ComPtr<IResult_AddUpdateList> AddUpdateFailure(std::string_view message) {
    return NewResult<TResult_AddUpdateList, IResult_AddUpdateList>(false, message);
}

ComPtr<IResult_DeleteRecords> DeleteFailure(std::string_view message) {
    return NewResult<TResult_DeleteRecords, IResult_DeleteRecords>(false, message);
}

// Why the request as a whole cannot be done (empty: it can), and the record a test asked to fail.
std::string RequestFailure(const TWriteBatch& batch, std::optional<TInjectedFailure>& recordFailure) {
    // The order matters: the store is tested before anything uses it, and the test hook is asked
    // last, so a request that fails by itself never reaches it.
    TPortalLibrary& library = TPortalLibrary::Instance();
    if (!library.Store()) return "No portal store is open: " + library.LastError();
    if (!library.IsSignedIn()) return std::string(SignedOutMessage);
    if (!batch.Error.empty()) return batch.Error;
    if (auto failure = library.Hooks().TakeFailure(batch.Operation)) {
        // A negative index fails the whole request; zero or above names one row, handed back
        // through recordFailure while the request itself goes on.
        if (failure->RecordIndex < 0) return failure->Message;
        recordFailure = failure;
    }
    return {};
}

// References that cannot be right: a temporary ID, or (strict) a record that is not there.
std::string CheckReferences(const TWriteBatch& batch) {
    TPortalLibrary& library = TPortalLibrary::Instance();
    const TRecordKind& kind = RecordKind(batch.Kind);
    for (size_t i = 0; i < batch.Rows.size(); ++i) {
        const TStoreRow& row = batch.Rows[i];
        for (const TKindReference& reference : kind.References) {
            const std::string value = TextOf(row.Values.at(size_t(reference.Field)));
            // An empty reference field means the record names nothing, which is allowed in strict
            // mode too.
            if (value.empty()) continue;
            const std::string& field = kind.Fields[size_t(reference.Field)].Name;
            if (IsTemporaryID(value))
                return "The " + RecordName(kind, row, i) + " of " + kind.Name + " refers in " + field +
                       " to the temporary ID \"" + value +
                       "\": a record can only name records the portal has created.";
            // This looks at the store before the batch is written, so a record cannot name another
            // one added by the same request; that one has no GUID until Insert makes it.
            if (library.Hooks().Strict && !library.Store()->Contains(reference.Target, value))
                return "The " + RecordName(kind, row, i) + " of " + kind.Name + " names in " + field + " the " +
                       RecordKind(reference.Target).Name + " \"" + value + "\", which does not exist.";
        }
    }
    return {};
}

// In strict mode: a record of the kind that another record, not deleted with it, still names.
std::string FindReferrer(int kind, const std::string& guid, const std::unordered_set<std::string>& deleting) {
    TPortalStore& store = *TPortalLibrary::Instance().Store();
    const auto& kinds = RecordKinds();
    for (size_t from = 0; from < kinds.size(); ++from) {
        for (const TKindReference& reference : kinds[from].References) {
            // Every field of every kind that can point at this kind is searched, the kind's own
            // fields included.
            if (reference.Target != kind) continue;
            for (const std::string& referrer : store.FindByField(int(from), reference.Field, guid, 64)) {
                // The set holds GUIDs of the deleted kind only, so just referrers of that same
                // kind can be excused. A record that names itself is excused this way, as its own
                // GUID is in the set.
                if (int(from) == kind && deleting.count(referrer)) continue;
                return "The " + RecordKind(kind).Name + " \"" + guid + "\" is still named by the " + kinds[from].Name +
                       " \"" + referrer + "\" in " + kinds[from].Fields[size_t(reference.Field)].Name + ".";
            }
        }
    }
    return {};
}

// How many result records a request answers: all, unless a test asked for fewer.
size_t AnsweredRecords(const TWriteBatch& batch) {
    const int records = TPortalLibrary::Instance().Hooks().TakeShortAnswer(batch.Operation);
    // A negative number from the hook means no shortening. Only the answer shrinks: with 3 rows
    // and a hook value of 1, all 3 are still processed and one record is answered.
    return records < 0 ? batch.Rows.size() : size_t(records);
}

void Stamp(const TRecordKind& kind, TStoreRow& row, double now) {
    // The kind must have this field: a negative index would turn into a huge one and at() would
    // throw.
    row.Values.at(size_t(kind.FieldIndex("LastModifiedDate"))) = now;
}

// The portal knows who writes: a record sent without an owner is the signed-in user's, and an
// update that leaves the owner out keeps the one the record has.
void FillOwner(const TRecordKind& kind, int kindIndex, TStoreRow& row, bool update) {
    const int field = kind.FieldIndex("OwnedByGUID");
    // Kinds without an owner field and rows that bring an owner are left alone.
    if (field < 0 || !TextOf(row.Values.at(size_t(field))).empty()) return;
    TPortalLibrary& library = TPortalLibrary::Instance();
    TStoreRow stored;
    // An update replaces all values of the record, so an owner left blank would wipe the stored
    // one. If the record is missing or has no owner either, the signed-in contact is used.
    if (update && library.Store()->Read(kindIndex, row.GUID, stored)) {
        const std::string owner = TextOf(stored.Values.at(size_t(field)));
        if (!owner.empty()) {
            row.Values[size_t(field)] = owner;
            return;
        }
    }
    row.Values[size_t(field)] = rtl::Utf16ToUtf8(library.ContactGUID());
}

}  // namespace

// "?1F" passes; "?" alone fails for want of a digit, and "?xy" for its letters.
bool IsTemporaryID(std::string_view text) {
    if (text.size() < 2 || text[0] != '?') return false;
    for (char c : text.substr(1))
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Never reports failure directly: the caller gets a batch whose Error is set and whose rows are
// empty. An empty list is no error and gives a batch without rows.
TWriteBatch CaptureRecords(int kind, std::string operation, IInterfaceList* records) {
    TWriteBatch batch{kind, std::move(operation), {}, {}};
    const TRecordKind& k = RecordKind(kind);
    if (!records) {
        batch.Error = "The request holds no list of " + k.Name + " records.";
        return batch;
    }
    const int count = records->GetCount();
    batch.Rows.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // The cast yields null for an entry of another kind. The rows taken so far are then
        // dropped, so that no half-captured batch goes on.
        ComPtr<IPRT_Object> record = k.Cast(records->Get(i).Get());
        if (!record) {
            batch.Error = "Entry " + std::to_string(i + 1) + " of the request is not a " + k.Name + " record.";
            batch.Rows.clear();
            return batch;
        }
        batch.Rows.push_back(RowOf(kind, record.Get()));
    }
    return batch;
}

// Rows made here carry a GUID and no values, which is all PerformDelete needs.
TWriteBatch CaptureGUIDs(int kind, std::string operation, std::u16string_view guids) {
    TWriteBatch batch{kind, std::move(operation), {}, {}};
    const std::string text = rtl::Utf16ToUtf8(guids);
    if (text.empty()) {
        batch.Error = "The request names no record to delete.";
        return batch;
    }
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // For "A,B" the first pass takes "A" up to the comma at 1 and starts again at 2; the
        // second finds no comma and takes the rest. For "A," the second pass starts at the end of
        // the text and yields an empty entry, which is refused.
        std::string guid = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (guid.empty() || guid.find_first_of(" \t\r\n") != std::string::npos) {
            batch.Error = "The GUID list \"" + text + "\" holds " +
                          (guid.empty() ? std::string("an empty entry") : "the entry \"" + guid + "\" with blanks") +
                          "; GUIDs are joined by \",\" alone.";
            batch.Rows.clear();
            return batch;
        }
        TStoreRow row;
        row.GUID = std::move(guid);
        batch.Rows.push_back(std::move(row));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return batch;
}

namespace {

// An update names each record once, by its GUID.
std::string CheckUpdateGUIDs(const TWriteBatch& batch) {
    const TRecordKind& kind = RecordKind(batch.Kind);
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < batch.Rows.size(); ++i) {
        const TStoreRow& row = batch.Rows[i];
        if (row.GUID.empty()) return "The " + RecordName(kind, row, i) + " of " + kind.Name + " has no GUID.";
        // insert() reports false for a GUID already seen: of A, B, A the third row is refused as
        // record 3. The comparison is exact, so GUIDs differing only in case count as different.
        if (!seen.insert(row.GUID).second)
            return "The " + RecordName(kind, row, i) + " of " + kind.Name + " repeats the GUID \"" + row.GUID +
                   "\" of an earlier record.";
    }
    return {};
}

enum class TWrite { Add, Update };

// Shared path of add and update. The two differ in the GUID check, the lock query's flag, the
// store call, and how the snapshot gets its row.
ComPtr<IResult_AddUpdateList> PerformWrite(TWriteBatch& batch, TWrite write) {
    std::optional<TInjectedFailure> recordFailure;
    std::string failure = RequestFailure(batch, recordFailure);
    if (failure.empty() && write == TWrite::Update) failure = CheckUpdateGUIDs(batch);
    if (failure.empty()) failure = CheckReferences(batch);
    if (!failure.empty()) return AddUpdateFailure(failure);
    // One text per row, empty where the row may be written. With lock checks off, the vector still
    // has to match the rows in length, as it is indexed by row below.
    const std::vector<std::string> refusals = batch.CheckLocks ? EditRecordRefusals(batch, write == TWrite::Add)
                                                               : std::vector<std::string>(batch.Rows.size());

    TPortalLibrary& library = TPortalLibrary::Instance();
    const TRecordKind& kind = RecordKind(batch.Kind);
    // Asked once while writing and again while answering; nothing it reads changes in between, so
    // both loops agree on which rows were skipped.
    auto failing = [&](size_t i) {
        return (recordFailure && size_t(recordFailure->RecordIndex) == i) || !refusals[i].empty();
    };
    // The batch is this write's own: its rows take their stamps, owners and GUIDs in place.
    std::vector<TStoreRow>& rows = batch.Rows;
    // Tells rows that reached the store from those that did not; the answer loop relies on it
    // after the transaction.
    std::vector<bool> done(rows.size(), false);
    // Taken once, so all rows of a request carry the same modification time.
    const double now = TPortalLibrary::NowUTC();
    try {
        library.Store()->Write([&](TPortalStore::TWriter& writer) {
            for (size_t i = 0; i < rows.size(); ++i) {
                if (failing(i)) continue;
                Stamp(kind, rows[i], now);
                FillOwner(kind, batch.Kind, rows[i], write == TWrite::Update);
                if (write == TWrite::Add) {
                    writer.Insert(batch.Kind, rows[i]);
                    done[i] = true;
                } else {
                    // False means the record is not there. That does not undo the transaction; the
                    // other rows are still stored.
                    done[i] = writer.Update(batch.Kind, rows[i]);
                }
            }
        });
    } catch (const Exception& e) {
        // The transaction is all or nothing, so an exception fails the whole request, and the
        // snapshot has not been touched yet.
        return AddUpdateFailure(e.Message());
    }
    auto result = NewResult<TResult_AddUpdateList, IResult_AddUpdateList>(true, {});
    const size_t answered = AnsweredRecords(batch);
    for (size_t i = 0; i < rows.size(); ++i) {
        // A record the store gave no GUID answers with none; an update keeps the GUID sent.
        const std::string guid = write == TWrite::Add && !done[i] ? std::string() : rows[i].GUID;
        // A shortened answer leaves out only the result record; the snapshot work below still runs
        // for the row, because the store has already changed.
        const bool answer = i < answered;
        if (failing(i)) {
            if (answer)
                AddRecord<TResult_AddUpdate, IResult_AddUpdate>(
                    result.Get(), guid, false, refusals[i].empty() ? recordFailure->Message : refusals[i]);
        } else if (!done[i]) {
            // Gone from the store, perhaps deleted by another process: the snapshot lets it go too.
            library.Snapshot().Remove(batch.Kind, rtl::Utf8ToUtf16(guid));
            if (answer) AddRecord<TResult_AddUpdate, IResult_AddUpdate>(result.Get(), guid, false, EntityDeletedMessage);
        } else {
            // ChangesSince leaves out this connection's own writes, so the snapshot must be told
            // here. Insert fills Seq and GUID into the row, which can go in as it is; Update takes
            // its row as const and gives no Seq back, hence the second read.
            TStoreRow stored;
            // An updated record takes its place in the snapshot by the store's order.
            if (write == TWrite::Add)
                library.Snapshot().Put(batch.Kind, rows[i]);
            else if (library.Store()->Read(batch.Kind, guid, stored))
                library.Snapshot().Put(batch.Kind, stored);
            if (answer) AddRecord<TResult_AddUpdate, IResult_AddUpdate>(result.Get(), guid, true, {});
        }
    }
    return result;
}

}  // namespace

ComPtr<IResult_AddUpdateList> PerformAdd(TWriteBatch batch) { return PerformWrite(batch, TWrite::Add); }

ComPtr<IResult_AddUpdateList> PerformUpdate(TWriteBatch batch) { return PerformWrite(batch, TWrite::Update); }

// References inside rows are not checked here, since a delete carries GUIDs only. A GUID sent
// twice is not refused: the first deletes the record, the second is answered as already deleted.
ComPtr<IResult_DeleteRecords> PerformDelete(TWriteBatch batch) {
    std::optional<TInjectedFailure> recordFailure;
    std::string failure = RequestFailure(batch, recordFailure);
    if (!failure.empty()) return DeleteFailure(failure);

    TPortalLibrary& library = TPortalLibrary::Instance();
    std::unordered_set<std::string> deleting;
    // Collected in full before any referrer is looked up, so that records deleted together do not
    // block each other because of their order in the request.
    for (const TStoreRow& row : batch.Rows) deleting.insert(row.GUID);
    std::vector<std::string> messages(batch.Rows.size());
    std::vector<bool> deleted(batch.Rows.size(), false);
    try {
        // A message set here makes the transaction below pass the row over; outside strict mode
        // all messages start empty.
        if (library.Hooks().Strict)
            for (size_t i = 0; i < batch.Rows.size(); ++i) messages[i] = FindReferrer(batch.Kind, batch.Rows[i].GUID, deleting);
        library.Store()->Write([&](TPortalStore::TWriter& writer) {
            for (size_t i = 0; i < batch.Rows.size(); ++i) {
                // Tested first, so the failure a test asked for replaces any message about a
                // referrer.
                if (recordFailure && size_t(recordFailure->RecordIndex) == i) {
                    messages[i] = recordFailure->Message;
                    continue;
                }
                if (!messages[i].empty()) continue;
                deleted[i] = writer.Delete(batch.Kind, batch.Rows[i].GUID);
                if (!deleted[i]) messages[i] = EntityDeletedMessage;
            }
        });
    } catch (const Exception& e) {
        return DeleteFailure(e.Message());
    }
    auto result = NewResult<TResult_DeleteRecords, IResult_DeleteRecords>(true, {});
    const size_t answered = AnsweredRecords(batch);
    // Deleted now, or already gone: either way the snapshot holds them no longer.
    std::vector<std::u16string> gone;
    // A record refused because something still names it is not collected, as the store still holds
    // it.
    for (size_t i = 0; i < batch.Rows.size(); ++i)
        if (deleted[i] || messages[i] == EntityDeletedMessage) gone.push_back(rtl::Utf8ToUtf16(batch.Rows[i].GUID));
    library.Snapshot().RemoveAll(batch.Kind, gone);
    // Bounded by both counts, so a hook value larger than the request adds no records.
    for (size_t i = 0; i < batch.Rows.size() && i < answered; ++i)
        AddRecord<TResult_DeleteRecord, IResult_DeleteRecord>(result.Get(), batch.Rows[i].GUID, deleted[i], messages[i]);
    return result;
}

}  // namespace velmora::portalcache
