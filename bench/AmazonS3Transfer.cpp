// PUT and GET of a 100 MB file over loopback against the local S3 server, each iteration also
// timing the curl command doing the same signed transfer, so the two are compared in one run.
// Counters: curl_s (curl's time), ratio (ours / curl), rss_growth_MB (how far our peak memory
// rose during the transfer: streaming keeps it flat), work_events (progress events seen).
#include "platform/rtl/Streams.h"
#include "src/documents/AmazonS3Rest.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace velmora;

namespace {

constexpr int64_t FileSize = 100LL * 1024 * 1024;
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

    TBenchEnvironment() {
        std::ofstream out(Source, std::ios::binary);
        std::mt19937_64 rng(100);
        std::vector<uint64_t> block(1 << 16);
        for (int64_t written = 0; written < FileSize; written += int64_t(block.size() * 8)) {
            for (auto& v : block) v = rng();
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
        }
        Account.AccessKeyId = test::TS3TestServer::AccessKeyId;
        Account.SecretKey = test::TS3TestServer::SecretKey;
        Account.Settings.RestEndpoint = Server.RestEndpoint();
        Account.Settings.Timeouts = {10000, 60000};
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

void Report(benchmark::State& state, double ours, double curl, long rssBefore, int64_t events) {
    state.SetIterationTime(ours);
    state.counters["curl_s"] = curl;
    state.counters["ratio"] = curl > 0 ? ours / curl : -1;
    state.counters["rss_growth_MB"] = double(MaxRssKB() - rssBefore) / 1024.0;
    state.counters["work_events"] = double(events);
    state.SetBytesProcessed(state.bytes_processed() + FileSize);
}

void BM_Put100MB(benchmark::State& state) {
    TBenchEnvironment& env = Environment();
    for (auto _ : state) {
        TCountingFeedback feedback;
        TAmazonConnection connection(&feedback);
        const long rss = MaxRssKB();
        const auto start = std::chrono::steady_clock::now();
        bool ok;
        {
            TFileStream source(env.Source, fmOpenRead);
            TDateTime date = 0;
            ok = S3PutObject(connection, env.Account, Bucket, "ours", s3caPrivate, source, date);
        }
        const double ours = Seconds(std::chrono::steady_clock::now() - start);
        if (!ok) {
            state.SkipWithError(connection.LastError().c_str());
            break;
        }
        Report(state, ours, CurlSeconds("PUT", "theirs", env.Source), rss, feedback.Events);
    }
}

void BM_Get100MB(benchmark::State& state) {
    TBenchEnvironment& env = Environment();
    {
        TAmazonConnection connection;
        TFileStream source(env.Source, fmOpenRead);
        TDateTime date = 0;
        if (!S3PutObject(connection, env.Account, Bucket, "download", s3caPrivate, source, date)) {
            state.SkipWithError(connection.LastError().c_str());
            return;
        }
    }
    for (auto _ : state) {
        TCountingFeedback feedback;
        TAmazonConnection connection(&feedback);
        const long rss = MaxRssKB();
        const auto start = std::chrono::steady_clock::now();
        TDateTime modified = 0;
        const int status = S3GetObjectToFile(connection, env.Account, Bucket, "download", env.Folder.File("ours.bin"), modified);
        const double ours = Seconds(std::chrono::steady_clock::now() - start);
        if (status != 200) {
            state.SkipWithError(connection.LastError().c_str());
            break;
        }
        Report(state, ours, CurlSeconds("GET", "download", env.Folder.File("theirs.bin")), rss, feedback.Events);
    }
}

BENCHMARK(BM_Put100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Get100MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
