// The store's rule on the locks of document revisions, through the ULB cache's writes.
#include "tests/portalcache/PortalCacheTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora::test;

// Tests that write edit records through the cache and read the outcome back from the store. SetUp
// makes two document revisions, Write sends records and returns what was answered for each, and
// ActiveLocks refreshes before counting, so a count reflects the store and not just what the
// snapshot held after the write.
class PortalEditRecords : public TPortalCacheTest {
public:
    void SetUp() override {
        TPortalCacheTest::SetUp();
        // One object is added twice with only its title changed. Both revisions carry the revision
        // id "Working", so the tests tell them apart by the GUID each add answered.
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        revision->SetRevisionId(WideString("Working").c_bstr());
        revision->SetTitle(WideString("Spec").c_bstr());
        revision->SetOwnerWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr());
        Working = Write(&IManualCache_ULB::AddDocumentRevisions, revision.Get()).at(0).first;
        revision->SetTitle(WideString("Other").c_bstr());
        Other = Write(&IManualCache_ULB::AddDocumentRevisions, revision.Get()).at(0).first;
    }

    // Builds a lock that is not yet written. Callers pass NewLock(...).Get() inside the call to
    // Write, where the temporary ComPtr keeps the record alive until the statement ends.
    ComPtr<IULB_DocumentEditRecord> NewLock(const std::string& revision, const std::string& owner, bool active = true) {
        ComPtr<IULB_DocumentEditRecord> record;
        ULB->NewDocumentEditRecord(record.Put());
        record->SetOwnedByGUID(WideString(owner).c_bstr());
        record->SetDocumentWorkingRevisionGUID(WideString(revision).c_bstr());
        record->SetOwnerWorkspaceGUID(WideString(std::string(SeedWorkspaceGUID)).c_bstr());
        record->SetActive(active ? 1 : 0);
        return record;
    }
    // Writes the records with Wait; each record's GUID and message ("" when it succeeded).
    std::vector<std::pair<std::string, std::string>> Write(
        HRESULT (IManualCache_ULB::*write)(TPortalBoolean, IInterfaceList*, IInterfaceList*, TPortalAddUpdateCallback,
                                           void*),
        std::initializer_list<IUnknown*> records) {
        // The callback gets the address of this local, so the write has to answer before the
        // function returns; that is why the first argument asks it to wait.
        TRecorder recorder;
        EXPECT_EQ(S_OK, (ULB.Get()->*write)(1, ListOf(records).Get(), nullptr,
                                            TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
        std::vector<std::pair<std::string, std::string>> answers;
        // Without exactly one answer the list stays empty, and a caller's at(0) throws, which
        // fails the test instead of reading a missing entry.
        if (recorder.Count() != 1) return answers;
        auto* result = recorder.Last().Payload<IResult_AddUpdateList>();
        // The request as a whole succeeds even when a record in it is refused. A refusal shows
        // only in that record's own entry, read below at the position the record had in the
        // request.
        EXPECT_TRUE(SuccessOf(result)) << MessageOf(result);
        for (int32_t i = 0; i < int32_t(records.size()); ++i) {
            ComPtr<IResult_AddUpdate> entry;
            EXPECT_EQ(S_OK, result->GetRecord(i, entry.Put()));
            answers.emplace_back(Text(entry.Get(), &IResult_AddUpdate::GetGUID), SuccessOf(entry.Get()) ? std::string() : MessageOf(entry.Get()));
        }
        return answers;
    }
    std::vector<std::pair<std::string, std::string>> Write(
        HRESULT (IManualCache_ULB::*write)(TPortalBoolean, IInterfaceList*, IInterfaceList*, TPortalAddUpdateCallback,
                                           void*),
        IUnknown* record) {
        // The braces select the overload that takes a list. Passing the bare pointer would choose
        // this same function again and recurse without end.
        return Write(write, {record});
    }
    // The active locks of a revision in the store: a full refresh brings the store's records
    // (another process's too) into the snapshot, where they are counted.
    int ActiveLocks(const std::string& revision) {
        // The refresh answers twice, and the second answer arrives during Pump. The snapshot must
        // be taken after that, or another process's records would be missing from the count.
        TRecorder recorder;
        EXPECT_EQ(S_OK, ULB->RefreshULB_Universe(WideString(std::string(SeedWorkspaceGUID)).c_bstr(),
                                                 TRecorder::Callback<IResult_ULB_Records, IResult_ULB_DeleteRecords>(),
                                                 &recorder, nullptr, 1));
        Pump();
        EXPECT_EQ(2u, recorder.Count());
        ComPtr<IULB_ClassInfo> info = Snapshot();
        int32_t count = 0, active = 0;
        info->GetDocumentEditRecordsCount(&count);
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IULB_DocumentEditRecord> record;
            info->GetDocumentEditRecordsItem(i, record.Put());
            // The whole && expression is added as 0 or 1, so a record counts when it names this
            // revision and is active as well.
            active += Text(record.Get(), &IULB_DocumentEditRecord::GetDocumentWorkingRevisionGUID) == revision &&
                      Value(record.Get(), &IULB_DocumentEditRecord::GetActive) != 0;
        }
        return active;
    }
    // Returns a copy of the cached record for a test to change and send as an update. Changing the
    // cached record itself would mix the test's edit into the state the write is checked against.
    ComPtr<IULB_DocumentEditRecord> Clone(const std::string& guid) {
        ComPtr<IULB_DocumentEditRecord> record;
        EXPECT_EQ(S_OK, ULB->GetDocumentEditRecord(WideString(guid).c_bstr(), record.Put()));
        ComPtr<IPortalObject> copy;
        EXPECT_EQ(S_OK, record.As<IPortalObject>()->Clone(copy.Put()));
        return copy.As<IULB_DocumentEditRecord>();
    }
    std::string Working, Other;
};

// The expected refusal when the second seed user holds the lock; the message names the holder, not
// the user who asked.
const std::string TheirsLocked =
    std::string("The document revision is locked by another user (contact \"") + SeedSecondUserGUID + "\").";

TEST_F(PortalEditRecords, ARevisionHasAtMostOneActiveLock) {
    auto first = Write(&IManualCache_ULB::AddDocumentEditRecords, NewLock(Working, SeedUserGUID).Get());
    ASSERT_EQ("", first.at(0).second);
    // The holder asks a second time. Even the same owner gets no second active record, and the
    // message differs from the one about another user's lock.
    auto again = Write(&IManualCache_ULB::AddDocumentEditRecords, NewLock(Working, SeedUserGUID).Get());
    // A refused add answers an empty GUID.
    EXPECT_EQ("", again.at(0).first);
    EXPECT_EQ("The document revision is already locked.", again.at(0).second);
    // An inactive record (a lock's history) is no lock.
    EXPECT_EQ("", Write(&IManualCache_ULB::AddDocumentEditRecords, NewLock(Working, SeedSecondUserGUID, false).Get())
                      .at(0).second);
    // Two in one request: the first takes the lock.
    auto both = Write(&IManualCache_ULB::AddDocumentEditRecords,
                      {NewLock(Other, SeedSecondUserGUID).Get(), NewLock(Other, SeedUserGUID).Get()});
    // Records of one request are judged in order, and an accepted one counts against those after
    // it: the second user's lock is taken, so the seed user's is refused with the second user
    // named as holder.
    EXPECT_EQ("", both.at(0).second);
    EXPECT_EQ(TheirsLocked, both.at(1).second);
    // Working now has two records, the first lock and the inactive one, of which one is active.
    EXPECT_EQ(1, ActiveLocks(Working));
    EXPECT_EQ(1, ActiveLocks(Other));
}

// Another process's lock counts though the snapshot has not seen it.
TEST_F(PortalEditRecords, AnotherProcesssLockCountsBeforeAnyFetch) {
    BSTR guid = nullptr;
    ASSERT_EQ(S_OK, Hooks->ExternalAdd(WideString("ULB_DocumentEditRecord").c_bstr(),
                                       NewLock(Working, SeedSecondUserGUID).Get(), &guid));
    // The test has no use for the GUID; the returned string is just handed over to a WideString.
    WideString::Adopt(guid);
    // Nothing has been refreshed since the external add, so the refusal has to come from a check
    // against the store's records.
    EXPECT_EQ(TheirsLocked,
              Write(&IManualCache_ULB::AddDocumentEditRecords, NewLock(Working, SeedUserGUID).Get()).at(0).second);
    EXPECT_EQ(1, ActiveLocks(Working));
}

TEST_F(PortalEditRecords, AnotherUsersLockChangesOnlyAtItsHoldersHand) {
    const std::string theirs =
        Write(&IManualCache_ULB::AddDocumentEditRecords, NewLock(Working, SeedSecondUserGUID).Get()).at(0).first;
    // The lambdas capture nothing and so convert to plain function pointers; the revision that
    // "moved" needs is therefore passed as an argument.
    struct Case {
        const char* What;
        void (*Change)(IULB_DocumentEditRecord*, const std::string& other);
        bool Refused;
    } cases[] = {
        {"cleared", [](IULB_DocumentEditRecord* r, const std::string&) { r->SetActive(0); }, true},
        {"taken over", [](IULB_DocumentEditRecord* r, const std::string&) { r->SetOwnedByGUID(WideString(std::string(SeedUserGUID)).c_bstr()); }, true},
        {"moved", [](IULB_DocumentEditRecord* r, const std::string& other) { r->SetDocumentWorkingRevisionGUID(WideString(other).c_bstr()); }, true},
        {"stamped", [](IULB_DocumentEditRecord* r, const std::string&) { r->SetTimeUpdated(45000.25); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from a new copy, so a refused change does not leak into the next case.
        ComPtr<IULB_DocumentEditRecord> change = Clone(theirs);
        c.Change(change.Get(), Other);
        auto answer = Write(&IManualCache_ULB::UpdateDocumentEditRecords, change.Get());
        EXPECT_EQ(c.Refused ? TheirsLocked : std::string(), answer.at(0).second);
        // The lock must still be active on Working after each case: a refused clearing or move
        // left it there, and the accepted time stamp touches neither its owner, its revision nor
        // its active state.
        EXPECT_EQ(1, ActiveLocks(Working));
    }
    // One's own lock is one's own to clear; a lock may always be deleted.
    const std::string mine =
        Write(&IManualCache_ULB::AddDocumentEditRecords, NewLock(Other, SeedUserGUID).Get()).at(0).first;
    ComPtr<IULB_DocumentEditRecord> release = Clone(mine);
    release->SetActive(0);
    EXPECT_EQ("", Write(&IManualCache_ULB::UpdateDocumentEditRecords, release.Get()).at(0).second);
    TRecorder deleted;
    // The second user's lock, which could not be cleared above, is deleted here by the same user
    // whose changes were refused.
    ASSERT_EQ(S_OK, ULB->DeleteDocumentEditRecords(1, WideString(theirs).c_bstr(), nullptr,
                                                   TRecorder::Callback<IResult_DeleteRecords>(), &deleted));
    EXPECT_EQ(0, ActiveLocks(Working));
}

// The lock query keeps its own rules: Value 1 takes another user's lock over.
TEST_F(PortalEditRecords, TheLockQueryStillTakesLocksOver) {
    Write(&IManualCache_ULB::AddDocumentEditRecords, NewLock(Working, SeedSecondUserGUID).Get());
    TRecorder recorder;
    ASSERT_EQ(S_OK, ULB->LockDocumentRevisions(1, 1, WideString(Working).c_bstr(), 0,
                                               TRecorder::Callback<IResult_GetULB_DocumentEditRecords>(), &recorder,
                                               nullptr));
    Pump();
    ASSERT_EQ(2u, recorder.Count());
    // The second delivery is the store's answer. It has one flag because the callback names one
    // payload type.
    EXPECT_EQ(std::vector<bool>{true}, recorder.Deliveries[1].Succeeded);
    // Taking over must also end the former lock; if both stayed active the count would be 2.
    EXPECT_EQ(1, ActiveLocks(Working));
}

}  // namespace
