// What a short session's options cost: the option writes a headless host made from its start to its
// stop (the panel's layout and settings, the filter expressions, the activated workspaces, the
// dock's width; 41 values of "Velmora" and one of "Client", in the writers the module uses), replayed
// through the host's options writers into an options folder on the disk the bench runs on. Three
// sessions: the first (no options file yet), one that writes every value as it stands, and one
// that changes one width. Times are processor time of the process (best_s, the best of several
// runs) and the wall time (wall_s, the best run's); replaced is how often an options file took a
// new file (a whole save) per session. After the runs it prints the figures and fails (exit 1)
// when a session that changes nothing replaces a file.
#include "bench/BenchClock.h"
#include "bench/BenchVerdict.h"

#include "host/HostOptions.h"
#include "host/HostSettings.h"
#include "platform/com/WideString.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velmora::bench::ProcessSeconds;
using velmora::bench::WallSeconds;

// One write (a section cleared when Key is null) and the writers of a session, as a headless
// host's log showed them ("option SERVER [SECTION] KEY=VALUE").
struct TWrite {
    const char* Section;
    const char* Key;
    const char* Value;
};
struct TWriterRun {
    const char* Server;
    std::vector<TWrite> Writes;
};

const char* const Frame = "VelmoraFrame";
const char* const Documents = "DocumentManagerFrame";
const char* const Sourcing = "SourcingManagerFrame";

std::vector<TWriterRun> Session(const std::string& CoolBarWidth) {
    return {
        {"Velmora", {{"ActivatedWorkspaces", "WorkspaceGUIDs", ""}}},
        {"Velmora",
         {{"Recent Velmora Filter Expressions", nullptr, nullptr},
          {"Recent Velmora Filter Expressions", "NewFileFormat", "True"},
          {"Recent Velmora Filter Expressions", "RecentExpressionCount", "1"}}},
        {"Velmora",
         {{"Favorite Velmora Filter Expressions", nullptr, nullptr},
          {"Favorite Velmora Filter Expressions", "NewFileFormat", "True"},
          {"Favorite Velmora Filter Expressions", "FavoriteExpressionCount", "0"}}},
        {"Velmora",
         {{"DesignLibraryForm", "TopLevelCoolBar.WorkspacePanel", "352"},
          {"DesignLibraryForm", "TopLevelCoolBar.TopLevelToolBar", "94"},
          {"DesignLibraryForm", "TopLevelCoolBar.CurrencyCombo", CoolBarWidth.c_str()},
          {"DesignLibraryForm", "TopLevelCoolBar.ProductionQuantityEdit", "72"},
          {"DesignLibraryForm", "TopLevelCoolBar.PreferencesToolBar", "72"},
          {"DesignLibraryForm", "ProductionQuantity", "1000"},
          {"DesignLibraryForm", "SupplierQuotes", "-1"},
          {"DesignLibraryForm", "SupplierQuoteLifetime", "7"},
          {Frame, "SectionsPanelSectionHeights", "D-Items=160,\"D-Item Revisions=124\",Details=293"},
          {Frame, "Grid_DItemsColumnWidths",
           "\"D-Item ID=84\",Comment=90,Description=160,Author=90,Date=110,Symbol=90,\"PCB Model=90\",Status=45,"
           "Target=60,\"Best Quote=70\",\"On Hand=60\",Ordered=60,Transit=-60"},
          {Frame, "Grid_CategoriesColumnWidths", "Categories=180"},
          {Frame, "Grid_SourceRelationshipsColumnWidths",
           "=80,Name=110,\"Part No.=100\",Name=110,\"Part No.=100\",Price=70"},
          {Frame, "Grid_MItemDocumentsColumnWidths", "Title=220"},
          {Frame, "Grid_VItemDocumentsColumnWidths", "Title=220"},
          {Frame, "Grid_WhereUsedColumnWidths",
           "\"Parent Item=84\",\"Parent Description=180\",Designator=80,Note=100,Status=45"},
          {Frame, "Grid_BOMTreeColumnWidths",
           "\"Full Revision ID=100\",Description=200,Quantity=60,Designators=120,Status=45"},
          {Frame, "Grid_ParametersColumnWidths", "Name=180,Value=220"},
          {Frame, "Grid_DItemDocumentsColumnWidths", "Title=300,Status=45"},
          {Frame, "Grid_BomItemsColumnWidths",
           "\"Child Item=84\",\"Child Description=160\",Designator=80,Note=90,Status=45,Target=60,"
           "\"Best Quote=70\",\"On Hand=60\",Ordered=60,Transit=60"},
          {Frame, "Grid_RevisionsColumnWidths",
           "\"Full Revision ID=89\",Revision=90,Author=110,Date=120,Phase=110"},
          {Frame, "Grid_SourceTreeColumnWidths", "\"File Name=180\",\"D-Item ID=66\",Description=200,Status=45"},
          {Frame, "Grid_InventoryColumnWidths",
           "\"Parent Item=-120\",Current=110,\"Transit From=110\",\"Transit To=110\",Expected=120,Note=140,"
           "Quantity=70"},
          {Documents, "SectionsPanelSectionHeights", "Documents=200,Revisions=150,Details=300"},
          {Documents, "Grid_FoldersColumnWidths", "\"Document Folders=180\""},
          {Documents, "Grid_UsageDItemRevisionsColumnWidths",
           "\"Full Revision ID=89\",Description=200,Date=120,Category=140"},
          {Documents, "Grid_DocumentsColumnWidths",
           "\"Document ID=83\",\"Effective Revision=100\",Title=160,\"File Name=150\",Author=100,Description=200"},
          {Documents, "Grid_UsageSupplierItemsColumnWidths", "\"Part ID=65\",Supplier=140,Description=220"},
          {Documents, "Grid_RevisionsColumnWidths",
           "Revision=83,Title=160,Author=110,\"Last Modified=120\",\"Currently Edited By=140\""},
          {Sourcing, "SectionsPanelSectionHeights", "\"Supplier Items=250\",Details=400"},
          {Sourcing, "Grid_SuppliersColumnWidths", "Suppliers=180"},
          {Sourcing, "Grid_SupplierItemsColumnWidths",
           "\"Part Number=83\",Description=220,RoHS=45,\"Item Kind=100\",\"Procurement Kind=120\","
           "\"Units per Item=90\""},
          {Sourcing, "Grid_DocumentRevisionsColumnWidths", "Title=250"},
          {Sourcing, "Grid_UsageDItemRevisionsColumnWidths",
           "Status=70,\"Full Revision ID=89\",Description=200,Date=120,Category=140"},
          {"InventoryManagerFrame", "Grid_InventoryItemsColumnWidths",
           "\"Full Revision ID=89\",Description=200,Note=140,\"Location Now=120\",\"Location Next=120\","
           "\"Expected At Next=130\",Quantity=70"}}},
        {"Client", {{"MainWindow", "DockWidth", "682"}}},
    };
}

// The options folder, on the disk the bench runs on, and a watch of the saves into it.
struct TOptions {
    velmora::test::TTempFolder Root;
    std::string Folder = Root.File("Options");
    int Watch = -1;

    TOptions() {
        std::filesystem::create_directories(Folder);
        HostSettings().OptionsFolder = Folder;
        Watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // A whole save renames its temporary, whose name is its own: moves from a name are never
        // merged into one event, as moves to one name may be.
        if (Watch < 0 || inotify_add_watch(Watch, Folder.c_str(), IN_MOVED_FROM) < 0)
            throw std::runtime_error("cannot watch the options folder");
    }
    ~TOptions() {
        if (Watch >= 0) close(Watch);
    }
    // How many whole saves renamed a file into the folder since last asked.
    int Replaced() const {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = read(Watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                ++count;
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    }
    void Clear() {
        std::filesystem::remove(Folder + "/Velmora.ini");
        std::filesystem::remove(Folder + "/Client.ini");
        Replaced();
    }
};

void Play(const std::vector<TWriterRun>& Session) {
    ComPtr<THostOptionsManager> manager = MakeInterfaced<THostOptionsManager>();
    for (const TWriterRun& run : Session) {
        ComPtr<IOptionsWriter> writer;
        if (FAILED(manager->GetOptionsWriter(WideString(run.Server).c_bstr(), writer.Put())) || !writer)
            throw std::runtime_error("no options writer");
        for (const TWrite& write : run.Writes) {
            const HRESULT result =
                write.Key ? writer->WriteOptionString(WideString(write.Section).c_bstr(), WideString(write.Key).c_bstr(),
                                                      WideString(write.Value).c_bstr())
                          : writer->ClearOptionSection(WideString(write.Section).c_bstr());
            if (FAILED(result)) throw std::runtime_error("an option was not written");
        }
    }
}

// 0: the first session, on no options file; 1: the same values again; 2: one width changed.
void BM_OptionsSession(benchmark::State& state) {
    const int kind = int(state.range(0));
    TOptions options;
    double bestCpu = 1e9, bestWall = 0;
    int replaced = 0;
    int sessions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The options file as the session finds it: none, or holding the session's values.
        if (kind == 0)
            options.Clear();
        else
            Play(Session("92"));
        options.Replaced();
        state.ResumeTiming();
        const double wall = WallSeconds(), cpu = ProcessSeconds();
        Play(Session(kind == 2 ? "93" : "92"));
        const double spent = ProcessSeconds() - cpu, walled = WallSeconds() - wall;
        if (spent < bestCpu) bestCpu = spent, bestWall = walled;
        replaced += options.Replaced();
        ++sessions;
    }
    state.counters["best_s"] = bestCpu;
    state.counters["wall_s"] = bestWall;
    state.counters["replaced"] = double(replaced) / double(std::max(sessions, 1));
    struct statfs disk {};
    statfs(options.Folder.c_str(), &disk);
    state.counters["tmpfs"] = uint32_t(disk.f_type) == 0x01021994 ? 1 : 0;
}

VELMORA_BENCHMARK(BM_OptionsSession)->Arg(0)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_OptionsSession)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);
VELMORA_BENCHMARK(BM_OptionsSession)->Arg(2)->Unit(benchmark::kMillisecond)->Apply(velmora::bench::MinTime<500>)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return velmora::bench::RunAndJudge(argc, argv, [](const auto& best, auto& verdict) {
        verdict.AtMost("files replaced by a session that changes nothing", best.Counter("BM_OptionsSession/1", "replaced"), 0);
    });
}
