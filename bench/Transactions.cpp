// The transaction engine's speed against the portal-cache stand-in (latency 0, virtual clock):
// 10,000 new categories against the same records sent as 500 bare adds of 20 (completions
// pumped); an import-shaped transaction (design items, their revisions and two parameters each,
// linked by temporary IDs) of 20,000 records against one of 10,000; and deleting a workspace
// holding 20,000 records with its dependents against one holding 10,000.
// Times are the thread's processor time, the best of several runs; the two sizes of the import
// and of the deletion run by turns.
// After the runs it prints the figures and fails (exit 1) when a target is missed: the 10,000
// categories take at most 102 cycles and 1.5 times the bare adds; the doubled import costs at
// most 2.15 times the single one, the doubled deletion at most 2.5 times.
#include "BenchClock.h"
#include "BenchStore.h"
#include "BenchVerdict.h"

#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/ULB_Transactions.h"
#include "src/model/ULB_Transactions_Engine.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using bench::Text;

void CountAdded(void* owner, BSTR, IResult_AddUpdateList* result, IInterfaceList*) {
    int32_t count = 0;
    if (result && result->GetCount(&count) == S_OK) *static_cast<int*>(owner) += count;
}

// A fresh store for each measured run with the lifecycle manager bound to it; the manager goes
// and the queue is emptied before the store shuts down.
struct TStore : bench::TBenchStore {
    TStore() { LifeCycleManagerInstance(); }
    ~TStore() {
        FreeLifeCycleManager();
        win::ResetMessageQueue();
    }

    // A category of no workspace under a GUID of the caller's (a temporary ID for the engine).
    ComPtr<IULB_Category> LooseCategory(const std::string& Name, const std::string& GUID) {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Text(category.Get(), &IULB_Category::SetCategoryName, Name);
        category->SetGUID(WideString(GUID).c_bstr());
        return category;
    }
    // Design items with a revision and two parameters each, linked by temporary IDs.
    ComPtr<IInterfaceList> ImportShaped(int Records, const std::string& Workspace) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (int i = 0; i < Records / 4; ++i) {
            const std::string itemID = NewTemporaryID().ToUtf8(), revisionID = NewTemporaryID().ToUtf8();
            ComPtr<IULB_DItem> item;
            ULB->NewDItem(item.Put());
            Text(item.Get(), &IULB_DItem::SetDItemId, "IT-" + std::to_string(i));
            Text(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, Workspace);
            item->SetGUID(WideString(itemID).c_bstr());
            list->Add(item.Get());
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            Text(revision.Get(), &IULB_DItemRevision::SetFullItemId, "IT-" + std::to_string(i) + "-W");
            Text(revision.Get(), &IULB_DItemRevision::SetDItemGUID, itemID);
            Text(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, Workspace);
            revision->SetGUID(WideString(revisionID).c_bstr());
            list->Add(revision.Get());
            for (const char* name : {"Value", "Tolerance"}) {
                ComPtr<IULB_DItemParameter> parameter;
                ULB->NewDItemParameter(parameter.Put());
                Text(parameter.Get(), &IULB_DItemParameter::SetParameterName, name);
                Text(parameter.Get(), &IULB_DItemParameter::SetDItemRevisionGUID, revisionID);
                Text(parameter.Get(), &IULB_DItemParameter::SetOwnerWorkspaceGUID, Workspace);
                parameter->SetGUID(WideString(NewTemporaryID()).c_bstr());
                list->Add(parameter.Get());
            }
        }
        return list;
    }
};

// The categories the engine writes at once, and the bare adds in batches of 20.
int Categories() { return int(bench::Size(10000, 100)); }

// Runs the engine; answers the cycles it took (virtual time / 100 ms). Raises when it failed.
int RunEngine(IInterfaceList* WriteList, IInterfaceList* DeleteList) {
    const uint64_t start = ::GetTickCount64();
    ComPtr<TTransactionEngine> engine =
        MakeInterfaced<TTransactionEngine>(WriteList, std::string(), DeleteList, TTransactionControls{});
    bool success = false;
    engine->Execute(&success);
    engine->Disconnect();
    if (!success) throw std::runtime_error(engine->ErrorLines().empty() ? "failed" : engine->ErrorLines()[0]);
    return int((::GetTickCount64() - start) / 100);
}

void BM_EngineCategories(benchmark::State& state) {
    win::TVirtualClockScope clock;
    double best = 1e9;
    int cycles = 0;
    for (auto _ : state) {
        TStore store;
        ComPtr<IInterfaceList> write = NewInterfaceList();
        for (int i = 0; i < Categories(); ++i)
            write->Add(store.LooseCategory("C" + std::to_string(i), NewTemporaryID().ToUtf8()).Get());
        const double start = bench::ThreadSeconds();
        cycles = RunEngine(write.Get(), NewInterfaceList().Get());
        best = std::min(best, bench::ThreadSeconds() - start);
    }
    state.counters["best_s"] = best;
    state.counters["cycles"] = cycles;
}

void BM_BareCategoryAdds(benchmark::State& state) {
    win::TVirtualClockScope clock;
    double best = 1e9;
    for (auto _ : state) {
        TStore store;
        std::vector<ComPtr<IInterfaceList>> batches;
        for (int b = 0; b < Categories() / 20; ++b) {
            ComPtr<IInterfaceList> batch = NewInterfaceList();
            for (int i = 0; i < 20; ++i) batch->Add(store.LooseCategory("C" + std::to_string(b * 20 + i), "").Get());
            batches.push_back(batch);
        }
        int added = 0;
        const double start = bench::ThreadSeconds();
        for (const auto& batch : batches) {
            store.ULB->AddCategories(0, batch.Get(), nullptr, &CountAdded, &added);
            win::ProcessMessages();
        }
        while (added < Categories() && win::ProcessMessages()) {
        }
        best = std::min(best, bench::ThreadSeconds() - start);
        if (added != Categories()) state.SkipWithError("the bare adds did not all complete");
    }
    state.counters["best_s"] = best;
}

// The doubling benches run their two sizes by turns, the order changing every round, so that a
// change in the machine's speed while they run falls on both sizes alike; each keeps its best.
template <class TRun>
void AlternateSizes(benchmark::State& state, TRun run) {
    const int rounds = int(bench::Size(6, 1)), sizes[2] = {int(bench::Size(10000, 100)), int(bench::Size(20000, 200))};
    double best[2] = {1e9, 1e9};
    for (auto _ : state)
        for (int round = 0; round < rounds; ++round)
            for (int turn = 0; turn < 2; ++turn) {
                const int which = (round + turn) % 2;
                best[which] = std::min(best[which], run(sizes[which]));
            }
    state.counters["best_10000_s"] = best[0];
    state.counters["best_20000_s"] = best[1];
}

void BM_EngineImport(benchmark::State& state) {
    win::TVirtualClockScope clock;
    AlternateSizes(state, [](int records) {
        TStore store;
        ComPtr<IInterfaceList> write = store.ImportShaped(records, store.AddWorkspace("Import"));
        const double start = bench::ThreadSeconds();
        RunEngine(write.Get(), NewInterfaceList().Get());
        return bench::ThreadSeconds() - start;
    });
}

void BM_EngineDeleteWorkspace(benchmark::State& state) {
    win::TVirtualClockScope clock;
    AlternateSizes(state, [](int records) {
        TStore store;
        const std::string workspace = store.AddWorkspace("Doomed");
        RunEngine(store.ImportShaped(records, workspace).Get(), NewInterfaceList().Get());
        TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ComPtr<IInterfaceList> remove = NewInterfaceList();
        IULB_Workspace* record = index->Find<IULB_Workspace>(WideString(workspace));
        remove->Add(record);
        index->CollectDependents(record, remove.Get());
        index = nullptr;
        const double start = bench::ThreadSeconds();
        RunEngine(NewInterfaceList().Get(), remove.Get());
        return bench::ThreadSeconds() - start;
    });
}

VELMORA_BENCHMARK(BM_EngineCategories)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
VELMORA_BENCHMARK(BM_BareCategoryAdds)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
VELMORA_BENCHMARK(BM_EngineImport)->Iterations(1)->Unit(benchmark::kMillisecond);
VELMORA_BENCHMARK(BM_EngineDeleteWorkspace)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("cycles of 10,000 new categories", best.Counter("BM_EngineCategories", "cycles"),
                       102);
        verdict.AtMost("10,000 categories / 500 bare adds of 20",
                       best.Seconds("BM_EngineCategories") /
                           best.Seconds("BM_BareCategoryAdds"),
                       1.5);
        const auto doubling = [&](const char* name) {
            return best.Counter(name, "best_20000_s") / best.Counter(name, "best_10000_s");
        };
        verdict.AtMost("import of 20,000 / of 10,000", doubling("BM_EngineImport"), 2.15);
        verdict.AtMost("deleting a workspace of 20,000 / of 10,000", doubling("BM_EngineDeleteWorkspace"), 2.5);
    });
}
