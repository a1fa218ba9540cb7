// Copies of a whole ULB snapshot must stay linear in its records, and reading a record through
// the container's interface must cost a few tens of nanoseconds.
#include "bench/BenchVerdict.h"
#include "rtl/KorvexPortalService_ULB.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmora;

// Appends record number n to list n mod 31, with a GUID and a date.
#define VELMORA_BENCH_ADD_RECORD(P, List, Record, ...)                       \
    if (list == index++) {                                                   \
        ComPtr<T##Record> record = NewPortalObject<T##Record>();             \
        record->SetGUID(guid.c_bstr());                                      \
        record->SetLastModifiedDate(40000 + n);                              \
        info->Add##List##Item(record.Get());                                 \
        return;                                                              \
    }

// The macro expands to one block for each table, and index counts the blocks passed, so the block
// whose position equals n mod 31 adds the record and returns. Record 64, for example, gives 64 mod
// 31 = 2 and lands in the third table's list. A remainder that no block matches adds nothing.
void AddRecord(IULB_ClassInfo* info, int64_t n) {
    const WideString guid(std::to_string(n));
    const int64_t list = n % 31;
    int64_t index = 0;
    VELMORA_ULB_TABLES(VELMORA_BENCH_ADD_RECORD, _)
}

// Numbers run from 0 to records - 1 and take the lists in turn, which spreads the records evenly.
// Each GUID is the decimal text of its number, so no two records of a snapshot share one.
ComPtr<IULB_ClassInfo> Snapshot(int64_t records) {
    ComPtr<IULB_ClassInfo> info = NewPortalObject<TULB_ClassInfo>();
    for (int64_t n = 0; n < records; ++n) AddRecord(info.Get(), n);
    return info;
}

void BM_CloneClassInfo(benchmark::State& state) {
    const int64_t records = bench::ArgumentSize(state);
    ComPtr<IULB_ClassInfo> info = Snapshot(records);
    for (auto _ : state) {
        // The pointer lives for one pass, so releasing the copy is timed along with making it.
        ComPtr<IPortalObject> copy;
        benchmark::DoNotOptimize(info->Clone(copy.Put()));
    }
    state.SetComplexityN(records);
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}
VELMORA_BENCHMARK(BM_CloneClassInfo)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_AssignClassInfo(benchmark::State& state) {
    const int64_t records = bench::ArgumentSize(state);
    ComPtr<IULB_ClassInfo> info = Snapshot(records);
    // One destination serves all passes: it is new only for the first, and later ones assign onto
    // what the pass before left there.
    ComPtr<IULB_ClassInfo> dest = NewPortalObject<TULB_ClassInfo>();
    for (auto _ : state) benchmark::DoNotOptimize(info->AssignTo(dest.Get()));
    state.SetComplexityN(records);
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}
VELMORA_BENCHMARK(BM_AssignClassInfo)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Every record of one list through the interface: the item, one value, the release.
void BM_ReadListThroughInterface(benchmark::State& state) {
    const int64_t records = bench::ArgumentSize(state);
    ComPtr<IULB_ClassInfo> info = NewPortalObject<TULB_ClassInfo>();
    for (int64_t n = 0; n < records; ++n) {
        ComPtr<TULB_DItemRevision> revision = NewPortalObject<TULB_DItemRevision>();
        revision->SetCreatedDate(40000 + n);
        info->AddDItemRevisionsItem(revision.Get());
    }
    for (auto _ : state) {
        int32_t count = 0;
        info->GetDItemRevisionsCount(&count);
        double sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            // The raw pointer receives a reference that the loop has to give back; the Release at
            // the end of each step does so and belongs to the measured cost.
            IULB_DItemRevision* revision = nullptr;
            info->GetDItemRevisionsItem(i, &revision);
            TPortalDateTime created = 0;
            revision->GetCreatedDate(&created);
            sum += created;
            revision->Release();
        }
        // Using the sum keeps the compiler from dropping the additions.
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(records);
    // Items are passes times list length, so the reported rate can be read as the time for one
    // record.
    state.SetItemsProcessed(int64_t(state.iterations()) * records);
}
VELMORA_BENCHMARK(BM_ReadListThroughInterface)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

}  // namespace

// No target: the figures only.
int main(int argc, char** argv) { return velmora::bench::RunAndJudge(argc, argv); }
