// PUT and GET of a 100 MB file over loopback against the local S3 server, the PUT sending it
// through the module's upload stream (TUploadFileStream), as an upload does. Each iteration makes
// the transfer twice with our client, with the answer bounds and the low-speed check on and
// with the low-speed check off, and once with the curl command doing the same signed transfer,
// so the three are compared in one run under the same load. Counters: curl_s (curl's time),
// ratio (ours / curl), unbounded_s, bounds_ratio (bounded / unbounded, best of the iterations),
// rss_growth_MB (how far our peak memory rose: streaming keeps it flat), work_events.
#include "bench/BenchVerdict.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/UploadFileStream.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace velmora;

namespace {

int64_t FileSize() { return bench::Size(100LL * 1024 * 1024, 1024 * 1024); }
constexpr const char* Bucket = "velmora-bench";

// Counts what the host would be shown; cheap, as the host's own routines are.
class TCountingFeedback final : public IAmazonS3Feedback {
public:
    int64_t Events = 0;
    void BeginRequest() override {}
    void EndRequest() override {}
    void ShowStatus(const std::string&) override { ++Events; }
    void ShowWork(int64_t, int64_t) override { ++Events; }
    void BeginProgress(int32_t) override {}
    void StepProgressBy(int32_t) override { ++Events; }
    void EndProgress() override {}
    void ProcessPaintMessages() override {}
    void ShowError(const std::string&) override {}
};

struct TBenchEnvironment {
    test::TS3ServerOptions Options() {
        test::TS3ServerOptions o;
        o.Buckets = {Bucket};
        return o;
    }
    test::TTempFolder Folder;
    test::TS3TestServer Server{Options()};
    std::string Source = Folder.File("source.bin");
    TAmazonAccount Account;
    // The same account with the low-speed check turned off, to price the bounds.
    TAmazonAccount Unbounded;

    TBenchEnvironment() {
        std::ofstream out(Source, std::ios::binary);
        std::mt19937_64 rng(100);
        std::vector<uint64_t> block(1 << 16);
        for (int64_t written = 0; written < FileSize(); written += int64_t(block.size() * 8)) {
            for (auto& v : block) v = rng();
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
        }
        for (TAmazonAccount* account : {&Account, &Unbounded}) {
            account->AccessKeyId = test::TS3TestServer::AccessKeyId;
            account->SecretKey = test::TS3TestServer::SecretKey;
            account->Settings.RestEndpoint = Server.RestEndpoint();
            account->Settings.Timeouts = {10000, 60000};
        }
        Unbounded.Settings.Timeouts.LowSpeedBytes = 0;
    }
};

TBenchEnvironment& Environment() {
    static TBenchEnvironment env;
    return env;
}

long MaxRssKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// curl with the headers our client signs, timed from spawn to exit.
double CurlSeconds(const std::string& method, const std::string& key, const std::string& file) {
    TBenchEnvironment& env = Environment();
    const TS3RestSignature sig = S3SignRestRequest(method, env.Account, Bucket, key, s3caPrivate, NowUTC());
    std::vector<std::string> args{"curl", "-sS", "-f", "-o", method == "GET" ? file : "/dev/null",
                                  "-H", std::string("Content-Type: ") + S3ContentType,
                                  "-H", "Date: " + sig.Date, "-H", "Authorization: " + sig.Authorization, "-H", "Expect:"};
    if (method == "PUT") args.insert(args.end(), {"-H", "x-amz-acl:private", "-T", file});
    args.push_back(env.Server.RestEndpoint() + sig.Resource);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int status = -1;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    if (status != 0) return -1;
    return took;
}

// Best (least) seconds of each way over the iterations; the iteration time is our bounded one.
struct TBest {
    double Bounded = 1e9, Unbounded = 1e9, Curl = 1e9;
    void Add(double bounded, double unbounded, double curl) {
        Bounded = std::min(Bounded, bounded);
        Unbounded = std::min(Unbounded, unbounded);
        if (curl > 0) Curl = std::min(Curl, curl);
    }
};

void Report(benchmark::State& state, const TBest& best, long rssBefore, int64_t events) {
    state.counters["best_s"] = best.Bounded;
    state.counters["curl_s"] = best.Curl;
    state.counters["ratio"] = best.Bounded / best.Curl;
    state.counters["unbounded_s"] = best.Unbounded;
    state.counters["bounds_ratio"] = best.Bounded / best.Unbounded;
    state.counters["rss_growth_MB"] = double(MaxRssKB() - rssBefore) / 1024.0;
    state.counters["work_events"] = double(events);
}

// Seconds of one PUT of the source file with our client; negative on failure (its text in error).
double OurPut(const TAmazonAccount& account, int64_t& events, std::string& error) {
    TCountingFeedback feedback;
    TAmazonConnection connection(&feedback);
    const auto start = std::chrono::steady_clock::now();
    // The module's upload stream, with its checks that the file stays the version it opened.
    TUploadFileStream source(Environment().Source);
    TDateTime date = 0;
    const bool ok = S3PutObject(connection, account, Bucket, "ours", s3caPrivate, source, date);
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    events = feedback.Events;
    if (!ok) error = connection.LastError();
    return ok ? took : -1;
}

double OurGet(const TAmazonAccount& account, int64_t& events, std::string& error) {
    TCountingFeedback feedback;
    TAmazonConnection connection(&feedback);
    const auto start = std::chrono::steady_clock::now();
    TDateTime modified = 0;
    const int status = S3GetObjectToFile(connection, account, Bucket, "download", Environment().Folder.File("ours.bin"), modified);
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    events = feedback.Events;
    if (status != 200) error = connection.LastError();
    return status == 200 ? took : -1;
}

using TOurTransfer = double (*)(const TAmazonAccount&, int64_t&, std::string&);

void RunTransfers(benchmark::State& state, TOurTransfer ours, const std::function<double()>& curl) {
    TBenchEnvironment& env = Environment();
    TBest best;
    const long rss = MaxRssKB();
    int64_t events = 0;
    int round = 0;
    for (auto _ : state) {
        std::string error;
        int64_t unboundedEvents = 0;
        // Which goes first alternates over an even number of iterations, so that a warm cache, an
        // overwritten object or a burst of load favours neither.
        const bool boundedFirst = round++ % 2 == 0;
        double bounded = boundedFirst ? ours(env.Account, events, error) : 0;
        const double unbounded = bounded < 0 ? -1 : ours(env.Unbounded, unboundedEvents, error);
        if (!boundedFirst && unbounded >= 0) bounded = ours(env.Account, events, error);
        if (bounded < 0 || unbounded < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        best.Add(bounded, unbounded, curl());
        state.SetIterationTime(bounded);
        state.SetBytesProcessed(state.bytes_processed() + FileSize());
    }
    Report(state, best, rss, events);
}

void BM_Put100MB(benchmark::State& state) {
    RunTransfers(state, OurPut, [] { return CurlSeconds("PUT", "theirs", Environment().Source); });
}

void BM_Get100MB(benchmark::State& state) {
    TBenchEnvironment& env = Environment();
    {
        TAmazonConnection connection;
        TUploadFileStream source(env.Source);
        TDateTime date = 0;
        if (!S3PutObject(connection, env.Account, Bucket, "download", s3caPrivate, source, date)) {
            state.SkipWithError(connection.LastError().c_str());
            return;
        }
    }
    RunTransfers(state, OurGet, [] { return CurlSeconds("GET", "download", Environment().Folder.File("theirs.bin")); });
}

VELMORA_BENCHMARK(BM_Put100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
VELMORA_BENCHMARK(BM_Get100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

// The bounds on answers and the low-speed check must cost nothing measurable: the best bounded
// transfer within 1.05 of the best unbounded one, both measured in the same iterations.
int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        for (const char* name : {"BM_Put100MB", "BM_Get100MB"}) {
            // A benchmark that did not run judges as NaN, which misses.
            const double ratio = best.Ran(name) ? best.Counter(name, "bounds_ratio") : std::nan("");
            verdict.AtMost(std::string(name) + " bounded / unbounded", ratio, 1.05);
        }
    });
}
