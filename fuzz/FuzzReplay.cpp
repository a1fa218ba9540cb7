// Replays every committed corpus file (fuzz/corpus/<Target>/*) through its fuzz body,
// so a crash once found stays fixed.
#include "tests/support/BuildPaths.h"
#include "fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmora::fuzz {
std::map<std::string, TFuzzBody>& Targets() {
    // Built on the first call, because the registrars of the other fuzz sources run during static
    // initialization, in no fixed order between files; a namespace-scope map might not exist yet.
    static std::map<std::string, TFuzzBody> targets;
    return targets;
}
}  // namespace velmora::fuzz

namespace {
namespace fs = std::filesystem;

TEST(FuzzReplay, EveryCorpusFileRunsThroughItsTarget) {
    const fs::path root = fs::path(velmora::test::SourceDir()) / "fuzz" / "corpus";
    size_t replayed = 0;
    for (const auto& [name, body] : velmora::fuzz::Targets()) {
        const fs::path dir = root / name;
        // The folder must be spelled as the name given to VELMORA_FUZZ_TARGET; a missing one ends
        // the test here, before the remaining targets run.
        ASSERT_TRUE(fs::is_directory(dir)) << "target " << name << " has no corpus folder " << dir;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            SCOPED_TRACE(entry.path().string());
            // An empty corpus file arrives as size 0, possibly with a null pointer.
            EXPECT_EQ(0, body(bytes.data(), bytes.size()));
            ++replayed;
        }
    }
    // Without this, a run with no registered targets would pass.
    EXPECT_GT(replayed, 0u);
}
}  // namespace
