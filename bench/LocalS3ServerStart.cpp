// The local S3 server's start on a bucket of 40,000 and of 100,000 objects: the time until it says
// it listens (start_s), the first ListObjectsV2 page after that (first_page_s), and the most
// memory it held meanwhile (peak_rss_mb, its VmHWM once the page is answered), with what that is
// above the same server's on an empty bucket per object (peak_bytes_per_object). The objects are
// written straight into a data folder in the server's layout (checked first against what a PUT
// leaves there), once per size; each iteration starts a server of its own on them.
//
// VELMORA_BENCH_S3SERVERS names other server folders to measure on the same objects, separated by
// ":" (checkouts' tools/s3server with their npm packages installed), to set earlier versions'
// figures beside these: the second argument of a benchmark is the server's place in that list
// (0: this tree's).
#include "bench/BenchVerdict.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3StoredObjects.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

constexpr const char* Bucket = "velmora-bench";

// The servers measured: this tree's, then those VELMORA_BENCH_S3SERVERS names.
const std::vector<std::string>& ServerScripts() {
    static const std::vector<std::string> scripts = [] {
        std::vector<std::string> found{"server.js"};
        const char* folders = std::getenv("VELMORA_BENCH_S3SERVERS");
        for (std::string rest = folders ? folders : ""; !rest.empty();) {
            const size_t colon = rest.find(':');
            if (colon != 0) found.push_back(rest.substr(0, colon) + "/server.js");
            rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
        }
        return found;
    }();
    return scripts;
}

std::unique_ptr<test::TNodeServer> StartOn(const std::string& data, size_t server = 0) {
    return std::make_unique<test::TNodeServer>(
        ServerScripts().at(server), std::vector<std::string>{"--port", "0", "--directory", data, "--bucket", Bucket},
        std::vector<std::string>{std::string("VELMORA_S3SERVER_KEYS=") + test::TS3TestServer::AccessKeyId + ":" +
                                 test::TS3TestServer::SecretKey});
}

// Method on Path?Query with Body, signed with version 2 over Resource; the answer, awaited as a
// client awaits it (an earlier version took over a minute for the first page of 100,000 objects).
test::TRawAnswer Send(int port, const std::string& method, const std::string& path, const std::string& query,
                      const std::string& resource, const std::string& body = "") {
    return test::ExchangeRaw(port, test::SignedRequest(method, path + (query.empty() ? "" : "?" + query), resource, body),
                             false, std::chrono::seconds(180));
}

std::string Key(int i) { return "ws/" + std::to_string(i / 100) + "/object-" + std::to_string(i) + ".bin"; }

// The most memory Pid has held, in bytes.
double PeakRss(pid_t pid) {
    const std::string status = test::TTempFolder::Read("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find("VmHWM:");
    if (at == std::string::npos) throw std::runtime_error("no VmHWM for the server");
    return std::stod(status.substr(at + 6)) * 1024;
}

// Writing the objects is faithful only when a PUT leaves the same files.
void CheckTheLayout() {
    test::TTempFolder put, written;
    {
        const auto server = StartOn(put.File("data"));
        const std::string path = std::string("/") + Bucket + "/" + Key(0);
        if (Send(server->Port(), "PUT", path, "", path, Key(0)).Status != 200) throw std::runtime_error("the PUT failed");
    }
    test::WriteS3Objects(written.File("data"), Bucket, {{Key(0), Key(0)}});
    for (const char* resource : {"object", "object.md5", "metadata.json", "key"}) {
        if (test::TTempFolder::Read(test::S3ObjectFile(put.File("data"), Bucket, Key(0), resource)) !=
            test::TTempFolder::Read(test::S3ObjectFile(written.File("data"), Bucket, Key(0), resource)))
            throw std::runtime_error(std::string("the written ") + resource + " is not what a PUT leaves");
    }
}

// The data folder of Objects objects, written once.
const std::string& StoredFolder(int objects) {
    static test::TTempFolder root;
    static std::map<int, std::string> folders;
    auto found = folders.find(objects);
    if (found != folders.end()) return found->second;
    if (folders.empty()) CheckTheLayout();
    const std::string data = root.File("data-" + std::to_string(objects));
    for (int from = 0; from < objects; from += 1000) {
        std::vector<std::pair<std::string, std::string>> batch;
        for (int i = from; i < std::min(objects, from + 1000); ++i) batch.emplace_back(Key(i), Key(i));
        test::WriteS3Objects(data, Bucket, batch);
    }
    return folders[objects] = data;
}

// The peak memory of a server on an empty bucket, measured once.
double EmptyPeak(size_t server) {
    static std::map<size_t, double> peaks;
    if (!peaks.count(server)) {
        test::TTempFolder empty;
        const auto started = StartOn(empty.File("data"), server);
        Send(started->Port(), "GET", std::string("/") + Bucket, "list-type=2", std::string("/") + Bucket + "/");
        peaks[server] = PeakRss(started->Pid());
    }
    return peaks[server];
}

void BM_StartAndFirstListing(benchmark::State& state) {
    const int objects = int(bench::ArgumentSize(state));
    const size_t server = size_t(state.range(1));
    if (server >= ServerScripts().size()) {
        state.SkipWithError("no such server: VELMORA_BENCH_S3SERVERS names fewer");
        return;
    }
    const std::string& data = StoredFolder(objects);
    const double empty = EmptyPeak(server);
    double bestStart = INFINITY, bestPage = INFINITY, peak = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const auto started = StartOn(data, server);
        const auto listening = std::chrono::steady_clock::now();
        const test::TRawAnswer page =
            Send(started->Port(), "GET", std::string("/") + Bucket, "list-type=2", std::string("/") + Bucket + "/");
        const auto paged = std::chrono::steady_clock::now();
        if (page.Status != 200 || page.Body.find("<KeyCount>" + std::to_string(std::min(objects, 1000)) + "<") == std::string::npos) {
            state.SkipWithError(("the first listing answered " + std::to_string(page.Status) + " without its page").c_str());
            return;
        }
        peak = std::max(peak, PeakRss(started->Pid()));
        const double start = std::chrono::duration<double>(listening - begin).count();
        const double first = std::chrono::duration<double>(paged - listening).count();
        bestStart = std::min(bestStart, start);
        bestPage = std::min(bestPage, first);
        state.SetIterationTime(start + first);
    }
    state.counters["best_s"] = bestStart + bestPage;
    state.counters["start_s"] = bestStart;
    state.counters["first_page_s"] = bestPage;
    state.counters["peak_rss_mb"] = peak / (1 << 20);
    state.counters["peak_bytes_per_object"] = (peak - empty) / objects;
}

// Each size for each server measured.
void Servers(benchmark::internal::Benchmark* family) {
    for (const int objects : {40000, 100000})
        for (int server = 0; server < int(ServerScripts().size()); ++server) family->Args({objects, server});
}

VELMORA_BENCHMARK(BM_StartAndFirstListing)->Apply(Servers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The server listens within seconds whatever its buckets hold, and a client has the first page of
// 100,000 objects well within its read timeout (60 s).
int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const char* name = "BM_StartAndFirstListing/100000/0";
        verdict.AtMost("start and first listing at 100,000 objects, s", best.Ran(name) ? best.Seconds(name) : std::nan(""), 30);
    });
}
