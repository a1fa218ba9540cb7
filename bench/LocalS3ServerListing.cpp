// The local S3 server's first listing after a start over a bucket of 40,000 objects: the time
// from the server's start until a client has the first ListObjectsV2 page, which a client waits
// through with its read timeout (60 s). The objects are stored once, by PUTs from several
// connections at a time, and each iteration starts a server of its own on them. Counters:
// start_s (until the server listens), first_page_s (the first page's request alone).
#include "bench/BenchVerdict.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace velmora;

namespace {

constexpr const char* Bucket = "velmora-bench";

int Objects() { return int(bench::Size(40000, 200)); }

std::vector<std::string> ServerArguments(const std::string& folder) {
    return {"--port", "0", "--directory", folder, "--bucket", Bucket};
}

std::vector<std::string> ServerKeys() {
    return {std::string("VELMORA_S3SERVER_KEYS=") + test::TS3TestServer::AccessKeyId + ":" + test::TS3TestServer::SecretKey};
}

// Method on Path?Query signed with version 2 over Resource, with Body; the answer's status.
int Send(int port, const std::string& method, const std::string& path, const std::string& query, const std::string& resource,
         const std::string& body = "") {
    return test::ExchangeRaw(port, test::SignedRequest(method, path + (query.empty() ? "" : "?" + query), resource, body)).Status;
}

// The data folder with the bench's objects, stored once by 16 connections at a time.
struct TStoredBucket {
    test::TTempFolder Folder;
    std::string Data = Folder.File("data");

    TStoredBucket() {
        test::TNodeServer server("server.js", ServerArguments(Data), ServerKeys());
        std::atomic<int> next{0}, failed{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < 16; ++w) {
            writers.emplace_back([&] {
                for (int i; (i = next++) < Objects();) {
                    const std::string key = "ws/" + std::to_string(i / 100) + "/object-" + std::to_string(i) + ".bin";
                    const std::string path = std::string("/") + Bucket + "/" + key;
                    if (Send(server.Port(), "PUT", path, "", path, key) != 200) ++failed;
                }
            });
        }
        for (std::thread& t : writers) t.join();
        if (failed) throw std::runtime_error(std::to_string(failed) + " PUTs failed");
    }
};

TStoredBucket& Stored() {
    static TStoredBucket stored;
    return stored;
}

void BM_FirstListingAfterAStart(benchmark::State& state) {
    TStoredBucket& stored = Stored();
    double bestStart = INFINITY, bestPage = INFINITY;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        test::TNodeServer server("server.js", ServerArguments(stored.Data), ServerKeys());
        const auto listening = std::chrono::steady_clock::now();
        const int status = Send(server.Port(), "GET", std::string("/") + Bucket, "list-type=2", std::string("/") + Bucket + "/");
        const auto paged = std::chrono::steady_clock::now();
        if (status != 200) {
            state.SkipWithError(("the first listing answered " + std::to_string(status)).c_str());
            return;
        }
        const double start = std::chrono::duration<double>(listening - begin).count();
        const double page = std::chrono::duration<double>(paged - listening).count();
        bestStart = std::min(bestStart, start);
        bestPage = std::min(bestPage, page);
        state.SetIterationTime(start + page);
    }
    state.counters["start_s"] = bestStart;
    state.counters["first_page_s"] = bestPage;
}

VELMORA_BENCHMARK(BM_FirstListingAfterAStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// A client has the first page of a 40,000-object bucket within a third of its read timeout after
// the server's start.
int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const char* name = "BM_FirstListingAfterAStart";
        verdict.AtMost("start and first listing, s", best.Ran(name) ? best.Seconds(name) : std::nan(""), 20);
    });
}
