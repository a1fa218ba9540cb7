// When completions come: inside the call with Wait, from the message loop without; fetches
// twice, writes once; latency on the virtual clock; requests that never complete; shut-down.
#include "platform/com/InterfacedObject.h"
#include "tests/portalcache/PortalCacheTesting.h"

namespace velmora::test {
namespace {

// Both request helpers pass the recorder as the context of its own callback, so tests read results
// from the recorder and not from return values; S_OK says just that the request was taken. Queued
// answers move when a test calls Pump, and delayed ones need Clock.Advance first.
class PortalDelivery : public TPortalCacheTest {
protected:
    // The default name may be sent repeatedly within one test: categories are counted as separate
    // records even when their names match.
    HRESULT AddCategory(TPortalBoolean wait, TRecorder& recorder, IInterfaceList* callData = nullptr,
                        const std::string& name = "Resistors") {
        auto category = NewCategory(name);
        // The recorder travels as a bare pointer, so it has to outlive the last delivery. Tests
        // declare it before the request and pump while it is still in scope.
        return ULB->AddCategories(wait, ListOf({category.Get()}).Get(), callData,
                                  TRecorder::Callback<IResult_AddUpdateList>(), &recorder);
    }
    HRESULT FetchWorkspaces(TRecorder& recorder, IInterfaceList* callData = nullptr) {
        return ULB->GetAllWorkspaces(callData, TRecorder::Callback<IResult_GetULB_Workspaces>(), &recorder);
    }
    int CategoryCount() {
        // Starting at -1 keeps a call that fails without writing its output from passing as an
        // empty snapshot in tests that expect 0.
        int32_t count = -1;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function returning int.
        EXPECT_EQ(Snapshot()->GetCategoriesCount(&count), S_OK);
        return count;
    }
};

TEST_F(PortalDelivery, WaitOneCompletesInsideTheCallAndTheRecordIsThereAtOnce) {
    TRecorder recorder;
    ASSERT_EQ(AddCategory(1, recorder), S_OK);
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(recorder.Last().Text, "Portal results");
    auto* result = recorder.Last().Payload<IResult_AddUpdateList>();
    auto entries = AddUpdateEntries(result);
    // Fatal, since the next line indexes the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(Category(entries[0].first)) << "the new record is in the snapshot when the call returns";
    EXPECT_EQ(InFlight(), 0);
    // A second completion left in the queue would show up only here, after the loop has had a
    // chance to run it.
    Pump();
    EXPECT_EQ(recorder.Count(), 1u) << "a write completes once";
}

TEST_F(PortalDelivery, WaitZeroCompletesFromTheMessageLoopOnce) {
    TRecorder recorder;
    ASSERT_EQ(AddCategory(0, recorder), S_OK);
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(InFlight("AddCategories"), 1);
    EXPECT_EQ(CategoryCount(), 0) << "the store has not answered yet";
    Pump();
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(InFlight("AddCategories"), 0);
    EXPECT_EQ(CategoryCount(), 1);
    Pump();
    EXPECT_EQ(recorder.Count(), 1u);
}

TEST_F(PortalDelivery, TheRecordIsInTheSnapshotBeforeItsCompletionRuns) {
    TRecorder recorder;
    bool found = false;
    // The lookup has to happen inside the delivery. After Pump the record would be found whichever
    // came first, storing or completing. The size test runs first so that an empty result yields
    // false instead of an index past the end.
    recorder.OnDelivery = [&](const TDelivery& delivery) {
        auto entries = AddUpdateEntries(delivery.Payload<IResult_AddUpdateList>());
        found = entries.size() == 1 && Category(entries[0].first);
    };
    ASSERT_EQ(AddCategory(0, recorder), S_OK);
    Pump();
    EXPECT_TRUE(found);
}

TEST_F(PortalDelivery, AFetchCompletesTwiceFirstFromTheSnapshotWithTheSameCallData) {
    TRecorder recorder;
    // An empty list serves as a recognisable object: what matters is that the same pointer comes
    // back with both answers. Holding it in a ComPtr keeps it alive for the comparisons below.
    ComPtr<IInterfaceList> callData = ListOf({});
    ASSERT_EQ(FetchWorkspaces(recorder, callData.Get()), S_OK);
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(InFlight("GetAllWorkspaces"), 1);
    Pump();
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Deliveries[0].Text, "Cache results");
    EXPECT_NE(recorder.Deliveries[1].Text, "Cache results");
    EXPECT_EQ(recorder.Deliveries[0].CallData, callData.Get());
    EXPECT_EQ(recorder.Deliveries[1].CallData, callData.Get());
    EXPECT_EQ(callData->GetCount(), 0) << "the call data comes back unchanged";
    // The two answers carry separate result objects, so a receiver cannot treat the second as the
    // first one updated in place.
    EXPECT_NE(recorder.Deliveries[0].Payloads[0].Get(), recorder.Deliveries[1].Payloads[0].Get());
    for (const auto& delivery : recorder.Deliveries)
        EXPECT_EQ(RecordGUIDs(delivery.Payload<IResult_GetULB_Workspaces>()),
                  std::vector<std::string>{SeedWorkspaceGUID});
    EXPECT_EQ(InFlight(), 0);
}

TEST_F(PortalDelivery, NilCallDataAndNilCompletionAreAccepted) {
    TRecorder recorder;
    ASSERT_EQ(AddCategory(1, recorder, nullptr), S_OK);
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(recorder.Last().CallData, nullptr);

    auto category = NewCategory("Capacitors");
    // The three nils are call data, completion routine and context. With no recorder to ask, the
    // effect is read from the snapshot, where Resistors and Capacitors make 2.
    ASSERT_EQ(ULB->AddCategories(0, ListOf({category.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
    Pump();
    EXPECT_EQ(CategoryCount(), 2) << "a request without completion routine is carried out all the same";
    EXPECT_EQ(ULB->GetAllWorkspaces(nullptr, nullptr, nullptr), S_OK);
    Pump();
    EXPECT_EQ(InFlight(), 0);
}

TEST_F(PortalDelivery, WaitOneFetchDeliversBothAnswersInsideTheCall) {
    TRecorder recorder;
    // The argument order differs from the ULB calls above: routine and context come before the
    // call data here.
    ASSERT_EQ(FIN->RefreshExchangeRates(1, TRecorder::Callback<IResult_GetFIN_ExchangeRates>(), &recorder, nullptr, 3),
              S_OK);
    ASSERT_EQ(recorder.Count(), 2u);
    EXPECT_EQ(recorder.Deliveries[0].Text, "Cache results");
    EXPECT_EQ(recorder.Deliveries[1].Text, "Portal results");
}

TEST_F(PortalDelivery, LatencyDelaysTheStoresAnswerOnTheVirtualClock) {
    ASSERT_EQ(Hooks->SetLatency(500), S_OK);
    TRecorder fetch, write;
    ASSERT_EQ(FetchWorkspaces(fetch), S_OK);
    ASSERT_EQ(AddCategory(0, write), S_OK);
    Pump();
    EXPECT_EQ(fetch.Count(), 1u) << "the snapshot answers at once";
    EXPECT_EQ(write.Count(), 0u);
    // One millisecond short of the 500 set above, so together with the step of 1 below this pins
    // the exact moment at which the answers fall due: nothing at 499, both at 500.
    Clock.Advance(499);
    Pump();
    EXPECT_EQ(fetch.Count(), 1u);
    EXPECT_EQ(write.Count(), 0u);
    Clock.Advance(1);
    Pump();
    EXPECT_EQ(fetch.Count(), 2u);
    EXPECT_EQ(write.Count(), 1u);
}

TEST_F(PortalDelivery, LatencyWithWaitPassesTheTimeInsideTheCall) {
    ASSERT_EQ(Hooks->SetLatency(250), S_OK);
    const uint64_t before = velmora::win::TickCountMs();
    TRecorder recorder;
    ASSERT_EQ(AddCategory(1, recorder), S_OK);
    EXPECT_EQ(recorder.Count(), 1u);
    // An exact comparison is possible because this time is virtual: the waiting call itself moves
    // the clock by the latency, and the test never advances it.
    EXPECT_EQ(velmora::win::TickCountMs() - before, 250u);
}

TEST_F(PortalDelivery, NeverCompleteTakesRequestsAndDeliversNothing) {
    ASSERT_EQ(Hooks->SetDeliveryMode(PortalDeliveryNeverComplete), S_OK);
    TRecorder recorder;
    // Even with Wait the call returns S_OK instead of blocking for an answer that will not come,
    // so callers cannot take S_OK as proof of completion.
    ASSERT_EQ(AddCategory(1, recorder), S_OK);
    ASSERT_EQ(AddCategory(0, recorder), S_OK);
    ASSERT_EQ(FetchWorkspaces(recorder), S_OK);
    // A long jump of the clock tells requests that never complete from ones that are merely late.
    Clock.Advance(60000);
    Pump();
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(InFlight("AddCategories"), 2);
    EXPECT_EQ(InFlight("GetAllWorkspaces"), 1);
    EXPECT_EQ(InFlight(), 3);
    EXPECT_EQ(CategoryCount(), 0) << "a request the portal never answers changes nothing";
}

TEST_F(PortalDelivery, CacheResultsOnlyStopsFetchesAfterTheirFirstAnswer) {
    ASSERT_EQ(Hooks->SetDeliveryMode(PortalDeliveryCacheResultsOnly), S_OK);
    TRecorder fetch, write;
    ASSERT_EQ(FetchWorkspaces(fetch), S_OK);
    ASSERT_EQ(AddCategory(0, write), S_OK);
    Pump();
    ASSERT_EQ(fetch.Count(), 1u);
    EXPECT_EQ(fetch.Last().Text, "Cache results");
    EXPECT_EQ(write.Count(), 1u) << "writes are answered as usual";
    // The fetch stays in flight although its recorder has one delivery, since a fetch counts as
    // finished only after its second answer.
    EXPECT_EQ(InFlight("GetAllWorkspaces"), 1);
}

TEST_F(PortalDelivery, ShutdownDropsWhatIsQueuedAndEverythingAfter) {
    TRecorder recorder;
    ASSERT_EQ(AddCategory(0, recorder), S_OK);
    ASSERT_EQ(FetchWorkspaces(recorder), S_OK);
    ASSERT_EQ(Control->Shutdown(), S_OK);
    EXPECT_EQ(InFlight(), 0);
    // After the shut-down requests are still accepted with S_OK but dropped, and Wait makes no
    // difference. The store is not changed either, as the category count below shows.
    ASSERT_EQ(AddCategory(1, recorder), S_OK);
    ASSERT_EQ(FetchWorkspaces(recorder), S_OK);
    Clock.Advance(1000);
    Pump();
    EXPECT_EQ(recorder.Count(), 0u);
    EXPECT_EQ(CategoryCount(), 0);

    OpenStore(StorePath, 0);
    SignIn(SeedUser);
    // The same recorder is used again on purpose: a count of 1 also proves that the requests
    // dropped earlier do not come back with the reopened store.
    ASSERT_EQ(AddCategory(1, recorder), S_OK);
    EXPECT_EQ(recorder.Count(), 1u) << "opening a store starts delivering again";
}

TEST_F(PortalDelivery, ShutdownFromInsideACompletionStopsTheRest) {
    TRecorder recorder;
    // Without this call three deliveries would follow: two for the fetch and one for the write.
    // Shutting down during the first drops the fetch's own second answer as well as the write
    // queued behind it.
    recorder.OnDelivery = [&](const TDelivery&) { Control->Shutdown(); };
    ASSERT_EQ(FetchWorkspaces(recorder), S_OK);
    ASSERT_EQ(AddCategory(0, recorder), S_OK);
    Pump();
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_EQ(recorder.Last().Text, "Cache results");
}

TEST_F(PortalDelivery, ACompletionMaySendRequestsAndPumpMessages) {
    // One recorder per level, so that a delivery at the wrong depth cannot be mistaken for
    // another.
    TRecorder outer, inner, nested;
    outer.OnDelivery = [&](const TDelivery&) {
        // A chain's next step from inside the completion, the way the model's chains go on.
        auto category = NewCategory("Inner");
        ASSERT_EQ(ULB->AddCategories(0, ListOf({category.Get()}).Get(), nullptr,
                                     TRecorder::Callback<IResult_AddUpdateList>(), &inner),
                  S_OK);
        // The outer completion is still on the stack here, so the queue must tolerate being run
        // again from within a delivery.
        Pump();
        EXPECT_EQ(inner.Count(), 1u) << "delivered by the nested message loop";
        auto waited = NewCategory("Waited");
        ASSERT_EQ(ULB->AddCategories(1, ListOf({waited.Get()}).Get(), nullptr,
                                     TRecorder::Callback<IResult_AddUpdateList>(), &nested),
                  S_OK);
        EXPECT_EQ(nested.Count(), 1u);
    };
    ASSERT_EQ(AddCategory(0, outer, nullptr, "Outer"), S_OK);
    Pump();
    EXPECT_EQ(outer.Count(), 1u);
    // Outer, Inner and Waited.
    EXPECT_EQ(CategoryCount(), 3);
    EXPECT_EQ(InFlight(), 0);
}

TEST_F(PortalDelivery, CompletionsArriveInTheOrderTheRequestsWereMade) {
    TRecorder recorder;
    for (const char* name : {"A", "B", "C"}) ASSERT_EQ(AddCategory(0, recorder, nullptr, name), S_OK);
    Pump();
    ASSERT_EQ(recorder.Count(), 3u);
    std::vector<std::string> names;
    for (const auto& delivery : recorder.Deliveries) {
        auto entries = AddUpdateEntries(delivery.Payload<IResult_AddUpdateList>());
        // The entry's first member is the key by which the stored record is looked up, so the
        // order is checked on the records themselves. Using at() turns an empty result into an
        // exception instead of undefined behaviour.
        names.push_back(Text(Category(entries.at(0).first).Get(), &IULB_Category::GetCategoryName));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(PortalDelivery, AnExceptionOfACompletionRoutine) {
    TRecorder recorder;
    recorder.OnDelivery = [](const TDelivery&) { throw std::runtime_error("receiver failed"); };
    // Inside the call the failure reaches the caller as a result code.
    EXPECT_EQ(AddCategory(1, recorder), E_UNEXPECTED);
    // From the message loop nobody waits for it: it is counted, and the loop goes on.
    ASSERT_EQ(FetchWorkspaces(recorder), S_OK);
    Pump();
    // One delivery from the waiting call and two from the fetch. The recorder counts a delivery
    // even when its hook throws, and the failure of the first answer does not cancel the second.
    EXPECT_EQ(recorder.Count(), 3u) << "both answers of the fetch were delivered";
    int32_t count = 0;
    BSTR message = nullptr;
    ASSERT_EQ(Hooks->GetCallbackErrors(&count, &message), S_OK);
    // Three routines threw, but the one inside the waiting call was already reported through its
    // result code, so just the two from the message loop are counted.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Utf8(message), "receiver failed");
    EXPECT_EQ(InFlight(), 0);
}

// Notes every request it is told of, and the number of completions seen by then.
class TRequestLog : public TImplements<TInterfacedObject, IPortalRequestObserver> {
public:
    // Adds one element to both vectors per request, so the same index in Lines and CompletionsSeen
    // means the same request. A request without arguments is noted as the bare operation name,
    // with no trailing space.
    HRESULT RequestTaken(BSTR Operation, BSTR Arguments) override {
        const std::string arguments = WideString::FromBSTR(Arguments).ToUtf8();
        Lines.push_back(WideString::FromBSTR(Operation).ToUtf8() + (arguments.empty() ? "" : " " + arguments));
        // Sampling the count at this moment is what lets a test prove that the notice came before
        // the completion. With no recorder attached it notes 0.
        CompletionsSeen.push_back(Completions ? Completions->Count() : 0);
        return S_OK;
    }
    std::vector<std::string> Lines;
    std::vector<size_t> CompletionsSeen;
    // Borrowed, not owned: the test attaches its recorder and must keep it alive while requests
    // are being observed.
    const TRecorder* Completions = nullptr;
};

TEST_F(PortalDelivery, TheObserverIsToldOfEveryRequestWithItsArgumentsBeforeItRuns) {
    ComPtr<TRequestLog> log = MakeInterfaced<TRequestLog>();
    ASSERT_EQ(Hooks->SetRequestObserver(log.Get()), S_OK);
    TRecorder recorder;
    log->Completions = &recorder;
    const std::string workspace = SeedWorkspaceGUID;
    ASSERT_EQ(ULB->RefreshULB_Universe(WideString(workspace).c_bstr(),
                                       TRecorder::Callback<IResult_ULB_Records, IResult_ULB_DeleteRecords>(), &recorder,
                                       nullptr, 1),
              S_OK);
    ASSERT_EQ(ULB->GetCategoriesForWorkspace(WideString().c_bstr(), TRecorder::Callback<IResult_GetULB_Categories>(),
                                             &recorder, nullptr),
              S_OK);
    ASSERT_EQ(Portal->QueryContacts(0, WideString("LastName = 'O''Brien'").c_bstr(),
                                    TRecorder::Callback<IResult_GetPRT_Contacts>(), &recorder, nullptr),
              S_OK);
    ASSERT_EQ(AddCategory(1, recorder), S_OK);  // with Wait: told before its completion runs
    ASSERT_EQ(ULB->DeleteCategories(0, WideString("5EED0000-0000-4000-8000-00000000000A,B").c_bstr(), nullptr,
                                    TRecorder::Callback<IResult_DeleteRecords>(), &recorder),
              S_OK);
    ASSERT_EQ(ULB->LockDocumentRevisions(1, 0, WideString("R 1").c_bstr(), 0, TRecorder::Callback<IResult_GetULB_DocumentEditRecords>(),
                                         &recorder, nullptr),
              S_OK);
    // The lines fix the text form of the arguments: an empty string appears as "", text with
    // spaces is quoted with its inner quotes untouched, and the comma-separated keys of
    // DeleteCategories come out separated by a space. The Wait value of AddCategories is not part
    // of its line.
    const std::vector<std::string> expected = {
        "RefreshULB_Universe " + workspace + " 1",
        "GetCategoriesForWorkspace \"\"",
        "QueryContacts \"LastName = 'O''Brien'\"",
        "AddCategories \"\"",
        "DeleteCategories 5EED0000-0000-4000-8000-00000000000A B",
        "LockDocumentRevisions 1 0 \"R 1\" 0",
    };
    EXPECT_EQ(log->Lines, expected);
    // The first three requests are only queued, so the fourth still sees 0. It then completes
    // inside its call, which gives 1 for the last two. That the number is not higher shows that
    // Wait delivers its own request and leaves earlier queued ones for the message loop.
    EXPECT_EQ(log->CompletionsSeen, (std::vector<size_t>{0, 0, 0, 0, 1, 1}));
    Pump();
    EXPECT_EQ(log->Lines.size(), expected.size()) << "completions are not requests";
    // It stays when a store opens; nil takes it away.
    OpenStore(StorePath, 0);
    ASSERT_EQ(FetchWorkspaces(recorder), S_OK);
    ASSERT_EQ(log->Lines.size(), expected.size() + 1);
    EXPECT_EQ(log->Lines.back(), "GetAllWorkspaces");
    ASSERT_EQ(Hooks->SetRequestObserver(nullptr), S_OK);
    ASSERT_EQ(FetchWorkspaces(recorder), S_OK);
    EXPECT_EQ(log->Lines.size(), expected.size() + 1);
}

TEST_F(PortalDelivery, AHeldOperationCompletesNothingUntilItIsLetGo) {
    ASSERT_EQ(Hooks->SetHold(WideString("GetAllWorkspaces").c_bstr(), 1), S_OK);
    TRecorder held, other;
    ASSERT_EQ(FetchWorkspaces(held), S_OK);
    ASSERT_EQ(FetchWorkspaces(held), S_OK);
    ASSERT_EQ(AddCategory(0, other), S_OK);
    Clock.Advance(60000);
    Pump();
    EXPECT_EQ(held.Count(), 0u);
    EXPECT_EQ(other.Count(), 1u) << "other operations go on";
    EXPECT_EQ(InFlight("GetAllWorkspaces"), 2);
    // Letting go posts them: nothing runs inside the call, each then answers twice.
    ASSERT_EQ(Hooks->SetHold(WideString("GetAllWorkspaces").c_bstr(), 0), S_OK);
    EXPECT_EQ(held.Count(), 0u);
    Pump();
    // Two fetches with two answers each. Only the first and last texts are checked, so the test
    // does not depend on how the middle two are ordered.
    ASSERT_EQ(held.Count(), 4u);
    EXPECT_EQ(held.Deliveries[0].Text, "Cache results");
    EXPECT_EQ(held.Deliveries[3].Text, "Portal results");
    EXPECT_EQ(InFlight(), 0);
    // Let go of everything at once; a hold must name its operation.
    ASSERT_EQ(Hooks->SetHold(WideString("AddCategories").c_bstr(), 1), S_OK);
    ASSERT_EQ(AddCategory(1, other), S_OK);
    EXPECT_EQ(other.Count(), 1u) << "a held request sent with Wait returns unanswered";
    // An empty name together with 0 releases all holds, whereas the same empty name with 1 is
    // refused at the end of the test.
    ASSERT_EQ(Hooks->SetHold(WideString().c_bstr(), 0), S_OK);
    Pump();
    // The other recorder already had one delivery from the write sent before this hold; the
    // released one makes 2, and both categories are now stored.
    EXPECT_EQ(other.Count(), 2u);
    EXPECT_EQ(CategoryCount(), 2);
    EXPECT_EQ(Hooks->SetHold(WideString().c_bstr(), 1), E_UNEXPECTED);
}

}  // namespace
}  // namespace velmora::test
