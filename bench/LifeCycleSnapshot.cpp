// The model's reads over a snapshot of 100,000 records: look-ups by GUID and full ID, the
// queries the views fill from, the dependents of a workspace of 50,000 records and a BOM
// hierarchy of depth 10 with 5,000 links. Then writes and reads in turn, as imports and
// transactions make them: the index follows each added or changed record. After the runs it
// prints its figures and fails (exit 1) when a target is missed, judged by the best of the
// repetitions: 5,000 rounds of one add and one look-up by name cost at most 3 times 5,000 adds
// and 5,000 look-ups made apart, and a changed record's index update stays under 20 us.
#include "src/model/LifeCycleManager_Hierarchy.h"
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "tests/support/ChangingUlbSnapshot.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace velmora;

std::string Id(const char* Prefix, int Number) { return Prefix + std::to_string(Number); }

// The items of a workspace (a quarter in a short run: the names the benchmarks look up are there).
int ItemsPerWorkspace() { return int(bench::Size(5000, 1250)); }

// Two workspaces of 50,000 records each: per workspace 100 categories, 5,000 items with three
// revisions each, 5,000 BOM items, 5,000 documents with a revision in one of 50 folders, 5,000
// links from revisions to documents and 9,850 parameters: 100,002 records.
struct TLibrary {
    test::TChangingUlbSnapshot Source;
    test::TUlbSnapshotBuilder& Builder = Source.Builder;
    std::unique_ptr<TLifeCycleIndex> Index;
    int Records = 0;

    TLibrary() {
        const int items = ItemsPerWorkspace(), revisions = 2 * 3 * items;
        for (int w = 0; w < 2; ++w) {
            const std::string ws = Id("W", w);
            Builder.Workspace(ws, ws);
            for (int c = 0; c < 100; ++c) {
                Builder.Category(Id("C", w * 100 + c), Id("Category", c), "", ws, ws);
            }
            for (int f = 0; f < 50; ++f) {
                Builder.Folder(Id("F", w * 50 + f), Id("Folder", f), "", ws, ws);
            }
            for (int i = 0; i < items; ++i) {
                const int n = w * items + i;
                const std::string item = Id("I", n), category = Id("C", w * 100 + i % 100);
                Builder.DItem(item, Id("PART-", n), ws);
                Builder.Revision(Id("R", n * 3), item, Id("PART-", n) + "-W", "Working", category, ws, 1);
                Builder.Revision(Id("R", n * 3 + 1), item, Id("PART-", n) + "-A", "A", category, ws, 2);
                Builder.Revision(Id("R", n * 3 + 2), item, Id("PART-", n) + "-B", "B", category, ws, 3);
                Builder.BomItem(Id("B", n), Id("R", (n * 3 + 7) % revisions), Id("R", n * 3 + 1));
                Builder.Document(Id("D", n), Id("DOC-", n), ws);
                Builder.DocumentRevision(Id("DR", n), Id("D", n), Id("doc", n) + ".pdf", "Working",
                                         Id("F", w * 50 + i % 50), ws, 1);
                Builder.DItemDocument(Id("L", n), Id("R", n * 3 + 2), Id("DR", n));
                if (i < items - 75) {
                    auto parameter = Builder.Add<TULB_DItemParameter, IULB_DItemParameter>(Id("P", n));
                    test::Set(parameter.Get(), &IULB_DItemParameter::SetDItemRevisionGUID, Id("R", n * 3 + 2));
                    test::Set(parameter.Get(), &IULB_DItemParameter::SetOwnerWorkspaceGUID, ws);
                    auto second = Builder.Add<TULB_DItemParameter, IULB_DItemParameter>(Id("Q", n));
                    test::Set(second.Get(), &IULB_DItemParameter::SetDItemRevisionGUID, Id("R", n * 3 + 1));
                    test::Set(second.Get(), &IULB_DItemParameter::SetOwnerWorkspaceGUID, ws);
                }
            }
        }
        Index = std::make_unique<TLifeCycleIndex>(Builder.Snapshot(), 1);
        for (int list = 0; list < ULBListCount; ++list) Records += Index->Count(TULBList(list));
    }
};

TLibrary& Library() {
    static TLibrary library;
    return library;
}

// After a change of the snapshot: a new index and the first look-up of a revision by GUID and
// by full ID, which build the parts they read.
void BM_IndexRebuildAndFirstLookups(benchmark::State& state) {
    TLibrary& library = Library();
    ComPtr<IULB_DItemRevision> revision;
    for (auto _ : state) {
        TLifeCycleIndex index(library.Builder.Snapshot(), 2);
        benchmark::DoNotOptimize(index.Find<IULB_DItemRevision>(u"R1234"));
        FindDItemRevisionByFullID(&index, WideString("PART-7-A"), WideString("W0"), revision);
        benchmark::DoNotOptimize(revision.Get());
    }
    state.counters["records"] = library.Records;
}
VELMORA_BENCHMARK(BM_IndexRebuildAndFirstLookups)->Unit(benchmark::kMillisecond);

// A new index with every name part built and one reference search that stops at its first find.
void BM_IndexRebuildWithAllNames(benchmark::State& state) {
    TLibrary& library = Library();
    for (auto _ : state) {
        TLifeCycleIndex index(library.Builder.Snapshot(), 2);
        benchmark::DoNotOptimize(index.HasNoDependents(index.Find<IULB_Workspace>(u"W0")));
        for (int key = 0; key < NameKeyCount; ++key) benchmark::DoNotOptimize(index.Named(TNameKey(key), u"X").size());
    }
}
VELMORA_BENCHMARK(BM_IndexRebuildWithAllNames)->Unit(benchmark::kMillisecond);

void BM_LookupByGUID(benchmark::State& state) {
    TLibrary& library = Library();
    WideString guids[64];
    for (int i = 0; i < 64; ++i) guids[i] = WideString(Id("R", i * 467 % (6 * ItemsPerWorkspace())));
    int next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(library.Index->Find<IULB_DItemRevision>(guids[next++ & 63]));
    state.counters["records"] = library.Records;
}
VELMORA_BENCHMARK(BM_LookupByGUID);

void BM_LookupByFullID(benchmark::State& state) {
    TLibrary& library = Library();
    const WideString workspace("W0");
    WideString ids[64];
    for (int i = 0; i < 64; ++i) ids[i] = WideString(Id("part-", i * 71 % ItemsPerWorkspace()) + "-a");
    ComPtr<IULB_DItemRevision> revision;
    int next = 0;
    for (auto _ : state) {
        FindDItemRevisionByFullID(library.Index.get(), ids[next++ & 63], workspace, revision);
        benchmark::DoNotOptimize(revision.Get());
    }
}
VELMORA_BENCHMARK(BM_LookupByFullID);

// 150 revisions of 50 items in a category.
void BM_ItemsOfACategory(benchmark::State& state) {
    TLibrary& library = Library();
    const WideString category("C7");
    for (auto _ : state) benchmark::DoNotOptimize(GetCategoryItems(library.Index.get(), category));
}
VELMORA_BENCHMARK(BM_ItemsOfACategory)->Unit(benchmark::kMicrosecond);

void BM_RevisionsOfAnItem(benchmark::State& state) {
    TLibrary& library = Library();
    IULB_DItem* item = library.Index->Find<IULB_DItem>(u"I1234");
    ::TPortalList list;
    ComPtr<IULB_DItemRevision> working, effective;
    for (auto _ : state) {
        GetItemRevisionHistory(library.Index.get(), item, &list, working, effective);
        benchmark::DoNotOptimize(effective.Get());
    }
}
VELMORA_BENCHMARK(BM_RevisionsOfAnItem)->Unit(benchmark::kMicrosecond);

void BM_WhereUsed(benchmark::State& state) {
    TLibrary& library = Library();
    const WideString revision("R3703");
    ::TPortalList children, parents, users;
    for (auto _ : state) {
        GetBomItems(library.Index.get(), revision, &children, &parents);
        GetDocumentRevisionUsers(library.Index.get(), WideString("DR1234"), &users);
        benchmark::DoNotOptimize(parents.Count() + users.Count());
    }
}
VELMORA_BENCHMARK(BM_WhereUsed)->Unit(benchmark::kMicrosecond);

void BM_CollectDependentsOfAWorkspace(benchmark::State& state) {
    TLibrary& library = Library();
    IULB_Workspace* workspace = library.Index->Find<IULB_Workspace>(u"W0");
    int64_t found = 0;
    for (auto _ : state) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        library.Index->CollectDependents(workspace, list.Get());
        found = list->GetCount();
    }
    state.counters["dependents"] = double(found);
}
VELMORA_BENCHMARK(BM_CollectDependentsOfAWorkspace)->Unit(benchmark::kMillisecond);

// The same on an index just rebuilt, so the search builds the reference parts it reads.
void BM_CollectDependentsOfAWorkspaceAfterAChange(benchmark::State& state) {
    TLibrary& library = Library();
    for (auto _ : state) {
        TLifeCycleIndex index(library.Builder.Snapshot(), 2);
        ComPtr<IInterfaceList> list = NewInterfaceList();
        index.CollectDependents(index.Find<IULB_Workspace>(u"W0"), list.Get());
        benchmark::DoNotOptimize(list->GetCount());
    }
}
VELMORA_BENCHMARK(BM_CollectDependentsOfAWorkspaceAfterAChange)->Unit(benchmark::kMillisecond);

// A root using 500 revisions, each the top of a chain of 9 more: depth 10, 5,000 BOM links.
struct TAssembly {
    test::TUlbSnapshotBuilder Builder;
    std::unique_ptr<TLifeCycleIndex> Index;
    TAssembly() {
        Builder.Revision("ROOT", "I", "ROOT", "Working", "C", "W");
        for (int level = 1; level <= 10; ++level)
            for (int j = 0; j < bench::Size(500, 50); ++j) {
                const std::string node = "N" + std::to_string(level) + "_" + std::to_string(j);
                Builder.Revision(node, "I", node, "Working", "C", "W");
                const std::string parent = level == 1 ? "ROOT" : "N" + std::to_string(level - 1) + "_" + std::to_string(j);
                Builder.BomItem("B" + node, parent, node);
            }
        Index = std::make_unique<TLifeCycleIndex>(Builder.Snapshot(), 1);
    }
};

void BM_BomHierarchy(benchmark::State& state) {
    static TAssembly assembly;
    IULB_DItemRevision* root = assembly.Index->Find<IULB_DItemRevision>(u"ROOT");
    for (auto _ : state) {
        THierarchyList roots;
        BuildRevisionHierarchy(assembly.Index.get(), root, &roots, THierarchyKind::BomItems, THierarchyDirection::Both);
        benchmark::DoNotOptimize(roots.Count());
    }
}
VELMORA_BENCHMARK(BM_BomHierarchy)->Unit(benchmark::kMillisecond);

// ---- Writes and reads in turn ------------------------------------------------------------------

using velmora::bench::ThreadSeconds;

int Rounds() { return int(bench::Size(5000, 50)); }

// Adds revisions to the library the way the cache does (appended, the change logged) and
// takes them out again afterwards, so every run starts from the same 100,000 records.
class TWriter {
public:
    explicit TWriter(TLibrary& Library) : FLibrary(Library) {}
    ~TWriter() {
        test::TChangingUlbSnapshot& source = FLibrary.Source;
        for (int i = 0; i < FAdded; ++i) source.Delete(TULBList::DItemRevisions, source.Count(TULBList::DItemRevisions) - 1);
    }
    WideString Add() {
        const std::string guid = "NEW" + std::to_string(FSerial++);
        FLibrary.Source.Added(FLibrary.Builder.Revision(guid, "I7", guid + "-W", "Working", "C7", "W0").Get());
        ++FAdded;
        return WideString(guid + "-W");
    }

private:
    TLibrary& FLibrary;
    int FAdded = 0;
    static inline int FSerial = 0;
};

// The index cache the model keeps, over the library, brought up to date with every part built
// (a list that closed its gaps builds its parts again), untimed.
TLifeCycleIndexCache& FollowingCache() {
    static TLifeCycleIndexCache cache;
    TLifeCycleIndexPtr index = cache.Current(&Library().Source);
    for (int key = 0; key < FieldKeyCount; ++key) benchmark::DoNotOptimize(index->Referencing(key, u"x").size());
    for (int key = 0; key < NameKeyCount; ++key) benchmark::DoNotOptimize(index->Named(TNameKey(key), u"x").size());
    benchmark::DoNotOptimize(index->Find<IULB_DItemRevision>(u"x"));
    return cache;
}

bool LookUp(TLifeCycleIndexCache& Cache, const WideString& FullItemId) {
    static const WideString workspace("W0");
    ComPtr<IULB_DItemRevision> revision;
    FindDItemRevisionByFullID(Cache.Current(&Library().Source).get(), FullItemId, workspace, revision);
    return revision.Get() != nullptr;
}

// A repetition's figure in processor seconds ("best_s"); the verdict takes the best repetition,
// since other work on the machine only ever adds to it.
void Report(benchmark::State& state, double seconds) { state.counters["best_s"] = seconds; }

void BM_AddThenLookUpByNameInTurn(benchmark::State& state) {
    double best = 1e9;
    for (auto _ : state) {
        TLifeCycleIndexCache& cache = FollowingCache();
        TWriter writer(Library());
        const double start = ThreadSeconds();
        for (int i = 0; i < Rounds(); ++i)
            if (!LookUp(cache, writer.Add())) state.SkipWithError("an added revision was not found");
        best = std::min(best, ThreadSeconds() - start);
    }
    Report(state, best);
}
VELMORA_BENCHMARK(BM_AddThenLookUpByNameInTurn)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);

void BM_AddsThenLookUpsApart(benchmark::State& state) {
    double best = 1e9;
    for (auto _ : state) {
        TLifeCycleIndexCache& cache = FollowingCache();
        TWriter writer(Library());
        std::vector<WideString> ids;
        ids.reserve(size_t(Rounds()));
        const double start = ThreadSeconds();
        for (int i = 0; i < Rounds(); ++i) ids.push_back(writer.Add());
        for (const WideString& id : ids)
            if (!LookUp(cache, id)) state.SkipWithError("an added revision was not found");
        best = std::min(best, ThreadSeconds() - start);
    }
    Report(state, best);
}
VELMORA_BENCHMARK(BM_AddsThenLookUpsApart)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(3);

// One revision changed in place (category, full ID and comment), then the index brought up to
// date; only the update is timed, and a repetition's figure is its mean update, not its best.
void BM_ChangedRecordIndexUpdate(benchmark::State& state) {
    TLifeCycleIndexCache& cache = FollowingCache();
    test::TChangingUlbSnapshot& source = Library().Source;
    int serial = 0;
    double total = 0;
    for (auto _ : state) {
        const int32_t position = int32_t(serial * 7919 % (3 * ItemsPerWorkspace()));
        const std::string text = "CHANGED-" + std::to_string(serial++);
        source.Change(TULBList::DItemRevisions, position, [&](IPRT_Object* record) {
            auto* revision = static_cast<IULB_DItemRevision*>(record);
            test::Set(revision, &IULB_DItemRevision::SetCategoryGUID, Id("C", serial % 200));
            test::Set(revision, &IULB_DItemRevision::SetFullItemId, text);
            test::Set(revision, &IULB_DItemRevision::SetComment, text);
        });
        const double start = ThreadSeconds();
        TLifeCycleIndexPtr index = cache.Current(&source);
        total += ThreadSeconds() - start;
        if (index->Named(TNameKey::AnyFullItemId, WideString(text).View()).size() != 1)
            state.SkipWithError("the changed revision is not found by its new full ID");
    }
    Report(state, total / double(std::max<int64_t>(1, int64_t(state.iterations()))));
    state.counters["reads"] = source.Reads;
}
VELMORA_BENCHMARK(BM_ChangedRecordIndexUpdate)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(3);


}  // namespace

int main(int argc, char** argv) {
    // Memory freed by one run is reused by the next rather than handed back and faulted in again.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        // A filtered run judges only what it ran.
        if (best.Ran("BM_AddThenLookUpByNameInTurn") && best.Ran("BM_AddsThenLookUpsApart")) {
            const double inTurn = best.Seconds("BM_AddThenLookUpByNameInTurn"), apart = best.Seconds("BM_AddsThenLookUpsApart");
            std::printf("%d adds and look-ups in turn: %.1f ms, apart: %.1f ms\n", Rounds(), inTurn * 1e3, apart * 1e3);
            verdict.AtMost("adds and look-ups in turn / apart", inTurn / apart, 3);
        }
        if (best.Ran("BM_ChangedRecordIndexUpdate"))
            verdict.AtMost("a changed record's index update (us)", best.Seconds("BM_ChangedRecordIndexUpdate") * 1e6, 20);
    });
}
