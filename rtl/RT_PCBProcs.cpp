/*
 * Keeps two pieces of shared state for working with the PCB editor: a table of entry point
 * addresses and the digit count with its scale for each unit. A call made through CallPcbApi first
 * runs EnsurePcbApi, which fills the table if no module handle is held, and then fetches its cell
 * by index. The digits start at built-in defaults and are replaced at module start-up from the
 * host's options. Neither the table nor the digits are guarded by a lock.
 */
#include "rtl/RT_PCBProcs.h"

#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Rounding.h"
#include "platform/win/Modules.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr const char* PcbEditorModuleName = "Ostrel.dll";

struct TPcbApiTable {
    HMODULE Module = nullptr;
    std::array<void*, PcbApiCount> Cells{};
};

TPcbApiTable& Table() {
    static TPcbApiTable table;
    return table;
}

// Scale must stay 10^Digits, so both fields are written together: 4 digits go with 10000.
struct TDigits {
    int32_t Digits;
    int64_t Scale;
};

// Metric and imperial.
TDigits Digits[2] = {{5, 100000}, {3, 1000}};

int64_t PowerOfTen(int32_t digits) {
    int64_t scale = 1;
    for (int32_t i = 0; i < digits; ++i) scale *= 10;
    return scale;
}

void ResetDigits() {
    Digits[puMetric] = {5, 100000};
    Digits[puImperial] = {3, 1000};
}

}  // namespace

ComPtr<IPCB_ServerInterface> GetPCBServer() {
    ComPtr<IClient> client = GetClient();
    if (!client) return {};
    ComPtr<IServerModule> module;
    OleCheck(client->GetServerModuleByName(WideString("PCB").c_bstr(), module.Put()));
    return module.As<IPCB_ServerInterface>();
}

void BindPcbApi() {
    TPcbApiTable& table = Table();
    table.Module = GetModuleHandle(PcbEditorModuleName);
    // The enum and PcbApiNames expand from the same list, so index i names the same entry point in
    // both.
    for (int i = 0; i < PcbApiCount; ++i)
        table.Cells[size_t(i)] = table.Module ? GetProcAddress(table.Module, PcbApiNames[i]) : nullptr;
}

void EnsurePcbApi() {
    // The module handle alone decides: a name not found in a loaded module stays nil and is not
    // looked up again.
    if (!Table().Module) BindPcbApi();
}

// Does not bind by itself, so it answers false for any index until BindPcbApi has run.
bool IsPcbApiBound(TPcbApiIndex Index) { return PcbApiCell(Index) != nullptr; }

void* PcbApiCell(TPcbApiIndex Index) {
    if (Index < 0 || Index >= PcbApiCount) return nullptr;
    return Table().Cells[size_t(Index)];
}

void PcbExportToPainter(IUnknown* Painter, const std::string& PatternName, const std::string& LibraryPath) {
    ComPtr<IUnknown> held(Painter);
    CallPcbApi<PcbApiIndex_PcbApi_Export_ToPainter>(held.Get(), PatternName.c_str(), LibraryPath.c_str());
}

std::string GetDesignatorDisplayString(uint32_t Handle) {
    // The buffer starts with length 0, so a call skipped for a nil cell gives an empty string.
    TPcbText255 buffer;
    CallPcbApi<PcbApiIndex_PcbApi_GetDesignatorDisplayString>(&buffer, Handle);
    return buffer.Get().substr(0, 254);
}

int32_t SetFractionalDigits(int Unit, int32_t DigitCount) {
    // Checked before Unit is used as an array index.
    if (Unit != puMetric && Unit != puImperial) throw EAssertionFailed("Unexpected Unit");
    const int32_t previous = Digits[Unit].Digits;
    // A metric request for 7 is stored as 5 with scale 100000; an imperial one as 4 with scale
    // 10000.
    const int32_t stored = std::clamp(DigitCount, 3, Unit == puMetric ? 5 : 4);
    Digits[Unit] = {stored, PowerOfTen(stored)};
    return previous;
}

int32_t FractionalDigits(TPcbUnit Unit) { return Digits[Unit].Digits; }
int64_t FractionalScale(TPcbUnit Unit) { return Digits[Unit].Scale; }

void ReadPcbOptions() {
    // Serves as both the default passed to the reader and the result, so the current digits stay
    // when there is no client, manager or reader.
    int32_t metric = Digits[puMetric].Digits;
    if (ComPtr<IClient> client = GetClient()) {
        const std::string fileName = GetUserPreferenceFolder() + "/OSTREL.INI";
        ComPtr<IOptionsManager> manager;
        OleCheck(client->GetOptionsManager(manager.Put()));
        ComPtr<IOptionsReader> reader;
        if (manager)
            OleCheck(manager->GetOptionsReader(WideString("Ostrel").c_bstr(), WideString(fileName).c_bstr(), reader.Put()));
        if (reader)
            OleCheck(reader->ReadOptionInteger(WideString("SystemOptions").c_bstr(),
                                               WideString("FractionalDigits_mm").c_bstr(), metric, &metric));
    }
    Digits[puImperial].Digits = 3;
    SetFractionalDigits(puImperial, 3);
    // Goes through the setter so that a value from the options is clamped and its scale follows.
    SetFractionalDigits(puMetric, metric);
}

double DegreesToRadians(double X) { return X * 0.017453292519943295769; }
double MilsToCoordinate(double X) { return X * 10000.0; }
int64_t MilsToCoordinateRounded(double X) { return Round(X * 10000.0); }

namespace velmora {

// Clearing the module handle makes the next EnsurePcbApi bind again; the digits are left alone.
void ResetPcbApiBinding() { Table() = TPcbApiTable(); }

namespace {

// The PCB editor's options are read once, when the module loads; a host that cannot give them
// leaves the defaults.
void PcbProceduresStartup() {
    try {
        ReadPcbOptions();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Velmora: the PCB editor's options cannot be read (%s); its defaults are used\n", e.what());
        ResetDigits();
    }
}

const TUnitStartupRegistrar PcbProceduresUnit(TStartupStep::PCBEntryPoints, "RT_PCBProcs", PcbProceduresStartup,
                                              nullptr);

}  // namespace
}  // namespace velmora
