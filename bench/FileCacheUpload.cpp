// What one upload of a 1 KB file costs with the workspace's cache index at 2,000 and at 20,000
// records: the module's whole upload path (TUploadDownloadManager::UploadFile: the cache's index
// written and read as the upload needs, the PUT to the local S3 server, the sent bytes put into the
// cache), against the same PUT through the file provider alone. Beside it, the index's own cycle
// at 20,000 records: a save of the list and a fresh list reading the file back.
// Times are processor time of this process (the server's is its own; waits on the disk and the
// network leave it alone), the best single run of several; wall_s is the wall time of that best
// run and least_wall_s the least wall time of any run (the flushes to the disk are there), tmpfs 1
// when the cache lay in memory (then the flushes cost nothing: run it with VELMORA_TEST_ROOT on a
// disk), written_MB what the process wrote (the kernel's count) per upload. After the runs it prints
// the figures and fails (exit 1) when a target is missed: an upload at 2,000 records under 15 ms, at
// 20,000 records under 120 ms (below what one upload cost at commit ddd5a0d, which wrote the index
// once per upload, holding its whole text: docs/building-and-testing.md has both); the index's cycle
// at 20,000 records under 150 ms. The bare PUT is the figure the index's share stands beside.
#include "bench/BenchGuids.h"
#include "bench/BenchS3.h"
#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/FileCacheRecords.h"
#include "src/documents/UploadDownloadManager.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <benchmark/benchmark.h>
#include <sys/vfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using namespace velmora;

namespace {

constexpr const char* Bucket = "velmora-bench";
constexpr const char* WorkspaceGUID = "{5EED1120-0000-4000-8000-0000000000AA}";

using velmora::bench::ProcessSeconds;
using velmora::bench::WallSeconds;

// The bytes this process has written so far (write calls and in-kernel copies); -1 without a count.
int64_t WrittenBytes() {
    std::ifstream in("/proc/self/io");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("wchar: ", 0) == 0) return std::stoll(line.substr(7));
    return -1;
}

std::string Guid(int i) { return velmora::bench::NumberedGuid(i); }

// The local S3 server, the file provider pointed at it, and the 1 KB file that is uploaded.
struct TServer {
    test::TTempFolder Folder;
    test::TS3TestServer Server{[] {
        test::TS3ServerOptions options;
        options.Buckets = {Bucket};
        return options;
    }()};
    std::string Source = Folder.File("upload.SymLib");

    TServer() {
        bench::UseS3Endpoints(Server.RestEndpoint(), Server.SoapEndpoint());
        std::string bytes(1024, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('A' + i % 26);
        test::TTempFolder::Write(Source, bytes);
    }
};

TServer& Server() {
    static TServer server;
    return server;
}

// A workspace with a storage account on the server and Count document revisions in ten folders,
// and its cache: an index of one current record per revision, each with its cached file, as the
// cache leaves them after Count downloads.
struct TWorkspace {
    explicit TWorkspace(int Count) {
        IULB_Workspace* workspace = Builder.Workspace(WorkspaceGUID, "Upload WS").Get();
        bench::SetS3Account(workspace, test::TS3TestServer::AccessKeyId, test::TS3TestServer::SecretKey, Bucket);
        Builder.Folder("F-top", "Parts", "", WorkspaceGUID, WorkspaceGUID);
        for (int f = 0; f < 10; ++f)
            Builder.Folder("F" + std::to_string(f), "Group " + std::to_string(f), "F-top", "", WorkspaceGUID);
        for (int i = 0; i < Count; ++i)
            Builder.DocumentRevision(Guid(i), "D" + std::to_string(i), "Part " + std::to_string(i) + ".SymLib", "B",
                                     "F" + std::to_string(i % 10), WorkspaceGUID);
        Index = std::make_shared<TLifeCycleIndex>(Builder.Snapshot());
        auto records = MakeSerializable<TWorkspaceFileCacheRecords>();
        records->WorkspaceGUID = WorkspaceGUID;
        TFileCacheManager paths([index = Index] { return index; });
        IULB_Workspace* indexed = Index->Find<IULB_Workspace>(WideString(WorkspaceGUID));
        for (int i = 0; i < Count; ++i) {
            std::string path;
            paths.GetLocalPath(Index->Find<IULB_DocumentRevision>(WideString(Guid(i))), indexed, path);
            test::TTempFolder::Write(path, "cached copy");
            records->AddNew();
            TFileCacheRecord* record = records->GetRecord(i);
            record->DocumentRevisionGUID = Guid(i);
            record->LastModifiedLocal = record->LastDownloadLocal = 45000 + i * 0.001;
            record->FilePath = path;
        }
        if (!SaveCacheList(records->GetIndexFileName(), *records)) throw std::runtime_error("cannot write the index");
        IndexFile = records->GetIndexFileName();
    }
    test::TUlbSnapshotBuilder Builder;
    TLifeCycleIndexPtr Index;
    std::string IndexFile;
};

// One workspace at a time: each size has its own index file under the one workspace GUID.
TWorkspace& Workspace(int Count) {
    static std::unique_ptr<TWorkspace> workspace;
    static int made = -1;
    if (made != Count) {
        workspace.reset();
        workspace = std::make_unique<TWorkspace>(Count);
        made = Count;
    }
    return *workspace;
}

struct TBest {
    double Cpu = 1e9, Wall = 0, LeastWall = 1e9;
    void Add(double cpu, double wall) {
        if (cpu < Cpu) Cpu = cpu, Wall = wall;
        LeastWall = std::min(LeastWall, wall);
    }
    void Report(benchmark::State& state) const {
        state.counters["best_s"] = Cpu;
        state.counters["wall_s"] = Wall;
        state.counters["least_wall_s"] = LeastWall;
        // Whether the cache lies in memory (tmpfs), where a flush costs nothing.
        struct statfs disk {};
        ::statfs(GetFileCacheFolder().c_str(), &disk);
        state.counters["tmpfs"] = uint32_t(disk.f_type) == 0x01021994 ? 1 : 0;
    }
};

void BM_Upload1KB(benchmark::State& state) {
    TServer& server = Server();
    TWorkspace& data = Workspace(int(bench::ArgumentSize(state)));
    TLifeCycleIndexPtr index = data.Index;
    TFileCacheManager cache([index] { return index; });
    TUploadDownloadManager manager(&cache);
    IULB_Workspace* workspace = index->Find<IULB_Workspace>(WideString(WorkspaceGUID));
    const std::string revision = Guid(int(bench::ArgumentSize(state)) / 2);
    std::string error;
    // The first upload reads the index, as the first use of the workspace in a session does.
    if (!manager.UploadFile(workspace, revision, server.Source, error)) throw std::runtime_error("upload: " + error);
    TBest best;
    int64_t written = 0, uploads = 0;
    for (auto _ : state) {
        const int64_t before = WrittenBytes();
        const double wall = WallSeconds(), cpu = ProcessSeconds();
        const bool sent = manager.UploadFile(workspace, revision, server.Source, error);
        best.Add(ProcessSeconds() - cpu, WallSeconds() - wall);
        written += WrittenBytes() - before;
        ++uploads;
        if (!sent) throw std::runtime_error("upload: " + error);
    }
    best.Report(state);
    state.counters["written_MB"] = double(written) / double(std::max<int64_t>(uploads, 1)) / 1e6;
    const TFileCacheRecord* record = cache.GetWorkspaceRecords(WorkspaceGUID)->FindRecord(revision);
    if (!record || record->LastDownloadLocal < record->LastModifiedLocal || record->LastDownloadLocal <= 0)
        state.SkipWithError("the upload left no current copy in the cache");
}

void BM_BarePut1KB(benchmark::State& state) {
    TServer& server = Server();
    TWorkspace& data = Workspace(int(bench::ArgumentSize(state)));
    IULB_Workspace* workspace = data.Index->Find<IULB_Workspace>(WideString(WorkspaceGUID));
    TBest best;
    for (auto _ : state) {
        std::string error;
        TDateTime date = 0;
        const double wall = WallSeconds(), cpu = ProcessSeconds();
        const bool sent = GetAmazonFileProvider()->PutFile(workspace, "bare", server.Source, date, error);
        best.Add(ProcessSeconds() - cpu, WallSeconds() - wall);
        if (!sent) throw std::runtime_error("put: " + error);
    }
    best.Report(state);
}

// The index's save and a fresh reading of it, as an upload may do each; save_s and read_s are the
// two parts of the best run.
void BM_IndexCycle(benchmark::State& state) {
    TWorkspace& data = Workspace(int(bench::ArgumentSize(state)));
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    list->WorkspaceGUID = WorkspaceGUID;
    if (!LoadCacheList(data.IndexFile, *list)) throw std::runtime_error("cannot read the index");
    const int count = list->Count();
    TBest best;
    double save = 0, read = 0;
    for (auto _ : state) {
        auto fresh = MakeSerializable<TWorkspaceFileCacheRecords>();
        fresh->WorkspaceGUID = WorkspaceGUID;
        const double wall = WallSeconds(), cpu = ProcessSeconds();
        const bool saved = SaveCacheList(data.IndexFile, *list);
        const double between = ProcessSeconds();
        const bool loaded = LoadCacheList(data.IndexFile, *fresh);
        const double end = ProcessSeconds();
        if (end - cpu < best.Cpu) save = between - cpu, read = end - between;
        best.Add(end - cpu, WallSeconds() - wall);
        if (!saved || !loaded || fresh->Count() != count) throw std::runtime_error("the index did not read back whole");
    }
    best.Report(state);
    state.counters["save_s"] = save;
    state.counters["read_s"] = read;
}

VELMORA_BENCHMARK(BM_BarePut1KB)->Arg(2000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Upload1KB)->Arg(2000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<1000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Upload1KB)->Arg(20000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<2000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_IndexCycle)->Arg(20000)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<1000>)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    test::TTempFolder root;
    win::SetSpecialFolderRoot(root.File("home"));
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("upload of 1 KB at 2,000 records (ms)", best.Seconds("BM_Upload1KB/2000") * 1e3, 15);
        verdict.AtMost("upload of 1 KB at 20,000 records (ms)", best.Seconds("BM_Upload1KB/20000") * 1e3, 120);
        verdict.AtMost("the index's save and reading at 20,000 records (ms)", best.Seconds("BM_IndexCycle/20000") * 1e3, 150);
    });
    FreeFileCacheManager();
    FreeAmazonFileProvider();
    win::SetSpecialFolderRoot("");
    return code;
}
