// Loading a generated folder design library: 5,000 design items, 5,000 manufactured items and
// 10,000 other files (symbol and footprint libraries, datasheets in sub-folders) from the page
// cache within 1.5 s, and twice that library within 2.3 times the time of the first.
#include "bench/BenchVerdict.h"
#include "src/import/OldDesignLibrary.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using velmora::test::TTempFolder;

// A library of Items design items and manufactured items and 2 * Items other files; made once per size.
const std::string& GeneratedLibrary(int Items) {
    // Both maps last until the process ends, so a library outlives the call that made it and
    // serves later repetitions. The returned reference stays valid when another size is added,
    // because std::map does not move its elements.
    static std::map<int, std::unique_ptr<TTempFolder>> folders;
    static std::map<int, std::string> files;
    if (files.count(Items)) return files[Items];
    auto folder = std::make_unique<TTempFolder>();
    const fs::path root = folder->Path();
    for (const char* sub : {"DesignItems", "ManufacturedItems", "Schematic Symbols", "PCB Footprints"})
        fs::create_directories(root / sub);
    // The item type Resistors takes the three parameters that each design item below fills in, and
    // the tolerance of 5% used there is one of the two elements of TolType.
    TTempFolder::Write((root / "Bench.DesignLib").string(),
                       "[Category1]\nName=Resistors\nItemType1=Chip\n[Type1]\nKind=Enumerated\nName=TolType\n"
                       "Element1=1%\nElement2=5%\n[Type2]\nKind=Value\nName=Tolerance\nValueType=TolType\n"
                       "[Type3]\nKind=Value\nName=Power\n[Type4]\nKind=Value\nName=Voltage\n"
                       "[Type5]\nKind=ItemType\nName=Resistors\nKorvexItemPrefix=RES\nParameter0=Tolerance\n"
                       "Parameter1=Power\nParameter2=Voltage\n");
    for (int i = 0; i < Items; ++i) {
        const std::string n = std::to_string(i);
        // Two neighbouring items share a symbol and a footprint: items 6 and 7 both name SYM3 and
        // FP3. The manufactured item is not shared, item 7 naming MI7.
        TTempFolder::Write((root / "DesignItems" / ("RES" + n + ".DsnItm")).string(),
                           "[Identification]\nDesignItemId=RES" + n + "\nItemType=Resistors\nComment=" + n +
                               "\nDescription=Resistor " + n + "\n[Models]\nSymbol=SYM" + std::to_string(i / 2) +
                               "\nModelType0=FPLIB\nModelName0=FP" + std::to_string(i / 2) +
                               "\n[ManufacturedItems]\nManufacturedItem0=MI" + n +
                               "\n[Parameters]\nParameter0Type=Tolerance\nParameter0Name=Tolerance\nParameter0Value=5%\n"
                               "Parameter1Type=Power\nParameter1Name=Power\nParameter1Value=0.1W\n"
                               "Parameter2Type=Voltage\nParameter2Name=Voltage\nParameter2Value=50V\n");
        TTempFolder::Write((root / "ManufacturedItems" / ("MI" + n + ".MfcItm")).string(),
                           "[Identification]\nManufacturedItemId=MI" + n + "\nManufacturer=Maker" +
                               std::to_string(i % 50) + "\nManufacturerItemId=P" + n +
                               "\n[Parameters]\nRoHS=YES\n[SupportingDocuments]\nSupportingDocument0=ds" + n + ".pdf\n");
        const fs::path sheets = root / "Datasheets" / ("Vendor" + std::to_string(i % 50));
        // For the first 50 items i % 50 is i itself, so each vendor's folder is made just before
        // its first datasheet is written, and later items find it there.
        if (i < 50) fs::create_directories(sheets);
        TTempFolder::Write((sheets / ("ds" + n + ".pdf")).string(), "pdf");
        // Only the even item of a pair writes the shared files. For 5,000 items that makes 5,000
        // datasheets, 2,500 symbols and 2,500 footprints, the 10,000 other files.
        if (i % 2 == 0) {
            TTempFolder::Write((root / "Schematic Symbols" / ("SYM" + std::to_string(i / 2) + ".SYMLIB")).string(), "s");
            TTempFolder::Write((root / "PCB Footprints" / ("FP" + std::to_string(i / 2) + ".FPLIB")).string(), "f");
        }
    }
    // Recorded only once everything is written: if a write throws, the size stays unknown and the
    // next call starts again in a new folder.
    files[Items] = (root / "Bench.DesignLib").string();
    folders[Items] = std::move(folder);
    return files[Items];
}

void BM_LoadLibrary(benchmark::State& state) {
    const int count = int(velmora::bench::ArgumentSize(state));
    // The library is generated before the timed loop, so writing its files does not count.
    const std::string& file = GeneratedLibrary(count);
    size_t items = 0;
    for (auto _ : state) {
        // A new library for each iteration, so nothing is kept from an earlier load; its
        // construction and destruction are timed too.
        velmora::TDesignItemLibrary library(nullptr);
        library.FileName = file;
        library.ShowError = [](const std::string&) {};
        library.Load(velmora::TLibraryMode::DesignLibrary);
        items = library.DItems.Count() + library.MItems.Count() + library.DocumentFiles.Count();
    }
    // Design items, manufactured items and document files should each number count, so 5,000 gives
    // 15,000. As error messages are dropped above, this total is what reveals a partial load.
    if (items != size_t(count) * 3) state.SkipWithError("the library did not load whole");
}
VELMORA_BENCHMARK(BM_LoadLibrary)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // The first load of each size reads the files just written, so it too comes from the page cache.
    return velmora::bench::RunAndJudge(argc, argv, [&](const auto& best, auto& verdict) {
        const double small = best.Seconds("BM_LoadLibrary/5000"), large = best.Seconds("BM_LoadLibrary/10000");
        verdict.AtMost("BM_LoadLibrary/5000 (s)", small, 1.5);
        // Time that grows in step with the library gives a ratio of 2, and quadratic growth would
        // give about 4; 2.3 leaves 15% above the linear case.
        verdict.AtMost("BM_LoadLibrary/10000 / BM_LoadLibrary/5000", large / small, 2.3);
    });
}
