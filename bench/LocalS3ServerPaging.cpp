// The local S3 server paging ListObjectsV2 by 1,000 keys through a bucket of 100,000 objects
// (written straight into its data folder): each walk's first and last page and the whole walk
// (first_page_s, last_page_s, walk_s, the best of the walks), and a PUT of 1 KB and of 50 MB with
// the server's flushes to the disk and without them (VELMORA_S3SERVER_NO_FLUSH=1), beside the
// disk's own flush of the same files and folders.
#include "bench/BenchVerdict.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3StoredObjects.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace velmora;

namespace {

constexpr const char* Bucket = "velmora-bench";

int Objects() { return int(bench::Size(100000, 3000)); }

std::string BucketPath() { return std::string("/") + Bucket; }

// Path?Query signed over Resource, with Body: the answer.
test::TRawAnswer Send(int port, const std::string& method, const std::string& path, const std::string& query,
                      const std::string& resource, const std::string& body = "") {
    return test::ExchangeRaw(port, test::SignedRequest(method, path + (query.empty() ? "" : "?" + query), resource, body), false,
                             std::chrono::seconds(300));
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t at = text.find(open);
    if (at == std::string::npos) return "";
    const size_t start = at + open.size();
    return text.substr(start, text.find(close, start) - start);
}

// The bench's objects in a data folder, and a server on them that has read their keys.
struct TPagedBucket {
    test::TTempFolder Folder;
    std::unique_ptr<test::TNodeServer> Server;

    TPagedBucket() {
        const std::string data = Folder.File("data");
        std::vector<std::pair<std::string, std::string>> objects;
        for (int i = 0; i < Objects(); ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "ws/%06d.bin", i);
            objects.emplace_back(key, key);
        }
        test::WriteS3Objects(data, Bucket, objects);
        Server = test::StartS3ServerOn(data, Bucket);
        if (Send(Server->Port(), "GET", BucketPath(), "list-type=2&max-keys=1", BucketPath() + "/").Status != 200) {
            throw std::runtime_error("the first listing failed");
        }
    }
};

void BM_PagingThrough(benchmark::State& state) {
    static TPagedBucket paged;
    const int port = paged.Server->Port();
    double bestFirst = INFINITY, bestLast = INFINITY, bestWalk = INFINITY;
    for (auto _ : state) {
        std::string token;
        std::vector<double> pages;
        int keys = 0;
        for (bool more = true; more;) {
            const auto begin = std::chrono::steady_clock::now();
            const test::TRawAnswer page =
                Send(port, "GET", BucketPath(), "list-type=2&max-keys=1000" + (token.empty() ? "" : "&continuation-token=" + Escaped(token)),
                     BucketPath() + "/");
            pages.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            if (page.Status != 200) throw std::runtime_error("a page answered " + std::to_string(page.Status));
            for (size_t at = 0; (at = page.Body.find("<Key>", at)) != std::string::npos; ++at) ++keys;
            more = Between(page.Body, "<IsTruncated>", "</IsTruncated>") == "true";
            token = Between(page.Body, "<NextContinuationToken>", "</NextContinuationToken>");
        }
        if (keys != Objects()) throw std::runtime_error("the walk listed " + std::to_string(keys) + " keys");
        double walk = 0;
        for (const double page : pages) walk += page;
        bestFirst = std::min(bestFirst, pages.front());
        bestLast = std::min(bestLast, pages.back());
        bestWalk = std::min(bestWalk, walk);
        state.SetIterationTime(walk);
    }
    state.counters["first_page_s"] = bestFirst;
    state.counters["last_page_s"] = bestLast;
    state.counters["walk_s"] = bestWalk;
}

VELMORA_BENCHMARK(BM_PagingThrough)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A server on an empty bucket of its own, with the flushes (Flush) or without.
test::TNodeServer& PutServer(bool flush) {
    struct TServer {
        test::TTempFolder Folder;
        std::unique_ptr<test::TNodeServer> Server;
    };
    static std::map<bool, TServer> servers;
    TServer& server = servers[flush];
    if (!server.Server) {
        server.Server = test::StartS3ServerOn(server.Folder.File("data"), Bucket, {},
                                              flush ? std::vector<std::string>{} : std::vector<std::string>{"VELMORA_S3SERVER_NO_FLUSH=1"});
    }
    return *server.Server;
}

// Flushes File (a file or a folder) to the disk.
void Fsync(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("cannot flush " + file + ": " + std::strerror(errno));
    ::close(fd);
}

void WriteFile(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    if (!out.flush()) throw std::runtime_error("cannot write " + file);
}

// Writes to the disk what the file system of Folder holds unwritten, so that what is timed next
// pays for its own writes alone (not for those the PUT without flushes left behind).
void Settle(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0)
        throw std::runtime_error("cannot write out the file system of " + folder + ": " + std::strerror(errno));
    ::close(fd);
}

double Since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

// The disk's own flush of what a PUT of Body stores, in a folder beside the servers' (Bucket): a
// version's folder of the same files (the body, its MD5, its metadata, its key) written, then
// flushed as the server needs them on the disk: the files and the folder before the rename that
// commits the version, the bucket's folder after it. The milliseconds of the flushes alone, all
// of the version's at once (Together: the fewest waits the order allows) or one after another.
double DiskFlush(const std::string& bucket, const std::string& body, bool together) {
    const std::string version = bucket + "/version", committed = bucket + "/committed";
    std::filesystem::remove_all(committed);
    Settle(bucket);
    std::filesystem::create_directory(version);
    const std::vector<std::pair<std::string, std::string>> files{
        {"object", body}, {"object.md5", std::string(32, 'f')}, {"metadata.json", "{\n  \"content-type\": \"binary/octet-stream\"\n}"},
        {"key", "object-0"}};
    std::vector<std::string> flushed{version};
    for (const auto& [name, bytes] : files) {
        WriteFile(version + "/" + name, bytes);
        flushed.push_back(version + "/" + name);
    }
    double ms = 0;
    auto begin = std::chrono::steady_clock::now();
    if (together) {
        std::vector<std::future<void>> flushes;
        for (const std::string& file : flushed) flushes.push_back(std::async(std::launch::async, [file] { Fsync(file); }));
        for (std::future<void>& flush : flushes) flush.get();
    } else {
        for (const std::string& file : flushed) Fsync(file);
    }
    ms += Since(begin);
    std::filesystem::rename(version, committed);
    begin = std::chrono::steady_clock::now();
    Fsync(bucket);
    return ms + Since(begin);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? NAN : values[values.size() / 2];
}

// PUTs of state.range(0) bytes, to a server with its flushes and to one without them, and the
// disk's own flush of the same files and folders, in turn in every iteration, so that the three
// meet the same load, each after what the file system held unwritten is on the disk: the median
// of each (flushed_ms, unflushed_ms, disk_ms; disk_one_by_one_ms with each flush waited for
// before the next), and what the server's flushes add to a PUT (flush_cost_ms, the difference of
// the first two).
void BM_PutFlushes(benchmark::State& state) {
    const int flushed = PutServer(true).Port(), unflushed = PutServer(false).Port();
    const std::string body(size_t(bench::ArgumentSize(state)), 'x');
    static test::TTempFolder disk;
    const std::string bucket = disk.File("bucket");
    std::filesystem::create_directories(bucket);
    std::vector<double> withFlushes, withoutFlushes, together, oneByOne;
    int n = 0;
    for (auto _ : state) {
        const std::string path = BucketPath() + "/object-" + std::to_string(n++ % 20);
        for (const int port : {flushed, unflushed}) {
            Settle(bucket);
            const auto begin = std::chrono::steady_clock::now();
            const int status = Send(port, "PUT", path, "", path, body).Status;
            (port == flushed ? withFlushes : withoutFlushes).push_back(Since(begin));
            if (status != 200) throw std::runtime_error("a PUT answered " + std::to_string(status));
        }
        together.push_back(DiskFlush(bucket, body, true));
        oneByOne.push_back(DiskFlush(bucket, body, false));
        state.SetIterationTime(withFlushes.back() / 1000);
    }
    state.counters["flushed_ms"] = Median(withFlushes);
    state.counters["unflushed_ms"] = Median(withoutFlushes);
    state.counters["flush_cost_ms"] = Median(withFlushes) - Median(withoutFlushes);
    state.counters["disk_ms"] = Median(together);
    state.counters["disk_one_by_one_ms"] = Median(oneByOne);
}

VELMORA_BENCHMARK(BM_PutFlushes)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(1024)->Iterations(200);
VELMORA_BENCHMARK(BM_PutFlushes)->UseManualTime()->Unit(benchmark::kMillisecond)->Arg(50 << 20)->Iterations(5);

}  // namespace

// A page costs its own keys wherever it starts: the walk's last page no more than twice its first,
// nor its first than twice its last. What the flushes add to a PUT of 1 KB is no more than twice
// what the disk takes to flush the same files and folders.
int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const char* name = "BM_PagingThrough";
        const double first = best.Counter(name, "first_page_s"), last = best.Counter(name, "last_page_s");
        verdict.AtMost("last page / first page", last / first, 2);
        verdict.AtMost("first page / last page", first / last, 2);
        // Of a small PUT, whose time the flushes make; a large one's is its bytes' (its figures are
        // printed).
        const char* put = "BM_PutFlushes/1024";
        verdict.AtMost("a PUT of 1 KB: its flushes / the disk's", best.Counter(put, "flush_cost_ms") / best.Counter(put, "disk_ms"), 2);
    });
}
