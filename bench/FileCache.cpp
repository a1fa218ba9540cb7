// The local file cache: an unforced request for a current copy in a workspace of 100 and of
// 10,000 records, reconciling 10,000 and 20,000 revisions against a bucket listing held in
// memory, recording one file in a 10,000-record index against a bare save of the same list, and
// the rows the Downloads dialog shows for 1,000 downloads, alone and filled into the dialog.
// Times are the least processor time of any single run (other work on the machine only adds to
// it). After the runs it prints the ratios and fails (exit 1) when a target is missed: a request
// under 20 us and at most 1.5 times as dear at 10,000 records as at 100; a reconcile of 10,000
// under 100 ms and twice the revisions at most 2.5 times as dear; recording a file at most 1.5
// times a bare save; the rows of the Downloads dialog for 1,000 downloads, and filling the dialog
// with them, under 50 ms.
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/DownloadsListCommands.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/Form_DownloadsList.h"
#include "src/documents/UploadDownloadManager.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include "bench/BenchGuids.h"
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

using namespace velmora;

namespace {

constexpr const char* WorkspaceGUID = "{5EED0800-0000-4000-8000-0000000000AA}";

using velmora::bench::ThreadSeconds;

std::string Guid(int i) { return velmora::bench::NumberedGuid(i); }

// A workspace of Count document revisions in ten folders, its snapshot and index, and a cache
// index with one current record per revision (written to disk once).
struct TWorkspaceData {
    explicit TWorkspaceData(int Count) {
        Builder.Workspace(WorkspaceGUID, "Main WS");
        Builder.Folder("F-top", "Parts", "", WorkspaceGUID, WorkspaceGUID);
        for (int f = 0; f < 10; ++f)
            Builder.Folder("F" + std::to_string(f), "Group " + std::to_string(f), "F-top", "", WorkspaceGUID);
        for (int i = 0; i < Count; ++i)
            Builder.DocumentRevision(Guid(i), "D" + std::to_string(i), "Part " + std::to_string(i) + ".SymLib", "B",
                                     "F" + std::to_string(i % 10), WorkspaceGUID);
        Index = std::make_shared<TLifeCycleIndex>(Builder.Snapshot());
        Records = MakeSerializable<TWorkspaceFileCacheRecords>();
        Records->WorkspaceGUID = WorkspaceGUID;
        for (int i = 0; i < Count; ++i) {
            Records->AddNew();
            TFileCacheRecord* r = Records->GetRecord(i);
            r->DocumentRevisionGUID = Guid(i);
            r->LastModifiedLocal = r->LastDownloadLocal = 40000 + i * 0.001;
            r->FilePath = GetFileCacheFolder() + "Main WS/Parts/Group " + std::to_string(i % 10) + "/Part " +
                          std::to_string(i) + " [B].SymLib";
        }
    }
    test::TUlbSnapshotBuilder Builder;
    TLifeCycleIndexPtr Index;
    TSerializablePtr<TWorkspaceFileCacheRecords> Records;
};

TWorkspaceData& Data(int Count) {
    static std::map<int, std::unique_ptr<TWorkspaceData>> cache;
    auto& data = cache[Count];
    if (!data) data = std::make_unique<TWorkspaceData>(Count);
    return *data;
}

void Report(benchmark::State& state, double best) { state.counters["best_s"] = best; }

void BM_GetCachedFile(benchmark::State& state) {
    TWorkspaceData& data = Data(int(bench::ArgumentSize(state)));
    if (!SaveCacheList(data.Records->GetIndexFileName(), *data.Records)) state.SkipWithError("cannot write the index");
    TLifeCycleIndexPtr index = data.Index;
    TFileCacheManager cache([index] { return index; });
    const int target = int(bench::ArgumentSize(state)) / 2;
    IULB_DocumentRevision* revision = index->Find<IULB_DocumentRevision>(WideString(Guid(target)));
    IULB_Workspace* workspace = index->Find<IULB_Workspace>(WideString(WorkspaceGUID));
    const std::string path = data.Records->GetRecord(target)->FilePath;
    ForceDirectories(ExtractFileDir(path));
    test::TTempFolder::Write(path, "current copy");
    std::string error, local;
    cache.GetCachedFile(false, revision, workspace, error, local);  // loads the index, untimed
    if (local != path) state.SkipWithError(("not served from the cache: " + error).c_str());
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int i = 0; i < 100; ++i) cache.GetCachedFile(false, revision, workspace, error, local);
        best = std::min(best, (ThreadSeconds() - start) / 100);
    }
    Report(state, best);
}

void BM_Reconcile(benchmark::State& state) {
    TWorkspaceData& data = Data(int(bench::ArgumentSize(state)));
    TAmazonAccount account;
    account.KeyPrefix = "ws1";
    TAmazonBucket bucket("bucket");
    const int count = int(bench::ArgumentSize(state));
    for (int i = 0; i < count; ++i) {
        auto object = std::make_unique<TAmazonStoredObject>();
        object->Key = "ws1/" + Guid(i);
        object->LastModified = 40000 + i * 0.001 + (i % 4 == 0 ? 1 : 0);  // a quarter changed
        bucket.Objects[object->Key] = std::move(object);
    }
    // The index holds records of every revision and, at the end, of a tenth as many gone ones.
    auto fresh = [&] {
        auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
        list->WorkspaceGUID = WorkspaceGUID;
        for (int i = 0; i < count + count / 10; ++i) {
            list->AddNew();
            TFileCacheRecord* r = list->GetRecord(i);
            r->DocumentRevisionGUID = i < count ? Guid(i) : Guid(i) + "-gone";
            r->LastModifiedLocal = r->LastDownloadLocal = 40000 + i * 0.001;
        }
        return list;
    };
    {
        auto warm = fresh();
        warm->Reconcile(*data.Index, bucket, account);  // builds the snapshot's postings, untimed
    }
    double best = 1e9;
    for (auto _ : state) {
        auto list = fresh();
        const double start = ThreadSeconds();
        list->Reconcile(*data.Index, bucket, account);
        best = std::min(best, ThreadSeconds() - start);
        if (list->Count() != count) state.SkipWithError("the gone records stayed");
    }
    Report(state, best);
}

void BM_RecordFile(benchmark::State& state) {
    TWorkspaceData& data = Data(int(bench::ArgumentSize(state)));
    TWorkspaceFileCacheRecords& list = *data.Records;
    const std::string guid = Guid(int(bench::ArgumentSize(state)) / 2);
    const std::string path = list.FindRecord(guid)->FilePath;
    double best = 1e9;
    TDateTime date = 41000;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        list.RecordFile(guid, path, date += 0.001);
        best = std::min(best, ThreadSeconds() - start);
    }
    Report(state, best);
}

void BM_SaveCacheList(benchmark::State& state) {
    TWorkspaceData& data = Data(int(bench::ArgumentSize(state)));
    const std::string fileName = data.Records->GetIndexFileName();
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        SaveCacheList(fileName, *data.Records);
        best = std::min(best, ThreadSeconds() - start);
    }
    Report(state, best);
}

void BM_DownloadRows(benchmark::State& state) {
    const int count = int(bench::ArgumentSize(state));
    TWorkspaceData& data = Data(count);
    // Every download's file exists; one in ten names a revision no longer in the snapshot.
    test::TTempFolder files;
    auto list = MakeSerializable<TDownloadList>();
    for (int i = 0; i < count; ++i) {
        const std::string path = files.File("Part " + std::to_string(i) + ".SymLib");
        test::TTempFolder::Write(path, "x");
        list->AddRecord(i % 10 ? Guid(i) : Guid(i) + "-gone", path);
    }
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        const std::vector<TDownloadRow> rows = DownloadRows(data.Index.get(), *list);
        best = std::min(best, ThreadSeconds() - start);
        if (int(rows.size()) != count - count / 10) state.SkipWithError("rows missing");
    }
    Report(state, best);
}

// The dialog's whole fill: rows, grid nodes, sorting by time and choosing the first row.
void BM_FillDownloadsDialog(benchmark::State& state) {
    const int count = int(bench::ArgumentSize(state));
    TWorkspaceData& data = Data(count);
    test::TTempFolder files;
    TFileCacheManager cache([&data] { return data.Index; });
    TUploadDownloadManager manager(&cache);
    for (int i = 0; i < count; ++i) {
        const std::string path = files.File("Part " + std::to_string(i) + ".SymLib");
        test::TTempFolder::Write(path, "x");
        manager.Downloads().AddRecord(i % 10 ? Guid(i) : Guid(i) + "-gone", path)->DownloadTime = 40000 + (i * 7919 % count);
    }
    auto* form = Create<TDownloadsListForm>(nullptr);
    form->Manager = &manager;
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        form->FillGrid();
        best = std::min(best, ThreadSeconds() - start);
        if (form->Grid_Downloads->Count() != count - count / 10) state.SkipWithError("rows missing");
    }
    form->Free();
    Report(state, best);
}

VELMORA_BENCHMARK(BM_GetCachedFile)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond)->Apply(velmora::bench::MinTime<200>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Reconcile)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_RecordFile)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_SaveCacheList)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_DownloadRows)->Arg(1000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<200>)->Repetitions(3);
VELMORA_BENCHMARK(BM_FillDownloadsDialog)->Arg(1000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<200>)->Repetitions(3);


}  // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    test::TTempFolder root;
    win::SetSpecialFolderRoot(root.File("home"));
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        auto time = [&](const std::string& name) { return best.Seconds(name); };
        const double small = time("BM_GetCachedFile/100"), large = time("BM_GetCachedFile/10000");
        const double reconcile = time("BM_Reconcile/10000"), reconcileTwice = time("BM_Reconcile/20000");
        verdict.AtMost("cached request at 100 records (us)", small * 1e6, 20);
        verdict.AtMost("cached request at 10,000 records (us)", large * 1e6, 20);
        verdict.AtMost("cached request: 10,000 records / 100", large / small, 1.5);
        verdict.AtMost("reconcile of 10,000 revisions (ms)", reconcile * 1e3, 100);
        verdict.AtMost("reconcile: 20,000 revisions / 10,000", reconcileTwice / reconcile, 2.5);
        verdict.AtMost("record a file in 10,000 records / a bare save",
                       time("BM_RecordFile/10000") / time("BM_SaveCacheList/10000"), 1.5);
        verdict.AtMost("rows of 1,000 downloads (ms)", time("BM_DownloadRows/1000") * 1e3, 50);
        verdict.AtMost("the Downloads dialog filled with 1,000 downloads (ms)", time("BM_FillDownloadsDialog/1000") * 1e3, 50);
    });
    win::SetSpecialFolderRoot("");
    return code;
}
