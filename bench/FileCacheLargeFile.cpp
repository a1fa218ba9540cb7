// What the cache's knowledge of its own copies costs on a file of 50 MB: an unforced request for
// the current copy (a selection: it reads no file), a forced download of it through the local S3
// server, and an upload of a 50 MB file through the module's whole upload path (the PUT, the sent
// bytes copied into the cache and recorded). Times are wall times (the transfers wait on the server
// and the disk), the best run of several; tmpfs 1 when the cache lay in memory (run it with
// VELMORA_TEST_ROOT on a disk). After the runs it prints the figures and fails (exit 1) when a
// selection takes 1 ms or more: it must read no file whole, which at 50 MB takes tens of
// milliseconds.
#include "bench/BenchClock.h"
#include "bench/BenchS3.h"
#include "bench/BenchVerdict.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/SpecialFolders.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/UploadDownloadManager.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <benchmark/benchmark.h>
#include <sys/vfs.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

using namespace velmora;

namespace {

constexpr const char* Bucket = "velmora-bench";
constexpr const char* WorkspaceGUID = "{5EED1150-0000-4000-8000-0000000000AA}";
constexpr const char* RevisionGUID = "{5EED1150-0000-4000-8000-000000000001}";

using velmora::bench::WallSeconds;

// The local S3 server, a workspace of one revision with its account there, and the file of
// 50 MB (a few KB in a short run) that is uploaded.
struct TLargeFile {
    test::TTempFolder Folder;
    test::TS3TestServer Server{[] {
        test::TS3ServerOptions options;
        options.Buckets = {Bucket};
        return options;
    }()};
    std::string Source = Folder.File("large.SchDoc");
    test::TUlbSnapshotBuilder Builder;
    TLifeCycleIndexPtr Index;

    TLargeFile() {
        bench::UseS3Endpoints(Server.RestEndpoint(), Server.SoapEndpoint());
        IULB_Workspace* workspace = Builder.Workspace(WorkspaceGUID, "Large WS").Get();
        bench::SetS3Account(workspace, test::TS3TestServer::AccessKeyId, test::TS3TestServer::SecretKey, Bucket);
        Builder.Folder("F-top", "Parts", "", WorkspaceGUID, WorkspaceGUID);
        Builder.DocumentRevision(RevisionGUID, "D1", "large.SchDoc", "B", "F-top", WorkspaceGUID);
        Index = std::make_shared<TLifeCycleIndex>(Builder.Snapshot());
        std::string bytes(size_t(bench::Size(50 << 20, 4 << 10)), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 2654435761u) >> 24);
        test::TTempFolder::Write(Source, bytes);
    }
    IULB_Workspace* Workspace() const { return Index->Find<IULB_Workspace>(WideString(WorkspaceGUID)); }
    IULB_DocumentRevision* Revision() const {
        return Index->Find<IULB_DocumentRevision>(WideString(RevisionGUID));
    }
};

TLargeFile& Large() {
    static TLargeFile large;
    return large;
}

struct TBest {
    double Wall = 1e9;
    void Report(benchmark::State& state) const {
        state.counters["best_s"] = Wall;
        struct statfs disk {};
        ::statfs(GetFileCacheFolder().c_str(), &disk);
        state.counters["tmpfs"] = uint32_t(disk.f_type) == 0x01021994 ? 1 : 0;
    }
};

void BM_Upload50MB(benchmark::State& state) {
    TLargeFile& large = Large();
    TLifeCycleIndexPtr index = large.Index;
    TFileCacheManager cache([index] { return index; });
    TUploadDownloadManager manager(&cache);
    TBest best;
    for (auto _ : state) {
        std::string error;
        const double wall = WallSeconds();
        const bool sent = manager.UploadFile(large.Workspace(), RevisionGUID, large.Source, error);
        best.Wall = std::min(best.Wall, WallSeconds() - wall);
        if (!sent) throw std::runtime_error("upload: " + error);
    }
    best.Report(state);
}

void BM_Download50MB(benchmark::State& state) {
    TLargeFile& large = Large();
    TLifeCycleIndexPtr index = large.Index;
    TFileCacheManager cache([index] { return index; });
    std::string error, local;
    // The object is there (an upload stored it), and so is a copy the next download replaces.
    TUploadDownloadManager manager(&cache);
    if (!manager.UploadFile(large.Workspace(), RevisionGUID, large.Source, error))
        throw std::runtime_error("upload: " + error);
    TBest best;
    for (auto _ : state) {
        const double wall = WallSeconds();
        const bool got = cache.GetCachedFile(true, large.Revision(), large.Workspace(), error, local);
        best.Wall = std::min(best.Wall, WallSeconds() - wall);
        if (!got) throw std::runtime_error("download: " + error);
    }
    best.Report(state);
}

// An unforced request for the current copy, as each selection of the file's revision makes.
void BM_Selection50MB(benchmark::State& state) {
    TLargeFile& large = Large();
    TLifeCycleIndexPtr index = large.Index;
    TFileCacheManager cache([index] { return index; });
    std::string error, local;
    // The object is there, and so is its current copy.
    TUploadDownloadManager manager(&cache);
    if (!manager.UploadFile(large.Workspace(), RevisionGUID, large.Source, error))
        throw std::runtime_error("upload: " + error);
    if (!cache.GetCachedFile(true, large.Revision(), large.Workspace(), error, local))
        throw std::runtime_error("download: " + error);
    TBest best;
    for (auto _ : state) {
        const double wall = WallSeconds();
        const bool got = cache.GetCachedFile(false, large.Revision(), large.Workspace(), error, local);
        best.Wall = std::min(best.Wall, WallSeconds() - wall);
        if (!got) throw std::runtime_error("selection: " + error);
    }
    best.Report(state);
}

VELMORA_BENCHMARK(BM_Selection50MB)->Unit(benchmark::kMicrosecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<3000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Upload50MB)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<3000>)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    test::TTempFolder root;
    win::SetSpecialFolderRoot(root.File("home"));
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("unforced request for a current copy of 50 MB (ms)", best.Seconds("BM_Selection50MB") * 1e3,
                       1);
    });
    FreeFileCacheManager();
    FreeAmazonFileProvider();
    win::SetSpecialFolderRoot("");
    return code;
}
