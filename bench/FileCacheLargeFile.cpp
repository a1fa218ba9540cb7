// What the cache's knowledge of its own copies costs on a file of 50 MB: an unforced request for
// the current copy (a selection: it reads no file), a forced download of it through the local S3
// server, and an upload of a 50 MB file through the module's whole upload path (the PUT, the sent
// bytes copied into the cache and recorded), each beside the same transfer through the file
// provider alone in the same run (the bare GET into a file of its own, flushed; the bare PUT, and a
// plain copy of the file beside itself, flushed, for the upload's copy into the cache).
// Times are the processor time of this process per transfer (the server's is its own; waits on the
// disk and the network leave it alone), the best single run of several; wall_s is the wall time of
// that run; tmpfs 1 when the cache lay in memory (run it with VELMORA_TEST_ROOT on a disk). Beside
// them, the flushes to the disk (fsync, fdatasync) one upload of a 1 KB file makes, counted on the
// uploading thread and sorted by what they flush. After the runs it prints the figures and fails
// (exit 1) when a selection takes 1 ms or more (it must read no file whole, which at 50 MB takes
// tens of milliseconds), when a download takes more than twice the processor time of the bare GET
// or an upload more than 1.5 times that of the bare PUT and the plain copy together (the cache's
// own share: digesting, dating, placing, recording; a read of the file back for its digest alone
// cost more than the GET), when either reads a byte of the file beyond those (1 MB allowed), or
// when a 1 KB upload makes more than the six flushes docs/building-and-testing.md names (and the
// copies' journal written anew now and then: 0.1 allowed).
#include "bench/BenchClock.h"
#include "bench/BenchS3.h"
#include "bench/BenchVerdict.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/SpecialFolders.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/FileCopy.h"
#include "src/documents/UploadDownloadManager.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using namespace velmora;

namespace {

constexpr const char* Bucket = "velmora-bench";
constexpr const char* WorkspaceGUID = "{5EED1150-0000-4000-8000-0000000000AA}";
constexpr const char* RevisionGUID = "{5EED1150-0000-4000-8000-000000000001}";

using velmora::bench::ProcessSeconds;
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

// The run of least processor time (and its wall time), and the least wall time of any run.
struct TBest {
    double Cpu = 1e9, Wall = 0, LeastWall = 1e9;
    int64_t Read = 0, Runs = 0;
    void Add(double cpu, double wall) {
        if (cpu < Cpu) Cpu = cpu, Wall = wall;
        LeastWall = std::min(LeastWall, wall);
    }
    // ByWall: the figure judged is the least wall time (a selection's, which waits on nothing).
    void Report(benchmark::State& state, bool ByWall = false) const {
        state.counters["best_s"] = ByWall ? LeastWall : Cpu;
        state.counters["cpu_s"] = Cpu;
        state.counters["wall_s"] = Wall;
        state.counters["read_MB"] = double(Read) / double(std::max<int64_t>(Runs, 1)) / 1e6;
        struct statfs disk {};
        ::statfs(GetFileCacheFolder().c_str(), &disk);
        state.counters["tmpfs"] = uint32_t(disk.f_type) == 0x01021994 ? 1 : 0;
    }
};

// The bytes this process has read so far (read calls, the network's included, and in-kernel
// copies); -1 without a count.
int64_t ReadBytes() {
    std::ifstream in("/proc/self/io");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("rchar: ", 0) == 0) return std::stoll(line.substr(7));
    return -1;
}

// Times one run of Run into Best: processor time of the process, and wall time; and counts the
// bytes it read.
template <class TRun>
void Timed(TBest& Best, TRun&& Run) {
    const int64_t read = ReadBytes();
    const double wall = WallSeconds(), cpu = ProcessSeconds();
    Run();
    Best.Add(ProcessSeconds() - cpu, WallSeconds() - wall);
    Best.Read += ReadBytes() - read;
    ++Best.Runs;
}

void BM_Upload50MB(benchmark::State& state) {
    TLargeFile& large = Large();
    TLifeCycleIndexPtr index = large.Index;
    TFileCacheManager cache([index] { return index; });
    TUploadDownloadManager manager(&cache);
    TBest best;
    for (auto _ : state) {
        std::string error;
        bool sent = false;
        Timed(best, [&] { sent = manager.UploadFile(large.Workspace(), RevisionGUID, large.Source, error); });
        if (!sent) throw std::runtime_error("upload: " + error);
    }
    best.Report(state);
}

// The same bytes through the file provider alone: the PUT, without the cache.
void BM_BarePut50MB(benchmark::State& state) {
    TLargeFile& large = Large();
    TBest best;
    for (auto _ : state) {
        std::string error;
        TDateTime date = 0;
        bool sent = false;
        Timed(best, [&] { sent = GetAmazonFileProvider()->PutFile(large.Workspace(), "bare", large.Source, date, error); });
        if (!sent) throw std::runtime_error("put: " + error);
    }
    best.Report(state);
}

// The same bytes copied beside themselves as a file that outlives a crash (a part file flushed,
// then renamed over the earlier copy): what the upload's copy into the cache costs at least.
void BM_PlainCopy50MB(benchmark::State& state) {
    TLargeFile& large = Large();
    const std::string target = large.Folder.File("copied.SchDoc");
    TBest best;
    for (auto _ : state) {
        std::string error;
        bool copied = false;
        Timed(best, [&] { copied = CopyFileOver(large.Source, target, error); });
        if (!copied) throw std::runtime_error("copy: " + error);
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
        bool got = false;
        Timed(best, [&] { got = cache.GetCachedFile(true, large.Revision(), large.Workspace(), error, local); });
        if (!got) throw std::runtime_error("download: " + error);
    }
    best.Report(state);
}

// The same object through the file provider alone: the GET into a file of its own (a part file
// flushed to the disk, then renamed over the earlier download), without the cache.
void BM_BareGet50MB(benchmark::State& state) {
    TLargeFile& large = Large();
    std::string error;
    TUploadDownloadManager manager;
    if (!manager.UploadFile(large.Workspace(), RevisionGUID, large.Source, error))
        throw std::runtime_error("upload: " + error);
    const std::string target = large.Folder.File("bare.SchDoc");
    TBest best;
    for (auto _ : state) {
        TDateTime date = 0;
        int got = 0;
        Timed(best, [&] { got = GetAmazonFileProvider()->GetFile(true, large.Workspace(), RevisionGUID, target, date, error); });
        if (got != 1) throw std::runtime_error("get: " + error);
    }
    best.Report(state);
}

// The flushes to the disk of uploads of a 1 KB file through the whole upload path (the copy in
// the cache current before each, as a person saving and uploading again leaves it), counted on
// the uploading thread: flushes per upload, and per kind of file flushed (the index's part file,
// the cache folder, a copy's part file, the copy's folder, the copies' journal); and of a forced
// download of it after each (download_flushes).
void BM_Flushes1KB(benchmark::State& state) {
    TLargeFile& large = Large();
    TLifeCycleIndexPtr index = large.Index;
    TFileCacheManager cache([index] { return index; });
    TUploadDownloadManager manager(&cache);
    const std::string small = large.Folder.File("small.SchDoc");
    test::TTempFolder::Write(small, std::string(1024, 'k'));
    std::string error;
    if (!manager.UploadFile(large.Workspace(), RevisionGUID, small, error)) throw std::runtime_error("upload: " + error);
    const std::string cacheFolder = GetFileCacheFolder();
    const int uploads = int(bench::Size(20, 2));
    std::map<std::string, int> flushed;
    int flushes = 0, downloadFlushes = 0;
    bool downloading = false;
    for (auto _ : state) {
        flushed.clear();
        flushes = downloadFlushes = 0;
        std::string why;
        const bool ran = test::RunAnsweringCalls(
            {__NR_fsync, __NR_fdatasync},
            [&] {
                std::string local;
                for (int i = 0; i < uploads; ++i) {
                    downloading = false;
                    if (!manager.UploadFile(large.Workspace(), RevisionGUID, small, error))
                        throw std::runtime_error("upload: " + error);
                    downloading = true;
                    if (!cache.GetCachedFile(true, large.Revision(), large.Workspace(), error, local))
                        throw std::runtime_error("download: " + error);
                }
            },
            [&](const seccomp_notif& asked) {
                std::error_code ec;
                const std::string file =
                    std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(asked.data.args[0]), ec).string();
                struct stat st {};
                const bool folder = ::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
                const std::string name = std::filesystem::path(file).filename().string();
                std::string kind = asked.data.nr == __NR_fdatasync ? "fdatasync " : "fsync ";
                if (folder)
                    kind += file + "/" == cacheFolder ? "cache_folder" : "copy_folder";
                else if (name.find(".own-copies") != std::string::npos)
                    kind += "journal";
                else if (name.rfind(".velmora-part.", 0) == 0)
                    kind += std::filesystem::path(file).parent_path().string() + "/" == cacheFolder ? "index_part" : "copy_part";
                else
                    kind += "other";
                if (downloading) {
                    ++downloadFlushes;
                    return 0;
                }
                ++flushed[kind];
                ++flushes;
                return 0;
            },
            why);
        if (!ran) {
            state.SkipWithError(("the flushes cannot be counted here: " + why).c_str());
            return;
        }
    }
    state.counters["best_s"] = double(flushes) / uploads;
    state.counters["flushes"] = double(flushes) / uploads;
    state.counters["download_flushes"] = double(downloadFlushes) / uploads;
    for (const auto& [kind, count] : flushed) state.counters[kind] = double(count) / uploads;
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
        bool got = false;
        Timed(best, [&] { got = cache.GetCachedFile(false, large.Revision(), large.Workspace(), error, local); });
        if (!got) throw std::runtime_error("selection: " + error);
    }
    best.Report(state, true);
}

VELMORA_BENCHMARK(BM_Selection50MB)->Unit(benchmark::kMicrosecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_BareGet50MB)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<3000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Download50MB)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<3000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_BarePut50MB)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<3000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_PlainCopy50MB)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<3000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Upload50MB)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<3000>)->Repetitions(3);
VELMORA_BENCHMARK(BM_Flushes1KB)->Iterations(1)->Repetitions(1);

}  // namespace

int main(int argc, char** argv) {
    test::TTempFolder root;
    win::SetSpecialFolderRoot(root.File("home"));
    const int code = velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("unforced request for a current copy of 50 MB (ms)", best.Seconds("BM_Selection50MB") * 1e3,
                       1);
        verdict.AtMost("download of 50 MB / bare GET (processor time)",
                       best.Seconds("BM_Download50MB") / best.Seconds("BM_BareGet50MB"), 2);
        verdict.AtMost("upload of 50 MB / (bare PUT + plain copy) (processor time)",
                       best.Seconds("BM_Upload50MB") / (best.Seconds("BM_BarePut50MB") + best.Seconds("BM_PlainCopy50MB")),
                       1.5);
        // The network's bytes and, for the upload, its file read once by the PUT and once by the
        // copy into the cache: nothing read back.
        verdict.AtMost("MB read by a download of 50 MB beyond the bare GET",
                       best.Counter("BM_Download50MB", "read_MB") - best.Counter("BM_BareGet50MB", "read_MB"), 1);
        verdict.AtMost("MB read by an upload of 50 MB beyond the bare PUT and one copy",
                       best.Counter("BM_Upload50MB", "read_MB") - best.Counter("BM_BarePut50MB", "read_MB") -
                           double(bench::Size(50 << 20, 4 << 10)) / 1e6,
                       1);
        verdict.AtMost("flushes to the disk per upload of 1 KB", best.Counter("BM_Flushes1KB", "flushes"), 6.1);
    });
    FreeFileCacheManager();
    FreeAmazonFileProvider();
    win::SetSpecialFolderRoot("");
    return code;
}
