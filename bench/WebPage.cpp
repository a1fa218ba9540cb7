// The browser's HTML page under load, judged by the best single run (processor time): a page of
// 1 MB (headings, paragraphs with styled words and character references, lists and tables)
// read and laid out with the platform's fonts for a view 600 pixels wide, under 50 ms. A second
// layout for another width (the view resized) is measured on its own.
#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"
#include "platform/vcl/HtmlDocument.h"
#include "platform/vcl/WebPage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

using velmora::bench::ThreadSeconds;

std::u16string MegabytePage() {
    std::string html = "<html><head><title>Data</title><style>p{}</style></head><body>";
    const size_t bytes = size_t(velmora::bench::Size(1024 * 1024, 16 * 1024));
    for (int i = 0; html.size() < bytes; ++i) {
        html += "<h2>Section " + std::to_string(i) + "</h2>";
        html += "<p>The part <b>RES" + std::to_string(i) +
                "</b> is a thick-film chip resistor of 0603 size with a tolerance of &plusmn;1&nbsp;% and a "
                "power of 0.1&nbsp;W; see <a href=\"#x\">the table</a> for its <i>derating</i> curve and "
                "the packing options &mdash; tape and reel &amp; bulk.</p>";
        html += "<ul><li>Operating range &minus;55 to +155 &deg;C</li><li>Lead free</li></ul>";
        html += "<table><tr><th>Value</th><th>Code</th><th>Qty</th></tr><tr><td>10 k&Omega;</td><td>103</td>"
                "<td>5000</td></tr><tr><td>4.7 k&Omega;</td><td>472</td><td>5000</td></tr></table>";
    }
    html += "</body></html>";
    return velmora::web::DecodeHtmlBytes(html);
}

void BM_LayOutMegabytePage(benchmark::State& state) {
    const std::u16string html = MegabytePage();
    double best = 1e9;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        auto page = velmora::web::MakeHtmlPage(velmora::web::ParseHtml(html));
        benchmark::DoNotOptimize(page->Height(600));
        best = std::min(best, ThreadSeconds() - start);
    }
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_LayOutMegabytePage)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_LayOutAgainForAnotherWidth(benchmark::State& state) {
    auto page = velmora::web::MakeHtmlPage(velmora::web::ParseHtml(MegabytePage()));
    page->Height(600);
    int width = 600;
    double best = 1e9;
    for (auto _ : state) {
        width = width == 600 ? 500 : 600;
        const double start = ThreadSeconds();
        benchmark::DoNotOptimize(page->Height(width));
        best = std::min(best, ThreadSeconds() - start);
    }
    state.counters["best_s"] = best;
}
VELMORA_BENCHMARK(BM_LayOutAgainForAnotherWidth)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        verdict.AtMost("a 1 MB HTML page read and laid out (ms)", best.Seconds("BM_LayOutMegabytePage") * 1000, 50);
    });
}
