// The local S3 server paging ListObjectsV2 by 1,000 keys through a bucket of 100,000 objects
// (written straight into its data folder): each walk's first and last page and the whole walk
// (first_page_s, last_page_s, walk_s, the best of the walks), and a PUT of 1 KB and of 50 MB with
// the server's flushes to the disk and without them (VELMORA_S3SERVER_NO_FLUSH=1): the time per PUT.
#include "bench/BenchVerdict.h"
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3StoredObjects.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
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

// A PUT of state.range(0) bytes, with the flushes when state.range(1) is 1: the time per PUT.
void BM_Put(benchmark::State& state) {
    const int port = PutServer(state.range(1) == 1).Port();
    const std::string body(size_t(bench::ArgumentSize(state)), 'x');
    int n = 0;
    for (auto _ : state) {
        const std::string path = BucketPath() + "/object-" + std::to_string(n++ % 20);
        const auto begin = std::chrono::steady_clock::now();
        const int status = Send(port, "PUT", path, "", path, body).Status;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        if (status != 200) throw std::runtime_error("a PUT answered " + std::to_string(status));
    }
}

VELMORA_BENCHMARK(BM_Put)->UseManualTime()->Unit(benchmark::kMillisecond)->Args({1024, 1})->Args({1024, 0})->Iterations(200);
VELMORA_BENCHMARK(BM_Put)->UseManualTime()->Unit(benchmark::kMillisecond)->Args({50 << 20, 1})->Args({50 << 20, 0})->Iterations(5);

}  // namespace

// A page costs its own keys wherever it starts: the walk's last page no more than twice its first,
// nor its first than twice its last.
int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const char* name = "BM_PagingThrough";
        const double first = best.Counter(name, "first_page_s"), last = best.Counter(name, "last_page_s");
        verdict.AtMost("last page / first page", last / first, 2);
        verdict.AtMost("first page / last page", first / last, 2);
    });
}
